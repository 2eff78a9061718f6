/*
 * Answers hwnd with the window's handle, or a null QVariant without a window.
 */
#include "tests/support/RecordingCaller.h"

#include "platform/ui/WindowHandles.h"

namespace testsupport {

QVariant RecordingCaller::hwnd() const { return window_ ? QVariant(ui::handle(window_)) : QVariant(); }

}  // namespace testsupport
