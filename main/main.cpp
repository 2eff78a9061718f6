// Tarvel: the main program. It has no start of its own: it serves "Orvanta.General" to
// the user's other processes (the launcher, outside hosts) and lives while a window is
// loaded or a client holds one of its objects.
#include <QTimer>

#include "Shared_Modules/modErrors.h"
#include "main/session/General.h"
#include "main/session/modGeneral.h"
#include "platform/com/ObjectServer.h"
#include "platform/events/Application.h"
#include "platform/process/Process.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/Trace.h"
#include "platform/ui/Translations.h"
#include "platform/ui/WindowPlacement.h"

namespace {
// Time a client has to reach a program started on its behalf.
constexpr int kGraceMs = 5000;
constexpr int kCheckMs = 1000;
}  // namespace

int main(int argc, char** argv) {
    events::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Tarvel"));
    app.setQuitOnLastWindowClosed(false);
    ui::SetApplicationTitle(session::ProgramTitle());
    ui::InstallQtTranslations();
    ui::CleanTextFields();
    ui::TypeDatesWhole();
    session::RegisterClasses();
    const sm::ErrorContext context = session::MenuContext(QStringLiteral("General"));
    sm::InstallUnhandledTeller(context);
    com::setRefusalReporter([context](const QString& text) {
        sm::ReportError(context, QStringLiteral("ServeObjects"), com::AccessDenied, text);
    });
    try {
        // Another process serves already: that one is the running system.
        if (!com::serveObjects()) return 0;
    } catch (const err::Error& e) {
        // No folder of the user's own for the socket: nothing is served.
        sm::ReportError(context, QStringLiteral("ServeObjects"), e);
        return 1;
    }
    ui::InstallTrace();
    ui::InstallWindowPlacement();
    process::setSelfEnder(session::EndProgram);

    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [] {
        if (session::LoadedWindows().isEmpty() && session::ServedObjects() == 0) session::EndProgram();
    });
    QTimer::singleShot(kGraceMs, &idle, [&idle] { idle.start(kCheckMs); });
    const int code = app.exec();
    com::stopServing();
    return code;
}
