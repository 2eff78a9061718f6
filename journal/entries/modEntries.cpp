#include "journal/entries/modEntries.h"

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"

namespace journal {

QString WholeNumberLiteral(const QVariant& value) {
    QString text = sm::SqlField(value, sm::SqlNumber).trimmed();
    if (text == QLatin1String("null")) return text;
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) text.truncate(point);
    const QString digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (digits.isEmpty() || digits.count(QLatin1Char('0')) == digits.size()) return QStringLiteral("0");
    return text;
}

LockedHeader LockHeader(ado::Connection& connection, int lancamentoId) {
    LockedHeader header;
    if (lancamentoId == 0) return header;
    ado::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT finalizado, data FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
        QString::number(lancamentoId) + connection.dialect().forUpdate());
    if (rs.eof()) return header;
    header.exists = true;
    header.finalizado = rs.value(QStringLiteral("finalizado"));
    header.data = rs.value(QStringLiteral("data"));
    return header;
}

bool IsClosedEntryLocked(ado::Connection& connection, const QDateTime& picked, int lancamentoId) {
    const LockedHeader header = LockHeader(connection, lancamentoId);
    if (picked.isValid() && sm::IsClosedDate(picked, connection)) return true;
    return header.exists && sm::IsClosedDate(header.data, connection);
}

void RollbackFrom(ado::Connection& connection, int depth) {
    if (depth < 0 || connection.transactionDepth() <= depth) return;
    try {
        connection.rollbackTrans();
    } catch (...) {
        // The connection went with the failure: nothing is left to undo.
    }
}

}  // namespace journal
