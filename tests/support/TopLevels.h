#pragma once
// The program's top-level windows as a test finds them: by their object name, those a
// test closed gone first (their deferred deletes run).
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLatin1String>
#include <QWidget>

namespace toplevels {

// How many windows of that name live (`shownOnly`: only those shown).
inline int count(const char* name, bool shownOnly = false) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && (!shownOnly || w->isVisible())) ++n;
    return n;
}

// The first shown window of that name; null when none is shown.
inline QWidget* shown(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

// Closes every shown window, and lets them go.
inline void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace toplevels
