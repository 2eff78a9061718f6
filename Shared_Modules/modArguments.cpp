/*
 * Converts loosely typed QVariant arguments into the values callers need: emptiness tests, int
 * whole numbers, QObject pointers and row sets held as field maps. RowsOf, RowField and FindRow
 * work together to locate a record by a numeric key, and RowMap builds the same map form from a
 * recordset's current row. Each failure throws err::Error rather than returning a flag.
 */
#include "Shared_Modules/modArguments.h"

#include <limits>

#include "Shared_Modules/Formats.h"
#include "platform/ado/Errors.h"
#include "platform/ado/Recordset.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"

namespace sm {

bool IsEmptyArgument(const QVariant& v) {
    // Text counts as empty only when it is blank after trimming; a number 0 or false is not empty.
    if (!v.isValid() || v.isNull() || com::isMissing(v)) return true;
    return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

int WholeNumber(const QVariant& v) {
    const auto d = util::Decimal::fromVariant(v);
    if (!d) throw err::typeMismatch();
    // Rounded before the range check, so 2147483647.4 still fits, while 3000000000 or a value
    // toInt64 cannot give throws overflow.
    const auto n = d->rounded(0).toInt64();
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw err::overflow();
    return int(*n);
}

int OptionalWholeNumber(const QVariant& v) { return IsEmptyArgument(v) ? 0 : WholeNumber(v); }

QObject* ObjectOf(const QVariant& v) {
    // Only a variant whose type is a pointer to a QObject-derived class yields an object; any
    // other type gives nullptr.
    if (v.metaType().flags() & QMetaType::PointerToQObject) return *static_cast<QObject* const*>(v.constData());
    return nullptr;
}

QList<QVariantMap> RowsOf(const QVariant& tRs) {
    // A single map becomes a list of one row.
    if (tRs.typeId() == QMetaType::QVariantMap) return {tRs.toMap()};
    if (tRs.typeId() == QMetaType::QVariantList) {
        QList<QVariantMap> rows;
        for (const QVariant& row : tRs.toList()) {
            // One non-map entry makes the whole list a type mismatch, even after valid rows.
            if (row.typeId() != QMetaType::QVariantMap)
                throw err::typeMismatch();
            rows << row.toMap();
        }
        return rows;
    }
    throw err::Error(424, QString::fromUtf8("É necessário um objecto"));
}

QVariant RowField(const QVariantMap& row, const QString& name) {
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    throw ado::itemNotFoundError();
}

int FindRow(const QList<QVariantMap>& rows, const QString& field, int wanted) {
    if (rows.isEmpty())
        throw ado::noCurrentRecordError();
    // Values are compared as decimals, so a field holding 12, 12.0 or the text "12" matches wanted
    // 12.
    const util::Decimal key = util::Decimal::fromInteger(wanted);
    for (int i = 0; i < rows.size(); ++i) {
        const auto v = util::Decimal::fromVariant(RowField(rows[i], field));
        // A field that is Null or not a number never matches; only a missing field throws, through
        // RowField.
        if (v && *v == key) return i;
    }
    return 0;
}

QVariantMap RowMap(const ado::Recordset& rs) {
    QVariantMap row;
    // Field names keep the recordset's spelling; RowField looks them up without regard to case.
    for (int f = 0; f < rs.fieldCount(); ++f) row.insert(rs.fieldName(f), rs.value(f));
    return row;
}

}  // namespace sm
