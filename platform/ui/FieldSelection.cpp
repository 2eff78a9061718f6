#include "platform/ui/FieldSelection.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace ui {
namespace {

const char* const kGuard = "ui_focusClickGuard";

// Watches one field for the mouse press that gave it the focus. That press is handed
// to the field within the same delivery as the focus (the focus is given first), so
// the guard is armed only until the events already under way have been handled.
class ClickGuard : public QObject {
public:
    explicit ClickGuard(QLineEdit* field) : QObject(field), field_(field) {
        setObjectName(QLatin1String(kGuard));
        field->installEventFilter(this);
    }

    void arm() {
        armed_ = true;
        QTimer::singleShot(0, this, [this] { armed_ = false; });
    }
    // Until the next click, key or focus change.
    void armUntilUsed() { retyping_ = true; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const bool focusing = (armed_ || retyping_) && field_->hasFocus() &&
                                  static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            armed_ = retyping_ = false;
            if (!focusing) return false;
            // The field does not see the press: no caret placed, no selection dropped.
            holding_ = true;
            return true;
        }
        case QEvent::MouseMove:
            // A hand that moves a little while it clicks does not select part of the text.
            return holding_;
        case QEvent::MouseButtonRelease:
            holding_ = false;
            return false;
        case QEvent::KeyPress:
            // Typed into already: any click from now on is a click of its own.
            armed_ = retyping_ = false;
            return false;
        case QEvent::FocusOut:
            // Not when the window alone loses it (a box over it, another window): the
            // field keeps the focus within its window.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                retyping_ = false;
            armed_ = false;
            holding_ = false;
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit* field_;
    bool armed_ = false;
    bool retyping_ = false;
    bool holding_ = false;
};

ClickGuard* guardOf(QLineEdit* field) {
    auto* guard = static_cast<ClickGuard*>(field->findChild<QObject*>(QLatin1String(kGuard), Qt::FindDirectChildrenOnly));
    return guard ? guard : new ClickGuard(field);
}

}  // namespace

void SelectWholeText(QLineEdit* field) {
    field->selectAll();
    guardOf(field)->arm();
}

void SelectWholeTextToRetype(QLineEdit* field) {
    // The text of a spin box or date picker is selected without telling the box, which
    // would choose a part of it after the caret.
    const bool quiet = qobject_cast<QAbstractSpinBox*>(field->parentWidget()) != nullptr;
    const QSignalBlocker block(quiet ? field : nullptr);
    field->selectAll();
    guardOf(field)->armUntilUsed();
}

}  // namespace ui
