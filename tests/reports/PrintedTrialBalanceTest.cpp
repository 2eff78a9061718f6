// The printed trial balance: its bands on the pages of a PDF, and what the viewer's
// "&Imprimir" puts into it.
#include <QDateEdit>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/error/Error.h"
#include "reports/frmBalanceteVisualizar.h"
#include "reports/rptBalancete.h"
#include "tests/reports/ReportsFixture.h"

namespace {

using mapas::BandedReport;
using mapas::rptBalancete;
using reportsfix::ReportsTest;

// Builds n rows in the trial balance's eight columns; row i has code i+1 and debits and balance of
// 1234.5 × i (row 2 gives 2469), no credits, a null prior-year debit and prior-year credit -3 with
// balance 3, so row 0 carries zero amounts and every row one null.
ado::Recordset manyRows(int n) {
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("%1").arg(i + 1), QStringLiteral("%1 - Conta %1").arg(i + 1), 1234.5 * i, 0.0,
                        1234.5 * i, QVariant(), -3.0, 3.0});
    return ado::Recordset({"codigo", "codigo_descrit_idented", "debitos", "creditos", "saldo", "debitos_ac",
                           "creditos_ac", "saldo_ac"},
                          rows);
}

// Counts page objects in the PDF by their "/Type /Page" entries; the `[^s]` keeps the "/Pages"
// tree node out of the count. An unreadable file gives -1, which never equals a real page count.
int pdfPages(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// Prints 300 rows to an A4 PDF with 10 mm margins, then lays the same rows out again to check,
// page by page, where each band fell.
TEST(PrintedTrialBalance, AHeaderOnEveryPageOneLinePerRowTheTotalsOnce) {
    QTemporaryDir dir;
    rptBalancete report;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("balancete.pdf")));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    // Print returns the number of pages it produced, which must match the pages actually written
    // to the file.
    const int pages = report.Report().Print(&printer, manyRows(300));
    EXPECT_GE(pages, 5);
    EXPECT_EQ(pdfPages(printer.outputFileName()), pages);

    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    // The page height is passed in report units: the printable height divided by the pixels per
    // report unit across the width. With a width of 2000 px, a report Width of 10000 and a height
    // of 2800 px, that is 2800 / 0.2 = 14000.
    const auto layout = report.Report().Paginate(300, int(area.height() / (area.width() / report.Report().Width)));
    ASSERT_EQ(layout.size(), pages);
    int nextRow = 0, footers = 0;
    // Every page opens with the page header and closes with the page footer, so a page holds at
    // least those two bands.
    for (const auto& page : layout) {
        ASSERT_GE(page.size(), 2);
        EXPECT_EQ(page.first().band, &report.Report().PageHeader);
        EXPECT_EQ(page.last().band, &report.Report().PageFooter);
        for (const auto& placed : page) {
            // Detail rows must run 0, 1, 2… across the pages, none repeated or skipped.
            if (placed.band == &report.Report().Detail) EXPECT_EQ(placed.row, nextRow++);
            if (placed.band == &report.Report().ReportFooter) ++footers;
        }
    }
    EXPECT_EQ(nextRow, 300);
    EXPECT_EQ(footers, 1);
    // The totals sit on the last page, just above its page footer.
    EXPECT_EQ(layout.last()[layout.last().size() - 2].band, &report.Report().ReportFooter);
}

TEST(PrintedTrialBalance, AShortResultAndAnEmptyOneTakeOnePage) {
    rptBalancete report;
    for (int rows : {0, 3}) {
        // With a height of 16000, three rows and no rows alike fit on one page; an empty result
        // still gets its headers and totals.
        const auto layout = report.Report().Paginate(rows, 16000);
        ASSERT_EQ(layout.size(), 1);
        EXPECT_EQ(layout[0].size(), rows + 3);  // page header, rows, report footer, page footer
    }
}

