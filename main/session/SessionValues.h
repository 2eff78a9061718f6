#pragma once
// The main program's session values: one set per process, filled by start-up and the
// login and read by every window and module of the main program.
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>

#include "platform/ado/Connection.h"
#include "platform/com/Com.h"

namespace session {

// The five module libraries, in the order the login creates them.
enum class Module { Varnel, Balanco, Lumet, Vazideviriv, Mapas };
constexpr int ModuleCount = 5;
// The four search objects, by search code: "COM01", "ZUR_VUVUDEDEZ", "ZUR_VAZIDEVIRIV",
// "ZUR_VAZIDEVIRIV_DETAILS".
constexpr int SearchCount = 4;

struct SessionValues {
    QString RegistryServer;      // settings branch; empty is taken as "Contabilidade"
    QString dtSecurityInfo;      // session copies of the connection settings
    QString dtUser;
    QString dtPassword;          // plain (the settings hold it scrambled)
    QString dtInitialCatalog;
    QString dtDataSource;
    bool LoggedIn = false;       // an outside host logged in through General.Login
    QString SessionUser;
    QString SessionPassword;     // always the scrambled form
    QString LoginName;           // name typed at the login window
    std::array<com::Object, ModuleCount> ModuleObjects;
    std::array<com::Object, SearchCount> SearchObjects;
    QString WindowToActivate;
    com::Object VersionCallback;
    bool NewVersionAnswered = false;
    com::Object NotifyPopup;
    ado::Connection SqlServer;   // the main program's shared connection ("Data.SqlServer")
};

SessionValues& Session();

// "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\" + the branch; an empty branch becomes
// "Contabilidade" in the session first.
QString ProgramKey();

// The module object, created by class identifier on first use while none is held
// (a use before the login gets a fresh object that is not logged in). Null when the
// library cannot be created.
QObject* ModuleObject(Module m);

}  // namespace session
