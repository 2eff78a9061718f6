#pragma once
// Moving values between database fields, window controls and SQL text, one rule per
// kind number. No state: everything lives in the controls.
//
// The controls, as the windows build them:
//   text box        QLineEdit
//   label           QLabel (its text is the caption)
//   combo box       QComboBox; not editable = the drop-down list that allows no typing
//                   (the stored layouts' style 2); an item's ItemData is its Qt::UserRole data
//   list box        QListWidget; ItemData as for a combo box; the selection is currentRow
//   check box       QCheckBox;  option button: QRadioButton
//   date picker     QDateTimeEdit or QDateEdit; 1 January 1900 00:00 is "no date"
//   time field      QLineEdit with the input mask "99:99;_" (shows "__:__" when empty);
//                   a QLineEdit with any other mask is a text box
//
// A typed edit field keeps two texts: the display text, text(), and its raw value,
// the dynamic property "Tag" (a QString; empty when the field holds no raw value).
// A number's raw value is plain text with "," and no grouping ("1234,5"); a
// percentage's is the fraction ("0,125"). Typed numbers are read by
// util::TypedNumberText: "," or "." as the decimal point ("99.9" is 99,9), the "€" and
// the sign as the display patterns write them ("€ -3,00"). A number typed with digit
// grouping ("1.234,50", which would otherwise read as no number) is refused: the field's
// validation (ControlValidate) says so, and leaving keeps the raw value it had. Other
// scripts' digits and any other text are not a number, so leaving a number field with
// them stores 0 and shows it.
//
// Amounts (kinds 2, 4, 7, 8 and 10) are kept to the cent on both engines only below
// 1.000.000.000.000,00 either way: a typed amount at or beyond that, which the amount
// type can still read, is refused (ControlValidate says so, ControlLostFocus keeps the
// raw value). A text of more digits than the amount type holds stays the raw value as
// typed, for the save to refuse (ControlValidateAmount). Leaving an amount field keeps no
// more decimals than the kind shows (four for kind 10), rounded half to even as shown.
//
// No error handling here: a control without the property a kind needs, or a raw
// value that is no number where one is needed, throws err::Error to the window.
#include <QString>
#include <QVariant>

class QWidget;

namespace sm {

// Kinds of a typed edit field.
enum FieldKind {
    FieldAuto = 0,      // the value's own text; numbers kept raw
    FieldDate = 1,      // "dd-mm-yyyy"
    FieldNumber2 = 2,   // "#,##0.00;- #,##0.00" (after editing "#,##0.00")
    FieldText = 3,      // free text
    FieldEuro2 = 4,     // "€ #,##0.00;€ -#,##0.00"
    FieldPercent = 5,   // "0.00 %", raw value the fraction
    FieldWhole = 6,     // whole number
    FieldEuro3 = 7,     // "€ #,##0.000;€ -#,##0.000"
    FieldNumber3 = 8,   // "#,##0.000;- #,##0.000" (after editing "#,##0.000")
    FieldDateTime = 9,  // "dd-mm-yyyy Hh:Nn:Ss"
    FieldEuro4 = 10,    // three decimals shown, four while editing
};

// The raw value of a control ("Tag").
QString Tag(const QWidget* ctrl);
void SetTag(QWidget* ctrl, const QString& raw);

// Puts a value into a control by its type and the kind. Setting a check box or
// option button to a new value also emits its clicked() signal, so the windows'
// click handlers run after a change of value as after the user's click.
void ControlSet(QWidget* ctrl, const QVariant& value, int kind);
// Redraws a typed edit field's display text from its raw value.
void ControlFormat(QWidget* ctrl, int kind);
// The editing form (raw number, selected) and the display form of a typed edit field;
// the window calls them from the field's focus events. ControlLostFocus answers false
// when it refused a too-large amount or a grouped number: the raw value keeps what it
// held and the field shows it.
void ControlGotFocus(QWidget* ctrl, int kind);
bool ControlLostFocus(QWidget* ctrl, int kind);
// The field's Validate (ui::OnValidate), for the number kinds: false, after a box
// (information icon, the window's caption as title), when the text is a number with digit
// grouping ("O valor indicado tem separadores de milhares. Indique-o sem eles, por
// exemplo 1234,50.") or, for an amount, too large ("O valor indicado é demasiado
// grande."); true for every other text and kind.
bool ControlValidate(QWidget* ctrl, int kind);
// The same refusal for the raw value an amount field holds, whatever put it there (typed,
// proposed by the window, read): the check of a save. False, after the same box, when the
// raw value is a number at or beyond the limit, also one of more digits than the amount
// type holds; true for any other raw value (an empty or non-numeric one is the save's own
// concern).
bool ControlValidateAmount(QWidget* ctrl);
// Whether a raw amount is too large to keep to the cent (see above).
bool IsTooLargeAmount(const QString& raw);
// The control's value as an SQL literal (SqlField rules); empty text for a control
// type or kind that has none.
QString ControlSql(QWidget* ctrl, int kind);

// The value's text with every `find` replaced by `replacement`, letter case
// included; empty when either is not exactly one character. Throws for Null.
QString CharReplace(const QVariant& value, const QString& find, const QString& replacement);

}  // namespace sm
