#include "journal/entries/modEntries.h"

#include "Shared_Modules/modData.h"
#include "platform/ado/Connection.h"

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

void RollbackFrom(ado::Connection& connection, int depth) {
    if (depth < 0 || connection.transactionDepth() <= depth) return;
    try {
        connection.rollbackTrans();
    } catch (...) {
        // The connection went with the failure: nothing is left to undo.
    }
}

}  // namespace journal
