/*
 * Checks how the paths:: functions pick their folders. Each folder comes from its own environment
 * variable, with trailing slashes removed, and falls back to a default when the variable is unset
 * or empty. EnvGuard keeps each test from leaving variables set for the next one.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/paths/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvGuard {
public:
    // had_ is kept apart from the value because qgetenv cannot tell an unset variable from an
    // empty one. A null value unsets the variable, while any other value, even an empty one, sets
    // it.
    EnvGuard(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)),
        had_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~EnvGuard() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(Paths, EnvironmentPointsEachFolder) {
    const QString r = testenv::root();
    EnvGuard a("CONTAB_PROGRAM_DIR", (r + "/prog/").toUtf8());
    EnvGuard b("CONTAB_COMMON_DATA_DIR", (r + "/common").toUtf8());
    // "desk//" shows that several trailing slashes are all removed, and "prog/" that a single one
    // is.
    EnvGuard c("CONTAB_DESKTOP_DIR", (r + "/desk//").toUtf8());
    EnvGuard d("CONTAB_DATABASE_DIR", (r + "/db").toUtf8());
    EXPECT_EQ(paths::programFolder(), r + "/prog");
    EXPECT_EQ(paths::commonDataFolder(), r + "/common");
    EXPECT_EQ(paths::desktopFolder(), r + "/desk");
    EXPECT_EQ(paths::databaseFolder(), r + "/db");
}

TEST(Paths, DefaultsWhenUnset) {
    EnvGuard a("CONTAB_PROGRAM_DIR", QByteArray());
    EnvGuard b("CONTAB_DATABASE_DIR", QByteArray());
    // "" sets the variable to an empty string instead of unsetting it, which tests the empty case
    // on its own.
    EnvGuard c("CONTAB_COMMON_DATA_DIR", "");  // empty counts as unset
    EnvGuard d("CONTAB_DESKTOP_DIR", QByteArray());
    EXPECT_FALSE(paths::programFolder().isEmpty());
    EXPECT_TRUE(QDir(paths::programFolder()).exists());
    const QString common = paths::commonDataFolder();
    // The test accepts either default, the system-wide folder or the one under the home folder.
    EXPECT_TRUE(common == "/var/lib/contabilidade" ||
                common == QDir::homePath() + "/.local/share/contabilidade")
        << common.toStdString();
    EXPECT_EQ(paths::databaseFolder(), common + "/Databases");
    EXPECT_FALSE(paths::desktopFolder().isEmpty());
}

TEST(Paths, DatabaseFolderFollowsTheCommonDataFolder) {
    // With the database variable unset, databaseFolder is the common data folder plus
    // "/Databases", including a common folder that was overridden.
    EnvGuard a("CONTAB_DATABASE_DIR", QByteArray());
    EnvGuard b("CONTAB_COMMON_DATA_DIR", (testenv::root() + "/elsewhere").toUtf8());
    EXPECT_EQ(paths::databaseFolder(), testenv::root() + "/elsewhere/Databases");
}

}  // namespace
