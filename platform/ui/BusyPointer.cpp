#include "platform/ui/BusyPointer.h"

#include <QApplication>
#include <QCursor>

namespace ui {

// The override cursor itself is the state: it is shared by every library in the
// process, so one library's restore ends another's hourglass: there is one pointer.
bool IsBusy() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

void ShowBusy() {
    if (!IsBusy()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void RestorePointer() {
    while (IsBusy()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui
