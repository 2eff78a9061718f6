#include "platform/ado/SqliteFunctions.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QVector>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dates/Dates.h"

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
    // The workstation's own day and time, as the stored dates are written.
    resultText(ctx, dates::Text(dates::Now()));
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
    // A length that is no number (a text such as 'x') is an error, as on the server, not 0.
    const int lengthType = sqlite3_value_numeric_type(argv[1]);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if ((lengthType != SQLITE_INTEGER && lengthType != SQLITE_FLOAT) || n < 0) {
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

using Units = __int128;

// A sum's state. The engine gives an aggregate's memory aligned to 8 bytes only, less than
// a 128-bit integer asks for, so the total is kept as bytes and read and written whole.
struct SumState {
    unsigned char totalBytes[sizeof(Units)];
    sqlite3_int64 count;      // non-null values
    sqlite3_int64 fractions;  // values that were not integers

    Units total() const {
        Units t;
        std::memcpy(&t, totalBytes, sizeof t);
        return t;
    }
    void setTotal(Units t) { std::memcpy(totalBytes, &t, sizeof t); }
};

// A real is taken as the decimal it stands for (its shortest form, as the money type takes
// it), rounded half to even to four decimals. Below 10^11 the product by 10,000 rounded to
// the nearest whole number gives that already; above, the product of two doubles can miss
// it by a unit, so the decimal is read from its digits.
constexpr double DirectBelow = 1e11;
// The largest single value an amount may be: beyond any ledger, well inside the total.
constexpr double LargestValue = 1e30;

Units unitsOfDecimal(double d) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    Units units = 0;
    int decimals = -1;  // digits read after the point; -1 before it
    bool roundUp = false;
    for (; p != written.ptr; ++p) {
        if (*p == '.') {
            decimals = 0;
            continue;
        }
        const int digit = *p - '0';
        if (decimals < 4) {
            units = units * 10 + digit;
            if (decimals >= 0) ++decimals;
        } else if (decimals == 4) {  // the first digit dropped decides; a tie goes to even
            bool restNonZero = false;
            for (const char* q = p + 1; q != written.ptr; ++q) restNonZero = restNonZero || *q != '0';
            roundUp = digit > 5 || (digit == 5 && (restNonZero || units % 2 != 0));
            break;
        }
    }
    for (int i = std::max(decimals, 0); i < 4; ++i) units *= 10;
    if (roundUp) ++units;
    return negative ? -units : units;
}

// A value in whole ten-thousandths; false when it is beyond any amount. Text that is no
// number counts as 0, as the built-in SUM has it.
bool toUnits(sqlite3_value* v, Units& units, bool& isInteger) {
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        units = static_cast<Units>(sqlite3_value_int64(v)) * 10000;
        isInteger = true;
        return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) > LargestValue) return false;
        units = std::fabs(d) < DirectBelow ? static_cast<Units>(std::nearbyint(d * 10000.0)) : unitsOfDecimal(d);
        isInteger = false;
        return true;
    }
    default:
        units = 0;
        isInteger = false;
        return true;
    }
}

enum class AddResult { Added, ValueOutOfRange, TotalOutOfRange };

// Adds (sign 1) or takes away (sign -1) a value that is not Null.
AddResult addTo(SumState& s, sqlite3_value* v, int sign = 1) {
    Units units = 0;
    bool isInteger = false;
    if (!toUnits(v, units, isInteger)) return AddResult::ValueOutOfRange;
    Units total;
    if (sign > 0 ? __builtin_add_overflow(s.total(), units, &total) : __builtin_sub_overflow(s.total(), units, &total))
        return AddResult::TotalOutOfRange;
    s.setTotal(total);
    s.count += sign;
    if (!isInteger) s.fractions += sign;
    return AddResult::Added;
}

const char* const ValueOutOfRangeMessage = "numeric overflow";
const char* const TotalOutOfRangeMessage = "numeric overflow: the total is out of range";

