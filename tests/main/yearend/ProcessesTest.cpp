// Other processes at work on the same database: workstations posting while another
// finalises, and a process killed in the middle of a posting or of a closing. The
// children are this test program run again with one disabled test and the database's
// connection values in their environment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "Shared_Modules/modContadores.h"
#include "main/yearend/YearEnd.h"
#include "platform/paths/Paths.h"
#include "tests/main/yearend/YearEndFixture.h"

namespace {

using namespace yearendfix;
using util::Money;

// Each "post" child makes this many postings, and the parent finalises this many entries. The
// count check below works out to 2 children × 12 postings × 2 legs + 12 × 3 lines = 84 numbers, so
// with the counter at 100 they run from 100 to 183.
constexpr int Postings = 12;

// Posts the amount as a debit on the client and a credit on the insurer, both of type 1 at the
// same time. If the client leg fails, the insurer leg is never tried, and the result is false.
bool postOnce(int client, int insurer, const char* amount) {
    const Money a = *Money::fromText(QString::fromLatin1(amount));
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 0));
    return yearend::WriteInContasCorrentes(client, 1, 1, a, Money(), "r", "", when) &&
           yearend::WriteInContasCorrentes(insurer, 1, 1, Money(), a, "r", "", when);
}

// Four legs of type 118: 80 moves from client 11 to insurer 21, then 30 moves back. The kill test
// expects exactly these 4 movement rows and, after a clean rerun, register numbers 57 to 60.
bool post118() {
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 0));
    const Money a = Money::fromInteger(80), b = Money::fromInteger(30);
    return yearend::WriteInContasCorrentes(11, 118, 1, a, Money(), "r", "", when) &&
           yearend::WriteInContasCorrentes(21, 118, 1, Money(), a, "r", "", when) &&
           yearend::WriteInContasCorrentes(11, 118, 1, Money(), b, "r", "", when) &&
           yearend::WriteInContasCorrentes(21, 118, 1, b, Money(), "r", "", when);
}

yearend::YearEndResult close2024() {
    yearend::YearEndRequest r;
    r.year = 2024;
    r.journal = 20;
    r.user = QStringLiteral("ana");
    return yearend::CloseYear(db(), r);
}

// Holds the process at the step until it is killed.
void pauseAt(const QString& step) {
    // The hook covers the whole process and ignores every other step. At the chosen step it prints
    // PAUSED and flushes stdout so the parent's pipe sees the line at once. It then sleeps
    // forever, so the work stays unfinished until the process is killed.
    yearend::SetStepHook([step](const QString& s) {
        if (s != step) return;
        std::fputs("PAUSED\n", stdout);
        std::fflush(stdout);
        for (;;) QThread::sleep(1);
    });
}

