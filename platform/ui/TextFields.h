#pragma once
// Text fields hold no control characters. NUL and the other C0 control characters
// (U+0000 to U+001F) are dropped from a field's value as it is set: typed, pasted, or put
// there by the program. A field of several lines keeps its line feeds and carriage
// returns; a tab becomes a space in every field. So a field shows what will be stored,
// and no value is refused by the database for such a character.
//
// The rule covers every one-line text field (QLineEdit, an editable combo box's included;
// not the ones of spin boxes and date pickers, nor those with an input mask, which take
// only what their mask allows) and every plain-text field of several lines
// (QPlainTextEdit). It is installed once for the whole program, before its first window.
#include <QString>

class QLineEdit;

namespace ui {

// The width in pixels a one-line field needs to show `text` whole in its own font and
// style (its frame, its margins and the caret's room included).
int WidthToShow(const QLineEdit* field, const QString& text);

// The value a field keeps of `text`.
QString FieldText(const QString& text, bool severalLines);

// Applies the rule to every text field of the program, from its first showing on. Once
// per process; later calls do nothing.
void CleanTextFields();

}  // namespace ui
