/*
 * Binds database values to edit controls and back again. ControlSet writes a value into a control;
 * for a text box or label it keeps the raw value in the "Tag" property while the text shows it
 * formatted. ControlGotFocus swaps the formatted text for the raw number for editing,
 * ControlValidate checks the typed text, and ControlLostFocus stores the new raw value and formats
 * it again. ControlSql then turns the control's state into an SQL literal. The public routines
 * dispatch on the control's Qt class through typeOf and on a field kind constant.
 */
#include "Shared_Modules/modControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modData.h"
#include "platform/dates/Dates.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/FieldSelection.h"

namespace sm {

namespace {

using util::Decimal;

enum class Type { TextBox, ListCombo, Combo, DatePicker, TimeField, Check, Label, ListBox, Other };

Type typeOf(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->inputMask().startsWith(QLatin1String("99:99")) ? Type::TimeField : Type::TextBox;
    // A non-editable combo is matched by item data, an editable one by its text.
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable() ? Type::Combo : Type::ListCombo;
    if (qobject_cast<const QDateTimeEdit*>(w)) return Type::DatePicker;
    // Option buttons share the check-box handling.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) return Type::Check;
    if (qobject_cast<const QLabel*>(w)) return Type::Label;
    if (qobject_cast<const QListWidget*>(w)) return Type::ListBox;
    return Type::Other;
}

// noSuchProperty and typeMismatch never return, so helpers such as textOf can end on them without
// a return statement.
[[noreturn]] void noSuchProperty() {
    throw err::notSupported();
}

[[noreturn]] void typeMismatch() { throw err::typeMismatch(); }

// Display text of a text box, or a label's caption.
QString textOf(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    noSuchProperty();
}

void setTextOf(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // A text longer than a read-only field shows from its start, not its end.
        if (e->isReadOnly()) e->setCursorPosition(0);
        return;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(text);
    noSuchProperty();
}

QLineEdit* textBox(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    noSuchProperty();
}

Decimal number(const QVariant& v) {
    if (auto d = Decimal::fromVariant(v)) return *d;
    typeMismatch();
}

// An invalid variant and a null one both count as Null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The kinds whose raw value is an amount with decimals.
bool isAmountKind(int kind) {
    return kind == FieldNumber2 || kind == FieldEuro2 || kind == FieldEuro3 || kind == FieldNumber3 ||
           kind == FieldEuro4;
}

// The decimals an amount kind keeps: those it shows, four for the kind edited with four.
int decimalsOf(int kind) {
    switch (kind) {
    case FieldNumber2: case FieldEuro2: return 2;
    case FieldEuro3: case FieldNumber3: return 3;
    // FieldEuro4 reaches this default; isAmountKind limits the callers to amount kinds.
    default: return 4;
    }
}

// The raw value a typed number becomes as its field is left: "." read as ","; an amount
// keeps what the field shows, no more decimals than its kind has (halves to the even
// neighbour, as the display rounds them), and a number within them is kept as typed.
QString keptNumber(const QString& plain, int kind) {
    // For example, "12.3456" in FieldNumber2 becomes "12,3456", which has more than 2 decimals and
    // so is kept as 12.35. Percent and whole kinds return the comma text unrounded.
    QString raw = QString(plain).replace(QLatin1Char('.'), QLatin1Char(','));
    if (!isAmountKind(kind)) return raw;
    const Decimal typed = number(raw);
    return typed.decimals() > decimalsOf(kind) ? typed.rounded(decimalsOf(kind)).toPlain() : raw;
}

// Each pattern has a positive and a negative section separated by ';'. FieldEuro4, FieldWhole and
// the other kinds get no pattern, so ControlFormat leaves their text unchanged.
QString patternOf(int kind) {
    switch (kind) {
    case FieldNumber2: return QStringLiteral("#,##0.00;- #,##0.00");
    case FieldEuro2: return QStringLiteral("€ #,##0.00;€ -#,##0.00");
    case FieldPercent: return QStringLiteral("0.00 %");
    case FieldEuro3: return QStringLiteral("€ #,##0.000;€ -#,##0.000");
    case FieldNumber3: return QStringLiteral("#,##0.000;- #,##0.000");
    default: return QString();
    }
}

QString quoted(QString text) { return QLatin1Char('\'') + Trtf(text) + QLatin1Char('\''); }

// A whole number for SQL from an item's data; anything else is null.
QString itemDataLiteral(const QVariant& data) {
    // An item's data that is empty or not a number gives the literal null.
    const auto d = Decimal::fromVariant(data);
    const auto n = d ? d->toInt64() : std::nullopt;
    return n ? QString::number(*n) : QStringLiteral("null");
}

// Index of the first item whose data equals the number, or -1.
template <class DataAt>
int findData(int count, const Decimal& value, DataAt dataAt) {
    for (int i = 0; i < count; ++i) {
        const auto d = Decimal::fromVariant(dataAt(i));
        // The comparison is numeric, so data 5 matches a value of "5" or 5.0.
        if (d && *d == value) return i;
    }
    return -1;
}

void setChecked(QAbstractButton* b, bool on) {
    // Returns early, so clicked is emitted only when the state actually changes.
    if (b->isChecked() == on) return;
    // An option button that is the checked one of its group refuses to be cleared.
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(on);
    b->setAutoExclusive(exclusive);
    // setChecked does not emit clicked, so it is emitted here by hand and handlers connected to
    // clicked run as they would for a user click.
    emit b->clicked(on);
}

// ControlSet on a text box or (label = true) a label, value not Null.
void setTyped(QWidget* w, const QVariant& value, int kind, bool label) {
    switch (kind) {
    case FieldAuto:
        // Only a numeric value gets a Tag, which ControlSql later sends unquoted.
        if (util::IsNumeric(value)) SetTag(w, util::ValueText(value));
        setTextOf(w, util::ValueText(value));
        return;
    case FieldDate:
        // Date and text kinds clear the Tag, so ControlSql works from the text shown.
        SetTag(w, QString());
        setTextOf(w, util::Format(value, QStringLiteral("dd-mm-yyyy")));
        return;
    case FieldNumber2: case FieldEuro2: case FieldPercent: case FieldEuro3: case FieldNumber3:
        SetTag(w, util::ValueText(value));
        // A label shows the formatted raw value directly; a text box goes through ControlFormat,
        // which formats from the Tag just set.
        if (label) setTextOf(w, util::Format(Tag(w), patternOf(kind)));
        else ControlFormat(w, kind);
        return;
    case FieldText:
        SetTag(w, QString());
        setTextOf(w, util::ValueText(value));
        return;
    case FieldWhole:
        SetTag(w, util::ValueText(value));
        // Any other value goes through number(), so text in a text box throws typeMismatch; 7.6
        // shows as 8.
        if (label && !util::IsNumeric(value)) setTextOf(w, util::ValueText(value));
        else setTextOf(w, number(value).rounded(0).toPlain());
        return;
    case FieldDateTime:
        SetTag(w, QString());
        setTextOf(w, util::Format(value, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss")));
        return;
    // FieldEuro4 and any kind not listed leave the control unchanged.
    default:
        return;
    }
}

QString typedSql(const QString& text, const QString& raw, int kind) {
    switch (kind) {
    case FieldDate: case FieldDateTime:
        // Dates and texts use the text shown, while numbers use the raw Tag rather than the
        // formatted display.
        return SqlField(text, SqlDate);
    case FieldText:
        return SqlField(text, SqlText);
    case FieldNumber2: case FieldEuro2: case FieldPercent: case FieldWhole:
    case FieldEuro3: case FieldNumber3:
        return SqlField(raw, SqlNumber);
    default:
        // Kinds not listed here, such as FieldEuro4, give an empty string.
        return QString();
    }
}

}  // namespace

// The raw value lives in a dynamic property named "Tag"; a control without that property reads as
// an empty string.
QString Tag(const QWidget* ctrl) { return ctrl->property("Tag").toString(); }
void SetTag(QWidget* ctrl, const QString& raw) { ctrl->setProperty("Tag", raw); }

void ControlSet(QWidget* ctrl, const QVariant& value, int kind) {
    const bool null = isNull(value);
    switch (typeOf(ctrl)) {
    case Type::TextBox:
    case Type::Label:
        if (null) {
            setTextOf(ctrl, QString());
            SetTag(ctrl, QString());
        } else {
            // typeOf is called again only to tell a label from a text box.
            setTyped(ctrl, value, kind, typeOf(ctrl) == Type::Label);
        }
        return;
    case Type::ListCombo: {
        auto* c = static_cast<QComboBox*>(ctrl);
        const auto n = null ? std::nullopt : Decimal::fromVariant(value);
        // A Null or non-numeric value clears the selection; a number that matches no item leaves
        // the selection as it was.
        if (!n) return c->setCurrentIndex(-1);
        const int i = findData(c->count(), *n, [c](int i) { return c->itemData(i); });
        if (i >= 0) c->setCurrentIndex(i);
        return;
    }
    case Type::Combo: {
        auto* c = static_cast<QComboBox*>(ctrl);
        const QString text = null ? QString() : util::ValueText(value);
        // The edit text is set first, so a value that is not in the list still shows; an exact,
        // case-sensitive match also selects that item.
        c->setEditText(text);
        if (null) return;
        const int i = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) c->setCurrentIndex(i);
        return;
    }
    case Type::DatePicker: {
        auto* d = static_cast<QDateTimeEdit*>(ctrl);
        ui::HoldStoredDates(d);
        // Null is stored as NoDate, and setDateTime clamps to the minimum, so the minimum is
        // lowered first to let that marker be set.
        if (d->minimumDateTime() > util::NoDate()) d->setMinimumDateTime(util::NoDate());
        const auto dt = null ? std::nullopt : util::ReadDate(value);
        d->setDateTime(dt ? *dt : util::NoDate());
        return;
    }
    case Type::TimeField: {
        const auto dt = null ? std::nullopt : util::ReadDate(value);
        // Only hours and minutes are shown, and the date part of the value is dropped.
        static_cast<QLineEdit*>(ctrl)->setText(dt ? util::FormatDate(*dt, QStringLiteral("Hh:Nn"))
                                                  : QString());
        return;
    }
    case Type::Check: {
        const auto n = null ? std::nullopt : Decimal::fromVariant(value);
        // The box is checked when the value is nonzero after rounding: 0.4 leaves it clear and 0.6
        // checks it, while Null or text clears it.
        setChecked(static_cast<QAbstractButton*>(ctrl), n && !n->rounded(0).isZero());
        return;
    }
    case Type::ListBox: {
        auto* l = static_cast<QListWidget*>(ctrl);
        const auto n = null ? std::nullopt : Decimal::fromVariant(value);
        if (!n) {
            // Both the current row and the selection are cleared, since a list can hold one
            // without the other.
            l->setCurrentRow(-1);
            l->clearSelection();
            return;
        }
        const int i = findData(l->count(), *n,
                               [l](int i) { return l->item(i)->data(Qt::UserRole); });
        if (i >= 0) l->setCurrentRow(i);
        return;
    }
    case Type::Other:
        return;
    }
}

void ControlFormat(QWidget* ctrl, int kind) {
    const QString raw = Tag(ctrl);
    if (raw.isEmpty()) return;
    // A whole number's Tag is shown as it is, without thousands separators.
    if (kind == FieldWhole) return setTextOf(ctrl, raw);
    const QString pattern = patternOf(kind);
    if (!pattern.isEmpty()) setTextOf(ctrl, util::Format(raw, pattern));
}

void ControlGotFocus(QWidget* ctrl, int kind) {
    switch (kind) {
    case FieldNumber2: case FieldEuro2: case FieldPercent: case FieldWhole:
    case FieldEuro3: case FieldNumber3: case FieldEuro4: {
        QLineEdit* e = textBox(ctrl);
        const QString raw = Tag(ctrl);
        // An empty Tag empties the box, so editing starts blank.
        if (raw.isEmpty()) {
            SetTag(ctrl, QString());
            e->setText(QString());
            return;
        }
        if (kind == FieldNumber2 || kind == FieldEuro2) {
            // Two-decimal amounts are edited exactly as stored.
            e->setText(raw);
        } else if (kind == FieldPercent) {
            // A percentage is shown to seven significant digits (single precision).
            e->setText(number(raw).shifted(2).roundedSignificant(7).toPlain());
        } else if (kind == FieldWhole) {
            // The Tag itself is rounded too, so a stored 7.6 becomes 8 both in the box and in what
            // ControlSql later sends.
            const QString whole = number(raw).rounded(0).toPlain();
            SetTag(ctrl, whole);
            e->setText(whole);
        } else {
            // Other amount kinds are edited to 3 decimals, or 4 for FieldEuro4; for example,
            // 1.23456 is edited as 1.2346 in FieldEuro4.
            e->setText(number(raw).rounded(kind == FieldEuro4 ? 4 : 3).toPlain());
        }
        // A number is typed over whole, also when a mouse click gave the focus.
        ui::SelectWholeText(e);
        return;
    }
    case FieldText:
        // Text fields use a plain selectAll, without the click-proof selection that numbers get.
        textBox(ctrl)->selectAll();
        return;
    default:
        return;
    }
}

bool IsTooLargeAmount(const QString& raw) {
    // The limit is 10^12 and is compared with the absolute value, so negative amounts are limited
    // too; text that Money cannot read never counts as too large.
    static const util::Money limit = util::Money::fromInteger(1000000000000LL);
    const auto m = util::Money::fromText(raw);
    return m && m->abs() >= limit;
}

namespace {
void tell(QWidget* ctrl, const QString& text) {
    ui::MessageBox(text, ui::OKOnly | ui::Information, ctrl->window()->windowTitle());
}
void tellTooLarge(QWidget* ctrl) { tell(ctrl, QStringLiteral("O valor indicado é demasiado grande.")); }
void tellGrouped(QWidget* ctrl) {
    tell(ctrl, QStringLiteral("O valor indicado tem separadores de milhares. Indique-o sem eles, por exemplo 1234,50."));
}

// The kinds whose raw value is a number.
bool isNumberKind(int kind) { return isAmountKind(kind) || kind == FieldPercent || kind == FieldWhole; }
}  // namespace

bool ControlValidate(QWidget* ctrl, int kind) {
    // Only text boxes with numeric kinds are checked; labels, other controls and text kinds always
    // pass.
    if (!isNumberKind(kind) || typeOf(ctrl) != Type::TextBox) return true;
    const QString text = static_cast<QLineEdit*>(ctrl)->text();
    // Thousands separators are refused for every number kind, percent and whole included.
    if (util::IsGroupedNumberText(text)) {
        tellGrouped(ctrl);
        return false;
    }
    if (!isAmountKind(kind)) return true;
    const auto plain = util::TypedNumberText(text);
    // The check uses the value as it would be kept: "999999999999,999" in FieldEuro2 rounds to
    // 10^12 and is refused. Text that cannot be read as a number passes here.
    if (!plain || !IsTooLargeAmount(keptNumber(*plain, kind))) return true;
    tellTooLarge(ctrl);
    return false;
}

bool ControlValidateAmount(QWidget* ctrl) {
    const QString raw = Tag(ctrl);
    // The check reads the stored Tag, not the text shown. A Tag that is no number at all passes,
    // as does one Money can hold below the limit.
    const bool number = Decimal::parse(raw).has_value();
    // Beyond the limit, or beyond what the amount type holds at all.
    if (!number || (util::Money::fromText(raw) && !IsTooLargeAmount(raw))) return true;
    tellTooLarge(ctrl);
    return false;
}

bool ControlLostFocus(QWidget* ctrl, int kind) {
    switch (kind) {
    case FieldText:
        // Leaving a text field clears its Tag, so ControlSql uses the typed text.
        SetTag(ctrl, QString());
        return true;
    case FieldNumber2: case FieldEuro2: case FieldPercent: case FieldWhole:
    case FieldEuro3: case FieldNumber3: case FieldEuro4:
        break;
    default:
        return true;
    }
    const QString text = textOf(ctrl);
    // An empty box is accepted with its Tag left as it was; ControlSql sends null for it because
    // the text is empty.
    if (text.isEmpty()) return true;
    const auto plain = util::TypedNumberText(text);
    // Text that TypedNumberText cannot read is kept as 0; for example, "abc" in a FieldWhole box
    // becomes 0.
    QString raw = plain ? keptNumber(*plain, kind) : QStringLiteral("0");
    bool accepted = true;
    // Grouped text, or an amount at or above the limit, is refused, and the previous Tag is
    // restored instead of the typed value.
    if (util::IsGroupedNumberText(text) || (isAmountKind(kind) && IsTooLargeAmount(raw))) {
        // Refused: the field shows what is kept.
        accepted = false;
        raw = Tag(ctrl);
        // With no previous value, the box is emptied.
        if (raw.isEmpty()) {
            setTextOf(ctrl, QString());
            return false;
        }
        // A percentage keeps its fraction.
        if (kind == FieldPercent) {
            setTextOf(ctrl, util::Format(raw, patternOf(FieldPercent)));
            return false;
        }
    }
    switch (kind) {
    case FieldNumber2:
        SetTag(ctrl, raw);
        // A one-section pattern is used here, whereas ControlSet's patternOf adds a separate
        // negative form.
        setTextOf(ctrl, util::Format(raw, QStringLiteral("#,##0.00")));
        break;
    case FieldEuro2:
        SetTag(ctrl, raw);
        setTextOf(ctrl, util::Format(raw, patternOf(FieldEuro2)));
        break;
    case FieldEuro3: case FieldEuro4:
        SetTag(ctrl, raw);
        // FieldEuro4 is shown with three decimals, although its Tag keeps up to four.
        setTextOf(ctrl, util::Format(raw, patternOf(FieldEuro3)));
        break;
    case FieldNumber3:
        SetTag(ctrl, raw);
        setTextOf(ctrl, util::Format(raw, QStringLiteral("#,##0.000")));
        break;
    case FieldPercent: {
        // The value is typed as a percentage but stored as a fraction: "12,5" becomes 0.125 in the
        // Tag and is shown through the "0.00 %" pattern.
        const QString fraction = number(raw).shifted(-2).roundedSignificant(7).toPlain();
        SetTag(ctrl, fraction);
        setTextOf(ctrl, util::Format(fraction, patternOf(FieldPercent)));
        break;
    }
    case FieldWhole: {
        // For example, "7,6" is kept and shown as 8.
        const QString whole = number(raw).rounded(0).toPlain();
        SetTag(ctrl, whole);
        setTextOf(ctrl, whole);
        break;
    }
    }
    // After a refusal this is false, even though the field has been restored to its previous
    // value.
    return accepted;
}

QString ControlSql(QWidget* ctrl, int kind) {
    switch (typeOf(ctrl)) {
    case Type::TextBox: {
        const QString text = static_cast<QLineEdit*>(ctrl)->text();
        const QString raw = Tag(ctrl);
        // An empty box gives null whatever its Tag holds.
        if (text.isEmpty()) return QStringLiteral("null");
        if (kind == FieldAuto) {
            if (!raw.isEmpty() && util::IsNumeric(raw))
                return QString(raw).replace(QLatin1Char(','), QLatin1Char('.'));
            // Otherwise the text shown is quoted.
            return quoted(text);
        }
        return typedSql(text, raw, kind);
    }
    case Type::Label: {
        const QString caption = static_cast<QLabel*>(ctrl)->text();
        const QString raw = Tag(ctrl);
        if (caption.isEmpty() && raw.isEmpty()) return QStringLiteral("null");
        if (kind == FieldAuto) {
            if (raw.isEmpty()) return quoted(caption);
            // Only a number goes into SQL unquoted; any other raw value stays a value.
            if (util::IsNumeric(raw)) return QString(raw).replace(QLatin1Char(','), QLatin1Char('.'));
            return quoted(raw);
        }
        // Both date/text and number conversions use the Tag when there is one, else the caption.
        const QString text = raw.isEmpty() ? caption : raw;
        return typedSql(text, text, kind);
    }
    case Type::ListCombo: {
        auto* c = static_cast<QComboBox*>(ctrl);
        // With no item chosen the result is null, whatever item data the combo holds.
        if (c->currentIndex() < 0) return QStringLiteral("null");
        return itemDataLiteral(c->itemData(c->currentIndex()));
    }
    case Type::ListBox: {
        auto* l = static_cast<QListWidget*>(ctrl);
        if (l->currentRow() < 0 || !l->currentItem()) return QStringLiteral("null");
        return itemDataLiteral(l->currentItem()->data(Qt::UserRole));
    }
    case Type::Combo: {
        const QString text = static_cast<QComboBox*>(ctrl)->currentText();
        if (text.isEmpty()) return QStringLiteral("null");
        // An editable combo sends its current text, whether typed or picked.
        return SqlField(text, SqlText);
    }
    case Type::DatePicker: {
        const QDateTime dt = dates::Fields(static_cast<QDateTimeEdit*>(ctrl)->dateTime());
        // NoDate is the Null marker that ControlSet writes, so a date-time equal to it in both
        // date and time goes back as null.
        if (dt.date() == util::NoDate().date() && dt.time() == util::NoDate().time())
            return QStringLiteral("null");
        return SqlField(dt, SqlDate2);
    }
    case Type::TimeField: {
        const auto dt = util::ReadDate(static_cast<QLineEdit*>(ctrl)->text());
        // Only a time with no date part, meaning a date equal to ZeroDate, is sent; unreadable
        // text or any other date gives null.
        if (!dt || dt->date() != util::ZeroDate()) return QStringLiteral("null");
        return SqlField(*dt, SqlDate2);
    }
    case Type::Check:
        // A check box or option button gives 1 or 0, never null.
        return static_cast<QAbstractButton*>(ctrl)->isChecked() ? QStringLiteral("1")
                                                               : QStringLiteral("0");
    case Type::Other:
        // Other controls give an empty string, not null.
        return QString();
    }
    return QString();
}

QString CharReplace(const QVariant& value, const QString& find, const QString& replacement) {
    if (isNull(value)) throw err::invalidUseOfNull();
    // A Null value throws first; after that, a find or replacement text that is not a single
    // character gives an empty string.
    if (find.size() != 1 || replacement.size() != 1) return QString();
    return util::ValueText(value).replace(find[0], replacement[0], Qt::CaseSensitive);
}

}  // namespace sm
