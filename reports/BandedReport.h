#pragma once
// A banded report: a report header and a page header, one detail band per row of a
// result, a page footer and a report footer, each band a list of labels, bound fields
// and lines placed in twips. The page header stands at the top of every page and the
// page footer at its bottom; the report header opens the first page and the report
// footer follows the last row once. Pages are drawn scaled to the printable width.
#include <QColor>
#include <QString>
#include <QVector>
#include <functional>

#include "platform/ado/Recordset.h"

class QPainter;
class QPrinter;

namespace mapas {

struct ReportControl {
    enum class Kind { Label, Field, Line };
    Kind kind = Kind::Label;
    QString name;
    int left = 0, top = 0, width = 0, height = 0;  // twips; a line uses top and width
    QString text;                                 // a label's caption
    QString field;                                // a bound field's column
    double pointSize = 8.25;
    bool bold = false;
    bool italic = false;
    int align = 0x0001;  // Qt::AlignLeft
    QColor color = Qt::black;
    // How a bound field shows its value; the value's own text when unset.
    std::function<QString(const QVariant&)> format;
};

struct ReportBand {
    QString name;  // "Section1" ...
    int height = 0;
    QVector<ReportControl> controls;
    ReportControl* control(const QString& name);
};

class BandedReport {
public:
    ReportBand ReportHeader, PageHeader, Detail, PageFooter, ReportFooter;
    // The printed width the bands are laid out for, in twips.
    int Width = 11520;

    // A band by its name, without regard to case; nullptr when there is none.
    ReportBand* Section(const QString& name);

    // Where the bands stand: one list per page, each band with the row it shows (-1
    // for the bands that show none) and its top on the page, in twips.
    struct Placed {
        const ReportBand* band;
        int row;
        int top;
    };
    QVector<QVector<Placed>> Paginate(int rows, int pageHeight) const;

    // Draws every page on the printer (A4 portrait, 10 mm margins unless the printer says
    // otherwise). Returns the number of pages.
    int Print(QPrinter* printer, ado::Recordset rows) const;

private:
    void drawBand(QPainter& p, const ReportBand& band, int top, const ado::Recordset* row) const;
};

}  // namespace mapas
