/*
 * Holds exact decimal numbers as a sign, a string of integer digits and a string of fraction
 * digits, and shows numbers and dates by the system's patterns. Every Decimal that is built is
 * normalised, so equality compares fields and rounding works on the digit strings, half to even.
 * Format sends a value to FormatNumber when the pattern holds a '#' or '0', and to FormatDate
 * otherwise, and falls back to ValueText when the value cannot be read that way. FormatNumber
 * splits a pattern into positive and negative sections, caches them per thread, and renders
 * through toGrouped. TypedNumberText and IsGroupedNumberText share typedParts, which strips the
 * "€", the sign and blanks from typed text.
 */
#include "Shared_Modules/Formats.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cstring>
#include <cmath>

#include "Shared_Modules/Money.h"
#include "platform/dates/Dates.h"

namespace util {

// ---------------------------------------------------------------- Decimal

namespace {

// An empty string passes, so parse can accept ".5" or "5." with one part empty; the caller must
// reject both parts empty itself.
bool allDigits(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Adds one to a string of digits ("199" -> "200", "99" -> "100").
QString incremented(QString digits) {
    // Walks from the last digit, turning each '9' into '0' and carrying left. If every digit was
    // '9', the loop ends without returning and a leading '1' is added: "99" becomes "00" and then
    // "100".
    int i = digits.size() - 1;
    while (i >= 0) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

}  // namespace

// Keeps the field invariants that operator== and the rounding code rely on. "007" becomes "7" and
// "000" becomes "0", because the loop stops at the last digit. An empty int_ (from ".5") becomes
// "0". Trailing fraction zeros go, so "1,50" holds frac_ "5". A zero loses its sign, so "-0"
// equals "0".
void Decimal::normalise() {
    int lead = 0;
    while (lead < int_.size() - 1 && int_[lead] == QLatin1Char('0')) ++lead;
    int_ = int_.mid(lead);
    if (int_.isEmpty()) int_ = QStringLiteral("0");
    int trail = frac_.size();
    while (trail > 0 && frac_[trail - 1] == QLatin1Char('0')) --trail;
    frac_.truncate(trail);
    if (isZero()) negative_ = false;
}

// Only spaces and tabs count as blanks. A lone sign leaves an empty body, which the empty-parts
// check rejects. "-.5" reads as -0,5 and "5." reads as 5.
std::optional<Decimal> Decimal::parse(const QString& text) {
    int b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    QString body = text.mid(b, e - b);
    Decimal d;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        d.negative_ = body[0] == QLatin1Char('-');
        body.remove(0, 1);
    }
    int sep = -1;
    for (int i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char(',') || body[i] == QLatin1Char('.')) {
            if (sep >= 0) return std::nullopt;  // a second separator: grouping, refused
            sep = i;
        }
    }
    const QString intPart = sep < 0 ? body : body.left(sep);
    const QString fracPart = sep < 0 ? QString() : body.mid(sep + 1);
    if (intPart.isEmpty() && fracPart.isEmpty()) return std::nullopt;
    if (!allDigits(intPart) || !allDigits(fracPart)) return std::nullopt;
    d.int_ = intPart;
    d.frac_ = fracPart;
    d.normalise();
    return d;
}

// With no precision given, to_chars in fixed format writes the shortest text that reads back to
// the same double, without an exponent. If the text does not fit the buffer, ec is set and nothing
// is returned.
std::optional<Decimal> Decimal::fromDouble(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return std::nullopt;
    // The text is an optional "-", digits and an optional "." with more digits: what
    // parse() reads, taken apart here without its checks.
    const char* p = buf;
    Decimal d;
    if (*p == '-') {
        d.negative_ = true;
        ++p;
    }
    const char* end = res.ptr;
    const char* point = std::find(p, end, '.');
    d.int_ = QString::fromLatin1(p, int(point - p));
    if (point != end) d.frac_ = QString::fromLatin1(point + 1, int(end - point - 1));
    if (d.int_.isEmpty() && d.frac_.isEmpty()) return std::nullopt;
    d.normalise();
    return d;
}

// QString::number of a qint64 gives digits with an optional '-', which parse accepts.
Decimal Decimal::fromInteger(qint64 v) { return *parse(QString::number(v)); }

std::optional<Decimal> Decimal::fromVariant(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    // Money is a user type whose typeId would land in the default branch, so it is checked first
    // and read through its own plain text.
    if (v.userType() == qMetaTypeId<Money>()) return parse(v.value<Money>().toString());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return fromInteger(v.toBool() ? 1 : 0);
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long:
    case QMetaType::LongLong: case QMetaType::Char: case QMetaType::SChar:
        return fromInteger(v.toLongLong());
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong:
    case QMetaType::ULongLong: case QMetaType::UChar:
        // Unsigned values go through text, because fromInteger takes a qint64 and values above its
        // range would wrap.
        return parse(QString::number(v.toULongLong()));
    case QMetaType::Double: case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString: case QMetaType::QByteArray:
        return parse(v.toString());
    default:
        return std::nullopt;
    }
}

