/*
 * Implements the object that other processes create through RegisterClasses: it prompts for and
 * checks a login, starts the program, runs menu entries, reacts to the version checker, and opens
 * the closing, opening and integration windows for a caller. State shared across calls lives in
 * Session(): the connection, the login flag, the credentials and the version call-back. Each
 * created object is counted, and the count is read through ServedObjects. The version answer is
 * given once per session, and choosing the notice it posts starts the upgrade in
 * RetornoBrevoNotify.
 */
#include "main/session/General.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modParentsForm.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/frmLogin.h"
#include "main/session/modGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ui/Boxes.h"

namespace session {
namespace {

// Incremented by the class factory and decremented when an object is destroyed.
std::atomic<int> g_served{0};

sm::ErrorContext generalContext() { return MenuContext(QStringLiteral("General")); }

// Login reports as the module logins do: project group "Brevo Software", no 3709.
sm::ErrorContext loginContext() {
    sm::ErrorContext ctx = generalContext();
    ctx.group = QStringLiteral("Brevo Software");
    // Login failures are not reported as a closed connection.
    ctx.reportClosedConnection = false;
    return ctx;
}

// A null caller means no owner. Otherwise SetToDeletion runs before GetNewParent looks up the
// owner.
QWidget* ownerFor(QObject* caller) {
    if (!caller) return nullptr;
    sm::SetToDeletion();
    return sm::GetNewParent(caller);
}

// Whether a value reads as a number (Null is not one).
bool numeric(const QVariant& v, double& out) {
    if (!v.isValid() || v.isNull()) return false;
    bool ok = false;
    out = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

}  // namespace

// These overloads discard the outputs they do not return.
bool General::MakeLogin() {
    QString u, p;
    return makeLogin(u, p);
}

bool General::MakeLogin(QString& Username) {
    QString p;
    return makeLogin(Username, p);
}

bool General::MakeLogin(QString& Username, QString& Password) { return makeLogin(Username, Password); }

// The loop waits while the login window is visible. The QPointer becomes null if the window is
// destroyed meanwhile, and then the answer is false. An empty tmpUsername means no login was
// given, and both outputs are cleared.
bool General::makeLogin(QString& Username, QString& Password) {
    return sm::guarded(generalContext(), QStringLiteral("MakeLogin"), false, [&] {
        QPointer<frmLogin> w = frmLogin::Instance();
        w->NotLoading = true;
        w->show();
        // The caller waits while window events, timers and incoming calls run.
        while (w && w->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bool answer = false;
        if (w && !w->tmpUsername.isEmpty()) {
            Username = w->tmpUsername;
            Password = w->tmpPassword;
            answer = true;
        } else {
            Username.clear();
            Password.clear();
        }
        if (w) frmLogin::Unload();
        return answer;
    });
}

// Any running Upgrade.exe is ended before the main start.
void General::Start() {
    sm::guarded(generalContext(), QStringLiteral("Start"), [] {
        TerminarProcesso(QStringLiteral("Upgrade.exe"));
        MainStart();
    });
}

// Str is both input and output: it names the entry to run, and is replaced by the window to
// activate when the session sets one.
void General::RunEntry(QString& Str) {
    sm::guarded(generalContext(), QStringLiteral("RunEntry"), [&Str] {
        if (!hooks::MenuFormLoaded()) hooks::LoadMenuForm();
        hooks::Procedure_Library(Str);
        const QString window = Session().WindowToActivate;
        if (!window.isEmpty()) Str = window;
    });
}

// Runs only once per session. A new version posts a notice whose choice comes back to
// RetornoBrevoNotify with the code "SegurosUpgrade". Login windows then get the matching text: for
// a new version, visible ones whose name matches case-insensitively; otherwise, only those named
// exactly frmLogin.
void General::answerVersion(bool newVersion) {
    SessionValues& s = Session();
    if (s.NewVersionAnswered) return;
    s.NewVersionAnswered = true;
    if (newVersion) {
        s.NotifyPopup = com::createObject(QStringLiteral("BrevoNotify.General"));
        com::call(s.NotifyPopup.get(), QStringLiteral("Notificar"),
                  QVariantList{0, QStringLiteral("Brevo Software"),
                               QStringLiteral("Tem uma nova versão deste software disponível para "
                                              "download. Clique aqui para iniciar o processo de "
                                              "instalação."),
                               QVariant::fromValue<QObject*>(this), QStringLiteral("SegurosUpgrade"),
                               true});
    }
    const QList<QWidget*> windows = LoadedWindows();
    for (QWidget* w : windows) {
        auto* login = qobject_cast<frmLogin*>(w);
        if (!login) continue;
        if (newVersion && w->isVisible() && w->objectName().toUpper() == QLatin1String("FRMLOGIN"))
            login->ShowVersionNotice(QStringLiteral("Nova versão disponível para download!"));
        else if (!newVersion && w->objectName() == QLatin1String("frmLogin"))
            login->ShowVersionNotice(QStringLiteral("Não existem novas versões deste software."));
    }
    TerminarProcesso(QStringLiteral("Upgrade.exe"));
}

void General::NovaVersao_Alert() { answerVersion(true); }

void General::NotNovaVersao_Alert() { answerVersion(false); }

// Reads the data version on a separate connection. If it cannot be read as a number, the upgrade
// stops with a message. Otherwise the rounded version goes to the checker ("12,6" gives 13), every
// loaded window is closed, and the program's own process is ended. Each step's failure is ignored.
void General::RetornoBrevoNotify(int, const QString& ProcedureCode) {
    if (ProcedureCode != QLatin1String("SegurosUpgrade")) return;
    // From here every failing step is passed over.
    ado::Connection c;
    QVariant versao;
    try {
        c.open(ProgramAccount());
        ado::Recordset rs = c.openRecordset(QStringLiteral("SELECT * FROM tbVersao"));
        if (!rs.eof()) versao = rs.value(QStringLiteral("versao"));
    } catch (...) {
    }
    double number = 0;
    if (!numeric(versao, number)) {
        ui::MessageBox(QStringLiteral("Não é possível instalar a nova versão porque não foi possível "
                                      "comunicar com o servidor de dados para verificar se a versão "
                                      "deste é compatível com o novo upgrade."),
                       ui::OKOnly | ui::Critical, QStringLiteral("Upgrades"));
        return;
    }
    try {
        com::Object checker = com::createObject(QStringLiteral("UpgradeChecker.General"));
        com::call(checker.get(), QStringLiteral("IniciarUpgrade"), {qRound(number)});
    } catch (...) {
    }
    try {
        c.close();
    } catch (...) {
    }
    // Every window with its own unload handling: the menu form asks its question.
    for (QWidget* w : LoadedWindows()) {
        try {
            w->close();
        } catch (...) {
        }
    }
    try {
        TerminarProcesso(QStringLiteral("Tarvel.EXE"));
    } catch (...) {
    }
}

QString General::RegistryServer() const { return Session().RegistryServer; }

void General::setRegistryServer(const QString& value) { Session().RegistryServer = value; }

// Returns true at once when already logged in with the shared connection open. Otherwise it tests
// the given user, with the password descrambled, on a separate connection. A failed test leaves
// the session unchanged. After a successful test the session keeps the scrambled password and is
// marked logged in, even if reopening the shared connection fails.
bool General::Login(QString User, QString Password) {
    SessionValues& s = Session();
    bool read = false;
    try {
        if (s.SqlServer.isOpen() && s.LoggedIn) return true;
        read = ReadConnectionCopies(true);
    } catch (const std::exception& e) {
        const auto d = sm::Describe(e);
        sm::ReportError(loginContext(), QStringLiteral("Login"), d.first, d.second);
        return false;
    }
    if (!read) return false;

    ado::ConnectionValues given = ProgramAccount();
    given.user = User;
    given.password = sm::DencriptSerial(Password, sm::Scrambler::MainProgram);
    ado::Connection test;
    try {
        test.open(given);
    } catch (...) {
        return false;
    }
    s.SessionUser = User;
    s.SessionPassword = Password;  // as received: scrambled
    if (!s.SqlServer.isOpen()) {
        try {
            s.SqlServer.open(ProgramAccount());
        } catch (...) {
        }
    }
    s.LoggedIn = true;
    return true;
}

// Each of these three window calls does nothing until a login has succeeded, and gives the window
// an owner derived from the caller.
void General::ShowEncerramento(QObject* Caller) {
    sm::guarded(generalContext(), QStringLiteral("ShowEncerramento"), [Caller] {
        if (Session().LoggedIn) hooks::ShowEncerramento(ownerFor(Caller));
    });
}

void General::ShowAbertura(QObject* Caller) {
    sm::guarded(generalContext(), QStringLiteral("ShowAbertura"), [Caller] {
        if (Session().LoggedIn) hooks::ShowAbertura(ownerFor(Caller));
    });
}

void General::ShowIntegracao(QObject* Caller) {
    sm::guarded(generalContext(), QStringLiteral("ShowIntegracao"), [Caller] {
        if (Session().LoggedIn) hooks::ShowIntegracao(ownerFor(Caller));
    });
}

// Every created object is counted until it is destroyed, which lets the idle check see objects
// still held by clients.
void RegisterClasses() {
    com::registerClass(QString::fromLatin1(General::ProgId), QString::fromLatin1(General::ClassId), [] {
        auto* g = new General;
        ++g_served;
        QObject::connect(g, &QObject::destroyed, [] { --g_served; });
        return static_cast<QObject*>(g);
    });
}

int ServedObjects() { return g_served; }

// The checker may replace its first argument. An object it hands back is kept with a deleter that
// does nothing, so it is never deleted here. A null return leaves no call-back.
void AskForNewVersion(com::Object& checker) {
    SessionValues& s = Session();
    s.VersionCallback = std::make_shared<General>();
    checker = com::createObject(QStringLiteral("UpgradeChecker.General"));
    QVariantList args{QVariant::fromValue<QObject*>(s.VersionCallback.get()), 0};
    com::call(checker.get(), QStringLiteral("VerificarVersao"), args);
    // What the checker hands back is what stays; an object of its own stays its own.
    QObject* back = args.value(0).value<QObject*>();
    if (back != s.VersionCallback.get())
        s.VersionCallback = back ? com::Object(back, [](QObject*) {}) : com::Object();
}

}  // namespace session
