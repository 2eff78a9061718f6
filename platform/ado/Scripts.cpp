#include "platform/ado/Scripts.h"

#include <QRegularExpression>

#include "platform/ado/Connection.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"

namespace ado {

QStringList splitBatches(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList batches;
    QStringList pending;
    auto flush = [&] {
        const QString batch = pending.join(QLatin1Char('\n'));
        if (!batch.trimmed().isEmpty()) batches << batch;
        pending.clear();
    };
    for (const QString& line : text.split(lineEnd)) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            flush();
        else
            pending << line;
    }
    flush();
    return batches;
}

void runBatch(Connection& connection, const QString& batch) {
    Connection::Engine* e = connection.engine();
    if (!e) throw closedError();
    try {
        e->runBatch(batch);
    } catch (const err::Error&) {
        // A lost link closes the connection as every other call does.
        if (!e->isOpen()) {
            connection.close();
            throw closedError();
        }
        throw;
    }
}

void runScript(Connection& connection, const QString& text) {
    for (const QString& batch : splitBatches(text)) runBatch(connection, batch);
}

}  // namespace ado
