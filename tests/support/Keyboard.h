#pragma once
// Keys as a user types them: from the window system to the window that has the focus at
// that moment, never sent to a widget the test chose. A box that has come up takes the
// keys typed from then on, as the window system gives it the focus when it maps it
// (offscreen, the activation comes a moment later). Tests of what a quick typist's keys
// reach use them.
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "platform/ui/Boxes.h"

namespace testsupport {

// Presses and releases `key` in the window `into`, as the window system sends it there;
// `only` (QEvent::KeyPress or QEvent::KeyRelease) sends one of the two, `repeat` as the
// window system repeats a key held down.
inline void TypeKeyInto(QWindow* into, Qt::Key key, QEvent::Type only = QEvent::None, bool repeat = false) {
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
                         : key == Qt::Key_Space ? QStringLiteral(" ")
                         : key == Qt::Key_Escape ? QString(QChar(0x1b))
                         : key == Qt::Key_Tab ? QStringLiteral("\t")
                         : (key >= Qt::Key_A && key <= Qt::Key_Z) ? QString(QChar(char16_t(key)).toLower())
                         : (key >= Qt::Key_0 && key <= Qt::Key_9) ? QString(QChar(char16_t(key)))
                                                                   : QString();
    QPointer<QWindow> w = into;
    if (!w) return;
    if (only != QEvent::KeyRelease) qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    if (only != QEvent::KeyPress && w) qt_handleKeyEvent(w, QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
    QCoreApplication::processEvents();
}

// The same in the focused window (or the box that has come up).
inline void TypeKey(Qt::Key key, QEvent::Type only = QEvent::None, bool repeat = false) {
    QWindow* w = QGuiApplication::modalWindow();
    if (!w) w = QGuiApplication::focusWindow();
    TypeKeyInto(w, key, only, repeat);
}

struct KeyAt {
    int ms;  // from the moment TypeLater is called (TypeIntoNextBox: see there)
    Qt::Key key;
    QEvent::Type only = QEvent::None;
    bool repeat = false;
};

// Types each key of the plan at its time, into whatever window has the focus then.
inline void TypeLater(const std::vector<KeyAt>& plan) {
    for (const KeyAt& k : plan)
        QTimer::singleShot(k.ms, QCoreApplication::instance(), [k] { TypeKey(k.key, k.only, k.repeat); });
}

// Types each key of the plan into the next box that comes up, at its time from the moment
// the box is on the screen (its first paint, as the box service tells the UI trace), into
// whatever window has the focus then; the keys at a negative time are typed into the box's
// window as it is being shown, before it is on the screen (keys typed while the program
// was busy, which the window system hands to the box as it comes up).
inline void TypeIntoNextBox(const std::vector<KeyAt>& plan) {
    class Typist : public QObject {
    public:
        explicit Typist(std::vector<KeyAt> plan) : plan_(std::move(plan)) {
            QCoreApplication::instance()->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Show && !box_ && qobject_cast<QDialog*>(watched) &&
                static_cast<QWidget*>(watched)->isWindow()) {
                box_ = static_cast<QDialog*>(watched);
                for (const KeyAt& k : plan_)
                    if (k.ms < 0) TypeKeyInto(box_->windowHandle(), k.key, k.only, k.repeat);
            } else if (box_ && watched == QCoreApplication::instance() && e->type() == QEvent::DynamicPropertyChange &&
                       static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == ui::kBoxEventProperty &&
                       QCoreApplication::instance()->property(ui::kBoxEventProperty).toMap().value(
                           QStringLiteral("event")) == QStringLiteral("shown")) {
                QCoreApplication::instance()->removeEventFilter(this);
                for (const KeyAt& k : plan_)
                    if (k.ms >= 0)
                        QTimer::singleShot(k.ms, QCoreApplication::instance(),
                                           [k] { TypeKey(k.key, k.only, k.repeat); });
                deleteLater();
            }
            return false;
        }

    private:
        std::vector<KeyAt> plan_;
        QPointer<QDialog> box_;
    };
    new Typist(plan);
}

}  // namespace testsupport
