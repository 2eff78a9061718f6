/*
 * Splits a script at GO lines into batches, then runs each batch in order through the connection,
 * skipping batches that hold only blanks and comments.
 */
#include "platform/ado/Scripts.h"

#include <QRegularExpression>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"

namespace ado {

QStringList splitBatches(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList batches;
    QStringList pending;
    // Lines are joined with LF, so CR LF endings become LF inside a batch.
    auto flush = [&] {
        const QString batch = pending.join(QLatin1Char('\n'));
        if (!batch.trimmed().isEmpty()) batches << batch;
        pending.clear();
    };
    for (const QString& line : text.split(lineEnd)) {
        // Only the bare word counts: "GO;" or "GO 2" stays in the batch as text.
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            flush();
        else
            pending << line;
    }
    flush();
    return batches;
}

namespace {
// True when the batch holds something besides blanks and comments: a server refuses an
// empty statement, and the scripts hold such batches, which mean nothing to do.
bool holdsStatement(const QString& batch) {
    const qsizetype n = batch.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = batch.at(i);
        if (c.isSpace()) continue;
        // A line comment runs to the line's end; the loop's ++i then steps past the LF.
        if (c == QLatin1Char('-') && i + 1 < n && batch.at(i + 1) == QLatin1Char('-')) {
            while (i < n && batch.at(i) != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && batch.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = batch.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment swallows everything after it, so the batch counts as
            // empty.
            if (end < 0) return false;
            i = end + 1;
            continue;
        }
        return true;
    }
    return false;
}
}  // namespace

void runBatch(Connection& connection, const QString& batch) {
    // The open check comes first, so even an empty batch throws on a closed connection.
    if (!connection.isOpen()) throw closedError();
    if (!holdsStatement(batch)) return;
    connection.runBatch(batch);
}

void runScript(Connection& connection, const QString& text) {
    // An exception from a batch propagates, so later batches never run.
    for (const QString& batch : splitBatches(text)) runBatch(connection, batch);
}

}  // namespace ado
