/*
 * Lays out report bands onto pages in twips and draws them with a QPainter scaled to the printer's
 * printable width. Paginate only computes where each band stands. Print turns the page height into
 * twips with the same scale, paginates over the recordset's row count, and moves the recordset to
 * each detail's row before drawBand reads its fields.
 */
#include "reports/BandedReport.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "Shared_Modules/Formats.h"

namespace mapas {

ReportControl* ReportBand::control(const QString& name) {
    for (ReportControl& c : controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

ReportBand* BandedReport::Section(const QString& name) {
    for (ReportBand* b : {&ReportHeader, &PageHeader, &Detail, &PageFooter, &ReportFooter})
        if (b->name.compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

QVector<QVector<BandedReport::Placed>> BandedReport::Paginate(int rows, int pageHeight) const {
    QVector<QVector<Placed>> pages;
    // bottom is where the page footer starts, and rows must end at or above it: a pageHeight of
    // 16000 with a 500-twip footer gives 15500.
    const int bottom = pageHeight - PageFooter.height;
    int y = 0;
    auto newPage = [&] {
        if (!pages.isEmpty()) pages.last().push_back({&PageFooter, -1, bottom});
        pages.push_back({});
        y = 0;
        if (pages.size() == 1 && ReportHeader.height > 0) {
            pages.last().push_back({&ReportHeader, -1, y});
            y += ReportHeader.height;
        }
        pages.last().push_back({&PageHeader, -1, y});
        y += PageHeader.height;
    };
    newPage();
    for (int row = 0; row < rows; ++row) {
        // A page always takes one row, however short it is.
        if (y + Detail.height > bottom && pages.last().last().band != &PageHeader) newPage();
        pages.last().push_back({&Detail, row, y});
        y += Detail.height;
    }
    // With zero rows the last band is the page header, so the report footer stays on the first
    // page even if it overflows.
    if (y + ReportFooter.height > bottom && pages.last().last().band != &PageHeader) newPage();
    pages.last().push_back({&ReportFooter, -1, y});
    pages.last().push_back({&PageFooter, -1, bottom});
    return pages;
}

void BandedReport::drawBand(QPainter& p, const ReportBand& band, int top, const ado::Recordset* row) const {
    for (const ReportControl& c : band.controls) {
        p.setPen(QPen(c.color, 15));
        if (c.kind == ReportControl::Kind::Line) {
            p.drawLine(0, top + c.top, c.width, top + c.top);
            continue;
        }
        QString text = c.text;
        if (c.kind == ReportControl::Kind::Field) {
            // A field missing from the recordset, or a band drawn without a row, shows the text of
            // an empty QVariant.
            const QVariant v = row && row->hasField(c.field) ? row->value(c.field) : QVariant();
            text = c.format ? c.format(v) : util::ValueText(v);
        }
        QFont font(QStringLiteral("Arial"));
        // The painter works in twips, 20 to a point, so 8.25 pt gives a pixel size of 165.
        font.setPixelSize(qRound(c.pointSize * 20));
        font.setBold(c.bold);
        font.setItalic(c.italic);
        p.setFont(font);
        const QRect box(c.left, top + c.top, c.width, c.height);
        p.save();
        p.setClipRect(box);
        p.drawText(box, c.align | Qt::AlignTop | Qt::TextSingleLine, text);
        p.restore();
    }
}

int BandedReport::Print(QPrinter* printer, ado::Recordset rows) const {
    QPainter p;
    if (!p.begin(printer)) return 0;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // scale maps twips to device pixels: a page 4000 pixels wide over the default 11520 twips
    // gives about 0.347, and the page height divided by it is the height in twips that Paginate
    // fills.
    const double scale = page.width() / Width;
    const auto pages = Paginate(rows.recordCount(), int(page.height() / scale));
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) printer->newPage();
        p.save();
        p.scale(scale, scale);
        for (const Placed& placed : pages[i]) {
            if (placed.row >= 0) rows.move(placed.row);
            drawBand(p, *placed.band, placed.top, placed.row >= 0 ? &rows : nullptr);
        }
        p.restore();
    }
    p.end();
    return int(pages.size());
}

}  // namespace mapas
