#include "Shared_Modules/modErrors.h"

#include "platform/ado/LostLinkLatch.h"
#include "platform/com/Com.h"

namespace sm {

namespace {
int& depthHere() {
    static int depth = 0;
    return depth;
}
}  // namespace

GuardDepth::GuardDepth() : inner_(depthHere()++ > 0) {}
GuardDepth::~GuardDepth() { --depthHere(); }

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
