/*
 * Keeps one display layer in a function-local static, built from this machine's layer at first
 * use. Display hands out a reference to it and SetDisplay overwrites it in place, so a caller
 * holding that reference sees the new layer.
 */
#include "main/desk/DisplayModes.h"

#include <QGuiApplication>
#include <QScreen>

namespace desk {
namespace {

DisplayLayer machineLayer() {
    DisplayLayer l;
    l.current = [] {
        DisplayMode m;
        // With no primary screen the mode stays 0 by 0 by 0.
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            m.width = s->size().width();
            m.height = s->size().height();
            m.bits = s->depth();
        }
        return m;
    };
    // Uses its own copy of current and ignores the flags: asking for 1920x1080x24 while the screen
    // is at 1920x1080x32 gives ChangeBadMode.
    l.change = [current = l.current](const DisplayMode& m, int) {
        const DisplayMode now = current();
        return m.width == now.width && m.height == now.height && m.bits == now.bits ? ChangeSuccessful
                                                                                    : ChangeBadMode;
    };
    l.restart = [] {};  // never restarts the machine
    return l;
}

DisplayLayer& installed() {
    static DisplayLayer layer = machineLayer();
    return layer;
}

}  // namespace

DisplayLayer& Display() { return installed(); }

void SetDisplay(const DisplayLayer& layer) {
    // A layer missing any of its three functions puts this machine's layer back.
    installed() = layer.current && layer.change && layer.restart ? layer : machineLayer();
}

}  // namespace desk
