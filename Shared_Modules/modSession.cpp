#include "Shared_Modules/modSession.h"

namespace sm {

ModuleSession& Module() {
    // Function-local and hidden: each library that links the shared modules has its own.
    static ModuleSession session;
    return session;
}

QString SettingsKey(const QString& registryServer) {
    const QString branch =
        registryServer.isEmpty() ? QStringLiteral("Contabilidade") : registryServer;
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\") + branch;
}

}  // namespace sm