// Adds a value to a sum (Null adds nothing); false, with the statement failed, when the
// value or the total is out of range. Inlined: it runs for every amount a list reads.
Q_ALWAYS_INLINE bool addOrFail(sqlite3_context* ctx, SumState& s, sqlite3_value* v, int sign = 1) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return true;
    switch (addTo(s, v, sign)) {
    case AddResult::Added: return true;
    case AddResult::ValueOutOfRange: sqlite3_result_error(ctx, ValueOutOfRangeMessage, -1); return false;
    case AddResult::TotalOutOfRange: sqlite3_result_error(ctx, TotalOutOfRangeMessage, -1); return false;
    }
    return false;
}

// SUM's step and inverse step: the value added to, or taken from, the window's sum.
void sumStepBy(sqlite3_context* ctx, sqlite3_value* v, int sign) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return;
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    addOrFail(ctx, *s, v, sign);
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) { sumStepBy(ctx, argv[0], 1); }
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { sumStepBy(ctx, argv[0], -1); }

// The digits of `units`, and its exact decimal text as ten-thousandths: -12347500 and
// -1234.7500.
QByteArray unitsDigits(Units units, int leastDigits = 1) {
    const bool negative = units < 0;
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(units) : units;
    char text[48];
    char* p = text + sizeof text;
    do {
        *--p = char('0' + int(u % 10));
        u /= 10;
    } while (u || text + sizeof text - p < leastDigits);
    if (negative) *--p = '-';
    return QByteArray(p, text + sizeof text - p);
}

QByteArray unitsText(Units units) {
    QByteArray text = unitsDigits(units, 5);
    text.insert(text.size() - 4, '.');
    return text;
}

// The double that readers take as exactly `units` ten-thousandths, when there is one: the
// double nearest to the exact total, if the decimal it stands for is that total. Below
// 10^15 units (15 significant digits) it always is; one division by 10,000 rounds the exact
// quotient to the nearest double.
std::optional<double> exactDouble(Units units) {
    constexpr Units direct = 1'000'000'000'000'000;
    if (units < direct && units > -direct) return double(static_cast<sqlite3_int64>(units)) / 10000.0;
    const QByteArray text = unitsText(units);
    double d = 0;
    const auto read = std::from_chars(text.constData(), text.constData() + text.size(), d);
    if (read.ec != std::errc() || unitsOfDecimal(d) != units) return std::nullopt;
    return d;
}

// What a sum gives: Null without a value, a whole number when every value was one (an
// error past 64 bits), else the double that stands for its exact total (an error when no
// double does: a total is never rounded).
struct SumOutcome {
    enum Kind { Null, Whole, Real, TooLarge, NotExact } kind;
    sqlite3_int64 whole = 0;
    double real = 0;
};

SumOutcome outcomeOf(const SumState* s) {
    if (!s || s->count == 0) return {SumOutcome::Null};
    const Units total = s->total();
    if (s->fractions == 0) {
        const Units whole = total / 10000;
        if (whole > INT64_MAX || whole < INT64_MIN) return {SumOutcome::TooLarge};
        return {SumOutcome::Whole, static_cast<sqlite3_int64>(whole)};
    }
    if (const auto d = exactDouble(total)) return {SumOutcome::Real, 0, *d};
    return {SumOutcome::NotExact};
}

// Fails the statement for a sum that gives no value.
void outcomeError(sqlite3_context* ctx, const SumState* s, SumOutcome::Kind kind) {
    if (kind == SumOutcome::TooLarge) return sqlite3_result_error(ctx, "integer overflow", -1);
    const QByteArray message = "the total " + unitsText(s->total()) +
                               " has more digits than a real number holds: it cannot be returned exactly";
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
}

void sumResult(sqlite3_context* ctx, const SumState* s) {
    const SumOutcome o = outcomeOf(s);
    switch (o.kind) {
    case SumOutcome::Null: return sqlite3_result_null(ctx);
    case SumOutcome::Whole: return sqlite3_result_int64(ctx, o.whole);
    case SumOutcome::Real: return sqlite3_result_double(ctx, o.real);
    case SumOutcome::TooLarge:
    case SumOutcome::NotExact: return outcomeError(ctx, s, o.kind);
    }
}

