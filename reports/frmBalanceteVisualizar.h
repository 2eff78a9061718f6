#pragma once
// The trial-balance viewer "Visualização de Balancetes": the rows of one trial balance,
// run once when it loads from the settings of the window that opened it, with the
// totals of the class accounts under the list. "&Imprimir" prints the same trial
// balance as a banded report.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Recordset.h"
#include "reports/modReports.h"
#include "reports/rptBalancete.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace sm {
class FormLayout;
}

namespace mapas {

class frmBalancete;

class frmBalanceteVisualizar : public QWidget {
    Q_OBJECT
public:
    explicit frmBalanceteVisualizar(QWidget* parent = nullptr);
    ~frmBalanceteVisualizar() override;

    // The settings window that opened it; set before the load. It may close meanwhile.
    QPointer<frmBalancete> Main;

    // Places and sizes the window on the screen and fills it.
    void Form_Load();
    // Runs the trial balance and fills the list and the totals.
    void Fill();
    // The list and the totals from the rows of a trial balance.
    void ShowRows(ado::Recordset& rows);
    void Command1_Click();  // "&Imprimir"

    // What a print shows at this moment: the report with its captions, the rows it
    // prints and the title of its window.
    struct Print {
        rptBalancete report;
        ado::Recordset rows;
        QString caption;
    };
    Print PrintedReport();
    bool Unloaded() const { return unloaded_; }

    // What the viewer was built from: the print falls back to it once the settings
    // window has closed.
    const TrialBalanceCall& Call() const { return call_; }
    const QString& Title() const { return title_; }

    static sm::ErrorContext Errors();

    QFrame* Frame1;
    QLabel* Label1;
    QLabel* Label2;
    QFrame* Frame2;
    QTreeWidget* ListView1;
    QLineEdit* FXDebito;
    QLineEdit* FXCredito;
    QLineEdit* FXSaldo;
    QLineEdit* FXDebito_AC;
    QLineEdit* FXCredito_AC;
    QLineEdit* FXSaldo_AC;
    QPushButton* Command1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The box of a read cut by a lost link.
    sm::ReadTexts lostRead() const;
    void buildControls();
    void anchors(sm::FormLayout& l);

    sm::FormLayout* layout_ = nullptr;
    // The first column's width in twips as the resizes make it, below the least width
    // too, so that a window shrunk and grown back gives the column its width again.
    int firstColumnTwips_ = 0;
    TrialBalanceCall call_;
    QString title_;
    bool unloaded_ = false;
    bool filling_ = false;
};

}  // namespace mapas
