#include "platform/ui/WindowHandles.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

const char* const kHandle = "_ui_handle";
const char* const kNext = "_ui_nextHandle";

// This library's quick look-up; handles given by another library are found by
// searching the live widgets.
QHash<qlonglong, QPointer<QWidget>>& table() {
    static QHash<qlonglong, QPointer<QWidget>> t;
    return t;
}

void remember(qlonglong h, QWidget* w) {
    if (table().contains(h)) return;
    table().insert(h, w);
    QObject::connect(w, &QObject::destroyed, [h] { table().remove(h); });
}

qlonglong nextHandle() {
    // The counter lives on the application object, shared by every library.
    QCoreApplication* app = QCoreApplication::instance();
    static qlonglong local = 0x10000;
    qlonglong h = app ? app->property(kNext).toLongLong() : local;
    if (h < 0x10000) h = 0x10000;
    if (app) app->setProperty(kNext, h + 4);
    else local = h + 4;
    return h;
}

}  // namespace

qlonglong handle(QWidget* w) {
    if (!w) return 0;
    qlonglong h = w->property(kHandle).toLongLong();
    if (h == 0) {
        h = nextHandle();
        w->setProperty(kHandle, h);
    }
    remember(h, w);
    return h;
}

QWidget* widget(qlonglong h) {
    if (h == 0) return nullptr;
    if (QWidget* w = table().value(h)) return w;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->property(kHandle).toLongLong() == h) {
            remember(h, w);
            return w;
        }
    }
    return nullptr;
}

}  // namespace ui
