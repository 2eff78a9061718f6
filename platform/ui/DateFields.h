#pragma once
// Date fields take dates as a bookkeeper types them. A date field here is a date picker
// (QDateEdit, QDateTimeEdit) that shows a day as "dd-MM-yyyy". Left to itself such a
// field is typed into one part at a time and checks every digit against the parts
// beside it: a click then typing "15-03-2025" loses the digits, a year typed over shows
// "01-03--", and "29-02-2024" typed over a date of 2026 becomes the 28th. So:
//
// - When the field gets the focus (Tab or a mouse click), and at every single click on
//   its date, the whole date is selected; a digit typed then begins a new date, which
//   the field shows as it is typed.
// - The typed date is the day, the month and the year of four digits, with "-", "/" or
//   "." between them ("15-03-2025", "5/3/2025") or without ("15032025").
// - It is taken when the field is left, with Enter, with any key that is not part of the
//   date (the key then does what it does), or with a click elsewhere in its window, also
//   on a button that takes no focus (a toolbar's). A text that is no real day, or a date
//   out of the field's range, is refused with a box that says why: the field keeps the
//   date it held and the focus, its whole date selected to be typed again, and the key
//   or click that ended the typing does nothing more (no report runs on a date nobody
//   typed). Backspace takes back the last character typed, Escape gives up the typing;
//   a window that only loses the focus (another window, a menu) leaves it as it is.
// - A part of the date chosen on its own (a double click on it, the arrow keys) is typed
//   as the picker types it, until the next click or the next time the field gets the
//   focus; the up and down keys and the calendar work as the picker's own.
//
// The rule is installed once for the whole program, before its first window.
#include <QDate>
#include <QString>
#include <optional>

class QDateTimeEdit;

namespace ui {

// Makes a date field hold the ledger's dates as they are stored (platform/dates/Dates.h):
// its date-time is of Qt::UTC and carries the day and time shown, so that no time zone
// skips or moves a day (a field of local time has no valid value on the Azores' spring
// Sunday at 00:00). The date the field held is kept. Every date field of the program is
// made so where it is made; a field so made takes and gives the stored kind as it is.
void HoldStoredDates(QDateTimeEdit* field);

// The date a typed text gives, by the rules above; nothing for any other text.
std::optional<QDate> ReadTypedDate(const QString& typed);

// Why a typed text is not taken as a date between `earliest` and `latest` (the box's
// text); empty when it is taken.
QString TypedDateRefusal(const QString& typed, const QDate& earliest, const QDate& latest);

// Applies the rule to every date field of the program. Once per process; later calls
// do nothing.
void TypeDatesWhole();

}  // namespace ui
