/*
 * Each folder first takes its environment variable, trimmed and cleaned, then falls back to a
 * system location. databaseFolder builds on commonDataFolder, so pointing CONTAB_COMMON_DATA_DIR
 * elsewhere also moves the databases unless CONTAB_DATABASE_DIR is set too.
 */
#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace paths {
namespace {

// The environment's folder, without a trailing separator; empty when unset.
QString fromEnvironment(const char* name) {
    const QString value = qEnvironmentVariable(name).trimmed();
    // A value of only blanks counts as unset; cleanPath turns "/tmp/x/" into "/tmp/x".
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

}  // namespace

QString programFolder() {
    const QString forced = fromEnvironment("CONTAB_PROGRAM_DIR");
    if (!forced.isEmpty()) return forced;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

QString commonDataFolder() {
    const QString forced = fromEnvironment("CONTAB_COMMON_DATA_DIR");
    if (!forced.isEmpty()) return forced;
    const QFileInfo machine(QStringLiteral("/var/lib/contabilidade"));
    // The machine-wide folder is used only when it already exists and is writable; otherwise each
    // user gets a folder under the home.
    if (machine.isDir() && machine.isWritable()) return machine.filePath();
    return QDir::homePath() + QStringLiteral("/.local/share/contabilidade");
}

QString desktopFolder() {
    const QString forced = fromEnvironment("CONTAB_DESKTOP_DIR");
    if (!forced.isEmpty()) return forced;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : desktop;
}

QString databaseFolder() {
    const QString forced = fromEnvironment("CONTAB_DATABASE_DIR");
    if (!forced.isEmpty()) return forced;
    return commonDataFolder() + QStringLiteral("/Databases");
}

}  // namespace paths
