#pragma once
// The trial-balance settings window "Balancete": the title, the kind, the period, the
// range and depth of accounts and the columns of a trial balance. "&Visualizar" opens a
// viewer, "&Exportar Word" writes Balancete.doc and opens it.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Shared_Modules/modErrors.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sm {
class FormLayout;
}

namespace mapas {

class frmBalanceteProgress;

class frmBalancete : public QWidget {
    Q_OBJECT
public:
    explicit frmBalancete(QWidget* parent = nullptr);
    ~frmBalancete() override;

    // Fills the level lists and the period of the server's year.
    void Form_Load();
    // Closed since it was loaded: the next showing loads a new window.
    bool Unloaded() const { return unloaded_; }

    // Writes the trial balance into the template Balancete.doc; the path written, or
    // "False" after a failure (the user has been told or the error reported).
    Q_INVOKABLE QString DoReport(QString& OutFile);
    // A text as the body of a rich-text document; empty after an error (reported).
    Q_INVOKABLE QString StringRTF(const QString& Str);

    void Command1_Click();  // "&Fechar"
    void Command2_Click();  // "&Visualizar"
    void Command3_Click();  // "&Exportar Word"

    static sm::ErrorContext Errors();

    QFrame* Frame1;
    QLabel* Image1;
    QLabel* Label1;
    QFrame* Frame2;
    QLabel* Label3;
    QLineEdit* FXDescrit;
    QFrame* Frame4;
    QLabel* Label13;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QLabel* Label4;
    QComboBox* FXNivel;
    QLabel* Label9;
    QComboBox* FXNivel_Espacos;
    QLabel* Label5;
    QCheckBox* FXOnlyValues;
    QLabel* Label6;
    QCheckBox* FXVuvudedez;
    QLabel* Label7;
    QDateEdit* FXData_Inicio;
    QLabel* Label8;
    QDateEdit* FXData_Fim;
    QLabel* Label12;
    QLineEdit* FXConta_Inicio;
    QLabel* Label11;
    QLineEdit* FXConta_Fim;
    QFrame* Frame3;
    QLabel* Label2;
    QCheckBox* FXDebito;
    QCheckBox* FXCredito;
    QCheckBox* FXSaldo;
    QCheckBox* FXDebito_AC;
    QCheckBox* FXCredito_AC;
    QCheckBox* FXSaldo_AC;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command1;
    QLabel* Label10;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    QString build(QString& outFile);
    // A build of this window runs: further presses of its two buttons do nothing, and
    // a close waits for its end before the window goes.
    class Busy;
    void endBusy();
    void showBusy(bool on);

    sm::FormLayout* layout_ = nullptr;
    bool unloaded_ = false;
    int busy_ = 0;
};

}  // namespace mapas
