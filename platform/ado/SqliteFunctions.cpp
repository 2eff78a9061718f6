#include "platform/ado/SqliteFunctions.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QVector>
#include <cmath>
#include <cstdlib>

namespace ado::sqlite {
namespace {

QString argText(sqlite3_value* v) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// ---- dates and texts: the functions the system's statements call

void getdateFn(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Part of an ISO date text 'YYYY-MM-DD...': 0 year, 1 month, 2 day.
template <int Part>
void datePartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    static const int from[] = {0, 5, 8}, len[] = {4, 2, 2};
    if (n < 10 || t[4] != '-' || t[7] != '-') return sqlite3_result_null(ctx);
    int value = 0;
    for (int i = from[Part]; i < from[Part] + len[Part]; ++i) {
        if (t[i] < '0' || t[i] > '9') return sqlite3_result_null(ctx);
        value = value * 10 + (t[i] - '0');
    }
    sqlite3_result_int(ctx, value);
}

// Length in characters, trailing blanks not counted (as the server's len counts).
void lenFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    QString s = argText(argv[0]);
    int end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' ')) --end;
    s.truncate(end);
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

template <bool FromLeft>
void sideFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        const char* msg = FromLeft ? "Invalid length parameter passed to the left function."
                                   : "Invalid length parameter passed to the right function.";
        return sqlite3_result_error(ctx, msg, -1);
    }
    const QList<uint> chars = argText(argv[0]).toUcs4();
    const qsizetype take = std::min<qsizetype>(n, chars.size());
    const QList<uint> part = FromLeft ? chars.mid(0, take) : chars.mid(chars.size() - take);
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()),
                                      part.size()));
}

void isnullFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

template <bool Upper>
void caseFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = argText(argv[0]);
    resultText(ctx, Upper ? s.toUpper() : s.toLower());
}

// like(pattern, text [, escape]): the argument order SQLite uses for "text LIKE pattern".
void likeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = argText(argv[2]).toUcs4();
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e.first();
    }
    sqlite3_result_int(ctx, likeNoCase(argText(argv[0]), argText(argv[1]), escape) ? 1 : 0);
}

// ---- exact SUM: whole ten-thousandths in integers, as the server's numeric adds

struct SumState {
    __int128 total;
    sqlite3_int64 count;      // non-null values
    sqlite3_int64 fractions;  // values that were not integers
};

bool toUnits(sqlite3_value* v, __int128& units, bool& isInteger) {
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        units = static_cast<__int128>(sqlite3_value_int64(v)) * 10000;
        isInteger = true;
        return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 1e30) return false;
        units = static_cast<__int128>(std::nearbyint(d * 10000.0));
        isInteger = false;
        return true;
    }
    default:  // text that is no number counts as 0, as the built-in SUM has it
        units = 0;
        isInteger = false;
        return true;
    }
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    __int128 units = 0;
    bool isInteger = false;
    if (!toUnits(argv[0], units, isInteger)) return sqlite3_result_error(ctx, "numeric overflow", -1);
    s->total += units;
    s->count += 1;
    if (!isInteger) s->fractions += 1;
}

void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    __int128 units = 0;
    bool isInteger = false;
    if (!toUnits(argv[0], units, isInteger)) return;
    s->total -= units;
    s->count -= 1;
    if (!isInteger) s->fractions -= 1;
}

// The exact decimal text of `units` ten-thousandths.
QByteArray unitsText(__int128 units) {
    const bool negative = units < 0;
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(units) : units;
    QByteArray digits;
    do {
        digits.prepend(char('0' + int(u % 10)));
        u /= 10;
    } while (u);
    while (digits.size() < 5) digits.prepend('0');
    digits.insert(digits.size() - 4, '.');
    if (negative) digits.prepend('-');
    return digits;
}

void sumResult(sqlite3_context* ctx, const SumState* s) {
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    if (s->fractions == 0) {
        const __int128 whole = s->total / 10000;
        if (whole > INT64_MAX || whole < INT64_MIN)
            return sqlite3_result_error(ctx, "integer overflow", -1);
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(whole));
    }
    // The double nearest to the exact total: readers round it to cents exactly. Below
    // 2^53 the total and 10,000 are both exact doubles, and one division rounds their
    // exact quotient to the nearest double, as reading the decimal text does.
    constexpr __int128 exact = __int128(1) << 53;
    if (s->total < exact && s->total > -exact)
        return sqlite3_result_double(ctx, double(static_cast<sqlite3_int64>(s->total)) / 10000.0);
    sqlite3_result_double(ctx, std::strtod(unitsText(s->total).constData(), nullptr));
}

void sumValue(sqlite3_context* ctx) {
    sumResult(ctx, static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0)));
}

void sumFinal(sqlite3_context* ctx) { sumValue(ctx); }

