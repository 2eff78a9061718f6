// What the system creates is closed to other accounts, whatever the umask: 0600 files
// and 0700 folders, or 0660 and 02770 in a folder shared through a group.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Modes.h"
#include "platform/files/SafeWrite.h"
#include "tests/support/TestEnvironment.h"

namespace {

// lstat describes a symbolic link itself, not its target. On failure st stays zeroed, which makes
// modeOf return 0.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
// The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits.
mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

// A group other than the process's own, when this account may give files to one.
gid_t otherGroup(const QString& probe) {
    // Tries a few common group ids and returns the first one that differs from the effective group
    // and that chown accepts on the probe. If none works, it falls back to the effective group,
    // and the shared case still runs.
    for (gid_t g : {gid_t(100), gid_t(1000), gid_t(65534)})
        if (g != ::getegid() && ::chown(QFile::encodeName(probe).constData(), uid_t(-1), g) == 0) return g;
    return ::getegid();
}

class UmaskScope {
public:
    // umask returns the previous mask, which the destructor puts back, so the mask changes only
    // for this scope.
    explicit UmaskScope(mode_t m) : old_(::umask(m)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(Modes, NewFilesAndFoldersWhateverTheUmask) {
    // The list includes the masks 0 and 077, so the expected modes show that the file layer sets
    // the bits itself rather than taking them from the umask.
    for (mode_t mask : {mode_t(022), mode_t(002), mode_t(0), mode_t(077)}) {
        for (bool shared : {false, true}) {
            SCOPED_TRACE(QStringLiteral("umask %1, %2").arg(mask, 3, 8, QLatin1Char('0'))
                             .arg(shared ? "shared folder" : "private folder").toStdString());
            QTemporaryDir dir(testenv::root() + "/modes-XXXXXX");
            gid_t group = ::getegid();
            if (shared) {
                group = otherGroup(dir.path());
                // 02770 gives the group full access plus setgid, so entries made inside take the
                // folder's group. This is the mode the file layer treats as a shared folder.
                ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
            }
            // isSharedFolder is checked before the umask changes, from the folder's mode alone.
            EXPECT_EQ(files::isSharedFolder(dir.path()), shared);
            UmaskScope scope(mask);
            const mode_t file = shared ? 0660 : 0600;
            const mode_t folder = shared ? 02770 : 0700;

            ASSERT_TRUE(files::createFile(dir.path() + "/master.sqlite"));
            EXPECT_EQ(modeOf(dir.path() + "/master.sqlite"), file);
            ASSERT_TRUE(files::replaceFile(dir.path() + "/start.dat", "x"));
            EXPECT_EQ(modeOf(dir.path() + "/start.dat"), file);
            ASSERT_TRUE(files::makeFolder(dir.path() + "/a/b"));
            EXPECT_EQ(modeOf(dir.path() + "/a"), folder);
            EXPECT_EQ(modeOf(dir.path() + "/a/b"), folder);
            // A file in a folder made here is made as in its folder.
            ASSERT_TRUE(files::createFile(dir.path() + "/a/b/c/Errors.log"));
            EXPECT_EQ(modeOf(dir.path() + "/a/b/c"), folder);
            EXPECT_EQ(modeOf(dir.path() + "/a/b/c/Errors.log"), file);
            // New files in a shared folder take its group.
            for (const char* f : {"/master.sqlite", "/start.dat", "/a/b/c/Errors.log"})
                EXPECT_EQ(statOf(dir.path() + f).st_gid, group) << f;
        }
    }
}

// tighten removes the bits for others, and the group bits unless the folder is shared. It never
// adds bits, so 0444 becomes 0400 and 0640 in a shared folder stays 0640.
TEST(Modes, ExistingFilesAreTightened) {
    struct Case {
        const char* name;
        bool shared;
        mode_t before;
        mode_t after;
    } cases[] = {
        {"readable by all", false, 0644, 0600},
        {"writable by all", false, 0666, 0600},
        {"group only", false, 0660, 0600},
        {"already private", false, 0600, 0600},
        {"read-only stays read-only", false, 0444, 0400},
        {"shared: others lose", true, 0666, 0660},
        {"shared: group kept", true, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir(testenv::root() + "/tight-XXXXXX");
        if (c.shared) ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
        const QString file = dir.path() + "/RegShadow.db";
        QFile(file).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.before), 0);
        files::tighten(file);
        EXPECT_EQ(modeOf(file), c.after);
        // Opening it as the system does tightens it too.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.before), 0);
        // createFile reports through existed that the file was already there, and it tightens the
        // mode just as tighten does.
        bool existed = false;
        EXPECT_TRUE(files::createFile(file, &existed));
        EXPECT_TRUE(existed);
        EXPECT_EQ(modeOf(file), c.after);
    }
}

TEST(Modes, WhatIsNotTheSystemsOwnIsLeftAlone) {
    QTemporaryDir dir(testenv::root() + "/alone-XXXXXX");
    const QString target = dir.path() + "/outro";
    QFile(target).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(target).constData(), 0644);
    // A link is not followed to what it points at.
    ASSERT_TRUE(QFile::link(target, dir.path() + "/link"));
    files::tighten(dir.path() + "/link");
    EXPECT_EQ(modeOf(target), 0644u);
    // Another account's file.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0) {
        // This runs only as root, where giving the file to id 65534 can succeed. A file owned by
        // another account keeps its 0644.
        files::tighten(target);
        EXPECT_EQ(modeOf(target), 0644u);
    }
    // An existing folder keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // makeFolder returns true for a folder that already exists and does not change its mode.
    EXPECT_TRUE(files::makeFolder(dir.path()));
    EXPECT_EQ(modeOf(dir.path()), 0755u);
}

}  // namespace
