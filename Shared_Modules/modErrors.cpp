/*
 * Keeps, for each thread, a count of the guards now running and the event delivery of the
 * innermost one, so a guard can tell whether it is nested within the same delivery. Also sends
 * error reports to an outside COM reporter, filtered by an ErrorContext's rules. Installs a
 * process-wide teller for uncaught errors that reuses those rules with a context stored once.
 */
#include "Shared_Modules/modErrors.h"

#include "platform/ado/LostLinkLatch.h"
#include "platform/com/Com.h"
#include "platform/events/Deliveries.h"

namespace sm {

namespace {
// The guards of this library now running on this thread: how many, and the delivery of
// the innermost. Each thread counts its own: a guard on a worker thread (a statement's
// text quoted by SqlField) runs beside the application thread's, never among them.
struct Guards {
    int depth = 0;
    quint64 delivery = 0;
};
Guards& guardsHere() {
    thread_local Guards guards;
    return guards;
}

ErrorContext& unhandledContext() {
    static ErrorContext ctx;
    return ctx;
}

// Rethrowing the stored exception sorts it by type: a lost link goes to TellLostLink, any
// std::exception is described and reported, and anything else is reported as err::InvalidArgument
// with a fixed text.
void tellUnhandled(const std::exception_ptr& error, const QString& procedure) {
    const ErrorContext& ctx = unhandledContext();
    try {
        std::rethrow_exception(error);
    } catch (const ado::LinkLost& lost) {
        TellLostLink(lost, ctx, procedure);
    } catch (const std::exception& e) {
        const auto d = Describe(e);
        ReportError(ctx, procedure, d.first, d.second);
    } catch (...) {
        ReportError(ctx, procedure, err::InvalidArgument, QStringLiteral("Erro desconhecido"));
    }
}
}  // namespace

// below_ captures the enclosing guard's delivery before it is overwritten. Example: a guard in
// delivery 7 leaves depth 1 and delivery 7. A second guard in delivery 7 is inner. One run by a
// nested loop's delivery 8 is not inner, records 8, and restores 7 on leaving.
GuardDepth::GuardDepth() : below_(guardsHere().delivery) {
    Guards& guards = guardsHere();
    const quint64 now = events::currentDelivery();
    inner_ = guards.depth > 0 && guards.delivery == now;
    ++guards.depth;
    guards.delivery = now;
}

GuardDepth::~GuardDepth() {
    Guards& guards = guardsHere();
    --guards.depth;
    guards.delivery = below_;
}

// The context is stored before the teller is installed, so the teller finds it from its first
// call.
void InstallUnhandledTeller(const ErrorContext& ctx) {
    unhandledContext() = ctx;
    events::setTeller(&tellUnhandled);
}

bool LostLinkTold() { return ado::lostLinkTold(); }

void Report(const QString& product, const QString& group, const QString& object,
            const QString& procedure, const QString& description) {
    try {
        com::Object reporter = com::createObject(QStringLiteral("ErrorReporting.General"));
        com::call(reporter.get(), QStringLiteral("Report"),
                  QVariantList{product, group, object, procedure, description});
    } catch (...) {
        // The reporter itself failing must never disturb the caller.
    }
}

void ReportError(const ErrorContext& ctx, const QString& procedure, long number,
                 const QString& text) {
    // Each test drops the error unreported: zero always, the closed-connection number and blank
    // texts unless the context asks for them.
    if (number == 0) return;
    if (number == err::ConnectionClosed && !ctx.reportClosedConnection) return;
    if (text.trimmed().isEmpty() && !ctx.reportBlank) return;
    const QString description =
        ctx.numbered ? QStringLiteral("Error Number = %1 | Description = %2").arg(number).arg(text)
                     : text;
    Report(ctx.product, ctx.group, ctx.object, procedure, description);
}

void ReportError(const ErrorContext& ctx, const QString& procedure, const err::Error& e) {
    ReportError(ctx, procedure, e.number(), e.description());
}

std::pair<long, QString> Describe(const std::exception& e) {
    if (auto* ours = dynamic_cast<const err::Error*>(&e))
        return {ours->number(), ours->description()};
    return {err::InvalidArgument, QString::fromLocal8Bit(e.what())};
}

}  // namespace sm
