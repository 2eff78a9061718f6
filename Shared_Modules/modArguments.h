#pragma once
// Arguments as they cross libraries: optional arguments that may be missing, Null or
// blank, whole numbers given as any value, caller objects, and row sets (tRs), which
// travel as one row (a map of field name to value) or as a list of such rows.
//
// The record classes open a record from a caller's row set so:
//
//     const QList<QVariantMap> rows = sm::RowsOf(tRs);
//     const int found = sm::FindRow(rows, QStringLiteral("sub_conta_id"), sm::WholeNumber(PKey));
//
// No error handling here: a value that cannot be read throws err::Error with the
// number the error guards and the error log know it by (13 type mismatch, 6 overflow,
// 424 object required, 3021 no current row, 3265 no such field).
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace ado {
class Recordset;
}

namespace sm {

// Missing, Null, or a text of blanks only.
bool IsEmptyArgument(const QVariant& v);
// The whole number of a value, halves to the even neighbour: a number of any type or a
// number's text. Anything else throws 13, a number beyond 32 bits 6.
int WholeNumber(const QVariant& v);
// WholeNumber, or 0 for an empty argument.
int OptionalWholeNumber(const QVariant& v);
// The object a value holds, or nullptr (no object, Null, missing).
QObject* ObjectOf(const QVariant& v);

// The rows of a row set: one map, or a list of maps. Anything else throws 424.
QList<QVariantMap> RowsOf(const QVariant& tRs);
// A field of a row by name, without regard to case; throws 3265 when there is none.
QVariant RowField(const QVariantMap& row, const QString& name);
// The index of the first row whose field holds the number, else 0 (the first row).
// Throws 3021 for no rows and 3265 when a row lacks the field.
int FindRow(const QList<QVariantMap>& rows, const QString& field, int wanted);
// The current row of a recordset in the same form.
QVariantMap RowMap(const ado::Recordset& rs);

}  // namespace sm
