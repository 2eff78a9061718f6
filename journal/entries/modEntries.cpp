/*
 * Helpers for writing an entry: turning a value into a whole-number SQL literal, judging the
 * finalised flag, and testing an entry's dates against closed periods, either by a plain read or
 * under the header's row lock. A locked test belongs inside a write transaction: the caller
 * records the transaction depth, begins the transaction, calls IsClosedEntryLocked, and on refusal
 * or failure passes that depth to RollbackFrom.
 */
#include "journal/entries/modEntries.h"

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modSession.h"
#include "Shared_Modules/modFechos.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"

namespace journal {

QString WholeNumberLiteral(const QVariant& value) {
    const QVariant number = sm::SqlValue(value, sm::SqlNumber);
    if (number.isNull()) return QStringLiteral("null");
    QString text = number.toString().trimmed();
    // The fraction is cut, not rounded: "12.7" gives "12", and "-0.5" gives "-0", which the zero
    // test below turns into "0".
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) text.truncate(point);
    const QString digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (digits.isEmpty() || digits.count(QLatin1Char('0')) == digits.size()) return QStringLiteral("0");
    // The whole part written as SqlField writes a number (a negative one in brackets).
    return sm::SqlField(text, sm::SqlNumber);
}

bool IsFinalised(const QVariant& finalizado) {
    const auto d = util::Decimal::fromVariant(finalizado);
    // A value that cannot be read as a decimal counts as finalised.
    return !d || !d->isZero();
}

namespace {

// The dates a write of the entry is tested with (IsClosedEntry).
QVariantList datesOf(const QDateTime& picked, const LockedHeader& header) {
    QVariantList dates;
    // A finalised stored entry is also tested at its stored date, so moving it out of a closed
    // period is refused.
    if (picked.isValid()) dates << picked;
    if (header.exists && header.finalised()) dates << header.data;
    return dates;
}

LockedHeader readHeader(ado::Connection& connection, int lancamentoId, const QString& lock) {
    LockedHeader header;
    // An id of 0 yields a header with exists false, as does a missing row.
    if (lancamentoId == 0) return header;
    ado::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT finalizado, data FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
        QString::number(lancamentoId) + lock);
    if (rs.eof()) return header;
    header.exists = true;
    header.finalizado = rs.value(QStringLiteral("finalizado"));
    header.data = rs.value(QStringLiteral("data"));
    return header;
}

}  // namespace

LockedHeader LockHeader(ado::Connection& connection, int lancamentoId) {
    return readHeader(connection, lancamentoId, connection.dialect().forUpdate());
}

bool IsClosedEntry(const QDateTime& picked, int lancamentoId) {
    ado::Connection& cn = sm::Module().SqlServer;
    bool closed = false;
    for (const QVariant& date : datesOf(picked, readHeader(cn, lancamentoId, QString())))
        closed = closed || sm::IsClosedDate(date, cn);
    return closed;
}

bool IsClosedEntryLocked(ado::Connection& connection, const QDateTime& picked, int lancamentoId) {
    const LockedHeader header = LockHeader(connection, lancamentoId);
    return sm::IsClosedForWrite(connection, datesOf(picked, header));
}

void RollbackFrom(ado::Connection& connection, int depth) {
    // A depth of -1 means no transaction was begun; with depth 0 recorded and depth 1 now, the
    // rollback runs.
    if (depth < 0 || connection.transactionDepth() <= depth) return;
    try {
        connection.rollbackTrans();
    } catch (...) {
        // The connection went with the failure: nothing is left to undo.
    }
}

}  // namespace journal