// ---- the collation

int collate(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80)
            return compareNoCase(QString::fromUtf8(reinterpret_cast<const char*>(a), n1),
                                 QString::fromUtf8(reinterpret_cast<const char*>(b), n2));
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

struct Token {
    enum Kind { Literal, One, Any } kind;
    char32_t ch;
};

}  // namespace

int compareNoCase(const QString& a, const QString& b) {
    const int c = QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool likeNoCase(const QString& pattern, const QString& text, char32_t escape) {
    const QList<uint> p = pattern.toUcs4();
    QVector<Token> tokens;
    tokens.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (escape && c == escape) {
            if (++i == p.size()) return false;  // an escape with nothing after it
            tokens.push_back({Token::Literal, QChar::toCaseFolded(char32_t(p[i]))});
        } else if (c == U'%') {
            if (tokens.isEmpty() || tokens.last().kind != Token::Any)
                tokens.push_back({Token::Any, 0});
        } else if (c == U'_') {
            tokens.push_back({Token::One, 0});
        } else {
            tokens.push_back({Token::Literal, QChar::toCaseFolded(c)});
        }
    }
    const QList<uint> s = text.toUcs4();
    // Greedy match with one point of return: the last % seen.
    qsizetype t = 0, i = 0, starT = -1, starI = 0;
    while (i < s.size()) {
        if (t < tokens.size() &&
            (tokens[t].kind == Token::One ||
             (tokens[t].kind == Token::Literal && tokens[t].ch == QChar::toCaseFolded(char32_t(s[i]))))) {
            ++t;
            ++i;
        } else if (t < tokens.size() && tokens[t].kind == Token::Any) {
            starT = t++;
            starI = i;
        } else if (starT >= 0) {
            t = starT + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::Any) ++t;
    return t == tokens.size();
}

QString quoteKeywordCalls(const QString& sql) {
    static const QStringList names = {QStringLiteral("left"), QStringLiteral("right"),
                                      QStringLiteral("isnull")};
    bool any = false;
    for (const QString& n : names) any = any || sql.contains(n, Qt::CaseInsensitive);
    if (!any) return sql;

    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto skipTo = [&](qsizetype from, const QString& end) {
        const qsizetype at = sql.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype next = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted: a doubled quote stays inside.
            next = i + 1;
            while (next < n) {
                if (sql.at(next) == c) {
                    if (next + 1 < n && sql.at(next + 1) == c) { next += 2; continue; }
                    ++next;
                    break;
                }
                ++next;
            }
        } else if (c == QLatin1Char('[')) {
            next = skipTo(i + 1, QStringLiteral("]"));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            next = skipTo(i + 2, QStringLiteral("\n"));
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            next = skipTo(i + 2, QStringLiteral("*/"));
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (next < n && (sql.at(next).isLetterOrNumber() || sql.at(next) == QLatin1Char('_') ||
                                sql.at(next) == QLatin1Char('$')))
                ++next;
            const QString word = sql.mid(i, next - i).toLower();
            qsizetype after = next;
            while (after < n && sql.at(after).isSpace()) ++after;
            const bool qualified = i > 0 && sql.at(i - 1) == QLatin1Char('.');
            if (!qualified && after < n && sql.at(after) == QLatin1Char('(') && names.contains(word)) {
                out += QLatin1Char('"') + word + QLatin1Char('"');
                i = next;
                continue;
            }
        }
        out += QStringView(sql).mid(i, next - i);
        i = next;
    }
    return out;
}

bool registerFunctions(sqlite3* db) {
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Fn {
        const char* name;
        int args;
        int flags;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const Fn fns[] = {
        {"getdate", 0, SQLITE_UTF8, getdateFn},
        {"year", 1, det, datePartFn<0>},
        {"month", 1, det, datePartFn<1>},
        {"day", 1, det, datePartFn<2>},
        {"len", 1, det, lenFn},
        {"left", 2, det, sideFn<true>},
        {"right", 2, det, sideFn<false>},
        {"isnull", 2, det, isnullFn},
        {"upper", 1, det, caseFn<true>},
        {"lower", 1, det, caseFn<false>},
        {"like", 2, det, likeFn},
        {"like", 3, det, likeFn},
    };
    bool ok = true;
    for (const Fn& f : fns)
        ok = sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr,
                                        nullptr, nullptr) == SQLITE_OK && ok;
    ok = sqlite3_create_window_function(db, "sum", 1, det, nullptr, sumStep, sumFinal, sumValue,
                                        sumInverse, nullptr) == SQLITE_OK && ok;
    ok = sqlite3_create_collation_v2(db, CollationName, SQLITE_UTF8, nullptr, collate,
                                     nullptr) == SQLITE_OK && ok;
    return ok;
}

}  // namespace ado::sqlite
