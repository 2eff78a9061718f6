#include "platform/ado/Statements.h"

#include <QStringView>

namespace ado {
namespace {

// The words of a statement's text outside quoted texts, quoted names and comments, one
// at a time, without copying them (every statement of the program passes here).
class Words {
public:
    explicit Words(const QString& sql) : sql_(sql) {}
    // The next word; empty at the end. `statementEnded` is set when a ";" followed by
    // more than blanks and comments has been passed on the way: a second statement.
    QStringView next() {
        const qsizetype n = sql_.size();
        while (i_ < n) {
            const QChar c = sql_.at(i_);
            const QChar after = i_ + 1 < n ? sql_.at(i_ + 1) : QChar();
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // To the closing quote; a doubled quote stands for itself.
                qsizetype j = i_ + 1;
                while (j < n) {
                    if (sql_.at(j) == c) {
                        if (j + 1 < n && sql_.at(j + 1) == c) {
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                i_ = j + 1;
                begun();
            } else if (c == QLatin1Char('-') && after == QLatin1Char('-')) {
                const qsizetype end = sql_.indexOf(QLatin1Char('\n'), i_);
                i_ = end < 0 ? n : end + 1;
            } else if (c == QLatin1Char('/') && after == QLatin1Char('*')) {
                const qsizetype end = sql_.indexOf(QLatin1String("*/"), i_ + 2);
                i_ = end < 0 ? n : end + 2;
            } else if (c == QLatin1Char('$')) {
                // A dollar-quoted text ($$ ... $$ or $tag$ ... $tag$), or a numbered mark.
                qsizetype j = i_ + 1;
                while (j < n && (sql_.at(j).isLetterOrNumber() || sql_.at(j) == QLatin1Char('_'))) ++j;
                if (j < n && sql_.at(j) == QLatin1Char('$')) {
                    const QStringView tag = QStringView(sql_).mid(i_, j - i_ + 1);
                    const qsizetype end = sql_.indexOf(tag, j + 1);
                    i_ = end < 0 ? n : end + tag.size();
                } else {
                    i_ = j;
                }
                begun();
            } else if (c == QLatin1Char(';')) {
                pending_ = false;
                ++i_;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                qsizetype j = i_ + 1;
                while (j < n && (sql_.at(j).isLetterOrNumber() || sql_.at(j) == QLatin1Char('_'))) ++j;
                const QStringView word = QStringView(sql_).mid(i_, j - i_);
                i_ = j;
                first_ = !pending_;
                begun();
                return word;
            } else {
                if (!c.isSpace()) begun();
                ++i_;
            }
        }
        return QStringView();
    }
    bool severalStatements() const { return statements_ > 1; }
    // Whether the word next() gave last is the first of its statement.
    bool firstOfStatement() const { return first_; }

private:
    void begun() {
        if (!pending_) ++statements_;
        pending_ = true;
    }
    const QString& sql_;
    qsizetype i_ = 0;
    bool pending_ = false;
    int statements_ = 0;
    bool first_ = false;
};

bool is(QStringView word, const char* w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

bool isOneOf(QStringView word, std::initializer_list<const char*> list) {
    for (const char* w : list)
        if (is(word, w)) return true;
    return false;
}

}  // namespace

bool changesData(const QString& sql) {
    Words words(sql);
    const QStringView first = words.next();
    if (first.isEmpty()) return false;
    const bool reads = isOneOf(first, {"select", "values", "table", "show", "explain", "set", "reset", "discard",
                                       "deallocate", "begin", "start", "commit", "end", "rollback", "abort",
                                       "savepoint", "release"});
    const bool with = is(first, "with");
    if (!reads && !with) return true;
    // The rest is read for a second statement, and a WITH for a part that writes.
    for (QStringView word = words.next(); !word.isEmpty(); word = words.next()) {
        if (words.severalStatements()) return true;
        if (with && isOneOf(word, {"insert", "update", "delete", "merge"})) return true;
    }
    return words.severalStatements();
}

namespace {
// "copy" in any letter case somewhere in `sql`. Setting bit 5 folds an ASCII capital to its
// small letter and leaves the small one as it is; no other character becomes one of them.
bool holdsCopy(const QString& sql) {
    const QChar* p = sql.constData();
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if ((p[i].unicode() | 0x20) != u'c') continue;
        if ((p[i + 1].unicode() | 0x20) == u'o' && (p[i + 2].unicode() | 0x20) == u'p' &&
            (p[i + 3].unicode() | 0x20) == u'y')
            return true;
    }
    return false;
}
}  // namespace

bool copiesData(const QString& sql) {
    // Most texts hold no such word at all, and are passed at once: a plain look for the
    // four letters in either case (a case-folding search cost every posting a tenth more).
    if (!holdsCopy(sql)) return false;
    Words words(sql);
    for (QStringView word = words.next(); !word.isEmpty(); word = words.next())
        if (words.firstOfStatement() && is(word, "copy")) return true;
    return false;
}

bool runsInTransaction(const QString& sql) {
    Words words(sql);
    const QStringView first = words.next();
    if (first.isEmpty()) return true;
    if (is(first, "vacuum")) return false;
    const QStringView second = words.next();
    if (is(first, "alter") && is(second, "system")) return false;
    if ((is(first, "create") || is(first, "drop")) && isOneOf(second, {"database", "tablespace"})) return false;
    if (is(first, "reindex") && isOneOf(second, {"database", "system"})) return false;
    if (isOneOf(first, {"create", "drop", "reindex"})) {
        if (is(second, "concurrently")) return false;
        for (QStringView word = words.next(); !word.isEmpty(); word = words.next())
            if (is(word, "concurrently")) return false;
    }
    return true;
}

}  // namespace ado