// Negative decimals round to tens, hundreds and so on. For 1250 and -2: shifted(-2) gives 12,5,
// rounding half to even gives 12, and shifted(2) gives 1200.
Decimal Decimal::rounded(int decimals) const {
    if (decimals < 0) return shifted(decimals).rounded(0).shifted(-decimals);
    if (frac_.size() <= decimals) return *this;
    const QString kept = frac_.left(decimals);
    const int next = frac_[decimals].digitValue();
    bool restNonZero = false;
    for (int i = decimals + 1; i < frac_.size(); ++i)
        if (frac_[i] != QLatin1Char('0')) restNonZero = true;
    // Rounding works on the joined digit string so that a carry runs into the integer part. For
    // 9,96 to 1 decimal, all is "99" and next is 6, so the result is "100": int_ becomes "10",
    // frac_ becomes "0", and normalise leaves 10.
    const QString all = int_ + kept;
    const bool lastOdd = all.back().digitValue() % 2 != 0;
    // A 5 rounds up only when a nonzero digit follows it or the kept last digit is odd. So 2,5
    // gives 2 and 3,5 gives 4. Because the magnitude is rounded, negative numbers round
    // symmetrically.
    const bool up = next > 5 || (next == 5 && (restNonZero || lastOdd));
    const QString digits = up ? incremented(all) : all;
    Decimal r;
    r.negative_ = negative_;
    r.int_ = digits.left(digits.size() - decimals);
    r.frac_ = digits.right(decimals);
    r.normalise();
    return r;
}

// The limit of 18 digits keeps the value and its +1 within quint64. Trace for 1,235 at 2 decimals:
// the integer gives 1, the fraction digits give 123, next is 5 with nothing after it, and 123 is
// odd, so the result is 124.
std::optional<quint64> Decimal::roundedUnits(int decimals) const {
    if (decimals < 0 || int_.size() + decimals > 18) return std::nullopt;
    quint64 units = 0;
    for (QChar c : int_) units = units * 10 + (c.unicode() - '0');
    for (int i = 0; i < decimals; ++i) units = units * 10 + (i < frac_.size() ? frac_[i].unicode() - '0' : 0);
    if (frac_.size() > decimals) {
        const int next = frac_[decimals].unicode() - '0';
        bool restNonZero = false;
        for (qsizetype i = decimals + 1; i < frac_.size() && !restNonZero; ++i) restNonZero = frac_[i] != QLatin1Char('0');
        if (next > 5 || (next == 5 && (restNonZero || units % 2 != 0))) ++units;
    }
    return units;
}

// Numbers too long for roundedUnits take the slower path through rounded.
bool Decimal::roundsToZero(int decimals) const {
    if (const auto units = roundedUnits(decimals)) return *units == 0;
    return rounded(decimals).isZero();
}

