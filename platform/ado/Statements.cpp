#include "platform/ado/Statements.h"

#include <QStringView>

namespace ado {
namespace {

// Spaces as the server reads them between words.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }
bool isAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// The first character of a name or key word, and of a dollar quote's tag: a letter or "_";
// the server reads every character beyond ASCII as a letter.
bool startsName(char16_t c) { return isAsciiLetter(c) || c == u'_' || c >= 0x80; }
// A character of a dollar quote's tag after its first.
bool inTag(char16_t c) { return startsName(c) || isDigit(c); }
// A character of a name or key word after its first: "$" as well ("a$b" is one name).
bool inName(char16_t c) { return inTag(c) || c == u'$'; }

// The words of a statement's text outside quoted texts, quoted names and comments, one
// at a time, without copying them (every statement of the program passes here). They
// are read as the server reads them: comments nest ("/* a /* b */ c */" is one), and in
// a text written E'...' a backslash takes the character after it (E'\'' holds an
// apostrophe).
class Words {
public:
    explicit Words(const QString& sql) : sql_(sql), p_(reinterpret_cast<const char16_t*>(sql.constData())), n_(sql.size()) {}
    // The next word; empty at the end. `statementEnded` is set when a ";" followed by
    // more than blanks and comments has been passed on the way: a second statement.
    QStringView next() {
        while (i_ < n_) {
            const char16_t c = p_[i_];
            const char16_t after = i_ + 1 < n_ ? p_[i_ + 1] : u'\0';
            if (c == u'\'' || c == u'"') {
                i_ = quotedEnd(i_, c, false);
                begun();
            } else if (c == u'-' && after == u'-') {
                i_ = lineEnd(i_);
            } else if (c == u'/' && after == u'*') {
                i_ = commentEnd(i_);
            } else if (c == u'$') {
                // A dollar-quoted text ($$ ... $$ or $tag$ ... $tag$), or a numbered mark.
                qsizetype j = i_ + 1;
                if (j < n_ && startsName(p_[j]))
                    while (j < n_ && inTag(p_[j])) ++j;
                if (j < n_ && p_[j] == u'$') {
                    const QStringView tag = QStringView(sql_).mid(i_, j - i_ + 1);
                    const qsizetype end = sql_.indexOf(tag, j + 1);
                    i_ = end < 0 ? n_ : end + tag.size();
                } else {
                    while (j < n_ && isDigit(p_[j])) ++j;
                    i_ = qMax(j, i_ + 1);
                }
                begun();
            } else if (c == u';') {
                pending_ = false;
                ++i_;
            } else if (startsName(c)) {
                qsizetype j = i_ + 1;
                while (j < n_ && inName(p_[j])) ++j;
                const QStringView word = QStringView(sql_).mid(i_, j - i_);
                first_ = !pending_;
                begun();
                if (j - i_ == 1 && (c | 0x20) == u'e' && j < n_ && p_[j] == u'\'') {
                    // E'...': a quoted text with backslash escapes, no word.
                    i_ = quotedEnd(j, u'\'', true);
                    continue;
                }
                i_ = j;
                return word;
            } else {
                if (!isBlank(c)) begun();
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
    // Past the end of the line a "--" comment at `at` runs to.
    qsizetype lineEnd(qsizetype at) const {
        while (at < n_ && p_[at] != u'\n' && p_[at] != u'\r') ++at;
        return at < n_ ? at + 1 : n_;
    }
    // Past the "*/" that closes the comment opened at `at`, nested ones included.
    qsizetype commentEnd(qsizetype at) const {
        int depth = 1;
        for (at += 2; at < n_; ++at) {
            if (p_[at] == u'*' && at + 1 < n_ && p_[at + 1] == u'/') {
                ++at;
                if (--depth == 0) return at + 1;
            } else if (p_[at] == u'/' && at + 1 < n_ && p_[at + 1] == u'*') {
                ++at;
                ++depth;
            }
        }
        return n_;
    }
    // Past the quote that closes the quoted text or name opened by the `quote` at `at`; a
    // doubled quote stands for itself. With `escapes` a backslash takes the character after
    // it, and the text goes on where the next line (past blanks and "--" comments) opens
    // another quote, as the server joins the parts.
    qsizetype quotedEnd(qsizetype at, char16_t quote, bool escapes) const {
        qsizetype j = at + 1;
        for (;;) {
            while (j < n_) {
                if (escapes && p_[j] == u'\\') {
                    j += 2;
                } else if (p_[j] == quote) {
                    if (j + 1 < n_ && p_[j + 1] == quote) {
                        j += 2;
                        continue;
                    }
                    break;
                } else {
                    ++j;
                }
            }
            if (j >= n_) return n_;
            if (!escapes) return j + 1;
            const qsizetype more = continuedAt(j + 1);
            if (more < 0) return j + 1;
            j = more + 1;
        }
    }
    // Where a quoted text that ended just before `at` goes on: the quote that opens its
    // next part when only blanks and "--" comments with at least one line break lie
    // between; -1 when none does.
    qsizetype continuedAt(qsizetype at) const {
        bool newLine = false;
        while (at < n_) {
            const char16_t c = p_[at];
            if (c == u'\n' || c == u'\r') {
                newLine = true;
                ++at;
            } else if (isBlank(c)) {
                ++at;
            } else if (c == u'-' && at + 1 < n_ && p_[at + 1] == u'-') {
                newLine = true;  // a comment runs to the end of its line
                at = lineEnd(at);
            } else {
                return newLine && c == u'\'' ? at : -1;
            }
        }
        return -1;
    }

    const QString& sql_;
    const char16_t* p_;
    qsizetype n_;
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
