#pragma once
// The time-zone table: tests of stored dates run under zones where a local day and time
// do not exist (the clock jumps over them in spring), so that a date held or converted as
// local time fails on any machine. Each case puts its zone in effect for the whole
// process (TZ, which the C library and Qt's local time follow) and puts the previous one
// back after. A zone that cannot be put in effect fails the test, never skips it: the
// check is that the skipped local time really gives no valid local date-time.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <ctime>
#include <ostream>
#include <string>

namespace testenv {

struct ZoneCase {
    const char* name;
    const char* zone;                // as TZ takes it
    int skippedYear, skippedMonth, skippedDay, skippedHour, skippedMinute;  // a local time the zone skips
    int year, month, day, hour, minute;  // the stored day and time under test
    QDate skippedDate() const { return QDate(skippedYear, skippedMonth, skippedDay); }
    QDateTime skippedLocal() const { return QDateTime(skippedDate(), QTime(skippedHour, skippedMinute)); }
    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute); }
    // "yyyy-MM-dd HH:mm:ss", as both engines store it.
    QString stored() const {
        return QDateTime(date(), time(), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
};

inline void PrintTo(const ZoneCase& zone, std::ostream* out) { *out << zone.name; }

// The stored day and time is the one the zone skips, but for the ordinary day.
inline const ZoneCase ZoneTable[] = {
    {"Azores spring Sunday 00:00", "Atlantic/Azores", 2026, 3, 29, 0, 0, 2026, 3, 29, 0, 0},
    {"Azores spring Sunday 2024 00:00", "Atlantic/Azores", 2024, 3, 31, 0, 0, 2024, 3, 31, 0, 0},
    {"Lisbon spring Sunday 01:30", "Europe/Lisbon", 2026, 3, 29, 1, 30, 2026, 3, 29, 1, 30},
    {"Sao Paulo 2018-11-04 00:00", "America/Sao_Paulo", 2018, 11, 4, 0, 0, 2018, 11, 4, 0, 0},
    {"Azores ordinary day", "Atlantic/Azores", 2026, 3, 29, 0, 0, 2026, 3, 30, 0, 0},
};

// Puts a zone in effect while it lives (qputenv + tzset), the previous TZ back after.
class UnderZone {
public:
    explicit UnderZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~UnderZone() {
        if (had_) qputenv("TZ", previous_);
        else qunsetenv("TZ");
        tzset();
    }
    UnderZone(const UnderZone&) = delete;
    UnderZone& operator=(const UnderZone&) = delete;

private:
    bool had_;
    QByteArray previous_;
};

// Whether the case's zone is in effect: its skipped local time is no valid local
// date-time (the zone's database is installed, and Qt follows TZ).
inline bool ZoneInEffect(const ZoneCase& c) { return !c.skippedLocal().isValid(); }

}  // namespace testenv
