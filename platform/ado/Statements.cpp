#include "platform/ado/Statements.h"

#include <QStringList>

namespace ado {
namespace {

// The words of `sql` outside quoted texts, quoted names and comments, lower case, and
// how many statements it holds (a ";" followed by more than blanks and comments parts two).
struct Words {
    QStringList all;
    int statements = 0;
};

Words wordsOf(const QString& sql) {
    Words w;
    bool pending = false;  // a statement has begun since the last ";"
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // To the closing quote; a doubled quote stands for itself.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            pending = true;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('$')) {
            // A dollar-quoted text ($$ ... $$ or $tag$ ... $tag$), or a numbered mark.
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_'))) ++j;
            if (j < n && sql.at(j) == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
            } else {
                i = j;
            }
            pending = true;
        } else if (c == QLatin1Char(';')) {
            if (pending) ++w.statements;
            pending = false;
            ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_'))) ++j;
            w.all << sql.mid(i, j - i).toLower();
            i = j;
            pending = true;
        } else {
            if (!c.isSpace()) pending = true;
            ++i;
        }
    }
    if (pending) ++w.statements;
    return w;
}

bool isOneOf(const QString& word, std::initializer_list<const char*> list) {
    for (const char* w : list)
        if (word == QLatin1String(w)) return true;
    return false;
}

}  // namespace

bool changesData(const QString& sql) {
    const Words w = wordsOf(sql);
    if (w.statements > 1) return true;
    if (w.all.isEmpty()) return false;
    const QString& first = w.all.first();
    if (isOneOf(first, {"select", "values", "table", "show", "explain", "set", "reset", "discard", "deallocate",
                        "begin", "start", "commit", "end", "rollback", "abort", "savepoint", "release"}))
        return false;
    if (first == QLatin1String("with")) {
        for (const QString& word : w.all)
            if (isOneOf(word, {"insert", "update", "delete", "merge"})) return true;
        return false;
    }
    return true;
}

bool runsInTransaction(const QString& sql) {
    const Words w = wordsOf(sql);
    if (w.all.isEmpty()) return true;
    const QString& first = w.all.first();
    const QString second = w.all.value(1);
    if (first == QLatin1String("vacuum")) return false;
    if (first == QLatin1String("alter") && second == QLatin1String("system")) return false;
    if ((first == QLatin1String("create") || first == QLatin1String("drop")) &&
        isOneOf(second, {"database", "tablespace"}))
        return false;
    if (isOneOf(first, {"create", "drop", "reindex"}) && w.all.contains(QLatin1String("concurrently"))) return false;
    if (first == QLatin1String("reindex") && isOneOf(second, {"database", "system"})) return false;
    return true;
}

}  // namespace ado
