/*
 * Fills combo and list boxes from a query. Both overloads end in the connection form, which runs
 * inside guarded(), so a thrown error is reported under this module's context instead of reaching
 * the caller. The recordset is checked for rows and columns before the control is cleared. Item
 * data passes through itemData, which makes it an int or throws.
 */
#include "Shared_Modules/modControlFill.h"

#include <QComboBox>
#include <QListWidget>
#include <limits>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"

namespace sm {

namespace {

// Function-local static, built on first use and shared by every call.
const ErrorContext& context() {
    static const ErrorContext ctx{QStringLiteral("ControlFill"), QStringLiteral("ControlFill"),
                                  QStringLiteral("modControlFill")};
    return ctx;
}

// An item's ItemData is a 32-bit whole number (the keys it carries are ids): a Null
// or a text is an error.
int itemData(const QVariant& v) {
    if (!v.isValid() || v.isNull()) throw err::invalidUseOfNull();
    const auto d = util::Decimal::fromVariant(v);
    if (!d) throw err::typeMismatch();
    // Rounded before the range check; 3000000000 throws overflow, which guarded reports part-way
    // through the fill.
    const auto n = d->rounded(0).toInt64();
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        throw err::overflow();
    return int(*n);
}

}  // namespace

void ControlFill(QWidget* ctrl, const QString& sql, const QString& textField,
                 const QString& itemDataField) {
    ControlFill(ctrl, Module().SqlServer, sql, textField, itemDataField);
}

void ControlFill(QWidget* ctrl, ado::Connection& connection, const QString& sql, const QString& textField,
                 const QString& itemDataField) {
    guarded(context(), QStringLiteral("ControlFill"), [&] {
        ado::Recordset rs = connection.openRecordset(sql);
        if (rs.recordCount() == 0) return;
        // indexOf matches the column name exactly, letter case included.
        const int textIndex = rs.fieldNames().indexOf(textField);
        const int dataIndex = itemDataField.isEmpty() ? -1 : rs.fieldNames().indexOf(itemDataField);
        // Returning before clear() leaves the control's existing items untouched.
        if (textIndex < 0 || (!itemDataField.isEmpty() && dataIndex < 0)) return;

        auto* combo = qobject_cast<QComboBox*>(ctrl);
        auto* list = qobject_cast<QListWidget*>(ctrl);
        // Checked only after the query has given rows and the columns exist, so a wrong control
        // type is reported only then.
        if (!combo && !list)
            throw err::notSupported();
        if (combo) combo->clear();
        else list->clear();

        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QVariant text = rs.value(textIndex);
            // Rows with a Null text are skipped, so item indexes need not match row positions.
            if (!text.isValid() || text.isNull()) continue;
            // Converted before the item is added, so a bad value stops the fill with only the
            // earlier rows in the control.
            const QVariant data = dataIndex < 0 ? QVariant() : QVariant(itemData(rs.value(dataIndex)));
            if (combo) {
                combo->addItem(util::ValueText(text), data);
                // addItem on an empty combo selects the new item, so the selection is cleared
                // after each addition.
                combo->setCurrentIndex(-1);
            } else {
                auto* item = new QListWidgetItem(util::ValueText(text), list);
                if (data.isValid()) item->setData(Qt::UserRole, data);
            }
        }
        // A list has no current row afterwards either.
        if (list) list->setCurrentRow(-1);
        rs.close();
    });
}

}  // namespace sm
