#pragma once
// One read of a user's action cut by a lost link, as a server restarted between two of its
// statements cuts it: the first statement that `which` picks loses its link before it
// leaves. Every statement sent after it, on any connection of the process, is counted:
// within the same action none should leave, since each would first have to open a link
// again (one more wait on a server that may not answer).
#include <memory>

#include "platform/ado/LinkHook.h"
#include "tests/support/LostLinks.h"

namespace lostlinks {

class ReadCut {
public:
    explicit ReadCut(LoseLink::Which which) : state_(std::make_shared<State>()) {
        ado::SetLinkHook([state = state_, which = std::move(which)](const ado::LinkEvent& e) {
            if (e.step != ado::LinkStep::Sending) return ado::LinkAction::Keep;
            if (state->cut) {
                ++state->sentAfter;
                return ado::LinkAction::Keep;
            }
            if (!which(e)) return ado::LinkAction::Keep;
            state->cut = true;
            return ado::LinkAction::Drop;
        });
    }
    ~ReadCut() { ado::SetLinkHook({}); }
    ReadCut(const ReadCut&) = delete;
    ReadCut& operator=(const ReadCut&) = delete;

    bool happened() const { return state_->cut; }
    // Statements sent after the cut.
    int sentAfter() const { return state_->sentAfter; }

private:
    struct State {
        bool cut = false;
        int sentAfter = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace lostlinks
