#pragma once
// Keys as a user types them: from the window system to the window that has the focus at
// that moment, never sent to a widget the test chose. A box that has come up takes the
// keys typed from then on, as the window system gives it the focus when it maps it
// (offscreen, the activation comes a moment later). Tests of what a quick typist's keys
// reach use them.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <vector>

namespace testsupport {

// Presses and releases `key` in the focused window (or the box that has come up); `only` (QEvent::KeyPress or
// QEvent::KeyRelease) sends one of the two, `repeat` as the window system repeats a key
// held down.
inline void TypeKey(Qt::Key key, QEvent::Type only = QEvent::None, bool repeat = false) {
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
                         : key == Qt::Key_Space ? QStringLiteral(" ")
                         : key == Qt::Key_Escape ? QString(QChar(0x1b))
                         : (key >= Qt::Key_A && key <= Qt::Key_Z) ? QString(QChar(char16_t(key)).toLower())
                                                                   : QString();
    QPointer<QWindow> w = QGuiApplication::modalWindow();
    if (!w) w = QGuiApplication::focusWindow();
    if (!w) return;
    if (only != QEvent::KeyRelease) qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    if (only != QEvent::KeyPress && w) qt_handleKeyEvent(w, QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
    QCoreApplication::processEvents();
}

struct KeyAt {
    int ms;  // from the moment TypeLater is called
    Qt::Key key;
    QEvent::Type only = QEvent::None;
    bool repeat = false;
};

// Types each key of the plan at its time, into whatever window has the focus then.
inline void TypeLater(const std::vector<KeyAt>& plan) {
    for (const KeyAt& k : plan)
        QTimer::singleShot(k.ms, QCoreApplication::instance(), [k] { TypeKey(k.key, k.only, k.repeat); });
}

}  // namespace testsupport
