#pragma once
// The printed trial balance: the title and period on every page, one line per row of
// the trial balance with its six amounts, and the viewer's totals once at the end.
#include <QString>

#include "platform/ado/Recordset.h"
#include "reports/BandedReport.h"

class QWidget;

namespace mapas {

class rptBalancete {
public:
    rptBalancete();

    // A label's caption: "section2" the page header, "section5" the report footer.
    // Throws err::Error when there is no such band or label.
    void SetCaption(const QString& section, const QString& label, const QString& caption);

    // The print preview of these rows, modeless and maximised, titled `caption`; from
    // it the report prints to a printer or a PDF file. The window owns what it shows.
    QWidget* Show(const QString& caption, const ado::Recordset& rows);

    BandedReport& Report() { return report_; }

private:
    BandedReport report_;
};

}  // namespace mapas
