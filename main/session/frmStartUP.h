#pragma once
// The first-run wizard of an ordinary installation: collects the server, database,
// the program's database login, the print templates folder and the upgrade account,
// then stores them, writes start.dat and opens the login window. It never connects.
#include "main/session/WizardFrame.h"

class QLineEdit;

class frmStartUP : public WizardFrame {
    Q_OBJECT
public:
    explicit frmStartUP(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();  // "Seguinte >"
    void Command2_Click();  // "Finalizar"
    void Command3_Click();  // "< Anterior"
    void Command4_Click();  // "Procurar"

    QLineEdit* FXServer;
    QLineEdit* FXDatabase;
    QLineEdit* FXUtilizador;
    QLineEdit* FXPassword;
    QLineEdit* FXTemplates;
    QLineEdit* FXUpgradesUsername;
    QLineEdit* FXUpgradesPassword;
};