// With an integer part, the decimals are digits minus the integer length, and may be negative:
// 123456789 at 7 digits rounds to 123456800. Below 1, the fraction's leading zeros are skipped:
// 0,000123456 at 3 digits rounds at 6 decimals to 0,000123.
Decimal Decimal::roundedSignificant(int digits) const {
    if (isZero()) return *this;
    if (int_ != QLatin1String("0")) return rounded(digits - int_.size());
    int zeros = 0;
    while (zeros < frac_.size() && frac_[zeros] == QLatin1Char('0')) ++zeros;
    return rounded(zeros + digits);
}

// Moves the decimal point within the joined digits, padding with zeros on whichever side it runs
// past. 1,5 shifted by 2 becomes "150". 12 shifted by -3 pads to "012" with the point at 0, which
// normalises to 0,012.
Decimal Decimal::shifted(int places) const {
    QString all = int_ + frac_;
    int point = int_.size() + places;
    if (point < 0) {
        all = QString(-point, QLatin1Char('0')) + all;
        point = 0;
    }
    if (point > all.size()) all += QString(point - all.size(), QLatin1Char('0'));
    Decimal r;
    r.negative_ = negative_;
    r.int_ = all.left(point);
    r.frac_ = all.mid(point);
    r.normalise();
    return r;
}

Decimal Decimal::abs() const {
    Decimal r = *this;
    r.negative_ = false;
    return r;
}

// QString::toLongLong reports failure on overflow, so only whole numbers within qint64 come back.
std::optional<qint64> Decimal::toInt64() const {
    if (!frac_.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 v = (negative_ ? QLatin1Char('-') + int_ : int_).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

double Decimal::toDouble() const { return toPlain(QLatin1Char('.')).toDouble(); }

QString Decimal::toPlain(QChar decimalSeparator) const {
    QString s = negative_ ? QStringLiteral("-") : QString();
    s += int_;
    if (!frac_.isEmpty()) s += decimalSeparator + frac_;
    return s;
}

namespace {

// Whole digits grouped by three with "." (when `group`), then "," and the fraction's
// digits when there are any.
QString groupedText(QLatin1String whole, QLatin1String fraction, bool group) {
    // A '.' goes before each digit that has a multiple of three digits left from it to the end.
    // "1234567" becomes "1.234.567".
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 1 + fraction.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (group && i > 0 && (whole.size() - i) % 3 == 0) out += QLatin1Char('.');
        out += QLatin1Char(whole[i]);
    }
    if (!fraction.isEmpty()) {
        out += QLatin1Char(',');
        out += fraction;
    }
    return out;
}

}  // namespace

QString Decimal::toGrouped(int decimals, bool group) const {
    // In the fast path, the rounded units are written as digits and left-padded with zeros until
    // at least one digit precedes the decimals. For 0,05 at 2 decimals, units is 5, "5" becomes
    // "005", and the output is "0,05". With 0 decimals the fraction view is empty, so no comma
    // appears.
    if (const auto units = roundedUnits(decimals)) {
        // The rounded digits with at least one before the comma.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *units).ptr;
        int n = int(end - digits);
        if (n <= decimals) {
            std::memmove(digits + decimals + 1 - n, digits, size_t(n));
            std::memset(digits, '0', size_t(decimals + 1 - n));
            n = decimals + 1;
        }
        return groupedText(QLatin1String(digits, n - decimals), QLatin1String(digits + n - decimals, decimals), group);
    }
    // In the fallback, rounding happens only when there are more digits than wanted. The fraction
    // is then padded with zeros to exactly `decimals` digits.
    const Decimal r = frac_.size() > decimals ? rounded(decimals) : *this;
    const QByteArray whole = r.int_.toLatin1();
    const QByteArray fraction = decimals > 0 ? r.frac_.toLatin1().leftJustified(decimals, '0') : QByteArray();
    return groupedText(QLatin1String(whole), QLatin1String(fraction), group);
}

// Field-wise comparison is correct only because every constructor path ends in normalise.
bool Decimal::operator==(const Decimal& o) const {
    return negative_ == o.negative_ && int_ == o.int_ && frac_ == o.frac_;
}

// ---------------------------------------------------------------- dates

QDate ZeroDate() { return QDate(1899, 12, 30); }
QDateTime NoDate() { return dates::At(QDate(1900, 1, 1)); }

std::optional<QDateTime> ReadDate(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    switch (v.typeId()) {
    // The string cases fall through the switch to the text patterns below. Every other type gives
    // nothing.
    case QMetaType::QDateTime: {
        // Its fields, as the stored dates are held (a local date-time in a skipped hour
        // keeps them too).
        const QDateTime dt = dates::Fields(v.toDateTime());
        if (!dt.isValid()) return std::nullopt;
        return dt;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) return std::nullopt;
        return dates::At(d);
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid()) return std::nullopt;
        return dates::At(ZeroDate(), t);
    }
    case QMetaType::QString: case QMetaType::QByteArray:
        break;
    default:
        return std::nullopt;
    }

    // Hours take one or two digits and minutes two, with optional seconds. Fractions of a second
    // are matched but not captured, so they are dropped.
    static const QString time =
        QStringLiteral(R"((\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)");
    // The backreference \2 makes both date separators the same, so "31-12/2012" matches neither
    // pattern. In both patterns the time groups start at capture 5, because capture 2 is the
    // separator.
    static const QRegularExpression dmy(
        QStringLiteral(R"(^(\d{1,2})([-/])(\d{1,2})\2(\d{4})(?:[ T]+%1)?$)").arg(time));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})([-/])(\d{1,2})\2(\d{1,2})(?:[ T]+%1)?$)").arg(time));
    static const QRegularExpression timeOnly(QStringLiteral("^%1$").arg(time));

    const QString text = v.toString().trimmed();
    QDate date;
    int t = 0;  // index of the first time group
    QRegularExpressionMatch m;
    if ((m = dmy.match(text)).hasMatch()) {
        // QDate is invalid for a day that does not exist, and the check below then rejects it.
        date = QDate(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt());
        t = 5;
    } else if ((m = ymd.match(text)).hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        t = 5;
    } else if ((m = timeOnly.match(text)).hasMatch()) {
        date = ZeroDate();
        t = 1;
    } else {
        return std::nullopt;
    }
    if (!date.isValid()) return std::nullopt;
    QTime tm(0, 0);
    // Without the optional time the value is midnight. Missing seconds capture as empty text,
    // which toInt reads as 0. An hour such as 25 makes QTime invalid and gives nothing.
    if (m.hasCaptured(t))
        tm = QTime(m.captured(t).toInt(), m.captured(t + 1).toInt(), m.captured(t + 2).toInt());
    if (!tm.isValid()) return std::nullopt;
    return dates::At(date, tm);
}

