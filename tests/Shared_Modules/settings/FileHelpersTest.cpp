/*
 * Tests three file helpers of the shared modules in a scratch folder under the test root.
 * FileExist counts a file only when its first line holds at least one character. FolderWritable
 * probes a folder by making and then deleting a fixed file name, leaving the folder as it was
 * found. GetSpecialFolder maps folder numbers to paths and gives empty for any it has no path for.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "Shared_Modules/modDirectorios.h"
#include "Shared_Modules/modFileExist.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

// mkpath also succeeds when the folder already exists, so every call can use it.
QString scratch() {
    const QString dir = testenv::root() + "/helpers";
    QDir().mkpath(dir);
    return dir;
}

// Truncates any earlier content; a failed open ends only this helper.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A first line that is empty before its CR LF or LF counts as absent, while a single space counts
// as content.
TEST(FileExist, TrueOnlyWhenTheFirstLineHoldsSomething) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        bool exists;
    } cases[] = {
        {"missing", nullptr, false},
        {"empty", "", false},
        {"blank first line", "\r\nsecond\r\n", false},
        {"lone lf first", "\nsecond", false},
        {"a space", " \r\n", true},
        {"text without end", "x", true},
        {"text", "HKEY_LOCAL_MACHINE:dtUser=sa\r\n", true},
    };
    for (const Case& c : cases) {
        const QString path = scratch() + "/" + c.name;
        // Cleared first so the missing case is not fooled by a file left from an earlier run.
        QFile::remove(path);
        if (c.bytes) writeBytes(path, c.bytes);
        EXPECT_EQ(sm::FileExist(path), c.exists) << c.name;
    }
    // A folder and an empty path are both false.
    EXPECT_FALSE(sm::FileExist(scratch()));  // a folder
    EXPECT_FALSE(sm::FileExist(QString()));
}

TEST(FolderWritable, WritableFoldersAreLeftAsFound) {
    const QString dir = scratch() + "/writable";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    EXPECT_TRUE(sm::FolderWritable(dir));
    // Hidden entries are listed too, so no probe file may be left behind.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A probe file already there is overwritten and then deleted.
    writeBytes(dir + "/TempXPTOTovel.txt", "old");
    EXPECT_TRUE(sm::FolderWritable(dir));
    EXPECT_FALSE(QFile::exists(dir + "/TempXPTOTovel.txt"));
}

// A plain file, a missing folder that must not be created, and a folder without write permission.
TEST(FolderWritable, FalseWhereNoFileCanBeMade) {
    const QString notAFolder = scratch() + "/plain-file";
    writeBytes(notAFolder, "x");
    EXPECT_FALSE(sm::FolderWritable(notAFolder));
    EXPECT_FALSE(sm::FolderWritable(scratch() + "/missing"));
    EXPECT_FALSE(QFile::exists(scratch() + "/missing"));
    if (::geteuid() != 0) {  // permission bits do not bind root
        const QString dir = scratch() + "/read-only";
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(sm::FolderWritable(dir));
        EXPECT_FALSE(QFile::exists(dir + "/TempXPTOTovel.txt"));
        // Write permission is restored so the scratch folder can be removed later.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Two numbers map to folders under the test root. Virtual folders, numbers with no path on this
// platform, and out-of-range numbers give empty.
TEST(GetSpecialFolder, KnownFoldersOnly) {
    EXPECT_EQ(sm::GetSpecialFolder(sm::CSIDL_COMMON_APPDATA), paths::commonDataFolder());
    EXPECT_EQ(sm::GetSpecialFolder(0x23), testenv::root() + "/common");
    EXPECT_EQ(sm::GetSpecialFolder(sm::CSIDL_DESKTOP), testenv::root() + "/desktop");
    // Folders this platform has no path for, virtual ones such as "My Computer" (0x11).
    for (int csidl : {0x11, 0x05, 0x1A, 0x24, -1, 0x10000})
        EXPECT_EQ(sm::GetSpecialFolder(csidl), QString()) << csidl;
}

}  // namespace
