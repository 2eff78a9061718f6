#pragma once
// The display's mode (width, height, colour depth): read and changed through a small
// replaceable layer. This machine's layer never changes the screen: it accepts only the
// mode in use and refuses every other.
#include <functional>

namespace desk {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits = 0;
};

// Answers of a change, as the platform gave them.
enum DisplayChange { ChangeSuccessful = 0, ChangeRestart = 1, ChangeBadMode = -2 };
// How a change is made: for this run only, or stored as the new default.
enum DisplayFlags { ChangeForRun = 4, ChangeAndStore = 1 };

struct DisplayLayer {
    std::function<DisplayMode()> current;
    std::function<int(const DisplayMode&, int flags)> change;
    std::function<void()> restart;  // restarts the machine
};

DisplayLayer& Display();
// Installs a layer (tests); an empty layer restores this machine's.
void SetDisplay(const DisplayLayer& layer);

}  // namespace desk
