#pragma once
// A field's validation that keeps the focus in the field when it fails (a Validate
// event with Cancel). When the focus leaves the field for
// another control of the window, `validate` runs; when it answers false the focus
// goes back to the field. A control whose dynamic property "CausesValidation" is
// false (a Cancel button) takes the focus without validating;
// switching to another window or opening a menu or pop-up validates nothing.
#include <functional>

class QObject;
class QWidget;

namespace ui {

// Installs the validation on the field; it lives as long as the field. Returns the
// object that watches the field (delete it to stop validating).
QObject* OnValidate(QWidget* field, std::function<bool()> validate);

}  // namespace ui
