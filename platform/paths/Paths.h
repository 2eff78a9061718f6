#pragma once
// Every folder the system uses. Each can be pointed elsewhere by an environment
// variable (the tests do so and never write outside a temporary folder).
#include <QString>

namespace paths {

// Beside the executables: start.dat, server profiles, Menu.db, demos/, classes.txt.
// CONTAB_PROGRAM_DIR, else the folder of the running executable.
QString programFolder();
// The machine's common data folder: "Tovel Software/RegShadow.db", the registry file,
// the embedded databases. CONTAB_COMMON_DATA_DIR, else /var/lib/contabilidade when
// writable, else ~/.local/share/contabilidade.
QString commonDataFolder();
// CONTAB_DESKTOP_DIR, else the user's desktop folder.
QString desktopFolder();
// Folder of the embedded databases: commonDataFolder()/Databases (CONTAB_DATABASE_DIR).
QString databaseFolder();

}  // namespace paths
