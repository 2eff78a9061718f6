#include "Shared_Modules/modSession.h"

namespace sm {

ModuleSession& Module() {
    // Function-local and hidden: each library that links the shared modules has its own.
    // Never destroyed: the connection lives until the process ends, and closing it from a
    // static destructor would run after the database drivers are gone.
    static ModuleSession* session = new ModuleSession;
    return *session;
}

QString SettingsKey(const QString& registryServer) {
    const QString branch =
        registryServer.isEmpty() ? QStringLiteral("Contabilidade") : registryServer;
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\") + branch;
}

}  // namespace sm
