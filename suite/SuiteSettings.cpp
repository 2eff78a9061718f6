/*
 * Reads the program's database connection in two registry hops. The shared subkey's DataServer
 * names a settings branch, and that branch holds the five connection values, the password among
 * them kept scrambled.
 */
#include "suite/SuiteSettings.h"

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"

namespace suite {

QString ProgramKey(const QString& sharedSubKey) {
    // Read with no default, so a missing DataServer is an invalid QVariant and the key comes back
    // empty.
    const QVariant branch =
        sm::ObterValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\") + sharedSubKey,
                             QStringLiteral("DataServer"), QVariant(), false);
    return branch.isValid() ? sm::SettingsKey(branch.toString()) : QString();
}

bool ProgramConnectionValues(const QString& sharedSubKey, ado::ConnectionValues& into, QString* programKey) {
    const QString key = ProgramKey(sharedSubKey);
    if (key.isEmpty()) return false;
    // Values are read in order and reading stops at the first missing one; values read before it
    // stay written in `into`.
    const auto read = [&key](const char* name, QString& value) {
        const QVariant v = sm::ObterValorString(key, QString::fromLatin1(name), QVariant(), false);
        if (!v.isValid()) return false;
        value = v.toString();
        return true;
    };
    QString scrambled;
    if (!read("dtDataSource", into.dataSource) || !read("dtInitialCatalog", into.initialCatalog) ||
        !read("dtSecurityInfo", into.securityInfo) || !read("dtUser", into.user) ||
        !read("dtPassword", scrambled))
        return false;
    // The password is unscrambled only once all five values are found; programKey is left
    // untouched on any failure.
    into.password = sm::DencriptSerial(scrambled);
    if (programKey) *programKey = key;
    return true;
}

}  // namespace suite
