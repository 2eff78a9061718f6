#pragma once
// Fills a combo box (QComboBox) or list box (QListWidget) from a query on this
// library's shared connection (sm::Module().SqlServer).
#include <QString>

class QWidget;

namespace ado {
class Connection;
}

namespace sm {

// Runs `sql`; when it gives rows and has a column named exactly `textField` (letter
// case included) and, unless `itemDataField` is empty, one named exactly
// `itemDataField`, empties the control and adds one item per row whose text field is
// not Null, the item-data field (a 32-bit whole number) becoming the item's ItemData
// (Qt::UserRole). No rows or a missing column leave the control as it was. Nothing is
// selected afterwards. Errors are reported ("modControlFill", "ControlFill") and leave
// the control as far as it was filled.
void ControlFill(QWidget* ctrl, const QString& sql, const QString& textField,
                 const QString& itemDataField);
// The same on the given connection (the main program fills from its own).
void ControlFill(QWidget* ctrl, ado::Connection& connection, const QString& sql, const QString& textField,
                 const QString& itemDataField);

}  // namespace sm
