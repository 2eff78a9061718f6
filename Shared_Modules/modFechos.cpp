#include "Shared_Modules/modFechos.h"

#include <QDateTime>
#include <QStringList>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Connection.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"

namespace sm {
namespace {

const ErrorContext kFechos{QStringLiteral("Brevo Software"),
                           QStringLiteral("Brevo Software Modules"), QStringLiteral("modFechos")};

// A date as the database or a caller hands it: a date, a date and time, or their
// text in the system's display or storage form. Anything else is a type mismatch.
QDateTime toDateTime(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), d.time());  // compared as written, whatever its zone
    }
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    const QString text = v.toString().trimmed();
    static const QStringList formats{
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
        QStringLiteral("yyyy-MM-dd"),          QStringLiteral("dd-MM-yyyy HH:mm:ss"),
        QStringLiteral("dd-MM-yyyy")};
    for (const QString& f : formats) {
        const QDateTime d = QDateTime::fromString(text, f);
        if (d.isValid()) return d;
    }
    throw err::Error(err::TypeMismatch, QStringLiteral("Type mismatch"));
}

// Null: no value, or an empty date or date and time.
bool isNullDate(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    if (v.metaType().id() == QMetaType::QDateTime) return !v.toDateTime().isValid();
    if (v.metaType().id() == QMetaType::QDate) return !v.toDate().isValid();
    return false;
}

}  // namespace

bool IsClosedDate(const QVariant& date, ado::Connection& connection) {
    if (isNullDate(date)) return false;
    return guarded(kFechos, QStringLiteral("IsClosedDate"), true, [&] {
        // Kept prepared by the engine: every write of an entry (the posting's among them)
        // asks it inside its transaction.
        ado::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT MAX(data) as max_data FROM tbFechos WHERE (anulado is null OR anulado = 0)"),
            QVariantList{});
        bool closed = false;
        if (!rs.eof()) {
            const QVariant last = rs.value(QStringLiteral("max_data"));
            if (last.isValid() && !last.isNull()) {
                const QDateTime endOfDay(toDateTime(last).date(), QTime(23, 59, 59));
                closed = toDateTime(date) <= endOfDay;
            }
        }
        rs.close();
        return closed;
    });
}

void ShowLockedBox(const QString& reason) {
    ui::MessageBox(reason + QStringLiteral("\n\r\n\rNão tem permissões para alterar registos dentro do periodo de fecho, "
                                           "contacte o administrador do sistema para que este lhe estabeleça as "
                                           "permissões necessárias."),
                   ui::OKOnly | ui::Critical | ui::SystemModal, QStringLiteral("Sistema de Segurança"));
}

}  // namespace sm