// The child's side: runs only when a parent starts it.
TEST(YearEndChild, DISABLED_Run) {
    // With no mode in the environment the test skips, so running it by hand with disabled tests
    // enabled does nothing.
    const QByteArray mode = qgetenv("YEAREND_CHILD");
    if (mode.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", qgetenv("YEAREND_COMMON"));
    ado::ConnectionValues v;
    v.dataSource = qEnvironmentVariable("YEAREND_DS");
    v.initialCatalog = qEnvironmentVariable("YEAREND_DB");
    v.user = qEnvironmentVariable("YEAREND_USER");
    v.password = qEnvironmentVariable("YEAREND_PASSWORD");
    // The child opens the session's own connection from the parent's values, so its postings and
    // closings go through the same path as a workstation's.
    session::Session().SqlServer.open(v);
    session::Session().SessionUser = QStringLiteral("posto");
    if (mode == "post") {
        for (int i = 0; i < Postings; ++i) ASSERT_TRUE(postOnce(12, 22, "7.5"));
        return;
    }
    if (mode == "posting") {
        pauseAt(QStringLiteral("posting:line"));
        post118();
    }
    if (mode == "closing") {
        pauseAt(QStringLiteral("closing:line"));
        close2024();
    }
    // Reached only when the step hook never fired and the posting or closing returned. The parent
    // then also fails, because no PAUSED line comes.
    ADD_FAILURE() << "not paused";
}

class ProcessesTest : public YearEndTest {
protected:
    void SetUp() override {
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seedPosting();
    }
    // Starts this same executable with only the child test enabled. The connection values go
    // through the environment, so the child reaches the parent's database.
    void start(QProcess& p, const char* mode) {
        const ado::ConnectionValues& v = testdb::shared(GetParam()).program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("YEAREND_CHILD", mode);
        env.insert("YEAREND_COMMON", paths::commonDataFolder());
        env.insert("YEAREND_DS", v.dataSource);
        env.insert("YEAREND_DB", v.initialCatalog);
        env.insert("YEAREND_USER", v.user);
        env.insert("YEAREND_PASSWORD", v.password);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=YearEndChild.DISABLED_Run"});
        ASSERT_TRUE(p.waitForStarted(30000));
    }
    // Waits until the child says it is held at its step, then kills it.
    void killWhenPaused(QProcess& p) {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Reads stdout until PAUSED appears, until 120 s pass, or until the child exits on its
        // own, whichever comes first.
        while (!out.contains("PAUSED") && t.elapsed() < 120000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(500);
            out += p.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("PAUSED")) << out.toStdString() << p.readAllStandardError().toStdString();
        // Kills the child rather than letting it end, so whatever it had begun is abandoned
        // mid-way.
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
    }
};

TEST_P(ProcessesTest, NumbersStayUniqueAndContiguousAcrossWorkstations) {
    setCounter(100);
    // This header holds the detail lines the parent writes itself, one line per number it takes.
    exec("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, finalizado, sistema) VALUES (999999, '2024-03-05 00:00:00', 0, 0)");
    QProcess a, b;
    start(a, "post");
    start(b, "post");
    // Meanwhile this workstation finalises entries through the counter routine.
    ado::Connection cn;
    cn.open(testdb::shared(GetParam()).program);
    for (int i = 0; i < Postings; ++i) {
        cn.beginWriteTrans();
        // Takes 3 consecutive numbers inside the write transaction, and the lines use first,
        // first+1 and first+2. The commit ends the hold on the counter, so the children can take
        // turns with the parent.
        const qint64 first = sm::TakeRegNumbers(cn, 3);
        for (int k = 0; k < 3; ++k)
            cn.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, reg_no, debito, credito) "
                                      "VALUES (999999, %1, 1, 0)").arg(first + k));
        cn.commitTrans();
        // The pause lets the children's postings take numbers between the parent's.
        QThread::msleep(20);
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    QList<qint64> numbers;
    for (const QString& r : rows("SELECT reg_no FROM tbZUR_Vazideviriv_Details ORDER BY reg_no")) numbers << r.toLongLong();
    ASSERT_EQ(numbers.size(), 2 * Postings * 2 + Postings * 3);
    // Sorted numbers must equal 100, 101, … with no gap or duplicate, whichever process took them.
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], 100 + i);
    // The counter must end one past the last number used.
    EXPECT_EQ(counter(), 100 + numbers.size());
    // The new contacts got one sub-account each, whoever posted first.
    EXPECT_EQ(rows("SELECT conta_id, contacto_id, COUNT(*) FROM tbZUR_VuvUdedez GROUP BY conta_id, contacto_id "
                   "ORDER BY conta_id"),
              (QStringList{"1|12|1", "2|22|1"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM tbZUR_Vazideviriv WHERE sistema = 1"), QStringList{QString::number(2 * Postings)});
}

TEST_P(ProcessesTest, AProcessKilledInsideAPostingLeavesNoPartOfIt) {
    setCounter(57);
    const QStringList before = snapshot();
    QProcess p;
    start(p, "posting");
    killWhenPaused(p);
    // Its four movements were recorded leg by leg; nothing of the entry was.
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 4);
    // Only the movement rows are removed, so any other difference from the earlier snapshot shows
    // a partial entry.
    exec("DELETE FROM tbContactos_ContasCorrentes");
    exec("DELETE FROM tbContactos_Totais_Acumulados");
    EXPECT_EQ(snapshot(), before);
    // Numbering restarts at 57, which shows the killed posting kept no register numbers.
    ASSERT_TRUE(post118());
    EXPECT_EQ(rows("SELECT reg_no FROM tbZUR_Vazideviriv_Details ORDER BY reg_no"),
              (QStringList{"57", "58", "59", "60"}));
    EXPECT_EQ(count("tbZUR_VuvUdedez"), 2);
}

TEST_P(ProcessesTest, AProcessKilledInsideAClosingLeavesNothing) {
    seedChart();
    addLine(101, "2024-06-30 10:00:00", "30", "0");
    addLine(102, "2024-06-30 10:00:00", "0", "50");
    setCounter(7);
    const QStringList before = snapshot();
    QProcess p;
    start(p, "closing");
    killWhenPaused(p);
    EXPECT_EQ(snapshot(), before);
    const auto r = close2024();
    EXPECT_EQ(r.status, yearend::YearEndStatus::Done);
    EXPECT_EQ(r.lines, 6);
    // The rerun closing writes 6 lines from 7, leaving 13, so the killed closing consumed no
    // numbers.
    EXPECT_EQ(counter(), 13);
}

INSTANTIATE_ENGINES(ProcessesTest);

}  // namespace
