#pragma once
// The note a list shows over its empty area when what it lists could not be read, so that
// an empty list is never taken for the answer. Hidden until the window shows it.
#include <QString>

class QAbstractScrollArea;
class QLabel;

namespace sm {

// A hidden label named `name`, laid over the top of `list`'s visible area.
QLabel* NotReadNote(QAbstractScrollArea* list, const QString& name);

}  // namespace sm
