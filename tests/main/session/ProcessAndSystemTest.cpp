// Ending processes by program name, waiting with the windows alive, the user name and
// the server date.
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "tests/main/session/SessionFixture.h"

namespace sessiontest {
namespace {

class ProcessTest : public SessionTest {};

TEST_F(ProcessTest, EndsOnlyThisUsersProcessesOfThatExactProgram) {
    struct Case {
        const char* name;
        QList<qint64> ended;
        bool result;
    };
    const Case cases[] = {
        {"Upgrade.exe", {1, 2}, true},   // "Upgrade" and "upgrade", not "MyUpgrade"
        {"UPGRADE", {1, 2}, true},       // the ".exe" is optional, case does not matter
        {"grade.exe", {}, false},        // a name that merely ends so is another program
        {"Upgrade.exe.exe", {}, false},  // only one trailing ".exe" is dropped
        {"", {}, false},                 // an empty name matches nothing
        {"Nothing.exe", {}, false},
    };
    for (const Case& c : cases) {
        processes.running.clear();
        processes.ended.clear();
        processes.add(1, QStringLiteral("Upgrade"));
        processes.add(2, QStringLiteral("upgrade"));
        processes.add(3, QStringLiteral("MyUpgrade"));
        processes.add(4, QStringLiteral("Upgrade"), 2000);  // another user's
        EXPECT_EQ(session::TerminarProcesso(QString::fromLatin1(c.name)), c.result) << c.name;
        EXPECT_EQ(processes.ended, c.ended) << c.name;
    }
    EXPECT_EQ(selfEnded, 0);
}

TEST_F(ProcessTest, OwnProgramEndsItselfInOrderAfterTheOthers) {
    processes.add(7, QStringLiteral("Tarvel"));  // another copy of the program
    EXPECT_TRUE(session::TerminarProcesso(QStringLiteral("Tarvel.EXE")));
    EXPECT_EQ(processes.ended, QList<qint64>{7});
    EXPECT_EQ(selfEnded, 1);  // never through the process table
}

TEST_F(ProcessTest, SystemTableFindsThisProgramAmongTheUsersProcesses) {
    process::setTable(nullptr);  // the real /proc, only read here
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    bool found = false;
    for (const process::ProcessInfo& p : process::findOwn(self.toUpper() + QStringLiteral(".exe")))
        found = found || p.pid == QCoreApplication::applicationPid();
    EXPECT_TRUE(found);
}

// A program started with another object-server name belongs to another running system
// (the user's own, when unset): the system's table never lists it, so nothing of this
// system finds or ends it. One started with this system's name is listed.
TEST_F(ProcessTest, SystemTableListsOnlyThisRunningSystemsProcesses) {
    process::setTable(nullptr);  // the real /proc, only read here
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    ASSERT_FALSE(here.value(QStringLiteral("CONTAB_OBJECT_SERVER")).isEmpty());  // the test program's own
    QProcessEnvironment users = here;
    users.remove(QStringLiteral("CONTAB_OBJECT_SERVER"));
    QProcessEnvironment other = here;
    other.insert(QStringLiteral("CONTAB_OBJECT_SERVER"), QStringLiteral("another-system"));
    struct Child {
        QProcessEnvironment env;
        bool listed;
    };
    const Child children[] = {{here, true}, {users, false}, {other, false}};
    QProcess running[3];
    for (int i = 0; i < 3; ++i) {
        running[i].setProcessEnvironment(children[i].env);
        running[i].start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(running[i].waitForStarted(10000));
    }
    QList<qint64> found;
    for (const process::ProcessInfo& p : process::findOwn(QStringLiteral("sleep"))) found << p.pid;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found.contains(running[i].processId()), children[i].listed) << i;
        running[i].kill();  // our own children, by their handles
        running[i].waitForFinished(5000);
    }
}

TEST_F(ProcessTest, WaitSecondsLetsEventsRunUntilTheTimeHasPassed) {
    session::WaitSeconds(0);
    EXPECT_EQ(clockReads, 0);

    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    session::WaitSeconds(8);
    EXPECT_TRUE(ran);
    // Each look at the fake clock moves it 250 ms: 8 s are over at the 33rd look.
    EXPECT_EQ(clockReads, 33);
}

TEST_F(ProcessTest, UserNameMustFitTheSystemsBuffer) {
    EXPECT_EQ(session::UserNameFromBuffer(QByteArray(24, 'a')), QString(24, QLatin1Char('a')));
    EXPECT_EQ(session::UserNameFromBuffer(QByteArray(25, 'a')), QString());
    EXPECT_EQ(session::UserNameFromBuffer("maria"), QStringLiteral("maria"));
    EXPECT_FALSE(session::Get_UserName().isEmpty());
}

TEST_F(ProcessTest, ServerDateIs1900WithoutAConnection) {
    // Its fields, whatever the machine's zone made of 1900 (the Azores' local mean time).
    const QDateTime none = session::GetServerDate();
    EXPECT_EQ(none.date(), QDate(1900, 1, 1));
    EXPECT_EQ(none.time(), QTime(0, 0));
}

}  // namespace
}  // namespace sessiontest
