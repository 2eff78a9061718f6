/*
 * Loses a link to the test server on purpose through a process-wide link hook that acts once, on
 * the first statement picked at a chosen step. It either drops the link or ends its backend
 * through a separate administrator connection. The object shares its state with the hook so
 * happened() can read it, and the destructor removes the hook.
 */
#include "tests/support/LostLinks.h"

#include "platform/ado/Connection.h"
#include "tests/support/TestDatabase.h"

namespace lostlinks {

void endBackend(int pid) {
    ado::Connection admin;
    admin.open(testdb::serverAdmin());
    // The second argument lets pg_terminate_backend wait up to 10000 ms for the process to end.
    admin.openRecordset(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
}

struct LoseLink::State {
    bool busy = false;
    bool done = false;
};

LoseLink::LoseLink(How how, Which which) : state_(std::make_shared<State>()) {
    const ado::LinkStep at = how == How::EndBackend          ? ado::LinkStep::Answered
                             : how == How::DropBeforeSending ? ado::LinkStep::Sending
                                                             : ado::LinkStep::Sent;
    ado::SetLinkHook([state = state_, how, at, which](const ado::LinkEvent& e) {
        // The administrator's own statements pass untouched.
        if (state->busy || state->done || e.step != at || !which(e)) return ado::LinkAction::Keep;
        // Set before acting, so the hook fires once even if ending the backend throws.
        state->done = true;
        if (how != How::EndBackend) return ado::LinkAction::Drop;
        // True while endBackend runs, because the administrator's statements pass through this
        // same hook.
        state->busy = true;
        try {
            endBackend(e.backendPid);
        } catch (...) {
        }
        state->busy = false;
        return ado::LinkAction::Keep;
    });
}

LoseLink::~LoseLink() { ado::SetLinkHook({}); }

bool LoseLink::happened() const { return state_->done; }

bool firstInTransaction(const ado::LinkEvent& e) {
    // Trimmed so leading spaces do not hide a BEGIN; " begin" is skipped case-blind, and the next
    // statement in the transaction is picked.
    return e.inTransaction && !e.statement.trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive);
}

LoseLink::Which holding(const QString& part) {
    return [part](const ado::LinkEvent& e) { return e.statement.contains(part, Qt::CaseInsensitive); };
}

}  // namespace lostlinks
