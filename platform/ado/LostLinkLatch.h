#pragma once
// Whether a lost link was told to the user in the action now running: set when the box
// is shown, and cleared once control is back in the event loop the action ran from (not
// in a box's own loop, one level deeper, nor in processEvents() inside a long operation,
// which never blocks). Every copy of this layer in the process shares it, so that a box
// told in one library quiets every other; while it holds, no connection opens its link
// again, so that one click never waits twice on a server that was just found lost.
//
// Where no event loop runs at all (code before the application's loop starts, a test
// driving the windows by calls), the action is the outermost of the handlers that run
// it (ActionHandler: every error guard of every library, and a box told outside any),
// and it is forgotten as the next one begins, or as the first loop waits once it has
// returned.
namespace ado {

bool lostLinkTold();
// While the action that told it runs, no connection opens its link again: true from the
// box until the action's loop waits again (where no loop runs, while its outermost
// handler runs).
bool reopenHeld();
// A lost link was just told (never for a read nobody asked for: a timer's stays quiet).
// `holdLinks` false for a write's: the window goes on to read what is stored, and the
// links are held from the action's first read lost after it.
void markLostLinkTold(bool holdLinks = true);
// Forgets it at once.
void forgetLostLinkTold();

// One handler of a user's action while it runs.
class ActionHandler {
public:
    ActionHandler();
    ~ActionHandler();
    ActionHandler(const ActionHandler&) = delete;
    ActionHandler& operator=(const ActionHandler&) = delete;
};

}  // namespace ado
