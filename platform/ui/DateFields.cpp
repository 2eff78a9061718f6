#include "platform/ui/DateFields.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>


namespace ui {
namespace {

const char* const kInstalled = "ui.datesTypedWhole";
const char* const kState = "ui_dateTyping";
const int kLongest = 10;  // "dd-mm-yyyy"

// What one field is doing with the keys typed into it.
class Typing : public QObject {
public:
    explicit Typing(QObject* field) : QObject(field) { setObjectName(QLatin1String(kState)); }
    bool partChosen = false;  // a part of the date chosen on its own: the picker's typing
    bool active = false;      // a new date is being typed
    QString typed;
};

QDateTimeEdit* dateField(QObject* o) {
    auto* d = qobject_cast<QDateTimeEdit*>(o);
    return d && d->displayFormat() == QLatin1String("dd-MM-yyyy") ? d : nullptr;
}

QLineEdit* editOf(QDateTimeEdit* field) {
    return field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

Typing* stateOf(QDateTimeEdit* field) {
    auto* s = static_cast<Typing*>(field->findChild<QObject*>(QLatin1String(kState), Qt::FindDirectChildrenOnly));
    return s ? s : new Typing(field);
}

// The whole date selected, ready to be typed over; the picker is not told (it would
// choose a part of the date after the caret).
void selectWhole(QDateTimeEdit* field) {
    QLineEdit* e = editOf(field);
    if (!e) return;
    const QSignalBlocker quiet(e);
    e->selectAll();
}

// The field shows what is typed, as typed; the picker itself hears nothing of it until
// the end (its checking of the text as it stands would rewrite it part by part).
void show(QDateTimeEdit* field, const QString& text) {
    QLineEdit* e = editOf(field);
    if (!e) return;
    const QSignalBlocker quiet(e);
    const QValidator* picker = e->validator();
    e->setValidator(nullptr);
    e->setText(text);
    e->setValidator(picker);
    e->setCursorPosition(int(text.size()));
}

// The typed date taken, or refused: either way the field shows its date again, selected
// whole while the field keeps the focus.
void finish(QDateTimeEdit* field, Typing* s) {
    if (!s->active) return;
    s->active = false;
    const auto date = ReadTypedDate(s->typed);
    s->typed.clear();
    if (date && *date >= field->minimumDate() && *date <= field->maximumDate()) field->setDate(*date);
    // Shown again from its value (also when the date typed is the one it held).
    field->setDateTime(field->dateTime());
    if (field->hasFocus()) selectWhole(field);
}

void cancel(QDateTimeEdit* field, Typing* s) {
    s->typed.clear();  // no date
    finish(field, s);
}

bool isDigit(const QString& t) { return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'); }
bool isSeparator(const QString& t) {
    return t == QLatin1String("-") || t == QLatin1String("/") || t == QLatin1String(".");
}

bool keyPress(QDateTimeEdit* field, QKeyEvent* key) {
    Typing* s = stateOf(field);
    const QString t = key->text();
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Tab and Backtab leave the field (the picker's own Tab walks from part to part of
    // a date, which a part chosen on its own still does).
    const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if ((key->key() == Qt::Key_Tab || backtab) && (s->active || !s->partChosen)) {
        finish(field, s);
        field->setCurrentSectionIndex(backtab ? 0 : field->sectionCount() - 1);
        return false;
    }
    if (s->active) {
        if (plain && (isDigit(t) || isSeparator(t))) {
            if (s->typed.size() < kLongest) s->typed += t;
            show(field, s->typed);
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            s->typed.chop(1);
            show(field, s->typed);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel(field, s);
            return true;
        }
        // Any other key ends the date, then does what it does (Enter, F2, ...).
        finish(field, s);
        return false;
    }
    if (plain && isDigit(t) && !s->partChosen && !field->isReadOnly()) {
        s->active = true;
        s->typed = t;
        show(field, s->typed);
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        s->partChosen = true;
        break;
    default:
        break;
    }
    return false;
}

void focusIn(QDateTimeEdit* field, QFocusEvent* event) {
    // Back from the calendar or from another window: the field is as it was left.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    Typing* s = stateOf(field);
    s->partChosen = false;
    selectWhole(field);
    // The picker chooses a part of the date as its own focus handling ends: the whole
    // date is selected after it.
    QTimer::singleShot(0, field, [field, s] {
        if (field->hasFocus() && !s->active && !s->partChosen) selectWhole(field);
    });
}

// A click on the date's text: a single one selects the whole date, ready to be typed
// over (a caret placed inside a date takes no typing); a double click chooses the part
// under it, for the picker's own typing.
bool mousePress(QDateTimeEdit* field, QMouseEvent* press, bool onText) {
    Typing* s = stateOf(field);
    finish(field, s);
    if (!onText || press->button() != Qt::LeftButton) return false;
    if (press->type() == QEvent::MouseButtonDblClick) {
        s->partChosen = true;
        return false;
    }
    if (!field->hasFocus()) return false;
    s->partChosen = false;
    selectWhole(field);
    return true;
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (QDateTimeEdit* field = dateField(watched)) return keyPress(field, static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::FocusIn:
            if (QDateTimeEdit* field = dateField(watched)) focusIn(field, static_cast<QFocusEvent*>(event));
            return false;
        case QEvent::FocusOut:
            if (QDateTimeEdit* field = dateField(watched)) finish(field, stateOf(field));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // On the date's text (the field's own line) or on the picker's buttons.
            QDateTimeEdit* field = dateField(watched);
            const bool onText = !field && watched->isWidgetType();
            if (onText) field = dateField(static_cast<QWidget*>(watched)->parentWidget());
            return field && mousePress(field, static_cast<QMouseEvent*>(event), onText);
        }
        case QEvent::MouseMove:
            // No part of the date is dragged over: a single click selects it whole.
            if (watched->isWidgetType() && dateField(static_cast<QWidget*>(watched)->parentWidget()))
                return static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton;
            return false;
        case QEvent::Wheel:
            if (QDateTimeEdit* field = dateField(watched)) finish(field, stateOf(field));
            return false;
        default:
            return false;
        }
    }
};

}  // namespace

std::optional<QDate> ReadTypedDate(const QString& typed) {
    static const QRegularExpression apart(QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{4})$"));
    static const QRegularExpression together(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    QRegularExpressionMatch m = apart.match(typed);
    if (!m.hasMatch()) m = together.match(typed);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

void TypeDatesWhole() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new Watcher(app));
}

}  // namespace ui
