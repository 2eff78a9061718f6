#include "platform/ui/DateFields.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <utility>

#include "platform/dates/Dates.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Validate.h"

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
    int swallowKey = 0;       // the key press of a shortcut that ended a date refused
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
// whole while the field keeps the focus. A refused text is told in a box (titled with
// the window's caption) and the answer is false: what ended the typing (a key, a click)
// is then not to act on the date the field kept, and the focus is to come back to the
// field. The field may be gone once the box is answered.
bool finish(QDateTimeEdit* field, Typing* s) {
    if (!s->active) return true;
    s->active = false;
    const QString typed = s->typed;
    s->typed.clear();
    const QString refusal =
        typed.isEmpty() ? QString() : TypedDateRefusal(typed, field->minimumDate(), field->maximumDate());
    if (refusal.isEmpty() && !typed.isEmpty()) field->setDate(*ReadTypedDate(typed));
    // Shown again from its value (also when the date typed is the one it held).
    field->setDateTime(field->dateTime());
    if (field->hasFocus()) selectWhole(field);
    if (refusal.isEmpty()) return true;
    MessageBox(refusal, OKOnly | Information, field->window()->windowTitle());
    return false;
}

// Ends the typing where the field keeps the focus (a key, a click, the wheel): false when
// the date was refused, the field then keeping the focus with its whole date selected.
bool end(QDateTimeEdit* field) {
    QPointer<QDateTimeEdit> alive(field);
    if (finish(field, stateOf(field))) return true;
    if (alive && alive->hasFocus()) FocusBack(alive);
    return false;
}

void cancel(QDateTimeEdit* field, Typing* s) {
    s->typed.clear();  // no date
    finish(field, s);
}

