/*
 * Tests shell requests through a starter replaced in SetUp, so each program that would start is
 * captured instead of run. ProgramFor maps a verb and target to a program and its arguments, and
 * Open and Print hand the request to the starter. StartWatched runs a real process and tells its
 * Outcome once, and recording keeps requests without starting anything. TearDown restores PATH,
 * the starter and recording so nothing carries into the next test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/shell/Shell.h"

namespace {

struct Started {
    QString program;
    QStringList args;
    QString workingDir;
};

// Captures what would be started, and answers as the starter would.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A PATH of the test's own: an office suite only where a test puts one.
        savedPath = qgetenv("PATH");
        // Only the temporary folder is searched, so an office program exists only after
        // installOffice puts one there.
        qputenv("PATH", bin.path().toUtf8());
        // The answer callback is ignored; each call is logged in started and returns startAnswer,
        // which lets a test make starting fail.
        shell::SetStarter([this](const QString& p, const QStringList& a, const QString& w, const shell::Answer&) {
            started.append({p, a, w});
            return startAnswer;
        });
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        shell::SetStarter(nullptr);
        shell::StopRecording();
    }
    // Writes a shell script with owner execute permission, since a PATH search finds only
    // executable files; returns the full path, which ProgramFor is expected to return.
    QString installOffice(const char* name, const QByteArray& body = QByteArray()) {
        const QString program = bin.filePath(QLatin1String(name));
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }
    QTemporaryDir bin;
    QByteArray savedPath;
    QList<Started> started;
    bool startAnswer = true;
};

TEST_F(ShellTest, EachRequestRunsItsProgramWithTheTargetAsOneArgument) {
    const QString cwd = QDir::currentPath();
    struct Case {
        const char* verb;
        QString target;
        QString workingDir;
        QString program;
        QStringList args;
    } cases[] = {
        {"open", "http://www.brevosoftware.pt", "", "xdg-open", {"http://www.brevosoftware.pt"}},
        {"open", "/tmp/a b; rm -rf ~.pdf", "", "xdg-open", {"/tmp/a b; rm -rf ~.pdf"}},
        {"open", "$(reboot)", "", "xdg-open", {"$(reboot)"}},
        {"open", "--help", "/tmp", "xdg-open", {"/tmp/--help"}},
        {"open", "-x.doc", "", "xdg-open", {cwd + "/-x.doc"}},
        {"print", "/tmp/Balancete.doc", "", "xdg-open", {"/tmp/Balancete.doc"}},
        {"print", "-d.doc", "/tmp", "xdg-open", {"/tmp/-d.doc"}},
        {"open", "", "", "", {}},
        {"open", "   ", "", "", {}},
        {"edit", "/tmp/x", "", "", {}},
    };
    // Each target reaches the opener as one argument, never through a shell, so metacharacters
    // stay literal. A relative target is joined to the working folder, or to the current one when
    // none is given, so a leading dash cannot read as an option: "--help" with /tmp becomes
    // "/tmp/--help". Blank targets and unknown verbs give no program.
    for (const Case& c : cases) {
        QStringList args;
        const QString program =
            shell::ProgramFor({QString::fromLatin1(c.verb), c.target, c.workingDir}, args);
        EXPECT_EQ(program, c.program) << c.verb << " " << c.target.toStdString();
        EXPECT_EQ(args, c.args) << c.verb << " " << c.target.toStdString();
    }
}

TEST_F(ShellTest, PrintingGoesToTheOfficeSuitesPrintModeWhenOneIsInstalled) {
    QStringList args;
    const shell::Request print{QStringLiteral("print"), QStringLiteral("-d.doc"), QStringLiteral("/tmp")};
    EXPECT_EQ(shell::ProgramFor(print, args), QStringLiteral("xdg-open"));
    const QString libreoffice = installOffice("libreoffice");
    // With an office program on the PATH, printing uses it with -p and the joined path; args is
    // overwritten on each call.
    EXPECT_EQ(shell::ProgramFor(print, args), libreoffice);
    EXPECT_EQ(args, QStringList({QStringLiteral("-p"), QStringLiteral("/tmp/-d.doc")}));
    const QString soffice = installOffice("soffice");
    // Once both names are present, soffice is preferred.
    EXPECT_EQ(shell::ProgramFor(print, args), soffice);
    EXPECT_EQ(args, QStringList({QStringLiteral("-p"), QStringLiteral("/tmp/-d.doc")}));
}

TEST_F(ShellTest, OpenAndPrintStartTheCommandInTheGivenFolder) {
    EXPECT_TRUE(shell::Open(QStringLiteral("http://www.brevosoftware.pt"), QStringLiteral("/opt/prog")));
    EXPECT_TRUE(shell::Print(QStringLiteral("/tmp/Diario.doc")));
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(started[0].workingDir, QStringLiteral("/opt/prog"));
    EXPECT_EQ(started[1].program, QStringLiteral("xdg-open"));
    // Print without a folder leaves the working folder empty rather than filling in the current
    // one.
    EXPECT_TRUE(started[1].workingDir.isEmpty());
}

TEST_F(ShellTest, AProgramThatCannotStartIsAFalseAnswerAndAnEmptyTargetStartsNothing) {
    startAnswer = false;
    EXPECT_FALSE(shell::Open(QStringLiteral("/tmp/x.pdf")));
    // A start that fails still reaches the starter once and makes Open false; blank targets never
    // reach it.
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(shell::Open(QString()));
    EXPECT_FALSE(shell::Print(QStringLiteral(" ")));
    EXPECT_EQ(started.size(), 1);
}

// The real start: the command's answer is told from the event loop, once. An opener that
// fails, or none at all, is NotOpened; one that ends well, or still runs past the bound
// (an application showing the file), is Opened.
TEST_F(ShellTest, TheOpenersAnswerIsToldOnce) {
    const struct {
        const char* what;
        QByteArray opener;  // empty: no opener on the PATH
        bool started;
        shell::Outcome outcome;
    } cases[] = {
        {"no opener", QByteArray(), false, shell::Outcome::NotOpened},
        {"an opener without a program for the file", "echo no method >&2\nexit 3\n", true, shell::Outcome::NotOpened},
        {"an opener that opened it", "[ \"$1\" = \"$PWD/-x.doc\" ] || exit 9\nexit 0\n", true, shell::Outcome::Opened},
        {"an application still showing it", "exec /bin/sleep 1\n", true, shell::Outcome::Opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case removes the previous case's opener, so the no-opener case really has none.
        QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
        if (!c.opener.isEmpty()) installOffice("xdg-open", c.opener);
        QList<shell::Outcome> told;
        // The bound is 300 ms: the sleeping opener is still running then, so it counts as Opened,
        // while the checking script exits 9 unless its working folder is bin's path.
        const bool started = shell::StartWatched(QStringLiteral("xdg-open"), {bin.path() + QStringLiteral("/-x.doc")},
                                                 bin.path(), [&told](shell::Outcome o) { told << o; }, 300);
        EXPECT_EQ(started, c.started);
        // The answer comes from the event loop, so the wait spins it.
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 20000);
        EXPECT_EQ(told[0], c.outcome);
        // A second answer, such as one when the sleeping opener ends, would show up here.
        QTest::qWait(50);
        EXPECT_EQ(told.size(), 1);
    }
}

TEST_F(ShellTest, RecordingKeepsTheRequestsAndStartsNothing) {
    shell::StartRecording();
    EXPECT_TRUE(shell::Open(QStringLiteral("http://www.brevosoftware.pt"), QStringLiteral("/opt/prog")));
    EXPECT_TRUE(shell::Print(QStringLiteral("/tmp/Extrato.doc")));
    EXPECT_FALSE(shell::Open(QString()));
    const QList<shell::Request> r = shell::Recorded();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].verb, QStringLiteral("open"));
    EXPECT_EQ(r[0].target, QStringLiteral("http://www.brevosoftware.pt"));
    EXPECT_EQ(r[0].workingDir, QStringLiteral("/opt/prog"));
    EXPECT_EQ(r[1].verb, QStringLiteral("print"));
    EXPECT_EQ(r[1].target, QStringLiteral("/tmp/Extrato.doc"));
    EXPECT_TRUE(started.isEmpty());

    shell::StopRecording();
    // Stopping clears what was recorded, and later requests reach the starter again.
    EXPECT_TRUE(shell::Recorded().isEmpty());
    EXPECT_TRUE(shell::Open(QStringLiteral("/tmp/x.pdf")));
    EXPECT_EQ(started.size(), 1);

    // A recording can answer that no program opened the file.
    shell::StartRecording(shell::Outcome::NotOpened);
    QList<shell::Outcome> told;
    // The recorded outcome reaches the callback before Open returns, while Open itself still
    // answers true.
    EXPECT_TRUE(shell::Open(QStringLiteral("/tmp/x.pdf"), QString(), [&told](shell::Outcome o) { told << o; }));
    EXPECT_EQ(told, QList<shell::Outcome>{shell::Outcome::NotOpened});
}

}  // namespace
