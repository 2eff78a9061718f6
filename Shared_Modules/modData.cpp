/*
 * Turns values into SQL literals or bindable values, and fields of a recordset's current row into
 * display text. SqlField sends kinds 1 to 5 through SqlValue, then quotes the result with
 * apostrophes doubled by Trtf or brackets a negative number; SqlLike builds its pattern itself.
 * Blank means Null or nothing but spaces once spaces are trimmed. Trtf and ListField run inside
 * guarded with their own error contexts, so a failure is reported and gives the empty text.
 */
#include "Shared_Modules/modData.h"

#include <limits>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modErrors.h"
#include "platform/error/Error.h"

namespace sm {

namespace {

// Error context under which Trtf reports its failures.
const ErrorContext& modCode() {
    static const ErrorContext ctx{QStringLiteral("Brevo Software"),
                                  QStringLiteral("Brevo Software Modules"), QStringLiteral("modCode")};
    return ctx;
}

// Error context under which ListField reports its failures.
const ErrorContext& modData() {
    static const ErrorContext ctx{QStringLiteral("Brevo Software"),
                                  QStringLiteral("Brevo Software Modules"), QStringLiteral("modData")};
    return ctx;
}

// Leading and trailing spaces removed (spaces only: tabs and line ends are kept).
QString trimSpaces(const QString& s) {
    // Only the blank is trimmed, so "\tx " becomes "\tx", and a value of tabs alone does not count
    // as blank.
    int b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isBlank(const QVariant& v) { return isNull(v) || trimSpaces(util::ValueText(v)).isEmpty(); }

// Takes its own copy because Trtf rewrites its argument in place; "O'Neil" becomes 'O''Neil'.
QString quoted(QString text) { return QLatin1Char('\'') + Trtf(text) + QLatin1Char('\''); }

// The date's text for SQL ('yyyy-mm-dd hh:nn:ss'), or Null.
QVariant dateText(const QVariant& v) {
    if (isBlank(v)) return QVariant();
    // Only a string value is checked for this exact text; once trimmed of spaces it gives Null.
    if (v.typeId() == QMetaType::QString && trimSpaces(v.toString()) == QLatin1String("- - -")) return QVariant();
    const auto dt = util::ReadDate(v);
    if (!dt) return QVariant();
    // Both date and time must match the no-date value, so 1900-01-01 at 08:00 is still written
    // out.
    if (dt->date() == util::NoDate().date() && dt->time() == util::NoDate().time()) return QVariant();
    return util::FormatDate(*dt, QStringLiteral("yyyy-mm-dd Hh:Nn:Ss"));
}

}  // namespace

QVariant SqlValue(const QVariant& value, int kind) {
    switch (kind) {
    case SqlDate:
    case SqlDate2:
        return dateText(value);
    case SqlNumber: {
        // Checking blank first keeps a Null away from TextReplace, which would throw on it.
        if (isBlank(value)) return QVariant();
        // "1234,5" becomes "1234.5". A grouped "1.234,5" becomes "1.234.5", which the parse below
        // refuses, giving Null.
        const QString text = TextReplace(value, QStringLiteral(","), QStringLiteral("."));
        // Only a plain number may stand unquoted in SQL text.
        return util::Decimal::parse(text) ? QVariant(text) : QVariant();
    }
    case SqlText:
        if (isBlank(value)) return QVariant();
        return trimSpaces(util::ValueText(value));
    case SqlTextEmpty:
        if (isBlank(value)) return QStringLiteral("");
        return trimSpaces(util::ValueText(value));
    default:
        return QVariant();
    }
}

QString SqlField(const QVariant& value, int kind) {
    switch (kind) {
    case SqlDate:
    case SqlDate2:
    case SqlNumber:
    case SqlText:
    case SqlTextEmpty: {
        const QVariant v = SqlValue(value, kind);
        // In Qt 6 the empty text that SqlTextEmpty returns is not Null, so it is written as '' and
        // not as null.
        if (v.isNull()) return QStringLiteral("null");
        if (kind != SqlNumber) return quoted(v.toString());
        // A negative number goes in brackets: written bare after a minus ("5 -" then "-1")
        // its sign would start a comment ("--1") that swallows the rest of the line.
        const QString number = v.toString();
        // "-1.5" becomes "(-1.5)". The brackets are added only when the trimmed text begins with a
        // minus.
        return number.trimmed().startsWith(QLatin1Char('-')) ? QLatin1Char('(') + number.trimmed() + QLatin1Char(')')
                                                             : number;
    }
    case SqlLike: {
        // Without a word, the pattern matches every non-null text.
        if (isBlank(value)) return QStringLiteral("'%%'");
        QString pattern = trimSpaces(util::ValueText(value));
        // Every inner space becomes a wildcard, so "ana silva" gives '%ana%silva%'. Apostrophes
        // are doubled only after this step.
        pattern.replace(QLatin1Char(' '), QLatin1Char('%'));
        return QStringLiteral("'%") + Trtf(pattern) + QStringLiteral("%'");
    }
    default:
        return QString();
    }
}

QString TextReplace(const QVariant& value, const QString& find, const QString& replacement) {
    if (isNull(value)) throw err::invalidUseOfNull();
    QString text = util::ValueText(value);
    // An empty search text returns the text unchanged.
    if (find.isEmpty()) return text;
    return text.replace(find, replacement, Qt::CaseInsensitive);
}

QString Trtf(QString& text) {
    return guarded(modCode(), QStringLiteral("Trtf"), QString(), [&] {
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return text;
    });
}

QString ListAmountText(const util::Decimal& value) {
    return util::FormatNumber(value, QStringLiteral("#,##0.00;- #,##0.00"));
}

QString ListField(const ado::Recordset& rs, const QString& fieldName, int kind) {
    return guarded(modData(), QStringLiteral("ListField"), QString(), [&]() -> QString {
        const int index = rs.fieldIndex(fieldName);
        // A missing field and a Null value both give a single blank, not the empty text.
        if (index < 0) return QStringLiteral(" ");
        const QVariant v = rs.value(index);
        if (isNull(v)) return QStringLiteral(" ");
        switch (kind) {
        case ListDate:
            return util::Format(v, QStringLiteral("dd-mm-yyyy"));
        case ListAmount:
            // A value that cannot be read as a number is shown as its own text instead of failing.
            if (const auto d = util::Decimal::fromVariant(v)) return ListAmountText(*d);
            return util::ValueText(v);
        case ListText:
            return util::ValueText(v);
        case ListEuro:
            return util::Format(v, QStringLiteral("€ #,##0.00;€ -#,##0.00"));
        case ListPercent:
            return util::Format(v, QStringLiteral("0.00 %"));
        case ListWhole: {
            const auto d = util::Decimal::fromVariant(v);
            if (!d) throw err::typeMismatch();
            // The value is rounded before the range check, so 2147483647.4 passes and 2147483648
            // overflows. The overflow is reported through guarded, and the result is the empty
            // text.
            const auto whole = d->rounded(0).toInt64();
            if (!whole || *whole < std::numeric_limits<qint32>::min() ||
                *whole > std::numeric_limits<qint32>::max())
                throw err::overflow();
            return util::FormatNumber(d->rounded(0), QStringLiteral("#,##0"));
        }
        case ListDateTime:
            return util::Format(v, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss"));
        default:
            return QString();
        }
    });
}

}  // namespace sm
