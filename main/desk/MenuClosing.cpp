// The closing of the application: the unloading of the menu form.
#include "main/MainHooks.h"
#include "main/desk/Menu.h"
#include "main/desk/OutsideComponents.h"
#include "main/session/SessionValues.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/process/Process.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"

namespace desk {

void Menu::Command9_Click() {
    sm::guarded(Errors(), QStringLiteral("Command9_Click"), [&] {
        if (!unloaded_) Form_Unload();
    });
}

bool Menu::Form_Unload() {
    if (unloading_) return true;  // a second request while the question is open
    unloading_ = true;
    const int answer = ui::MessageBox(QStringLiteral("Deseja mesmo fechar a aplicação?"),
                                      ui::YesNo | ui::Question, QStringLiteral("Brevo Software"));
    unloading_ = false;
    if (answer != ui::Yes) {
        ExitCanceled = true;
        return true;
    }
    // From here the form is unloaded whatever fails; a failure only skips the rest.
    unloaded_ = true;
    for (ui::Timer* t : {Timer1, Timer3, Timer4, Timer5, Timer6}) t->setInterval(0);
    sm::guarded(Errors(), QStringLiteral("Form_Unload"), [&] { releaseSession(); });
    // Unloaded, not hidden: a form that is gone no longer counts as loaded, so a program
    // that was not ended by name ends as a server with no window left, and a later start
    // is no second instance.
    hide();
    deleteLater();
    return false;
}

void Menu::releaseSession() {
    auto& s = session::Session();
    // The session ends here: no login checked during it counts as checked any more,
    // whatever of the closing fails below.
    ado::EmbeddedServer::forgetVerifiedLogins();
    Timer2->setInterval(0);
    Timer2->setEnabled(false);
    MenuConnection.close();
    s.NotifyPopup.reset();
    hooks::UnloadLoginWindow();
    if (s.SqlServer.isOpen()) s.SqlServer.close();
    // The nine objects of the login, in the order it created them.
    using session::Module;
    s.SearchObjects[0].reset();
    s.ModuleObjects[int(Module::Varnel)].reset();
    s.ModuleObjects[int(Module::Balanco)].reset();
    s.ModuleObjects[int(Module::Lumet)].reset();
    s.SearchObjects[1].reset();
    s.SearchObjects[2].reset();
    s.ModuleObjects[int(Module::Vazideviriv)].reset();
    s.ModuleObjects[int(Module::Mapas)].reset();
    s.SearchObjects[3].reset();
    {
        com::Object reporter = com::createObject(ErrorReportingProgId());
        com::call(reporter.get(), QStringLiteral("CheckReports"));
    }
    QString name = QStringLiteral("Tarvel.exe");
    TerminarAplicacao(name);
}

bool Menu::TerminarAplicacao(QString& Nome) {
    return sm::guarded(Errors(), QStringLiteral("TerminarAplicacao"), false, [&] {
        bool result = false;
        process::ProcessTable& table = process::table();
        const qint64 own = table.ownPid();
        // Only this user's processes of exactly that program; this program is not
        // killed but ends itself in order, after the others have been asked to end.
        bool endSelf = false;
        for (const process::ProcessInfo& p : process::findOwn(Nome)) {
            if (p.pid == own) {
                endSelf = true;
                result = true;
                continue;
            }
            result = table.end(p.pid);
        }
        if (endSelf) process::endSelf();
        return result;
    });
}

}  // namespace desk
