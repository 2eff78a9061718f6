#pragma once
// A field's validation that keeps the focus in the field when it fails (a Validate
// event with Cancel), and the focus given back after any refusal. When the focus leaves
// the field for
// another control of the window, `validate` runs; when it answers false the focus
// goes back to the field. A control whose dynamic property "CausesValidation" is
// false (a Cancel button) takes the focus without validating;
// switching to another window or opening a menu or pop-up validates nothing.
#include <functional>

class QObject;
class QWidget;

namespace ui {

// Installs the validation on the field; it lives as long as the field. Returns the
// object that watches the field (delete it to stop validating). When it fails, the focus
// goes back to the field as FocusBack gives it.
QObject* OnValidate(QWidget* field, std::function<bool()> validate);

// After a box that refused what was typed into a field: the focus back in the field (or
// left there) with its whole text selected, as after Tab, so that what is typed next
// replaces it, also after a click into the field (see SelectWholeTextToRetype). For a
// text field, or a spin box or date picker through its text; any other control only
// takes the focus. Not to be called while a focus change is under way (OnValidate waits
// for its end).
void FocusBack(QWidget* field);

}  // namespace ui
