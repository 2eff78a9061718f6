#pragma once
// A move of the focus between two fields of a window that a box interrupted, completed
// once the window is active again.
//
// Qt moves the focus in two steps: the field left hears FocusOut, then the field chosen
// hears FocusIn. A handler of the FocusOut that shows a box (a look-up whose link to the
// database was lost, a refusal of what was typed) takes the focus to the box in between,
// and the field chosen never hears its FocusIn. When its window is active again, Qt gives
// that field the focus as a window coming back (Qt::ActiveWindowFocusReason), which the
// windows take for "the user came back to the field they were in": nothing of the
// arrival the click or the key made would run (the field's own entry: an amount shown
// ready to be typed over, a window's memory of its last field), and a window that runs
// the loss of a field left while it was not active would run the field left again.
// Here that return is delivered as the arrival it completes, with the reason of the click
// or key that began it. Nothing else changes: a window left and found again with its
// focus where it was, or a focus moved while its window was not active (a finder's
// choice), still comes back as a window's return.
class QApplication;

namespace events::detail {

// Installed once by the application (Application.h).
void completeInterruptedFocusMoves(QApplication* app);

}  // namespace events::detail
