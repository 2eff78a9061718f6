#pragma once
// For tests: a look at every statement the server engine sends, with the means to lose
// the link at that point as a network or a restarted server would. Never set by the
// program itself.
#include <QString>
#include <functional>

namespace ado {

enum class LinkStep {
    Sending,   // the statement is about to leave
    Sent,      // it left; its answer is not read yet
    Answered,  // its answer was read
};

enum class LinkAction {
    Keep,
    // Sending: the link is lost before the statement leaves. Sent: the engine waits until
    // the whole answer is there (the server has done the statement, or committed), then
    // loses the link without reading it. Answered: the link is lost after the answer.
    Drop,
};

struct LinkEvent {
    LinkStep step;
    QString statement;   // as sent
    int backendPid = 0;  // the server's process of the link
    bool inTransaction = false;
};

using LinkHook = std::function<LinkAction(const LinkEvent&)>;
// Empty: no hook.
void SetLinkHook(LinkHook hook);

}  // namespace ado
