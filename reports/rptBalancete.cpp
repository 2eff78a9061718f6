/*
 * Builds the trial balance's banded layout once, in the constructor: a page header with the title,
 * the date and the column headings, a detail band of seven fields bound to the row columns, and a
 * report footer of totals labels. SetCaption later replaces a label's text, found by section name
 * and control name, and throws when the band or control is missing or is not a label. Show makes
 * an A4 portrait printer and hands it, a copy of the layout and a clone of the rows to a
 * ReportPreview. That window owns all three and repaints the report from them whenever the preview
 * asks for pages.
 */
#include "reports/rptBalancete.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

#include "Shared_Modules/Formats.h"
#include "platform/error/Error.h"

namespace mapas {
namespace {

using Kind = ReportControl::Kind;
// Used for the amount headings, fields and totals; a label's default alignment, 0x0001, is
// Qt::AlignLeft.
constexpr int Right = 0x0002;  // Qt::AlignRight

// Labels are placed by left, top, width and height in the band's units; they are left-aligned and
// upright unless told otherwise.
ReportControl label(const char* name, int left, int top, int width, int height, const QString& text,
                    double points, bool bold, bool italic = false, int align = 0x0001) {
    ReportControl c;
    c.kind = Kind::Label;
    c.name = QLatin1String(name);
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.text = text;
    c.pointSize = points;
    c.bold = bold;
    c.italic = italic;
    c.align = align;
    return c;
}

ReportControl line(const char* name, int top, int width) {
    ReportControl c;
    c.kind = Kind::Line;
    c.name = QLatin1String(name);
    c.top = top;
    c.width = width;
    return c;
}

// Amounts as the detail prints them: "1.234,56", "-1.234,56", zero as "0,00".
QString amount(const QVariant& v) {
    // A Null (invalid) value prints as an empty cell, not "0,00"; only valid values go through the
    // "#,##0.00" format.
    return v.isValid() ? util::Format(v, QStringLiteral("#,##0.00")) : QString();
}

// Every detail field sits at the band's top with the band's own height of 270, so each row prints
// on one line. Amount columns are right-aligned and pass through amount; the description column
// keeps the default alignment and gets no formatter.
ReportControl field(const char* name, int left, int width, const char* column, bool isAmount) {
    ReportControl c;
    c.kind = Kind::Field;
    c.name = QLatin1String(name);
    c.left = left, c.top = 0, c.width = width, c.height = 270;
    c.field = QLatin1String(column);
    c.pointSize = 6.75;
    if (isAmount) {
        c.align = Right;
        c.format = amount;
    }
    return c;
}

// The preview window keeps the printer, the report and the rows it draws.
class ReportPreview : public QPrintPreviewDialog {
public:
    // The base class takes printer.get() before printer_ is built, because base classes are
    // initialised first; moving the unique_ptr afterwards keeps the same QPrinter, so the
    // preview's pointer stays valid for the window's life.
    ReportPreview(std::unique_ptr<QPrinter> printer, BandedReport report, ado::Recordset rows)
        : QPrintPreviewDialog(printer.get()), printer_(std::move(printer)), report_(std::move(report)),
          rows_(std::move(rows)) {
        // Closing the modeless window deletes it together with its printer, report copy and rows;
        // the pointer that Show returns is not valid after that.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("rptBalancete"));
        // The report is drawn again on every preview refresh and on printing, always from the
        // copies held here, so later changes to rptBalancete's own report do not reach an open
        // window.
        connect(this, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* target) { report_.Print(target, rows_); });
    }

private:
    std::unique_ptr<QPrinter> printer_;
    BandedReport report_;
    ado::Recordset rows_;
};

}  // namespace

// The band names Section1 to Section5 are the keys that SetCaption looks bands up by.
rptBalancete::rptBalancete() {
    BandedReport& r = report_;
    r.ReportHeader.name = QStringLiteral("Section4");
    r.PageHeader.name = QStringLiteral("Section2");
    r.PageHeader.height = 780;
    const QColor darkGrey(64, 64, 64);
    r.PageHeader.controls = {
        label("FXDescrit", 0, 0, 6576, 360, QStringLiteral("Balancete"), 12, true, true),
        label("FXDatas", 6690, 0, 4812, 360, QStringLiteral("Data"), 12, true, true, Right),
        line("Line1", 397, 11452),
        label("Label2", 0, 454, 2325, 225, QString::fromUtf8("Conta - Descrição"), 9.75, true),
        label("Label3", 4025, 454, 1077, 225, QString::fromUtf8("Débito"), 9.75, true, false, Right),
        label("Label4", 5216, 454, 1080, 225, QString::fromUtf8("Crédito"), 9.75, true, false, Right),
        label("Label5", 6520, 454, 1080, 225, QStringLiteral("Saldo"), 9.75, true, false, Right),
        label("Label6", 7880, 454, 1080, 225, QString::fromUtf8("Débito AC"), 9.75, true, false, Right),
        label("Label7", 9071, 454, 1080, 225, QString::fromUtf8("Crédito AC"), 9.75, true, false, Right),
        label("Label8", 10375, 454, 1080, 225, QStringLiteral("Saldo AC"), 9.75, true, false, Right),
        line("Line2", 737, 11445),
    };
    // Index 1 is FXDatas, the date heading, so only it is drawn dark grey; this depends on the
    // order of the list above.
    r.PageHeader.controls[1].color = darkGrey;
    r.Detail.name = QStringLiteral("Section1");
    r.Detail.height = 270;
    r.Detail.controls = {
        field("Text1", 0, 3975, "codigo_descrit_idented", false), field("Text2", 3855, 1280, "debitos", true),
        field("Text3", 5102, 1275, "creditos", true),    field("Text4", 6350, 1275, "saldo", true),
        field("Text5", 7597, 1275, "debitos_ac", true),  field("Text6", 8901, 1275, "creditos_ac", true),
        field("Text7", 10148, 1290, "saldo_ac", true),
    };
    r.PageFooter.name = QStringLiteral("Section3");
    r.PageFooter.height = 360;
    r.ReportFooter.name = QStringLiteral("Section5");
    r.ReportFooter.height = 497;
    // The totals start as "0,00" and are meant to be replaced through SetCaption on the report
    // footer.
    r.ReportFooter.controls = {
        line("Line3", 57, 11445),
        label("Label1", 57, 113, 3570, 360, QStringLiteral("TOTAIS:"), 12, true, true, Right),
        label("FXDebitos", 3798, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
        label("FXCreditos", 5046, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
        label("FXSaldo", 6350, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
        label("FXDebitos_AC", 7654, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
        label("FXCreditos_AC", 8901, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
        label("FXSaldo_AC", 10205, 170, 1275, 270, QStringLiteral("0,00"), 6.75, false, false, Right),
    };
}

void rptBalancete::SetCaption(const QString& section, const QString& label, const QString& caption) {
    ReportBand* band = report_.Section(section);
    ReportControl* c = band ? band->control(label) : nullptr;
    // Asking for a missing band, a missing control, or a line or field instead of a label all end
    // in the same err::notSupported.
    if (!c || c->kind != Kind::Label)
        throw err::notSupported();
    c->text = caption;
}

QWidget* rptBalancete::Show(const QString& caption, const ado::Recordset& rows) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer->setDocName(caption);
    // report_ is copied into the by-value parameter, so a SetCaption made after Show leaves an
    // already open preview unchanged.
    auto* preview = new ReportPreview(std::move(printer), report_, rows.clone());
    preview->setWindowTitle(caption);
    preview->setModal(false);
    preview->showMaximized();
    return preview;
}

}  // namespace mapas