void sumValue(sqlite3_context* ctx) {
    sumResult(ctx, static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0)));
}

void sumFinal(sqlite3_context* ctx) { sumValue(ctx); }

// ---- sums by group as the rows are read: no sort of the rows by their group

// somas_agrupadas(n, k1..kn, v1..vm): the rows grouped by their first n values (whole
// numbers or Null), each of the other m values summed per group as SUM sums it. Returns
// the groups as a JSON array, in key order, of arrays [k1..kn, s1..sm]; an empty array
// when no row was read. A sum reads back (json_each, ->>) as SUM returns it: Null without
// a value, a whole number when every value was one, else the double that stands for the
// exact total, written as its ten-thousandths with an exponent (12347500e-4): a real
// without a decimal mark, since the engine reads a JSON real with the C library, which
// follows the machine's locale (under pt_PT.UTF-8 it stops at a "."). A total that no
// double stands for fails the statement, as SUM fails.
// The engine groups by sorting every row; over the lines of a ledger that sort costs more
// than the pass that reads them, and this keeps one entry per group instead.
constexpr int GroupMaxKeys = 8;
constexpr int GroupMaxValues = 8;

// The groups in one block: each group's sums, then its keys and which of them are Null, at
// a fixed stride; an open-addressed table of group numbers finds a row's group, so that a
// row reads one group's memory and nothing else.
class Groups {
public:
    Groups(int keys, int values)
        : keys_(keys), values_(values),
          stride_((sizeof(SumState) * size_t(values) + sizeof(sqlite3_int64) * size_t(keys) + 8 + 15) / 16 * 16),
          slots_(16, 0) {}

    int keys() const { return keys_; }
    int values() const { return values_; }
    size_t size() const { return count_; }

    // The sums of the group with these keys, made (all empty) when it is new.
    SumState* find(const sqlite3_int64* key, unsigned nulls) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash(key, nulls) & mask;; at = (at + 1) & mask) {
            const uint32_t g = slots_[at];
            if (g == 0) {
                if ((count_ + 1) * 2 > slots_.size()) {
                    grow();
                    return find(key, nulls);
                }
                slots_[at] = uint32_t(++count_);
                block_.resize(count_ * stride_ / sizeof(Block));
                unsigned char* r = record(count_ - 1);
                new (r) SumState[size_t(values_)]{};
                std::memcpy(keysOf(r), key, sizeof(sqlite3_int64) * size_t(keys_));
                std::memcpy(keysOf(r) + keys_, &nulls, sizeof nulls);
                return reinterpret_cast<SumState*>(r);
            }
            unsigned char* r = record(g - 1);
            unsigned stored;
            std::memcpy(&stored, keysOf(r) + keys_, sizeof stored);
            if (stored == nulls && std::memcmp(keysOf(r), key, sizeof(sqlite3_int64) * size_t(keys_)) == 0)
                return reinterpret_cast<SumState*>(r);
        }
    }

    // Group n (in the order they came): its keys, Null mask and sums.
    const sqlite3_int64* keysAt(size_t n) const { return keysOf(record(n)); }
    unsigned nullsAt(size_t n) const {
        unsigned nulls;
        std::memcpy(&nulls, keysAt(n) + keys_, sizeof nulls);
        return nulls;
    }
    const SumState* sumsAt(size_t n) const { return reinterpret_cast<const SumState*>(record(n)); }

