/*
 * Holds a result either as one flat vector of cells, row after row, or as a shared Rows source
 * plus a hash of written values keyed by flat position; cell() picks between the two. value(),
 * setValue() and find() all resolve the field through fieldIndex() and act on the current row
 * pos_.
 */
#include "platform/ado/Recordset.h"

#include <QDateTime>

#include "platform/ado/Errors.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/dates/Dates.h"

namespace ado {
namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Equal as find() compares: texts without regard to case, numbers by value.
bool sameValue(const QVariant& a, const QVariant& b) {
    // Null equals only Null; Null against any value is unequal.
    if (!a.isValid() || !b.isValid()) return !a.isValid() && !b.isValid();
    // Numbers of different types compare by value: qlonglong 3 and double 3.0 are equal.
    if (isNumber(a) && isNumber(b)) return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return sqlite::compareNoCase(a.toString(), b.toString()) == 0;
    // Dates by their stored fields (platform/dates), whatever kind of date-time or ISO
    // text stands on the other side.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return dates::Of(a) == dates::Of(b);
    return a == b;
}

}  // namespace

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, QVector<QVector<QVariant>> rows)
    : names_(std::move(fieldNames)), rows_(int(rows.size())), pos_(0), open_(true) {
    cells_.reserve(rows.size() * names_.size());
    for (const QVector<QVariant>& row : rows)
        for (int i = 0; i < names_.size(); ++i) cells_.push_back(row.value(i));
}

Recordset Recordset::fromCells(QStringList fieldNames, QVector<QVariant> cells) {
    Recordset r;
    r.names_ = std::move(fieldNames);
    r.cells_ = std::move(cells);
    // A trailing partial row is dropped by the integer division: 7 cells over 3 fields give 2
    // rows.
    r.rows_ = r.names_.isEmpty() ? 0 : int(r.cells_.size() / r.names_.size());
    r.open_ = true;
    return r;
}

Recordset Recordset::fromRows(QStringList fieldNames, std::shared_ptr<const Rows> rows) {
    Recordset r;
    r.names_ = std::move(fieldNames);
    // With no field names there are no rows, as in fromCells.
    r.rows_ = rows && !r.names_.isEmpty() ? rows->count() : 0;
    r.source_ = std::move(rows);
    r.open_ = true;
    return r;
}

void Recordset::close() {
    names_.clear();
    cells_.clear();
    source_.reset();
    written_.clear();
    rows_ = 0;
    pos_ = 0;
    open_ = false;
}

int Recordset::fieldIndex(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Recordset::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw itemNotFoundError();
    return value(i);
}

QVariant Recordset::value(int index) const {
    if (index < 0 || index >= names_.size()) throw itemNotFoundError();
    // pos_ may be -1 after movePrevious() or rows_ after moveNext(), and move() accepts any row.
    if (pos_ < 0 || pos_ >= rows_) throw noCurrentRecordError();
    return cell(pos_, index);
}

QVariant Recordset::cell(int row, int column) const {
    if (!source_) return cells_[at(row, column)];
    // The hash is looked up only when something was written, so unchanged results skip it.
    if (!written_.isEmpty()) {
        const auto it = written_.constFind(at(row, column));
        if (it != written_.cend()) return *it;
    }
    return source_->value(row, column);
}

void Recordset::setValue(const QString& name, const QVariant& v) {
    const int i = fieldIndex(name);
    if (i < 0) throw itemNotFoundError();
    if (pos_ < 0 || pos_ >= rows_) throw noCurrentRecordError();
    // The source is never changed; the write goes into this object's own written_ and is read back
    // first by cell().
    if (source_)
        written_.insert(at(pos_, i), v);
    else
        cells_[at(pos_, i)] = v;
}

bool Recordset::find(const QString& field, const QVariant& v) {
    const int i = fieldIndex(field);
    if (i < 0) throw itemNotFoundError();
    // The search includes the current row, so a repeated find() returns the same row unless
    // moveNext() comes between; a position before the first row starts at 0.
    for (int r = qMax(pos_, 0); r < rows_; ++r) {
        if (sameValue(cell(r, i), v)) {
            pos_ = r;
            return true;
        }
    }
    // No match leaves the recordset at eof().
    pos_ = rows_;
    return false;
}

Recordset Recordset::clone() const {
    // The copy shares source_ but holds its own cells_ and written_ (Qt's copy-on-write), so later
    // writes on either side are not seen by the other.
    Recordset copy(*this);
    copy.pos_ = 0;
    return copy;
}

}  // namespace ado
