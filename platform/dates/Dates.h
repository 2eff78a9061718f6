#pragma once
// The ledger's days and date-times, held as no time zone moves them.
//
// A stored date is a day and a wall-clock time ("2026-03-29 00:00:00"), written by one
// workstation and read by others, whatever zone each of them runs in. Held as a local
// date-time it would be one instant of the workstation's zone: a day whose local
// midnight does not exist there (the Azores' spring Sunday, when the clock goes from
// 00:00 to 01:00) gives no valid date-time at all, and a conversion moves it to another
// day. So every day and date-time of the system is a QDateTime of Qt::UTC holding the
// stored fields themselves, never converted to or from any zone: built here, read
// here from the engines' texts, written back from its own fields, and compared only
// with values of the same kind (or by date()).
//
// Every part of the system (the database layer, the windows' date fields, the shared
// modules and the deliverables) reaches this header; nothing here depends on any of them.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

namespace dates {

// The one way to build a day (at 00:00) or a day and a time.
QDateTime At(const QDate& day, const QTime& time = QTime(0, 0));

// The same wall-clock fields as `any`, whatever its kind (a local date-time, one of a
// picker, even one that its zone calls invalid because its local time was skipped);
// invalid when `any` has no day.
QDateTime Fields(const QDateTime& any);

// The workstation's clock, its own local day and time, held as the others.
QDateTime Now();
QDate Today();

// The date-time in an ISO text as the engines write it: "yyyy-MM-dd", or with a time
// "yyyy-MM-dd HH:mm[:ss[.fff…]]" (" " or "T" between). With `zoneAllowed`, an offset
// that follows the time ("+01", "-03:30") is passed over: the fields are kept as
// written, never moved. Invalid for any other text.
QDateTime FromIso(QStringView text, bool zoneAllowed = false);

// "yyyy-MM-dd HH:mm:ss" of the fields, as both engines store them (a local date-time in
// a skipped hour included); empty when there is no day.
QString Text(const QDateTime& value);

// The date-time a value holds, as held here: a QDateTime's fields, a QDate at 00:00, an
// ISO text; invalid for anything else.
QDateTime Of(const QVariant& value);

}  // namespace dates