// The function-local static is built once, on first use.
const QLocale& PortugueseLocale() {
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return pt;
}

// Tokens match case-insensitively, and the four-letter ones are tested before their two-letter
// prefixes. "mm" is always the month and "nn" the minutes, so "Hh:Nn:Ss" gives the time. Any other
// character is copied as it is. For 31-12-2012, "dd-mm-yyyy" gives "31-12-2012".
QString FormatDate(const QDateTime& value, const QString& pattern) {
    const QDate d = value.date();
    const QTime t = value.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QString rest = pattern.mid(i);
        if (rest.startsWith(QLatin1String("yyyy"), Qt::CaseInsensitive)) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(QLatin1String("dddd"), Qt::CaseInsensitive)) {
            out += PortugueseLocale().dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += 4;
        } else if (rest.startsWith(QLatin1String("mmmm"), Qt::CaseInsensitive)) {
            out += PortugueseLocale().monthName(d.month(), QLocale::LongFormat);
            i += 4;
        } else if (rest.startsWith(QLatin1String("dd"), Qt::CaseInsensitive)) {
            out += two(d.day());
            i += 2;
        } else if (rest.startsWith(QLatin1String("mm"), Qt::CaseInsensitive)) {
            out += two(d.month());
            i += 2;
        } else if (rest.startsWith(QLatin1String("hh"), Qt::CaseInsensitive)) {
            out += two(t.hour());
            i += 2;
        } else if (rest.startsWith(QLatin1String("nn"), Qt::CaseInsensitive)) {
            out += two(t.minute());
            i += 2;
        } else if (rest.startsWith(QLatin1String("ss"), Qt::CaseInsensitive)) {
            out += two(t.second());
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// ---------------------------------------------------------------- numbers

namespace {

struct Section {
    QString prefix, suffix;
    int decimals = 0;
    bool group = false;
    bool percent = false;
};

// The prefix is everything before the first '#' or '0', the body is the run of "#0,." after it,
// and the suffix is the rest. "€ #,##0.00" gives prefix "€ ", 2 decimals and grouping. "0.00 %"
// gives suffix " %", 2 decimals and percent.
Section parseSection(const QString& s) {
    Section sec;
    int i = 0;
    while (i < s.size() && s[i] != QLatin1Char('#') && s[i] != QLatin1Char('0')) ++i;
    sec.prefix = s.left(i);
    int j = i;
    while (j < s.size() && QStringLiteral("#0,.").contains(s[j])) ++j;
    const QString body = s.mid(i, j - i);
    sec.suffix = s.mid(j);
    const int point = body.indexOf(QLatin1Char('.'));
    sec.decimals = point < 0 ? 0 : body.size() - point - 1;
    sec.group = body.left(point < 0 ? body.size() : point).contains(QLatin1Char(','));
    sec.percent = sec.prefix.contains(QLatin1Char('%')) || sec.suffix.contains(QLatin1Char('%'));
    return sec;
}

bool isNumberPattern(const QString& pattern) {
    return pattern.contains(QLatin1Char('#')) || pattern.contains(QLatin1Char('0'));
}

}  // namespace

QString FormatNumber(const Decimal& value, const QString& pattern) {
    // The pattern's sections, kept from the last call of this thread: lists format one
    // pattern over many rows.
    struct Parsed {
        bool set = false;
        QString pattern;
        Section pos, neg;
        bool hasNeg = false;
    };
    thread_local Parsed last;
    if (!last.set || last.pattern != pattern) {
        // split always returns at least one part, so parts[0] exists even for an empty pattern.
        // Any sections after the second are ignored.
        const QStringList parts = pattern.split(QLatin1Char(';'));
        last.pos = parseSection(parts[0]);
        last.hasNeg = parts.size() > 1;
        last.neg = last.hasNeg ? parseSection(parts[1]) : Section();
        last.pattern = pattern;
        last.set = true;
    }
    const Section& pos = last.pos;
    // A percent pattern multiplies by 100 by shifting: 0,125 with "0.00 %" shows "12,50 %".
    Decimal v = pos.percent ? value.shifted(2) : value;
    // Zero after rounding shows as positive.
    const bool negative = v.isNegative() && !v.roundsToZero(pos.decimals);
    if (negative && last.hasNeg) {
        const Section& neg = last.neg;
        // The negative section gets the absolute value, because its own prefix carries the sign:
        // "- #,##0.00" shows -1234,5 as "- 1.234,50".
        Decimal n = neg.percent ? value.shifted(2).abs() : value.abs();
        return neg.prefix + n.toGrouped(neg.decimals, neg.group) + neg.suffix;
    }
    const QString text = pos.prefix + v.toGrouped(pos.decimals, pos.group) + pos.suffix;
    // Without a negative section, a '-' is put before the whole text, prefix included.
    return negative ? QLatin1Char('-') + text : text;
}

QString Format(const QVariant& value, const QString& pattern) {
    if (!value.isValid()) return QString();
    // With a date pattern, a number value makes ReadDate give nothing, so the value falls back to
    // its plain text.
    if (isNumberPattern(pattern)) {
        if (auto d = Decimal::fromVariant(value)) return FormatNumber(*d, pattern);
        return ValueText(value);
    }
    if (auto dt = ReadDate(value)) return FormatDate(*dt, pattern);
    return ValueText(value);
}

// ---------------------------------------------------------------- values

QString ValueText(const QVariant& v) {
    if (!v.isValid()) return QString();
    // Money shows its plain text with ',' and no trailing zeros.
    if (v.userType() == qMetaTypeId<Money>()) return v.value<Money>().toString();
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long:
    case QMetaType::LongLong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong:
    case QMetaType::ULongLong: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        // A bool passes through fromVariant and shows as "1" or "0". A double shows its shortest
        // exact decimal with ','.
        if (auto d = Decimal::fromVariant(v)) return d->toPlain();
        return v.toString();
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: {
        const auto dt = ReadDate(v);
        if (!dt) return QString();
        // A value on the zero date shows only its time, and a value at midnight shows only its
        // date. The token case does not matter to FormatDate.
        if (dt->date() == ZeroDate()) return FormatDate(*dt, QStringLiteral("Hh:Nn:Ss"));
        if (dt->time() == QTime(0, 0)) return FormatDate(*dt, QStringLiteral("dd-mm-yyyy"));
        return FormatDate(*dt, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss"));
    }
    default:
        return v.toString();
    }
}

// Number texts and bools count as numeric here too, since fromVariant accepts them.
bool IsNumeric(const QVariant& v) { return Decimal::fromVariant(v).has_value(); }

namespace {

// A typed number without its decorations: the "€" of a display form and the sign, with
// the blanks around them. Nothing when nothing is left or what is left carries a sign of
// its own.
struct TypedParts {
    // Holds "-" or "+" when a sign was typed, and is empty otherwise.
    QString sign;
    QString digits;
    bool display = false;  // written as a display pattern writes it
};

// Strips in a fixed order: outer blanks, then an optional "€" and its blanks, then an optional
// sign and its blanks. A "€" after the sign stays in digits, so parse later refuses it.
std::optional<TypedParts> typedParts(const QString& text) {
    QStringView rest(text);
    const auto skipBlanks = [&rest] {
        while (!rest.isEmpty() && isBlank(rest.front())) rest = rest.mid(1);
        while (!rest.isEmpty() && isBlank(rest.back())) rest.chop(1);
    };
    skipBlanks();
    TypedParts parts;
    if (rest.startsWith(QChar(0x20AC))) {  // "€"
        parts.display = true;
        rest = rest.mid(1);
        skipBlanks();
    }
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
        parts.sign = rest.front();
        rest = rest.mid(1);
        const qsizetype before = rest.size();
        skipBlanks();
        // Blanks between the sign and the digits also mark a display form, as in "- 3,00".
        parts.display = parts.display || rest.size() != before;
    }
    // A second sign such as "--5" or "+-5" is refused here.
    if (rest.isEmpty() || rest.front() == QLatin1Char('-') || rest.front() == QLatin1Char('+')) return std::nullopt;
    parts.digits = rest.toString();
    return parts;
}

}  // namespace

