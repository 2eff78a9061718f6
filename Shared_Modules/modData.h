#pragma once
// Values into SQL text and field values into display text. Every value that enters
// an SQL statement passes through SqlField; every field shown in a list or tree goes
// through ListField. No state.
//
// SQL text rules (both engines): an apostrophe inside a literal is doubled
// ('O''Neil'); a date is the quoted text '2012-10-14 16:04:36'; numbers use "." and
// no grouping, and a number literal is only ever a plain number, a negative one in
// brackets ((-1.5), never joined to a minus before it), or null.
#include <QString>
#include <QVariant>

#include "platform/ado/Recordset.h"

namespace util {
class Decimal;
}

namespace sm {

// SQL literal kinds.
enum SqlKind {
    SqlDate = 1,        // date and time; blank, "- - -", no date or 1900-01-01 00:00 -> null
    SqlNumber = 2,      // number; blank or not a number -> null
    SqlText = 3,        // quoted trimmed text; blank -> null
    SqlTextEmpty = 4,   // quoted trimmed text; blank -> ''
    SqlDate2 = 5,       // as SqlDate
    SqlLike = 6,        // '%word%word%'; blank -> '%%'
};

// The SQL literal of a value by kind; any other kind gives the empty text. No
// error handling of its own: a failure reaches the caller.
QString SqlField(const QVariant& value, int kind);
// The value SqlField writes, to bind in its place: Null where it writes null, else the
// text it puts between the apostrophes (not doubled) or the plain number, as text.
// SqlLike and any other kind give Null.
QVariant SqlValue(const QVariant& value, int kind);

// The value's text with every occurrence of `find` (any letter case) replaced.
// Throws err::Error(94) for a Null value.
QString TextReplace(const QVariant& value, const QString& find, const QString& replacement);

// Rewrites `text` in place so that it can stand between apostrophes in an SQL
// literal (apostrophes doubled) and returns it. Reports failures ("modCode",
// "Trtf") and then returns the empty text.
QString Trtf(QString& text);

// Display kinds.
enum ListKind {
    ListDate = 1,       // "dd-mm-yyyy"
    ListAmount = 2,     // "#,##0.00;- #,##0.00"
    ListText = 3,       // the value's own text
    ListEuro = 4,       // "€ #,##0.00;€ -#,##0.00"
    ListPercent = 5,    // "0.00 %"
    ListWhole = 6,      // rounded half to even, "#,##0"
    ListDateTime = 7,   // "dd-mm-yyyy Hh:Nn:Ss"
};

// The display text of a field of the current row: one blank " " for a missing field
// (names compared without regard to case) or a Null value; the empty text for a
// kind outside 1..7. Errors (no current row, a whole number outside 32 bits) are
// reported ("modData", "ListField") and give the empty text.
QString ListField(const ado::Recordset& rs, const QString& fieldName, int kind);
// The ListAmount text of a number already read.
QString ListAmountText(const util::Decimal& value);

}  // namespace sm
