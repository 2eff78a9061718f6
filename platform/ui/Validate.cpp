/*
 * Runs a caller's check when a field loses the focus to another control of its window, and puts
 * the focus back with the text selected when the check fails. OnValidate parents a FieldValidator
 * to the field and installs it as the field's event filter. The filter only observes, and the
 * return to the field is queued through a zero-delay timer, so it happens after the focus change
 * under way.
 */
#include "platform/ui/Validate.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/FieldSelection.h"

namespace ui {

namespace {

class FieldValidator : public QObject {
public:
    FieldValidator(QWidget* field, std::function<bool()> validate)
        : QObject(field), field_(field), validate_(std::move(validate)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // running_ stops a check that moves the focus itself, as a box would, from starting a
        // second check.
        if (watched != field_ || event->type() != QEvent::FocusOut || running_)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason)
            return false;
        QWidget* next = QApplication::focusWidget();
        // A null focus widget still validates; focus landing in another window does not.
        if (next && next != field_ && next->window() != field_->window()) return false;
        // A control without the property validates; only one whose property is set to false skips
        // the check.
        if (next && next->property("CausesValidation").isValid() &&
            !next->property("CausesValidation").toBool())
            return false;
        running_ = true;
        const bool ok = validate_ ? validate_() : true;
        running_ = false;
        if (!ok) {
            // Back into the field once the focus change under way has finished.
            QPointer<QWidget> f = field_;
            QTimer::singleShot(0, f, [f] {
                if (f) FocusBack(f);
            });
        }
        return false;
    }

private:
    QWidget* field_;
    std::function<bool()> validate_;
    bool running_ = false;
};

}  // namespace

QObject* OnValidate(QWidget* field, std::function<bool()> validate) {
    return new FieldValidator(field, std::move(validate));
}

void FocusBack(QWidget* field) {
    if (!field->hasFocus()) field->setFocus(Qt::OtherFocusReason);
    auto* text = qobject_cast<QLineEdit*>(field);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        text = box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (text) SelectWholeTextToRetype(text);
}

}  // namespace ui