bool isDigit(const QString& t) { return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'); }
bool isSeparator(const QString& t) {
    return t == QLatin1String("-") || t == QLatin1String("/") || t == QLatin1String(".");
}

// A key held for the key that follows (Shift with Tab, Alt with a button's letter).
bool isModifier(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_CapsLock: case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool keyPress(QDateTimeEdit* field, QKeyEvent* key) {
    Typing* s = stateOf(field);
    // The key of a shortcut held back by a date refused.
    const int swallow = std::exchange(s->swallowKey, 0);
    if (swallow && swallow == key->key()) return true;
    const QString t = key->text();
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Tab and Backtab leave the field (the picker's own Tab walks from part to part of
    // a date, which a part chosen on its own still does).
    const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if ((key->key() == Qt::Key_Tab || backtab) && (s->active || !s->partChosen)) {
        if (!end(field)) return true;
        field->setCurrentSectionIndex(backtab ? 0 : field->sectionCount() - 1);
        return false;
    }
    if (s->active) {
        if (isModifier(key)) return false;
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
        // Any other key ends the date, then does what it does (Enter, F2, ...), unless
        // the date is refused.
        return !end(field);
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

// A shortcut (Alt with a button's letter, Ctrl with a key, a function key) runs without
// the key reaching the field: the date typed is ended first, and a date refused holds
// the shortcut back.
bool shortcut(QDateTimeEdit* field, QKeyEvent* key) {
    Typing* s = stateOf(field);
    const bool modified = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
    if (!s->active || isModifier(key) || !(modified || function)) return false;
    QPointer<QDateTimeEdit> alive(field);
    if (end(field)) return false;
    if (alive) stateOf(alive)->swallowKey = key->key();
    key->accept();
    return true;
}

void focusIn(QDateTimeEdit* field, QFocusEvent* event) {
    Typing* s = stateOf(field);
    // Back from the calendar or from another window: the field is as it was left, a date
    // being typed shown again as typed (the picker showed its date meanwhile).
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        if (s->active) show(field, s->typed);
        return;
    }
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
// under it, for the picker's own typing. A date typed and refused takes the click.
bool mousePress(QDateTimeEdit* field, QMouseEvent* press, bool onText) {
    if (!end(field)) return true;
    Typing* s = stateOf(field);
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
        case QEvent::ShortcutOverride:
            if (QDateTimeEdit* field = dateField(watched)) return shortcut(field, static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::FocusIn:
            if (QDateTimeEdit* field = dateField(watched)) focusIn(field, static_cast<QFocusEvent*>(event));
            return false;
        case QEvent::FocusOut:
            if (QDateTimeEdit* field = dateField(watched)) focusOut(field, static_cast<QFocusEvent*>(event));
            return false;
        case QEvent::Hide:
            // A window put away with a date half typed: the typing is given up.
            if (QDateTimeEdit* field = dateField(watched)) cancel(field, stateOf(field));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The click whose focus change ended a date refused does nothing more.
            if (std::exchange(clickRefused_, false)) return true;
            // On the date's text (the field's own line) or on the picker's buttons.
            QDateTimeEdit* field = dateField(watched);
            const bool onText = !field && watched->isWidgetType();
            if (onText) field = dateField(static_cast<QWidget*>(watched)->parentWidget());
            if (field) return mousePress(field, static_cast<QMouseEvent*>(event), onText);
            // Elsewhere in the window of a date being typed, on a control that leaves the
            // focus where it is (a toolbar's button): the date is ended first.
            QDateTimeEdit* typing = dateField(QApplication::focusWidget());
            if (typing && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == typing->window() &&
                stateOf(typing)->active)
                return !end(typing);
            return false;
        }
        case QEvent::MouseMove:
            // No part of the date is dragged over: a single click selects it whole.
            if (watched->isWidgetType() && dateField(static_cast<QWidget*>(watched)->parentWidget()))
                return static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton;
            return false;
        case QEvent::Wheel:
            if (QDateTimeEdit* field = dateField(watched)) return !end(field);
            return false;
        default:
            return false;
        }
    }

private:
    // The focus leaves the field for another control of its window: the date typed is
    // taken, or refused and the focus comes back once the focus change has ended. When
    // only the window loses the focus (another window, a menu, the calendar) the typing
    // waits for the user's return.
    void focusOut(QDateTimeEdit* field, QFocusEvent* event) {
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason)
            return;
        QPointer<QDateTimeEdit> alive(field);
        if (finish(field, stateOf(field)) || !alive) return;
        if (reason == Qt::MouseFocusReason) {
            clickRefused_ = true;
            QTimer::singleShot(0, this, [this] { clickRefused_ = false; });
        }
        QTimer::singleShot(0, field, [alive] {
            if (alive) FocusBack(alive);
        });
    }

    bool clickRefused_ = false;
};

}  // namespace

namespace {

// The day, the month and the year of a text typed as a date, whatever they are.
struct DayMonthYear {
    int day = 0, month = 0, year = 0;
};

std::optional<DayMonthYear> partsOf(const QString& typed) {
    static const QRegularExpression apart(QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{4})$"));
    static const QRegularExpression together(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    QRegularExpressionMatch m = apart.match(typed);
    if (!m.hasMatch()) m = together.match(typed);
    if (!m.hasMatch()) return std::nullopt;
    return DayMonthYear{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

}  // namespace

void HoldStoredDates(QDateTimeEdit* field) {
    if (!field || field->timeSpec() == Qt::UTC) return;
    // The picker converts its value to the new kind: its fields are given back after.
    const QDateTime held = dates::Fields(field->dateTime());
    field->setTimeSpec(Qt::UTC);
    if (held.isValid()) field->setDateTime(held);
}

std::optional<QDate> ReadTypedDate(const QString& typed) {
    const auto parts = partsOf(typed);
    if (!parts) return std::nullopt;
    const QDate date(parts->year, parts->month, parts->day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString TypedDateRefusal(const QString& typed, const QDate& earliest, const QDate& latest) {
    const auto parts = partsOf(typed);
    if (!parts)
        return QStringLiteral("«%1» não é uma data. Indique o dia, o mês e o ano com quatro algarismos, por "
                              "exemplo 15-03-2025.")
            .arg(typed);
    const QDate date(parts->year, parts->month, parts->day);
    if (!date.isValid())
        return QStringLiteral("A data %1-%2-%3 não existe.")
            .arg(twoDigits(parts->day), twoDigits(parts->month), QString::number(parts->year));
    if (date < earliest || date > latest)
        return QStringLiteral("A data indicada tem de estar entre %1 e %2.")
            .arg(earliest.toString(QStringLiteral("dd-MM-yyyy")), latest.toString(QStringLiteral("dd-MM-yyyy")));
    return QString();
}

void TypeDatesWhole() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new Watcher(app));
}

}  // namespace ui
