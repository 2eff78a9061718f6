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
                         QString::fromUtf8("Os contadores só se tomam dentro de uma transacção de escrita."));
}

// The counter's whole number; Null and fractions are errors: a counter that holds
// one was damaged, and no number is taken from it.
qint64 wholeNumber(const QVariant& v, const QString& name) {
    if (!v.isValid() || v.isNull())
        throw err::invalidUseOfNull(QStringLiteral(" (contador '%1')").arg(name));
    const auto d = util::Decimal::fromVariant(v);
    const auto n = d ? d->toInt64() : std::nullopt;
    if (!n) throw err::typeMismatch(QStringLiteral(" (contador '%1')").arg(name));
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
            throw err::Error(err::SqlFailed, QString::fromUtf8("Não foi possível criar o contador '%1'.").arg(name));
    }
    return wholeNumber(rs.value(0), name);
}

// Advances a whole-number 'reg_no' by `count` in one statement, returning its value before
// (column 0) and the columns `alsoReturned`; no row when the counter is missing, Null or
// no whole number (text or a fraction, which the embedded engine can hold): then it is
// left alone, for the caller to read it and create or refuse it. The update locks the
// row as the read for update does. Run once per entry, hence with its count apart from
// the text, kept prepared.
ado::Recordset advanceRegNo(ado::Connection& cn, int count, const QString& alsoReturned) {
    return cn.openRecordset(QStringLiteral("UPDATE tbZUR_Contadores SET contador = contador + ? "
                                           "WHERE nome = 'reg_no' AND contador = CAST(contador AS INTEGER) "
                                           "RETURNING contador - ?") +
                                alsoReturned,
                            {count, count});
}

qint64 takeRegNumbersSlowly(ado::Connection& cn, int count) {
    const qint64 first = readCounter(cn, QStringLiteral("reg_no"), 1, true);
    cn.execute(QStringLiteral("UPDATE tbZUR_Contadores SET contador = contador + ") + QString::number(count) +
               QStringLiteral(" WHERE nome = 'reg_no'"));
    return first;
}

void requireCount(int count) {
    if (count < 1) throw err::invalidArgument();
}

int yearOf(qint64 year) {
    if (year < INT_MIN || year > INT_MAX) throw err::overflow(QStringLiteral(" (contador 'ano')"));
    return int(year);
}

}  // namespace

qint64 TakeRegNumbers(ado::Connection& connection, int count) {
    requireCount(count);
    requireTransaction(connection);
    ado::Recordset advanced = advanceRegNo(connection, count, QString());
    if (!advanced.eof()) return wholeNumber(advanced.value(0), QStringLiteral("reg_no"));
    return takeRegNumbersSlowly(connection, count);
}

RegNumbers TakeRegNumbersAndYear(ado::Connection& connection, int count, int yearIfMissing) {
    requireCount(count);
    requireTransaction(connection);
    ado::Recordset advanced =
        advanceRegNo(connection, count, QStringLiteral(", (SELECT contador FROM tbZUR_Contadores WHERE nome = 'ano')"));
    if (advanced.eof()) {
        const qint64 first = takeRegNumbersSlowly(connection, count);
        return {first, ExerciseYear(connection, yearIfMissing)};
    }
    const qint64 first = wholeNumber(advanced.value(0), QStringLiteral("reg_no"));
    // 'ano' missing or Null is left to ExerciseYear, to be created or refused.
    const QVariant year = advanced.value(1);
    if (!year.isValid() || year.isNull()) return {first, ExerciseYear(connection, yearIfMissing)};
    return {first, yearOf(wholeNumber(year, QStringLiteral("ano")))};
}

int ExerciseYear(ado::Connection& connection, int yearIfMissing) {
    requireTransaction(connection);
    // Never advanced, so read without a lock: the order in which callers take the two
    // counters cannot matter.
    return yearOf(readCounter(connection, QStringLiteral("ano"), yearIfMissing, false));
}

}  // namespace sm
