// No other account can read what a fresh demonstration build and login leave behind:
// every file and folder the system made is stat'ed, under the umasks users have, in a
// per-user data folder and in a common folder shared through a group. Files of an
// earlier version, open to all, are tightened when the system next opens them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Shared_Modules/modErrors.h"
#include "main/session/frmInstallDemo.h"
#include "main/session/modProfiles.h"
#include "platform/ado/Connection.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

struct ModesCase {
    mode_t umask;
    bool shared;
};

void PrintTo(const ModesCase& c, std::ostream* os) {
    *os << "umask 0" << std::oct << c.umask << std::dec << (c.shared ? ", shared folder" : ", own folder");
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

class FileModes : public FirstRunTest, public ::testing::WithParamInterface<ModesCase> {
protected:
    void SetUp() override {
        FirstRunTest::SetUp();
        common = programFolder + QStringLiteral("/../common-data");
        common = QDir::cleanPath(common);
        group = ::getegid();
        if (GetParam().shared) {
            // What the administrator makes: a folder of its own group, setgid, 0770.
            ASSERT_TRUE(QDir().mkpath(common));
            for (gid_t g : {gid_t(100), gid_t(1000), gid_t(65534)})
                if (g != group && ::chown(QFile::encodeName(common).constData(), uid_t(-1), g) == 0) {
                    group = g;
                    break;
                }
            ASSERT_EQ(::chmod(QFile::encodeName(common).constData(), 02770), 0);
        }
        qputenv("CONTAB_COMMON_DATA_DIR", common.toUtf8());
        oldMask = ::umask(GetParam().umask);
    }
    void TearDown() override {
        ::umask(oldMask);
        FirstRunTest::TearDown();
    }

    // Every file and folder under `folder` (the demonstration scripts the test copied
    // left out), with its path relative to it.
    static QStringList entries(const QString& folder) {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(folder).relativeFilePath(path);
            if (relative == QLatin1String("demos") || relative.startsWith(QLatin1String("demos/"))) continue;
            out << path;
        }
        return out;
    }

    // Checks the mode (and group) of everything the system made; answers the file names.
    QStringList check() {
        const mode_t fileMode = GetParam().shared ? 0660 : 0600;
        const mode_t folderMode = GetParam().shared ? 02770 : 0700;
        QStringList names;
        for (const QString& path : entries(common) + entries(programFolder)) {
            const struct stat st = statOf(path);
            const bool inCommon = path.startsWith(common + QLatin1Char('/'));
            if (S_ISDIR(st.st_mode)) {
                EXPECT_EQ(st.st_mode & 07777, folderMode) << path.toStdString();
            } else {
                EXPECT_TRUE(S_ISREG(st.st_mode)) << path.toStdString();
                // The program folder is not the shared one.
                EXPECT_EQ(st.st_mode & 07777, inCommon ? fileMode : mode_t(0600)) << path.toStdString();
                names << QFileInfo(path).fileName();
            }
            if (inCommon && GetParam().shared) EXPECT_EQ(st.st_gid, group) << path.toStdString();
        }
        return names;
    }

    QString common;
    gid_t group = 0;
    mode_t oldMask = 022;
};

TEST_P(FileModes, NothingTheSystemMakesIsOpenToOtherAccounts) {
    copyDemoScripts(QStringLiteral("sqlite"));
    auto* w = new frmInstallDemo;
    w->show();
    click(w, "Command1");
    ASSERT_EQ(w->currentStep(), 4) << messages().join(QLatin1Char('\n')).toStdString();
    click(w, "Command2");
    ui::script::clear();
    logIn(QStringLiteral("sa"), QStringLiteral("kolp"));
    ASSERT_TRUE(session::Session().SqlServer.isOpen());
    // A server profile and an error report, as the access settings and any failure make.
    profiles::Write(QStringLiteral("Sede"), QStringList(13, QStringLiteral("x")));
    sm::Report(QStringLiteral("Brevo Software"), QStringLiteral("Menu"), QStringLiteral("frmMenu"),
               QStringLiteral("Timer2_Timer"), QStringLiteral("teste"));

    if (!GetParam().shared) EXPECT_EQ(statOf(common).st_mode & 07777, 0700u);  // the per-user folder
    const QStringList made = check();
    for (const char* expected : {"start.dat", "Sede.rom", "RegShadow.db", "Errors.log", "master.sqlite",
                                 "Seguros_brevo_Demo.sqlite"})
        EXPECT_TRUE(made.contains(QLatin1String(expected))) << expected << " in " << made.join(' ').toStdString();

    // The same files as an earlier version left them, open to all: opened again, they close.
    session::Session().SqlServer.close();
    for (const QString& path : entries(common) + entries(programFolder))
        if (S_ISREG(statOf(path).st_mode)) ::chmod(QFile::encodeName(path).constData(), 0666);
    ASSERT_TRUE(session::GetTrueLoginValues());  // start.dat, and the settings written
    QList<QPair<QString, QString>> lines;
    ASSERT_TRUE(profiles::Read(QStringLiteral("Sede"), lines));
    sm::Report(QStringLiteral("Brevo Software"), QStringLiteral("Menu"), QStringLiteral("frmMenu"),
               QStringLiteral("Timer1_Timer"), QStringLiteral("outro"));
    ado::Connection c;
    c.open(ado::ConnectionValues{QStringLiteral("(local)"), demo::Catalog(), QStringLiteral("False"),
                                 demo::AdminName(), demo::AdminPassword()});
    c.close();
    check();
}

INSTANTIATE_TEST_SUITE_P(Umasks, FileModes,
                         ::testing::Values(ModesCase{022, false}, ModesCase{002, false}, ModesCase{022, true},
                                           ModesCase{002, true}));

}  // namespace
