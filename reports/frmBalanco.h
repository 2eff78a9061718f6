#pragma once
// The statement windows: the balance sheet "Balanço" and the income statement
// "Demonstração de Resultados", one design with two settings. The user sets the period
// in analysis and the previous period; "&Construir" fills a copy of the statement's
// workbook template on the desktop and opens it.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "Shared_Modules/modErrors.h"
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

class frmBalanco : public QWidget {
    Q_OBJECT
public:
    explicit frmBalanco(Statement statement, QWidget* parent = nullptr);
    ~frmBalanco() override;

    // Sets the periods: last year and the year before, by the server's date.
    void Form_Load();
    bool Unloaded() const { return unloaded_; }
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

    sm::ErrorContext Errors() const;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    void build(const QString& verb, const QString& procedure);
    QString report(QString& outFile);
    void showBusy(bool on);

    Statement statement_;
    sm::FormLayout* layout_ = nullptr;
    com::Object progress_;
    std::unique_ptr<spreadsheet::Workbook> workbook_;
    int progressMaximum_ = 0;
    bool unloaded_ = false;
    int busy_ = 0;
};

}  // namespace mapas
