// The login procedure of the login window (its OK button and the Enter key): proves the
// typed login, opens the shared connection with the program account, checks the user
// in tbUsers, applies a chosen server profile, creates and logs in the session's
// objects and opens the menu form and the main window.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/frmLogin.h"
#include "main/session/modGeneral.h"
#include "main/session/modLoginObjects.h"
#include "main/session/modProfiles.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"

namespace session {
namespace {

const QString kInvalidLogin = QStringLiteral(
    "O nome do utilizador ou a palavra passe são inválidos, tem de indicar um utilizador registado.");
const QString kAccessError = QStringLiteral("Erro de acesso à base de dados.");
const QString kSettingsError = QStringLiteral("Erro nas definições de acesso à base de dados.");
const QString kNotRegistered = QStringLiteral("O nome do utilizador não está registado no sistema.");

sm::ErrorContext clickContext() { return MenuContext(QStringLiteral("frmLogin")); }

// The database the settings name is not on the server (settings that name none are an
// access error, tried again as one).
bool databaseNotThere(long error) {
    return error == err::DatabaseMissing && !ProgramAccount().initialCatalog.isEmpty();
}

// A failing step left out: the login goes on with the next one.
template <class F>
void skipping(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// A server profile's lines: false when the file is missing; a file that exists but
// cannot be read throws.
bool readProfile(const QString& profile, QList<QPair<QString, QString>>& lines) {
    if (profiles::Read(profile, lines)) return true;
    const QString path = profiles::FilePath(profile);
    if (!path.isEmpty() && QFile::exists(path))
        throw err::accessError(QStringLiteral(" (%1)").arg(QFileInfo(path).fileName()));
    return false;
}

// The five connection values of a server profile into the session copies. A missing
// profile leaves them as they are; a profile that cannot be read throws.
void readProfileCopies(const QString& profile) {
    QList<QPair<QString, QString>> lines;
    if (!readProfile(profile, lines)) return;
    SessionValues& s = Session();
    for (const auto& l : lines) {
        if (l.first == QLatin1String("dtDataSource")) s.dtDataSource = l.second;
        else if (l.first == QLatin1String("dtSecurityInfo")) s.dtSecurityInfo = l.second;
        else if (l.first == QLatin1String("dtUser")) s.dtUser = l.second;
        else if (l.first == QLatin1String("dtPassword"))
            s.dtPassword = sm::DencriptSerial(l.second, sm::Scrambler::MainProgram);
        else if (l.first == QLatin1String("dtInitialCatalog")) s.dtInitialCatalog = l.second;
    }
}

// Opens the test connection with the typed login. A server that could not be reached (no
// server there, one starting up or full) is waited for eight seconds and tried once
// more; a refused login and a database the server does not have are told at once (no
// wait changes them). The error number of the last try, 0 for none.
long openTestConnection(ado::Connection& test, const QString& user, const QString& password) {
    const auto attempt = [&]() -> long {
        ado::ConnectionValues v = ProgramAccount();
        v.user = user;
        v.password = password;
        try {
            test.setBusyWait(CheckWait());
            test.open(v);
            return 0;
        } catch (const err::Error& e) {
            return e.number() ? e.number() : err::InvalidArgument;
        } catch (...) {
            return err::InvalidArgument;
        }
    };
    const long first = attempt();
    if (first == 0 || first == err::LoginRefused || databaseNotThere(first)) return first;
    WaitSeconds(8);
    return attempt();
}

// 1 when tbUsers knows the name, 0 when it does not, -1 when the check failed.
int checkUser(const QString& user) {
    try {
        ado::Recordset rs = Session().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbUsers WHERE descrit=") + sm::SqlField(user, sm::SqlTextEmpty));
        return rs.eof() ? 0 : 1;
    } catch (...) {
        return -1;
    }
}

}  // namespace

void frmLogin::refuse(const QString& message, bool clearPassword) {
    ui::MessageBox(message, ui::OKOnly | ui::Critical, QStringLiteral("Login"));
    Timer1->setInterval(400);
    if (clearPassword) Text2->clear();
}

void frmLogin::Command9_Click() {
    QPointer<frmLogin> self(this);
    QString profile;
    bool profileMode = false;
    const bool go = sm::guarded(clickContext(), QStringLiteral("Command9_Click"), false, [&] {
        if (!Session().NewVersionAnswered) {
            const int answer = ui::MessageBox(
                QStringLiteral("Ainda não foi possível verificar se existem novas versões do software!") +
                    QStringLiteral("\n\r\n\r") +
                    QStringLiteral("Pode aguardar algum tempo mais para acabar a verificação de novas "
                                   "actualizações?"),
                ui::YesNo | ui::Question, QStringLiteral("Upgrades"));
            if (answer == ui::Yes) return false;
        }
        setLocked(true);
        ProgramKey();
        profile = FXServidor->currentText();
        profileMode = !profile.startsWith(QStringLiteral("(Usar"));
        if (profileMode)
            readProfileCopies(profile);
        else
            ReadConnectionCopies(false);
        return true;
    });
    if (!go || !self) return;

    const QString user = Text1->text();
    const QString password = Text2->text();
    // The program's account is checked on the side while the typed login is: each
    // password's hashing takes a good part of a second on the embedded engine.
    std::optional<ado::LoginCheckAhead> programAccount;
    if (!NotLoading) programAccount.emplace(ProgramAccount(), CheckWait());
    ado::Connection test;
    const long error = openTestConnection(test, user, password);
    if (!self) return;
    if (error == err::LoginRefused) return refuse(kInvalidLogin, true);
    if (databaseNotThere(error))
        return refuse(QString::fromUtf8("A base de dados «%1» não existe no servidor.").arg(ProgramAccount().initialCatalog),
                      false);
    if (error) return refuse(kAccessError, true);

    if (NotLoading) {
        tmpUsername = user;
        tmpPassword = sm::EncriptSerial(password, sm::Scrambler::MainProgram);
        Text2->clear();
        hide();
        return;
    }

    try {
        test.close();
        test.open(ProgramAccount());
    } catch (...) {
        return refuse(kSettingsError, false);
    }
    skipping([&] { test.close(); });
    SessionValues& s = Session();
    // The login's checks wait a few seconds on a locked database; the session's
    // statements afterwards keep the usual wait.
    skipping([&] { s.SqlServer.setBusyWait(CheckWait()); });
    if (!s.SqlServer.isOpen()) skipping([&] { s.SqlServer.open(ProgramAccount()); });

    // The typed name is a value like any other; a check that fails refuses too.
    const int known = checkUser(user);
    skipping([&] { s.SqlServer.setBusyWait({}); });
    if (known == 0) return refuse(kNotRegistered, true);
    if (known < 0) return refuse(kAccessError, true);
    s.LoginName = user;

    // The progress panel.
    Timer1->setEnabled(false);
    Panel->hide();
    Command1->hide();
    Command9->hide();
    repaint();
    Frame1->show();
    repaint();
    ProgressBar1->setMaximum(19);
    ProgressBar1->setValue(ProgressBar1->value() + 1);

    skipping([&] { sm::DefinirValorString(ProgramKey(), QStringLiteral("LastLogon"), user); });

    const QString scrambled = sm::EncriptSerial(password, sm::Scrambler::MainProgram);
    // With a profile the first error from here on ends the login, on the progress panel.
    const auto rest = [&](bool reporting) {
        const auto run = [reporting](const std::function<void()>& f) {
            if (reporting) f();
            else skipping(f);
        };
        if (reporting) {
            // A profile that is there but cannot be read ends the login here.
            QList<QPair<QString, QString>> lines;
            if (readProfile(profile, lines)) profiles::CopyToSettings(profile, false);
            SetTrueLoginValues();
            sm::DefinirValorString(ProgramKey(), QStringLiteral("dtFriendlyName"), profile);
        } else {
            run([] { sm::DefinirValorString(ProgramKey(), QStringLiteral("dtFriendlyName"), QString()); });
        }
        CreateLoginObjects(reporting);
        WriteSharedValues(reporting);
        run([] {
            const QString key = ProgramKey();
            // Missing as well as empty: the wizards store an empty text, which the store
            // reads back as missing, and the reports need their templates.
            const QVariant templates = sm::ObterValorString(key, QStringLiteral("Templates"), QVariant());
            if (!templates.isValid() || templates.isNull() || templates.toString().isEmpty())
                sm::DefinirValorString(key, QStringLiteral("Templates"), DefaultTemplatesFolder());
        });
        LoginObjects(user, scrambled, reporting, [self] {
            if (self) self->ProgressBar1->setValue(self->ProgressBar1->value() + 1);
        });
        s.SessionUser = user;
        s.SessionPassword = scrambled;  // one form throughout: scrambled
        run([] { hooks::LoadMenuForm(); });
        run([] { hooks::ShowMainWindow(); });
        Unload();
    };
    if (profileMode)
        sm::guarded(clickContext(), QStringLiteral("Command9_Click"), [&] { rest(true); });
    else
        rest(false);
}

}  // namespace session