std::optional<QString> TypedNumberText(const QString& text) {
    const auto parts = typedParts(text);
    if (!parts) return std::nullopt;
    // The outer blanks are gone but a '+' is kept, so " +12,5 " stays "+12,5" when typed plainly.
    const QString plain = parts->sign + parts->digits;
    const auto d = Decimal::parse(plain);
    if (!d) return std::nullopt;
    // A number read from its display form is the number itself ("€ 0,00" is 0); one typed
    // plainly stays as typed.
    return parts->display ? d->toPlain() : plain;
}

bool IsGroupedNumberText(const QString& text) {
    // The first group, the groups after it marked alike, then decimals after the other mark.
    static const QRegularExpression grouped(
        QStringLiteral("^[0-9]{1,3}([.,])[0-9]{3}((?:\\1[0-9]{3})*)((?!\\1)[.,][0-9]*)?$"));
    const auto parts = typedParts(text);
    if (!parts) return false;
    const QRegularExpressionMatch m = grouped.match(parts->digits);
    // "1.234" matches with both captures empty, and is refused here as a single decimal point.
    // "1.234,50" passes through capture 3 and "1.234.567" through capture 2. Since the decimals
    // may be absent, "1.234," passes too.
    return m.hasMatch() && (!m.captured(2).isEmpty() || !m.captured(3).isEmpty());
}

}  // namespace util
