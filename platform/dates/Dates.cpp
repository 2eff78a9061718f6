/*
 * Builds and reads the system's date-times as Qt::UTC values that carry the stored wall-clock
 * fields unchanged. At() is the single place they are made, and Fields(), Now(), FromIso() and
 * Of() all end in it, so every result is of that kind or invalid. FromIso() parses by fixed
 * character positions through number(), and Text() writes back the fields that Fields() yields.
 */
#include "platform/dates/Dates.h"

namespace dates {

QDateTime At(const QDate& day, const QTime& time) {
    // An invalid part gives an invalid result rather than a corrected one: "2026-02-30" makes an
    // invalid QDate, so FromIso() of it is invalid.
    if (!day.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}

QDateTime Fields(const QDateTime& any) {
    // date() and time() of a local date-time in a skipped hour are still the fields it
    // was built from.
    if (any.timeSpec() == Qt::UTC) return any;
    // Rebuilt from its fields instead of toUTC(), which would move the instant and could change
    // the day.
    return At(any.date(), any.time());
}

QDateTime Now() {
    const QDateTime local = QDateTime::currentDateTime();
    // The day and the time come from one clock reading, so they cannot straddle midnight, and they
    // stay local fields with no conversion.
    return At(local.date(), local.time());
}

QDate Today() { return QDate::currentDate(); }

namespace {

// Reads exactly `count` digits from `at`: "2026" at 0 with count 4 gives 2026. A short text or any
// non-digit returns false and leaves `out` untouched.
bool number(QStringView t, qsizetype at, int count, int& out) {
    if (at + count > t.size()) return false;
    int v = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
}

}  // namespace

QDateTime FromIso(QStringView t, bool zoneAllowed) {
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    // The size test comes before t[4] and t[7] are indexed; number() checks its own bounds, so the
    // year is read safely first.
    if (!number(t, 0, 4, y) || t.size() < 10 || t[4] != u'-' || !number(t, 5, 2, mo) || t[7] != u'-' ||
        !number(t, 8, 2, d))
        return QDateTime();
    qsizetype i = 10;
    if (t.size() > 10) {
        // A time needs at least "yyyy-MM-dd HH:mm", 16 characters; "2026-03-29Z" fails here
        // because t[10] is neither ' ' nor 'T'.
        if ((t[10] != u' ' && t[10] != u'T') || t.size() < 16 || !number(t, 11, 2, h) || t[13] != u':' ||
            !number(t, 14, 2, mi))
            return QDateTime();
        i = 16;
        if (i < t.size() && t[i] == u':') {
            if (!number(t, 17, 2, s)) return QDateTime();
            i = 19;
            if (i < t.size() && t[i] == u'.') {
                ++i;
                int digits = 0;
                // Digits past the third are consumed but dropped, and fewer are scaled up: ".5"
                // gives 5 then 500, and ".12345" gives 123.
                for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++digits)
                    if (digits < 3) ms = ms * 10 + (t[i].unicode() - u'0');
                if (digits == 0) return QDateTime();
                for (; digits < 3; ++digits) ms *= 10;
            }
        }
        // Trailing text is accepted only as an offset; it is checked for digits and colons but
        // never applied, so "10:00+02" keeps hour 10.
        if (i < t.size()) {
            // An offset, passed over: "+hh", "-hh:mm", "+hh:mm:ss".
            if (!zoneAllowed || (t[i] != u'+' && t[i] != u'-')) return QDateTime();
            for (qsizetype j = i + 1; j < t.size(); ++j)
                if (!((t[j] >= u'0' && t[j] <= u'9') || t[j] == u':')) return QDateTime();
        }
    }
    // A month of 13 or an hour of 24 makes an invalid QDate or QTime, and At() turns it into an
    // invalid result.
    return At(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QString Text(const QDateTime& value) {
    // The fields first: a local date-time in a skipped hour is invalid, but its fields
    // are the day and time it was given.
    const QDateTime fields = Fields(value);
    if (!fields.isValid()) return QString();
    return fields.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Of(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // Texts are trimmed and parsed with zoneAllowed false, so a text that carries an offset
        // gives an invalid value here.
        return Fields(value.toDateTime());
    case QMetaType::QDate:
        return At(value.toDate());
    case QMetaType::QString:
        return FromIso(value.toString().trimmed());
    default:
        return QDateTime();
    }
}

}  // namespace dates
