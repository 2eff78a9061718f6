#pragma once
// Links to the test server lost on purpose, as a restarted server, an administrator or a
// failing network loses them, through the server engine's link hook.
#include <QString>
#include <functional>
#include <memory>

#include "platform/ado/LinkHook.h"

namespace lostlinks {

// Ends a process of the test server (pg_terminate_backend) and waits until it is gone.
void endBackend(int pid);

// While alive, the first statement that `which` picks loses its link:
enum class How {
    EndBackend,        // its answer is read, then its server process is ended
    DropBeforeSending, // the link is lost before the statement leaves
    DropAfterDone,     // the link is lost once the server has done it (or committed),
                       // before its answer is read
};
class LoseLink {
public:
    using Which = std::function<bool(const ado::LinkEvent&)>;
    LoseLink(How how, Which which);
    ~LoseLink();
    LoseLink(const LoseLink&) = delete;
    LoseLink& operator=(const LoseLink&) = delete;
    bool happened() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The first statement of a transaction after its BEGIN.
bool firstInTransaction(const ado::LinkEvent& e);
// A statement whose text holds `part` (without regard to case).
LoseLink::Which holding(const QString& part);

}  // namespace lostlinks
