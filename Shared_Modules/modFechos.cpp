#include "Shared_Modules/modFechos.h"

#include <QDateTime>
#include <QStringList>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/Errors.h"
#include "platform/dates/Dates.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"

namespace sm {
namespace {

const ErrorContext kFechos{QStringLiteral("Brevo Software"),
                           QStringLiteral("Brevo Software Modules"), QStringLiteral("modFechos")};

// A date as the database or a caller hands it: a date, a date and time, or their
// text in the system's display or storage form, held as written whatever the
// workstation's zone (platform/dates). Anything else is a type mismatch.
QDateTime toDateTime(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate) {
        const QDateTime d = dates::Of(v);
        if (d.isValid()) return d;
        throw err::typeMismatch();
    }
    const QString text = v.toString().trimmed();
    if (const QDateTime d = dates::FromIso(text); d.isValid()) return d;
    // The display form: "dd-MM-yyyy", or with " HH:mm:ss".
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("dd-MM-yyyy"));
    const QTime time = text.size() == 10 ? QTime(0, 0)
                       : text.size() == 19 && text.at(10) == QLatin1Char(' ')
                           ? QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"))
                           : QTime();
    if (const QDateTime d = dates::At(day, time); d.isValid()) return d;
    throw err::typeMismatch();
}

// Null: no value, or an empty date or date and time.
bool isNullDate(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    if (v.metaType().id() == QMetaType::QDateTime) return !dates::Fields(v.toDateTime()).isValid();
    if (v.metaType().id() == QMetaType::QDate) return !v.toDate().isValid();
    return false;
}

// The day of the latest closing in force; invalid when there is none. The rows are read
// one by one and compared as dates: the embedded engine keeps dates as texts, and a
// closing that another program wrote as "31-12-2023" would not sort by its text beside
// one written "2023-06-30 00:00:00".
QDate latestClosing(ado::Connection& connection) {
    // Kept prepared by the engine: every write of an entry (the posting's among them)
    // asks it inside its transaction.
    ado::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT data FROM tbFechos WHERE (anulado is null OR anulado = 0)"), QVariantList{});
    QDate latest;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant data = rs.value(0);
        if (isNullDate(data)) continue;
        const QDate day = toDateTime(data).date();
        if (!latest.isValid() || day > latest) latest = day;
    }
    rs.close();
    return latest;
}

bool closedBy(const QDate& latest, const QVariant& date) {
    return latest.isValid() && toDateTime(date).date() <= latest;
}

// Runs a read of the closings: a failure counts as closed and is reported, except a link
// to the server lost on the way, which goes on to the write as the lost write it is (its
// box says so, where a closed period would send the user to the administrator).
template <class F>
bool closedUnlessLost(const QString& procedure, F&& read) {
    try {
        return read();
    } catch (const ado::LinkLost&) {
        throw;
    } catch (const std::exception& e) {
        const auto d = Describe(e);
        ReportError(kFechos, procedure, d.first, d.second);
        return true;
    }
}

}  // namespace

std::function<void()> AfterClosedPeriodCheck;

bool IsClosedDate(const QVariant& date, ado::Connection& connection) {
    if (isNullDate(date)) return false;
    return closedUnlessLost(QStringLiteral("IsClosedDate"), [&] { return closedBy(latestClosing(connection), date); });
}

bool IsClosedForWrite(ado::Connection& connection, const QVariantList& dates) {
    // On the server a closing's insert waits for this lock until the write commits; the
    // embedded engine needs none, as the write's immediate transaction already holds the
    // whole database against other connections' writes.
    const QString hold = connection.dialect().holdAgainstWrites(QStringLiteral("tbFechos"));
    if (!hold.isEmpty()) connection.execute(hold);
    bool closed = false;
    QVariantList given;
    for (const QVariant& d : dates)
        if (!isNullDate(d)) given << d;
    if (!given.isEmpty()) {
        closed = closedUnlessLost(QStringLiteral("IsClosedDate"), [&] {
            const QDate latest = latestClosing(connection);
            for (const QVariant& d : given)
                if (closedBy(latest, d)) return true;
            return false;
        });
    }
    if (AfterClosedPeriodCheck) AfterClosedPeriodCheck();
    return closed;
}

void ShowLockedBox(const QString& reason) {
    ui::MessageBox(reason + QStringLiteral("\n\r\n\rNão tem permissões para alterar registos dentro do periodo de fecho, "
                                           "contacte o administrador do sistema para que este lhe estabeleça as "
                                           "permissões necessárias."),
                   ui::OKOnly | ui::Critical | ui::SystemModal, QStringLiteral("Sistema de Segurança"));
}

}  // namespace sm
