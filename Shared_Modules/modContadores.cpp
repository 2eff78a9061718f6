#include "Shared_Modules/modContadores.h"

#include <QString>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/error/Error.h"

namespace sm {
namespace {

void requireTransaction(ado::Connection& cn) {
    if (cn.transactionDepth() == 0)
        throw err::Error(err::InvalidArgument,
                         QStringLiteral("The counters are only taken inside a write transaction."));
}

// The counter's whole number; Null and fractions are errors, as the original's
// conversion of them failed.
qint64 wholeNumber(const QVariant& v, const QString& name) {
    if (!v.isValid() || v.isNull())
        throw err::Error(94, QStringLiteral("Invalid use of Null (counter '%1')").arg(name));
    const auto d = util::Decimal::fromVariant(v);
    const auto n = d ? d->toInt64() : std::nullopt;
    if (!n) throw err::Error(err::TypeMismatch, QStringLiteral("Type mismatch (counter '%1')").arg(name));
    return *n;
}

// The counter's row, read (for update when `lock`); created holding `initial` when
// missing. A row another transaction is creating at the same moment makes the insert
// wait for it, and then do nothing.
qint64 readCounter(ado::Connection& cn, const QString& name, qint64 initial, bool lock) {
    const QString select = QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = ") +
                           SqlField(name, SqlText) + (lock ? cn.dialect().forUpdate() : QString());
    ado::Recordset rs = cn.openRecordset(select);
    if (rs.eof()) {
        cn.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES (") +
                   SqlField(name, SqlText) + QStringLiteral(", ") + QString::number(initial) +
                   QStringLiteral(") ON CONFLICT (nome) DO NOTHING"));
        rs = cn.openRecordset(select);
        if (rs.eof())
            throw err::Error(err::SqlFailed, QStringLiteral("The counter '%1' could not be created.").arg(name));
    }
    return wholeNumber(rs.value(0), name);
}

}  // namespace

qint64 TakeRegNumbers(ado::Connection& connection, int count) {
    if (count < 1) throw err::Error(err::InvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    requireTransaction(connection);
    const QString advance = QStringLiteral("UPDATE tbZUR_Contadores SET contador = contador + ") +
                            QString::number(count) + QStringLiteral(" WHERE nome = 'reg_no'");
    // The usual case in one statement: a whole number advanced, its value before returned.
    // The update locks the row as the read for update does. A counter that is missing,
    // Null or no whole number (text or a fraction, which the embedded engine can hold)
    // is left alone here and read below, to be created or refused.
    ado::Recordset advanced = connection.openRecordset(
        advance + QStringLiteral(" AND contador = CAST(contador AS INTEGER) RETURNING contador - ") +
        QString::number(count));
    if (!advanced.eof()) return wholeNumber(advanced.value(0), QStringLiteral("reg_no"));
    const qint64 first = readCounter(connection, QStringLiteral("reg_no"), 1, true);
    connection.execute(advance);
    return first;
}

int ExerciseYear(ado::Connection& connection, int yearIfMissing) {
    requireTransaction(connection);
    // Never advanced, so read without a lock: the order in which callers take the two
    // counters cannot matter.
    const qint64 year = readCounter(connection, QStringLiteral("ano"), yearIfMissing, false);
    if (year < INT_MIN || year > INT_MAX)
        throw err::Error(6, QStringLiteral("Overflow (counter 'ano')"));
    return int(year);
}

}  // namespace sm