private:
    unsigned char* record(size_t n) { return block_.data()->bytes + n * stride_; }
    const unsigned char* record(size_t n) const { return block_.data()->bytes + n * stride_; }
    sqlite3_int64* keysOf(unsigned char* r) const {
        return reinterpret_cast<sqlite3_int64*>(r + sizeof(SumState) * size_t(values_));
    }
    const sqlite3_int64* keysOf(const unsigned char* r) const {
        return reinterpret_cast<const sqlite3_int64*>(r + sizeof(SumState) * size_t(values_));
    }
    size_t hash(const sqlite3_int64* key, unsigned nulls) const {
        uint64_t h = nulls;
        for (int i = 0; i < keys_; ++i) {
            h = (h ^ uint64_t(key[i])) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 32;
        }
        return size_t(h);
    }
    void grow() {
        std::vector<uint32_t> table(slots_.size() * 2, 0);
        const size_t mask = table.size() - 1;
        for (size_t n = 0; n < count_; ++n) {
            size_t at = hash(keysAt(n), nullsAt(n)) & mask;
            while (table[at]) at = (at + 1) & mask;
            table[at] = uint32_t(n + 1);
        }
        slots_.swap(table);
    }

    int keys_, values_;
    size_t stride_;
    size_t count_ = 0;
    std::vector<uint32_t> slots_;
    // In blocks of 16 bytes, aligned for the sums and the keys.
    struct alignas(16) Block {
        unsigned char bytes[16];
    };
    std::vector<Block> block_;
};

struct GroupsContext {
    Groups* groups;
};

void groupsStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* c = static_cast<GroupsContext*>(sqlite3_aggregate_context(ctx, sizeof(GroupsContext)));
    if (!c) return sqlite3_result_error_nomem(ctx);
    if (!c->groups) {
        const sqlite3_int64 n = argc > 0 ? sqlite3_value_int64(argv[0]) : -1;
        if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_INTEGER || n < 0 || n > GroupMaxKeys ||
            argc - 1 - n < 0 || argc - 1 - n > GroupMaxValues)
            return sqlite3_result_error(ctx, "somas_agrupadas: wrong number of keys or values", -1);
        c->groups = new Groups(int(n), argc - 1 - int(n));
    }
    Groups& g = *c->groups;
    sqlite3_int64 key[GroupMaxKeys];
    unsigned nulls = 0;
    for (int i = 0; i < g.keys(); ++i) {
        sqlite3_value* v = argv[1 + i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: key[i] = sqlite3_value_int64(v); break;
        case SQLITE_NULL: key[i] = 0; nulls |= 1u << i; break;
        default: return sqlite3_result_error(ctx, "somas_agrupadas: a key is not a whole number", -1);
        }
    }
    SumState* s = g.find(key, nulls);
    for (int i = 0; i < g.values(); ++i)
        if (!addOrFail(ctx, s[i], argv[1 + g.keys() + i])) return;
}

// Writes one sum as somas_agrupadas gives it; false (the statement failed) for a sum that
// gives no value.
bool appendSum(sqlite3_context* ctx, QByteArray& out, const SumState& s) {
    const SumOutcome o = outcomeOf(&s);
    switch (o.kind) {
    case SumOutcome::Null: out += "null"; return true;
    case SumOutcome::Whole: out += QByteArray::number(qlonglong(o.whole)); return true;
    case SumOutcome::Real:
        // Read back as the double nearest to it, the one o.real holds; a whole total
        // that came from fractions stays a real, as SUM returns it.
        out += unitsDigits(s.total());
        out += "e-4";
        return true;
    case SumOutcome::TooLarge:
    case SumOutcome::NotExact: outcomeError(ctx, &s, o.kind); return false;
    }
    return false;
}

// Keys in the engine's order: Null first, then by value, key by key.
bool keysBefore(const Groups& g, size_t a, size_t b) {
    const sqlite3_int64 *ka = g.keysAt(a), *kb = g.keysAt(b);
    const unsigned na = g.nullsAt(a), nb = g.nullsAt(b);
    for (int i = 0; i < g.keys(); ++i) {
        const bool an = na & (1u << i), bn = nb & (1u << i);
        if (an != bn) return an;
        if (!an && ka[i] != kb[i]) return ka[i] < kb[i];
    }
    return false;
}

