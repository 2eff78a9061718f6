#pragma once
// "Orvanta.General": the class through which the launcher, outside hosts, the
// new-version checker and the notification pop-up drive the main program. It holds no
// state: every member works on the process's session values, so all its objects see
// one session.
#include <QObject>
#include <QString>

#include "platform/com/Com.h"

namespace session {

class General : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RegistryServer READ RegistryServer WRITE setRegistryServer)
public:
    static constexpr const char* ProgId = "Orvanta.General";
    static constexpr const char* ClassId = "{A7AD058B-3AD4-43F4-ABB1-2B397C33E8BB}";

    using QObject::QObject;

    // Proves a login through the login window and hands it back (the password
    // scrambled), without starting a session.
    Q_INVOKABLE bool MakeLogin();
    Q_INVOKABLE bool MakeLogin(QString& Username);
    Q_INVOKABLE bool MakeLogin(QString& Username, QString& Password);
    // Start-up: ends the outside updater, then the single-instance test, the settings
    // file and the first window.
    Q_INVOKABLE void Start();
    // Runs a menu procedure; `Str` comes back as the caption of the window it opened.
    Q_INVOKABLE void RunEntry(QString& Str);
    // The new-version checker's two answers; only the first in the process counts.
    Q_INVOKABLE void NovaVersao_Alert();
    Q_INVOKABLE void NotNovaVersao_Alert();
    // The notification pop-up's click-back: "SegurosUpgrade" starts the upgrade.
    Q_INVOKABLE void RetornoBrevoNotify(int Retorno, const QString& ProcedureCode);

    QString RegistryServer() const;
    void setRegistryServer(const QString& value);

    // An outside host's login (the password scrambled): the only place that sets
    // LoggedIn.
    Q_INVOKABLE bool Login(QString User = QString(), QString Password = QString());

    Q_INVOKABLE void ShowEncerramento(QObject* Caller = nullptr);
    Q_INVOKABLE void ShowAbertura(QObject* Caller = nullptr);
    Q_INVOKABLE void ShowIntegracao(QObject* Caller = nullptr);

private:
    bool makeLogin(QString& Username, QString& Password);
    void answerVersion(bool newVersion);
};

// Starts a new-version check: a new object of the class becomes VersionCallback, a new
// checker (kept in `checker`, the asking window's own) is asked with it, and
// VersionCallback keeps what the checker hands back, nothing when it clears it. The
// object is the program's own, not one served to another process.
void AskForNewVersion(com::Object& checker);

// Registers "Orvanta.General" with this program's classes. Objects made for other
// processes are counted (see ServedObjects).
void RegisterClasses();
// Objects of the class that the factory made and that are still alive.
int ServedObjects();

}  // namespace session
