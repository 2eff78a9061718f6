/*
 * Builds the controls the report windows share, gives them their error context, and handles the
 * trial balance. A trial balance call is read from a frmBalancete's fields when it runs, turned
 * into seven positional arguments and run as a stored procedure on the module's shared SqlServer
 * connection. The server's year is read on that same connection, and a lost link is kept apart
 * from the other read failures.
 */
#include "reports/modReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QRadioButton>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Connection.h"
#include "platform/error/Error.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "platform/dates/Dates.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/Twips.h"
#include "reports/frmBalancete.h"

namespace mapas {

sm::ErrorContext WindowErrors(const QString& windowName) {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Varnel"), windowName};
    ctx.numbered = false;
    return ctx;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    return ui::Control<QLabel>(parent, name, twips, text);
}

QLabel* NewBusyLabel(QWidget* parent, const QRect& twips) {
    QLabel* l = NewLabel(parent, "Label10", QStringLiteral("Documento em processamento, aguarde um momento ..."), twips);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    // The text colour is taken from the label's own palette Highlight role, so the notice follows
    // the current palette.
    p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
    l->setPalette(p);
    l->hide();
    return l;
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name, const QRect& twips) {
    auto* d = new QDateEdit(dates::Today(), parent);
    d->setObjectName(QLatin1String(name));
    ui::HoldStoredDates(d);
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    d->setCalendarPopup(true);
    d->setLocale(util::PortugueseLocale());  // the calendar's day and month names
    ui::SetTwipsGeometry(d, twips);
    return d;
}

// The order of the list is the procedure's parameter order. For example, a first day formatted
// "yyyy-MM-dd" becomes that text plus " 00:00:00", and the last day gets " 23:59:59".
QVariantList TrialBalanceCall::arguments() const {
    const QString day = QStringLiteral("yyyy-MM-dd");
    return {dataInicio.toString(day) + QStringLiteral(" 00:00:00"), dataFim.toString(day) + QStringLiteral(" 23:59:59"),
            onlyValues, nivel, vuvudedez, contaInicio, contaFim};
}

TrialBalanceCall BuildCall(const frmBalancete& w) {
    TrialBalanceCall call;
    // If no option is checked, procedure stays empty and RunCall refuses the call with error 3704.
    if (w.Option1->isChecked()) call.procedure = QStringLiteral("spGET_BALANCETE_NORMAL");
    else if (w.Option2->isChecked()) call.procedure = QStringLiteral("spGET_BALANCETE_REGULARIZACOES");
    else if (w.Option3->isChecked()) call.procedure = QStringLiteral("spGET_BALANCETE_ENCERRAMENTO");
    // Whatever times the pickers hold, the period runs from the first day's start to the
    // last day's end.
    call.dataInicio = w.FXData_Inicio->date();
    call.dataFim = w.FXData_Fim->date();
    call.onlyValues = w.FXOnlyValues->isChecked() ? 1 : 0;
    // The combo index counts from zero, so index 3 gives level 4. With no selection (-1) the level
    // is 7, the same as the struct's default.
    call.nivel = w.FXNivel->currentIndex() < 0 ? 7 : w.FXNivel->currentIndex() + 1;
    call.vuvudedez = w.FXVuvudedez->isChecked() ? 1 : 0;
    call.contaInicio = w.FXConta_Inicio->text().trimmed();
    call.contaFim = w.FXConta_Fim->text().trimmed();
    return call;
}

std::optional<int> ServerYear() {
    QDateTime now;
    try {
        now = sm::Module().SqlServer.serverDate();
    } catch (const ado::LinkLost&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // An invalid date from the server counts as unreadable, the same as a failed read.
    if (!now.isValid()) return std::nullopt;
    return now.date().year();
}

ado::Recordset RunCall(const TrialBalanceCall& call) {
    // Without a kind there is nothing to run, and so no rows to read.
    if (call.procedure.isEmpty())
        throw err::Error(3704, QString::fromUtf8("A operação não é permitida com o objecto fechado."));
    return sm::Module().SqlServer.openProcedure(call.procedure, call.arguments());
}

}  // namespace mapas