TEST(PrintedTrialBalance, DetailAmountsShowEveryValueFooterLabelsTakeTheViewersText) {
    rptBalancete report;
    mapas::ReportBand* detail = report.Report().Section(QStringLiteral("section1"));
    ASSERT_NE(detail, nullptr);
    // The amount control of the detail band formats with dot thousands and comma decimals; zero
    // shows as 0,00 and a null value as nothing.
    const auto& format = detail->control(QStringLiteral("Text2"))->format;
    EXPECT_EQ(format(QVariant(1234.56)), QStringLiteral("1.234,56"));
    EXPECT_EQ(format(QVariant(-1234.56)), QStringLiteral("-1.234,56"));
    EXPECT_EQ(format(QVariant(0)), QStringLiteral("0,00"));
    EXPECT_EQ(format(QVariant()), QString());
    // The section name in capitals still reaches the report footer's control.
    report.SetCaption(QStringLiteral("SECTION5"), QStringLiteral("FXSaldo"), QStringLiteral("- 12,00"));
    EXPECT_EQ(report.Report().ReportFooter.control(QStringLiteral("FXSaldo"))->text, QStringLiteral("- 12,00"));
    // A control the section lacks is an error thrown, not ignored.
    EXPECT_THROW(report.SetCaption(QStringLiteral("section2"), QStringLiteral("Nenhum"), QString()), err::Error);
}

class PrintFromTheViewer : public ReportsTest {
protected:
    // Asks for March 2024 and opens the viewer; anything but exactly one viewer open gives
    // nullptr, which the callers assert against.
    mapas::frmBalanceteVisualizar* viewer(mapas::frmBalancete* w) {
        w->FXData_Inicio->setDate(QDate(2024, 3, 1));
        w->FXData_Fim->setDate(QDate(2024, 3, 31));
        w->Command2->click();
        const auto open = reportsfix::windows<mapas::frmBalanceteVisualizar>("frmBalanceteVisualizar");
        return open.size() == 1 ? open[0] : nullptr;
    }
    // Section and control are not checked for null, so both names must exist in the report.
    static QString caption(rptBalancete& r, const char* section, const char* label) {
        return r.Report().Section(QLatin1String(section))->control(QLatin1String(label))->text;
    }
};

// Once the viewer is built, the settings window's title and level are read again at print time,
// while the period and totals still come from the viewer: the end date moved to December does not
// reach FXDatas.
TEST_F(PrintFromTheViewer, TheTitleAndRowsFollowTheSettingsThePeriodAndTotalsTheViewer) {
    mapas::frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    mapas::frmBalanceteVisualizar* v = viewer(w);
    ASSERT_NE(v, nullptr);
    w->FXDescrit->setText(QStringLiteral("Balancete de Março"));
    w->FXData_Fim->setDate(QDate(2024, 12, 31));
    w->FXNivel->setCurrentIndex(0);
    auto print = v->PrintedReport();
    EXPECT_EQ(caption(print.report, "section2", "FXDescrit"), QStringLiteral("Balancete de Março"));
    EXPECT_EQ(caption(print.report, "section2", "FXDatas"), QStringLiteral("01-03-2024  a  31-03-2024"));
    EXPECT_EQ(caption(print.report, "section5", "FXDebitos_AC"), QStringLiteral("1.201,50"));
    EXPECT_EQ(print.rows.recordCount(), 6);  // level 1 now
    EXPECT_EQ(print.caption, QStringLiteral("Balancete"));

    // Once the settings window is closed, what the viewer was built from.
    w->close();
    // With the settings window closed, the title and the 18 rows are those the viewer was built
    // from.
    print = v->PrintedReport();
    EXPECT_EQ(caption(print.report, "section2", "FXDescrit"), QString::fromUtf8("Balancete Analítico"));
    EXPECT_EQ(print.rows.recordCount(), 18);
    EXPECT_EQ(print.caption, QStringLiteral("Balancete"));
}

TEST_F(PrintFromTheViewer, ImprimirShowsTheMaximisedPreviewTitledAsTheSettingsWindow) {
    mapas::frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    mapas::frmBalanceteVisualizar* v = viewer(w);
    ASSERT_NE(v, nullptr);
    // The preview opens non-modal and maximised, named rptBalancete, and logs no error.
    v->Command1->click();
    const auto previews = reportsfix::windows<QPrintPreviewDialog>("rptBalancete");
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->windowTitle(), QStringLiteral("Balancete"));
    EXPECT_TRUE(previews[0]->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(previews[0]->isModal());
    v->Command1->click();  // each press, a report of its own
    EXPECT_EQ(reportsfix::windows<QPrintPreviewDialog>("rptBalancete").size(), 2);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

}  // namespace
