#pragma once
// A field whose whole text is selected as it gets the focus, ready to be typed over.
// The focus often comes with a mouse click, and the click would then place the caret
// where it landed and drop the selection, so that what is typed lands inside the old
// text (a raw 0 clicked and typed over with 100 would read 1000). Here the click that
// gave the field the focus leaves the selection alone; a click into a field that has
// the focus already places the caret as usual, and a second click, a double click or a
// drag work as always.
class QLineEdit;

namespace ui {

// Selects the field's whole text; called as the field gets the focus (its focus-in
// handling), so that the click that brought the focus, if any, keeps the selection.
void SelectWholeText(QLineEdit* field);

// Selects the field's whole text after a box refused what was typed and gave the field
// the focus back (or left it there). The user, back from the box, clicks into the field
// to type again, not knowing that it has the focus: that first click keeps the selection
// as the click that gives a field the focus does, so that what is typed replaces the
// text. A key typed first, or the focus leaving, ends this.
void SelectWholeTextToRetype(QLineEdit* field);

}  // namespace ui
