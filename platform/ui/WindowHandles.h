#pragma once
// Window handles: the number a window is known by across libraries (what a caller
// object answers as its `hwnd`). A handle is given on first asking, stays with the
// window for its life and is never reused; a destroyed window's handle finds nothing.
// Handles are kept on the widgets themselves, so every library in the process reads
// the same ones.
#include <QtGlobal>

class QWidget;

namespace ui {

// The window's handle (0 for no widget).
qlonglong handle(QWidget* widget);
// The live widget with that handle, or nullptr.
QWidget* widget(qlonglong handle);

}  // namespace ui
