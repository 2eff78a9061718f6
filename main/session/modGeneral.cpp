// Start-up and the process and system helpers of the main program.
#include "main/session/modGeneral.h"

#include <QApplication>
#include <QWidget>
#include <pwd.h>
#include <unistd.h>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "platform/ado/Errors.h"
#include "platform/com/ObjectServer.h"
#include "platform/paths/Paths.h"
#include "platform/process/Process.h"
#include "platform/ui/Boxes.h"
#include "platform/dates/Dates.h"

namespace session {
namespace {

// Starts the main program and holds its process and system helpers. MainStart refuses to start
// while a login or menu window is already loaded. It then either sends a first run to a wizard or
// reads the connection copies with ReadConnectionCopies and opens the login window. ProgramAccount
// later builds connection values from those same session copies. WaitSeconds reads the replaceable
// clock kept here, which SetClock swaps. LoadedWindows serves both the single-instance test and
// EndProgram's teardown.
std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> c;
    return c;
}

// With no function set this falls back to the system clock, which is why an empty function given
// to SetClock restores real time.
QDateTime now() { return clock() ? clock()() : QDateTime::currentDateTime(); }

}  // namespace

QString ProgramTitle() { return QStringLiteral("Brevo ZUR Software"); }

// Errors through this context are unnumbered, and the blank and closed-connection cases are
// reported too.
sm::ErrorContext MenuContext(const QString& object) {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Menu"), object};
    ctx.numbered = false;
    ctx.reportBlank = true;
    ctx.reportClosedConnection = true;
    return ctx;
}

bool ReadConnectionCopies(bool stopAtMissing) {
    SessionValues& s = Session();
    const QString key = ProgramKey();
    struct Item {
        const char* name;
        QString* copy;
    };
    // The password is told apart by its field address, not its name, when deciding which value to
    // unscramble.
    const Item items[] = {{"dtSecurityInfo", &s.dtSecurityInfo},
                          {"dtUser", &s.dtUser},
                          {"dtPassword", &s.dtPassword},
                          {"dtInitialCatalog", &s.dtInitialCatalog},
                          {"dtDataSource", &s.dtDataSource}};
    bool all = true;
    for (const Item& item : items) {
        const QVariant v = sm::ObterValorString(key, QString::fromLatin1(item.name), QVariant());
        // An invalid result counts as a missing value.
        if (!v.isValid()) {
            all = false;
            // Values copied before the missing one stay in the session even when reading stops
            // early.
            if (stopAtMissing) return false;
            continue;
        }
        *item.copy = item.copy == &s.dtPassword
                         ? sm::DencriptSerial(v.toString(), sm::Scrambler::MainProgram)
                         : v.toString();
    }
    return all;
}

ado::ConnectionValues ProgramAccount() {
    const SessionValues& s = Session();
    ado::ConnectionValues v;
    v.dataSource = s.dtDataSource;
    v.initialCatalog = s.dtInitialCatalog;
    v.securityInfo = s.dtSecurityInfo;
    v.user = s.dtUser;
    v.password = s.dtPassword;
    return v;
}

void MainStart() {
    sm::guarded(MenuContext(QStringLiteral("modGeneral")), QStringLiteral("MainStart"), [] {
        // Either window being loaded counts as a running instance, and nothing further is started.
        if (WindowLoaded(QStringLiteral("frmLogin")) || WindowLoaded(QStringLiteral("Menu"))) {
            ui::MessageBox(QStringLiteral("Não é possivel abrir o programa, porque já tem uma "
                                          "instância do mesmo aberta."),
                           ui::OKOnly | ui::Information, ProgramTitle());
            return;
        }
        const QString key = ProgramKey();
        // An IsDemo value of exactly "0" leads to the start-up wizard. A missing value or any
        // other value leads to the demo installer.
        if (!GetTrueLoginValues()) {
            const QVariant isDemo = sm::ObterValorString(key, QStringLiteral("IsDemo"), QVariant());
            if (isDemo.isValid() && isDemo.toString() == QLatin1String("0"))
                hooks::ShowStartUpWizard();
            else
                hooks::ShowInstallDemoWizard();
            return;
        }
        // Reading stops at the first missing connection value, so a half-filled store never
        // reaches the login window.
        if (!ReadConnectionCopies(true)) {
            // Without a window the program would only end: say why.
            ui::MessageBox(QStringLiteral("Erro nas definições de acesso à base de dados."),
                           ui::OKOnly | ui::Critical, QStringLiteral("Login"));
            return;
        }
        hooks::ShowLoginWindow();
    });
}

void SetClock(std::function<QDateTime()> c) { clock() = std::move(c); }

ado::BusyWait CheckWait() {
    // User input is left unprocessed while the check waits, so only repaints and other non-input
    // events run between tries.
    return {ado::CheckWaitMilliseconds,
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }};
}

void WaitSeconds(int Seconds) {
    // Zero or negative waits return at once.
    if (Seconds <= 0) return;
    const QDateTime start = now();
    while (start.msecsTo(now()) < qint64(Seconds) * 1000) QCoreApplication::processEvents();
}

QString UserNameFromBuffer(const QByteArray& name) {
    // The system answers into 25 characters, its terminating NUL included.
    if (name.size() > 24) return QString();
    return QString::fromLocal8Bit(name);
}

QString Get_UserName() {
    return sm::guarded(MenuContext(QStringLiteral("modGeneral")), QStringLiteral("Get_UserName"),
                       QString(), [] {
                           // The account entry of the real user id comes first. USER from the
                           // environment is used only when there is no entry or no name in it.
                           const passwd* pw = ::getpwuid(::getuid());
                           const QByteArray name = pw && pw->pw_name ? QByteArray(pw->pw_name)
                                                                     : qgetenv("USER");
                           return UserNameFromBuffer(name);
                       });
}

QDateTime NoDate() { return dates::At(QDate(1900, 1, 1)); }

QDateTime GetServerDate() {
    try {
        const QDateTime d = Session().SqlServer.serverDate();
        // An invalid date from the server is handled like a failure.
        return d.isValid() ? d : NoDate();
    } catch (const ado::LinkLost&) {
        throw;
    } catch (...) {
        return NoDate();
    }
}

bool TerminarProcesso(const QString& Nome) {
    process::ProcessTable& table = process::table();
    bool result = false;
    bool self = false;
    for (const process::ProcessInfo& p : process::findOwn(Nome)) {
        // The running process is only noted here so it can be ended after every other one.
        if (p.pid == table.ownPid()) {
            self = true;
            continue;
        }
        // Each ending overwrites the result, so only the last one decides it. For example, A ended
        // and B failing gives false.
        result = table.end(p.pid);
    }
    // Our own process last, and in order: windows unloaded, then the loops left.
    if (self) {
        process::endSelf();
        // Ending itself counts as success whatever happened to the others.
        result = true;
    }
    return result;
}

QString DefaultTemplatesFolder() { return paths::programFolder() + QStringLiteral("/Templates"); }

QList<QWidget*> LoadedWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->parentWidget() && w->windowType() != Qt::Desktop)
            out.append(w);
    return out;
}

bool WindowLoaded(const QString& objectName) {
    for (QWidget* w : LoadedWindows())
        if (w->objectName() == objectName) return true;
    return false;
}

void EndProgram() {
    for (QWidget* w : LoadedWindows()) {
        w->hide();
        // Deletion is left to the event loop, so no window is destroyed while this loop still
        // walks the list.
        w->deleteLater();
    }
    com::stopServing();
    QCoreApplication::exit(0);
}

}  // namespace session
