#include "platform/events/FocusArrivals.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace events::detail {

namespace {

// Focus reasons that move nothing between a window's fields: the window alone lost or
// found the focus, or a menu or pop-up took it for a moment.
bool windowOnly(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

class InterruptedMoves : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut) || !watched->isWidgetType()) return false;
        auto* field = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (type == QEvent::FocusOut) {
            if (windowOnly(reason)) return false;
            // The field chosen is the application's focus widget already when the one
            // left hears that it lost the focus.
            QWidget* next = QApplication::focusWidget();
            arriving_ = next && next != field && next->window() == field->window() ? next : nullptr;
            reason_ = reason;
            return false;
        }
        // A FocusIn elsewhere in the window of the field awaited ends the wait (a box's own
        // focus, in a window of its own, does not).
        if (!arriving_ || field->window() != arriving_->window()) return false;
        const QPointer<QWidget> arriving = std::exchange(arriving_, nullptr);
        if (field != arriving || reason != Qt::ActiveWindowFocusReason) return false;
        QFocusEvent completed(QEvent::FocusIn, reason_);
        QCoreApplication::sendEvent(field, &completed);
        return true;
    }

private:
    // The field a move of the focus was taking it to, until it hears its FocusIn.
    QPointer<QWidget> arriving_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
};

}  // namespace

void completeInterruptedFocusMoves(QApplication* app) { app->installEventFilter(new InterruptedMoves(app)); }

}  // namespace events::detail
