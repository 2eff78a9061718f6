#pragma once
// The statement windows: the balance sheet "Balanço" and the income statement
// "Demonstração de Resultados", one design with two settings. The user sets the period
// in analysis and the previous period; "&Construir" fills a copy of the statement's
// workbook template on the desktop and opens it.
#include <QString>
#include <QVariant>
#include <exception>
#include <memory>

#include "reports/ReportWindow.h"
#include "platform/com/Com.h"
#include "reports/modStatements.h"

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;

namespace sm {
class FormLayout;
}
namespace spreadsheet {
class Workbook;
}

namespace mapas {

class frmBalanco : public ReportWindow {
    Q_OBJECT
public:
    explicit frmBalanco(Statement statement, QWidget* parent = nullptr);
    ~frmBalanco() override;

    // Sets the periods: last year and the year before, by the server's date.
    void Form_Load();
    Statement StatementKind() const { return statement_; }
    // The workbook's name in the templates folder and on the desktop.
    QString WorkbookName() const;
    // The maximum handed to the progress display.
    int ProgressMaximum() const;

    // Fills the statement's workbook; the path written, or "False" after a failure or a
    // stop (the user has been told or the error reported).
    Q_INVOKABLE QString DoReport(QString& OutFile);
    // Writes a value into the first cell of the open workbook that holds `Ref`.
    Q_INVOKABLE void ExcelChange(const QString& Ref, const QVariant& Valor);

    void Command1_Click();  // "&Fechar"
    void Command2_Click();  // "&Construir"
    void Command3_Click();  // "&Imprimir" (hidden)


    QFrame* Frame1;
    QLabel* Image1;
    QLabel* Label1;
    QFrame* Frame2;
    QLabel* Label2;
    QLabel* Label4;
    QDateEdit* FXData_Inicio;
    QLabel* Label5;
    QDateEdit* FXData_Fim;
    QLabel* Label3;
    QLabel* Label6;
    QDateEdit* FXData_Inicio_AC;
    QLabel* Label7;
    QDateEdit* FXData_Fim_AC;
    QFrame* Frame3;
    QLabel* Label8;
    QCheckBox* FXSaldo;
    QCheckBox* FXSaldo_AC;
    QLabel* Label10;
    QPushButton* Command3;
    QPushButton* Command2;
    QPushButton* Command1;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    QString report(QString& outFile);
    void save(const QString& outFile);
    void tellFailed(const QString& outFile, const std::exception& e, bool saving);

    Statement statement_;
    sm::FormLayout* layout_ = nullptr;
    com::Object progress_;
    std::unique_ptr<spreadsheet::Workbook> workbook_;
    int progressMaximum_ = 0;
};

}  // namespace mapas
