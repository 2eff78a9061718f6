#pragma once
// The repair tool of automatic entries (main/yearend), opened from the main window's
// system-name label, owned by `owner`. Until that part defines it, a weak stand-in
// here says the tool is not available.
class QWidget;

namespace hooks {
void ShowAutomaticRepair(QWidget* owner);
}  // namespace hooks
