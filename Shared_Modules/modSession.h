#pragma once
// The module session: one set per library per process, shared by every object of every
// class of that library. Shared_Modules is linked statically with hidden symbols into
// each deliverable, so every library has its own set even inside one process.
#include <QString>

#include "platform/ado/Connection.h"

namespace sm {

struct ModuleSession {
    QString RegistryServer;   // settings branch under "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\"
    bool LoggedIn = false;    // set by the first successful Login; never cleared
    QString SessionUser;      // as given to the last successful Login
    QString SessionPassword;  // as given (scrambled)
    ado::Connection SqlServer;  // the library's one shared connection ("Data.SqlServer")
};

// This library's session.
ModuleSession& Module();

// "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\" + the branch, an empty branch read as
// "Contabilidade".
QString SettingsKey(const QString& registryServer);

}  // namespace sm