void groupsFinal(sqlite3_context* ctx) {
    auto* c = static_cast<GroupsContext*>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<Groups> g(c ? c->groups : nullptr);
    if (c) c->groups = nullptr;
    if (!g) return sqlite3_result_text(ctx, "[]", 2, SQLITE_STATIC);
    std::vector<size_t> order(g->size());
    for (size_t n = 0; n < order.size(); ++n) order[n] = n;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keysBefore(*g, a, b); });
    QByteArray out;
    out.reserve(qsizetype(order.size()) * (8 * g->keys() + 24 * g->values() + 4) + 2);
    out += '[';
    for (size_t n = 0; n < order.size(); ++n) {
        out += n ? ",[" : "[";
        const sqlite3_int64* keys = g->keysAt(order[n]);
        const unsigned nulls = g->nullsAt(order[n]);
        for (int i = 0; i < g->keys(); ++i) {
            if (i) out += ',';
            if (nulls & (1u << i)) out += "null";
            else out += QByteArray::number(qlonglong(keys[i]));
        }
        const SumState* s = g->sumsAt(order[n]);
        for (int i = 0; i < g->values(); ++i) {
            if (i || g->keys()) out += ',';
            if (!appendSum(ctx, out, s[i])) return;
        }
        out += ']';
    }
    out += ']';
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// ---- a sub-account's totals and balance in one pass

// somas_e_saldo(debito, credito): the sums of the two amounts of the rows read, as SUM
// sums each, and of each row's balance, COALESCE(debito, 0) - COALESCE(credito, 0), as
// one group without keys of somas_agrupadas: '[[debits, credits, balance]]', '[]' when
// no row was read. The balance is the difference of the two exact totals (a row counts
// in it as a fraction when either amount is one), so it is exact for any amounts, and
// a row costs two sums rather than three.
struct BalanceState {
    SumState debit, credit;
    sqlite3_int64 rows;
    sqlite3_int64 fractionRows;
};

void balanceStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* b = static_cast<BalanceState*>(sqlite3_aggregate_context(ctx, sizeof(BalanceState)));
    if (!b) return sqlite3_result_error_nomem(ctx);
    const sqlite3_int64 fractions = b->debit.fractions + b->credit.fractions;
    SumState* const sums[] = {&b->debit, &b->credit};
    for (int i = 0; i < 2; ++i)
        if (!addOrFail(ctx, *sums[i], argv[i])) return;
    ++b->rows;
    if (b->debit.fractions + b->credit.fractions != fractions) ++b->fractionRows;
}

void balanceFinal(sqlite3_context* ctx) {
    const auto* b = static_cast<const BalanceState*>(sqlite3_aggregate_context(ctx, 0));
    if (!b || b->rows == 0) return sqlite3_result_text(ctx, "[]", 2, SQLITE_STATIC);
    SumState balance{};
    Units total;
    if (__builtin_sub_overflow(b->debit.total(), b->credit.total(), &total))
        return sqlite3_result_error(ctx, TotalOutOfRangeMessage, -1);
    balance.setTotal(total);
    balance.count = b->rows;
    balance.fractions = b->fractionRows;
    QByteArray out = "[[";
    if (!appendSum(ctx, out, b->debit)) return;
    out += ',';
    if (!appendSum(ctx, out, b->credit)) return;
    out += ',';
    if (!appendSum(ctx, out, balance)) return;
    out += "]]";
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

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
    ok = sqlite3_create_function_v2(db, "somas_agrupadas", -1, det, nullptr, nullptr, groupsStep,
                                    groupsFinal, nullptr) == SQLITE_OK && ok;
    ok = sqlite3_create_function_v2(db, "somas_e_saldo", 2, det, nullptr, nullptr, balanceStep, balanceFinal,
                                    nullptr) == SQLITE_OK && ok;
    ok = sqlite3_create_collation_v2(db, CollationName, SQLITE_UTF8, nullptr, collate,
                                     nullptr) == SQLITE_OK && ok;
    return ok;
}

}  // namespace ado::sqlite
