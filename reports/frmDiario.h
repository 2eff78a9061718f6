#pragma once
// The journal window "Diário": a journal, or all of them, and a period. "&Visualizar"
// writes Diario.doc in the program folder and opens it, "&Imprimir" prints it.
#include <QString>

#include "reports/ReportWindow.h"

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sm {
class FormLayout;
}

namespace mapas {

class frmDiario : public ReportWindow {
    Q_OBJECT
public:
    explicit frmDiario(QWidget* parent = nullptr);
    ~frmDiario() override;

    // Lists the journals and sets the period to the server's year.
    void Form_Load();
    // Whether the user has chosen a journal in the list since the window was loaded; until
    // then the list shows none selected.
    bool JournalChosen() const { return chosen_; }

    // Writes the journal of the period into the template Diario.doc; the path written,
    // or "False" after a failure (the user has been told or the error reported).
    Q_INVOKABLE QString DoReport(QString& OutFile);
    Q_INVOKABLE QString StringRTF(const QString& Str);

    void Command1_Click();  // "&Fechar"
    void Command2_Click();  // "&Visualizar"
    void Command3_Click();  // "&Imprimir"


    QFrame* Frame1;
    QLabel* Image1;
    QLabel* Label1;
    QFrame* Frame3;
    QLabel* Label7;
    QDateEdit* FXData_Inicio;
    QLabel* Label8;
    QDateEdit* FXData_Fim;
    QFrame* Frame4;
    QLabel* Label2;
    QCheckBox* FXDebito;
    QCheckBox* FXCredito;
    QCheckBox* FXSaldo;
    QTreeWidget* ListView1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command1;
    QLabel* Label10;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    void build(const QString& verb, const QString& procedure);
    QString report(QString& outFile);

    sm::FormLayout* layout_ = nullptr;
    QTreeWidgetItem* lastSelected_ = nullptr;
    bool chosen_ = false;
};

}  // namespace mapas
