#pragma once
// The hourglass. Showing it twice and restoring once leaves the normal pointer:
// there is only ever one override, so a
// routine that restores the pointer never leaves an hourglass behind.
namespace ui {

void ShowBusy();
void RestorePointer();
bool IsBusy();

// Shows the hourglass for a scope and restores the pointer when it ends.
class BusyScope {
public:
    BusyScope() { ShowBusy(); }
    ~BusyScope() { RestorePointer(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace ui
