// Year closing and opening on both engines: which sub-accounts they take, thresholds
// and amounts, the passes of a chain of closing targets, the numbers, and every way a
// run can fail leaving the database as it was.
#include <gtest/gtest.h>

#include <functional>

#include "main/yearend/YearEnd.h"
#include "platform/error/Error.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/ClosingRace.h"
#include "tests/support/Locales.h"

namespace {

using namespace yearendfix;
using yearend::YearEndStatus;

// The lines a run wrote: reg_no|full code|debito|credito.
QStringList written() {
    return rows("SELECT d.reg_no, d.conta || d.sub_conta, d.debito, d.credito FROM tbZUR_Vazideviriv_Details d "
                "WHERE d.lancamento_id <> 999999 ORDER BY d.reg_no");
}

class ClosingTest : public YearEndTest {
protected:
    void SetUp() override {
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seedChart();
    }
    yearend::YearEndResult close(int year = 2024) {
        yearend::YearEndRequest r;
        r.year = year;
        r.journal = 20;
        r.user = QStringLiteral("ana");
        r.setMaximum = [this](int n) { maxima << n; };
        return yearend::CloseYear(db(), r);
    }
    yearend::YearEndResult open(int year = 2025) {
        yearend::YearEndRequest r;
        r.year = year;
        r.journal = 21;
        r.user = QStringLiteral("ana");
        return yearend::OpenYear(db(), r);
    }
    void clearRuns() {
        exec("DELETE FROM tbZUR_Vazideviriv_Details");
        exec("DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999");
        maxima.clear();
    }
    QList<int> maxima;
};

TEST_P(ClosingTest, ThresholdsAmountsAndNumbers) {
    const struct {
        const char* debit;
        const char* credit;
        qint64 counterBefore;
        QStringList lines;
        qint64 counterAfter;
    } cases[] = {
        {"0.01", "0", 5, {}, 5},
        {"0", "0.01", 5, {}, 5},
        {"0.0104", "0", 5, {}, 5},
        {"0.011", "0", 5, {"5|81810001|0.01|0", "6|6221001|0|0.01"}, 7},
        {"1234.75", "10", 5, {"5|81810001|1224.75|0", "6|6221001|0|1224.75"}, 7},
        {"0", "250.456", -1, {"1|81810001|0|250.46", "2|6221001|250.46|0"}, 3},
    };
    testenv::EachLocale([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.debit) + " / " + c.credit);
            clearRuns();
            setCounter(c.counterBefore);
            addLine(101, "2024-06-30 10:00:00", c.debit, c.credit);
            const auto r = close();
            EXPECT_EQ(r.status, YearEndStatus::Done);
            EXPECT_EQ(written(), c.lines);
            EXPECT_EQ(counter(), c.counterAfter);
            // One header, even when nothing is closed.
            EXPECT_EQ(rows("SELECT data, tipo_diario_id, created_by, obs, valor, finalizado, sistema, tipo_id "
                           "FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999"),
                      QStringList{"2024-12-31 00:00:00|20|ana|Apuramento de Resultados|0|0|0|null"});
        }
    });
    // A blank target of the account's own is looked for in its ancestors, as a missing one.
    clearRuns();
    exec("UPDATE tbZUR_Contas SET apuramento = '  ' WHERE conta_id = 13");
    addLine(101, "2024-01-01 00:00:00", "12", "0");
    EXPECT_EQ(close().status, YearEndStatus::Done);
    EXPECT_EQ(written(), (QStringList{"3|81810001|12|0", "4|6221001|0|12"}));
}

TEST_P(ClosingTest, AChainClosesPassAfterPassIntoOneEntry) {
    setCounter(7);
    addLine(102, "2024-03-01 09:00:00", "0", "500");
    addLine(102, "2023-12-31 23:59:59", "0", "99");    // other years are not summed
    addLine(102, "2025-01-01 00:00:00", "0", "77");
    addLine(105, "2024-03-01 09:00:00", "10", "0");    // class 89: never closed
    addLine(104, "2024-03-01 09:00:00", "20", "0");    // 818: never closed
    const auto r = close();
    ASSERT_EQ(r.status, YearEndStatus::Done);
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(written(), (QStringList{"7|8110001|0|500", "8|7101|500|0", "9|81810001|0|500", "10|8110001|500|0"}));
    EXPECT_EQ(counter(), 11);
    // Classes 6 and 7 are walked with or without lines; 811 once it has lines; 812 never.
    EXPECT_EQ(maxima, (QList<int>{3, 4, 4}));
    EXPECT_EQ(rows("SELECT DISTINCT lancamento_id, ano, data, descrit, ref, tipo_id, related_id, conta_descrit, "
                   "sub_conta_descrit FROM tbZUR_Vazideviriv_Details WHERE lancamento_id <> 999999 AND reg_no = 8"),
              QStringList{QString::number(r.header) +
                          "|2024|2024-12-31 00:00:00|Apuramento de Resultados|Apuramento de Resultados|null|null|"
                          "Comissões|Comissões de seguros"});
    // Closing the year again finds nothing left: a header without lines.
    EXPECT_EQ(close().status, YearEndStatus::Done);
    EXPECT_EQ(count("tbZUR_Vazideviriv"), 3);
    EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 9);
}

// The target of an account without its own: the nearest ancestor code that has one, and
// of the accounts of that code, the lowest conta_id whose target is not blank; codes
// match without regard to case.
TEST_P(ClosingTest, TheTargetComesFromTheNearestCodeThatHasOne) {
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, apuramento) VALUES "
         "(9, '622', 'Serviços repetida', '   '), (25, '622', 'Serviços outra', '8110001'), "
         "(26, '622', 'Serviços terceira', '81810001'), (27, '6c', 'Letras', '81810001'), "
         "(28, '6C1', 'Letras filha', null)");
    exec("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit) VALUES (113, 28, '01', 'Letra')");
    setCounter(1);
    addLine(101, "2024-02-01 00:00:00", "40", "0");  // 6221 -> 622 (conta_id 25): 8110001
    addLine(113, "2024-02-01 00:00:00", "0", "3");   // 6C1 -> 6c: 81810001
    const auto r = close();
    ASSERT_EQ(r.status, YearEndStatus::Done);
    EXPECT_EQ(written(), (QStringList{"1|8110001|40|0", "2|6221001|0|40", "3|81810001|0|3", "4|6C101|3|0",
                                      "5|81810001|40|0", "6|8110001|0|40"}));
}

TEST_P(ClosingTest, NoSubAccountToWalkWritesNothing) {
    exec("DELETE FROM tbZUR_VuvUdedez WHERE sub_conta_id IN (101, 102, 107)");
    EXPECT_EQ(close().status, YearEndStatus::Done);
    EXPECT_EQ(count("tbZUR_Vazideviriv"), 1);
}

TEST_P(ClosingTest, TargetsThatCannotBeFollowedLeaveNothing) {
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, apuramento) VALUES (19, '63', 'Próprio', '630001'), "
         "(20, '64', 'A', '650001'), (21, '65', 'B', '640001'), (22, '66', 'Sem destino', '999999'), "
         "(23, '67', 'Sem apuramento', null)");
    exec("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit) VALUES (108, 19, '0001', 'p'), "
         "(109, 20, '0001', 'a'), (110, 21, '0001', 'b'), (111, 22, '0001', 's'), (112, 23, '0001', 'n')");
    const struct {
        int sub;
        YearEndStatus status;
        const char* code;
    } cases[] = {
        {108, YearEndStatus::Loop, "630001"},
        {109, YearEndStatus::Loop, "640001|650001"},  // either sub-account of the circle
        {111, YearEndStatus::TargetMissing, "999999"},
        {112, YearEndStatus::NoTarget, "670001"},
    };
    setCounter(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clearRuns();
        // A sub-account closed well before the failing one is undone too.
        addLine(101, "2024-02-01 00:00:00", "40", "0");
        addLine(c.sub, "2024-02-01 00:00:00", "5", "0");
        const QStringList before = snapshot();
        const auto r = close();
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(QString::fromLatin1(c.code).split('|').contains(r.code)) << r.code.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(counter(), 30);
    }
}

// The runs test their entry's date inside their transaction: a closing recorded since the
// window's own test (31 December for the closing, 1 January for the opening) writes
// nothing.
TEST_P(ClosingTest, AnEntryDateInAClosedPeriodWritesNothing) {
    addLine(101, "2024-02-01 00:00:00", "40", "0");
    addLine(201, "2024-02-01 00:00:00", "10", "0");
    setCounter(30);
    const struct {
        const char* name;
        const char* closing;
        std::function<yearend::YearEndResult()> run;
        YearEndStatus status;
    } cases[] = {
        {"closing, 31 December closed", "2024-12-31 00:00:00", [&] { return close(2024); }, YearEndStatus::ClosedPeriod},
        {"opening, 1 January closed", "2025-01-01 00:00:00", [&] { return open(2025); }, YearEndStatus::ClosedPeriod},
        {"closing, only 30 December closed", "2024-12-30 00:00:00", [&] { return close(2024); }, YearEndStatus::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuns();
        addLine(101, "2024-02-01 00:00:00", "40", "0");
        addLine(201, "2024-02-01 00:00:00", "10", "0");
        exec("DELETE FROM tbFechos");
        exec(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('%1', 0)").arg(QLatin1String(c.closing)));
        const QStringList before = snapshot();
        const auto r = c.run();
        EXPECT_EQ(r.status, c.status);
        if (c.status == YearEndStatus::Done) {
            EXPECT_NE(snapshot(), before);
        } else {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(r.header, 0);
            EXPECT_EQ(counter(), 30);
        }
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

// Each run holds the closings from its test to its commit: a closing of its entry's day
// tried meanwhile by another workstation waits and gives up, the run writes its entry,
// and the same closing is recorded once the run has committed (and then refuses the run).
// The other way round, a closing that another workstation is recording when a run begins
// and commits while the run waits for the closings refuses the run, whatever isolation
// level the database gives its sessions by default.
TEST_P(ClosingTest, ARunHoldsTheClosingsUntilItCommits) {
    const struct {
        const char* name;
        const char* day;
        std::function<yearend::YearEndResult()> run;
    } cases[] = {
        {"closing", "2024-12-31", [&] { return close(2024); }},
        {"opening", "2025-01-01", [&] { return open(2025); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuns();
        exec("DELETE FROM tbFechos");
        addLine(101, "2024-02-01 00:00:00", "40", "0");
        addLine(201, "2024-02-01 00:00:00", "10", "0");
        testsupport::ClosingRace race(testdb::shared(GetParam()).program, QString::fromLatin1(c.day));
        const QStringList before = snapshot();
        race.arm();
        const auto r = c.run();
        race.disarm();
        EXPECT_EQ(r.status, YearEndStatus::Done);
        EXPECT_NE(snapshot(), before);
        EXPECT_EQ(race.tests(), 1);
        EXPECT_TRUE(race.keptWaiting()) << (race.answers().isEmpty() ? -1 : race.answers()[0]);
        EXPECT_EQ(race.insert(), 0);
        EXPECT_EQ(c.run().status, YearEndStatus::ClosedPeriod);
        EXPECT_EQ(db().transactionDepth(), 0);

        // The closing underway when the run begins.
        clearRuns();
        exec("DELETE FROM tbFechos");
        addLine(101, "2024-02-01 00:00:00", "40", "0");
        addLine(201, "2024-02-01 00:00:00", "10", "0");
        const QStringList unclosed = snapshot();
        {
            testsupport::ClosingUnderway closing(testdb::shared(GetParam()).program, QString::fromLatin1(c.day), db());
            EXPECT_EQ(c.run().status, YearEndStatus::ClosedPeriod);
            EXPECT_TRUE(closing.committedWhileTheWriteWaited()) << closing.failure().toStdString();
        }
        EXPECT_EQ(snapshot(), unclosed);
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

TEST_P(ClosingTest, AFailureAtAnyWriteLeavesNothing) {
    addLine(102, "2024-03-01 09:00:00", "0", "500");
    addLine(101, "2024-03-01 09:00:00", "30", "0");
    setCounter(1);
    QStringList steps;
    yearend::SetStepHook([&](const QString& s) { steps << s; });
    ASSERT_EQ(close().status, YearEndStatus::Done);
    const QStringList expected = written();
    ASSERT_EQ(steps.size(), 8);  // header, six lines, commit
    for (int failAt = 0; failAt < steps.size(); ++failAt) {
        SCOPED_TRACE(steps[failAt].toStdString() + " #" + QString::number(failAt).toStdString());
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id <> 999999");
        exec("DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999");
        setCounter(1);
        const QStringList before = snapshot();
        int n = 0;
        yearend::SetStepHook([&](const QString&) {
            if (n++ == failAt) throw err::Error(err::SqlFailed, "disco cheio");
        });
        EXPECT_THROW(close(), err::Error);
        EXPECT_EQ(snapshot(), before);
        yearend::SetStepHook({});
        EXPECT_EQ(close().status, YearEndStatus::Done);
        EXPECT_EQ(written(), expected);
    }
}

TEST_P(ClosingTest, OpeningReopensClassesOneToFiveAnd81WithoutGaps) {
    testenv::EachLocale([&] {
        clearRuns();
        setCounter(7);
        addLine(201, "2024-02-01 00:00:00", "0.01", "0");
        addLine(202, "2024-02-01 00:00:00", "0.004", "0");   // below a cent: no line
        addLine(203, "2024-02-01 00:00:00", "5", "5");       // nothing
        addLine(204, "2024-12-31 23:59:59", "0", "0.01");
        addLine(103, "2024-05-01 00:00:00", "100", "40");
        addLine(201, "2025-01-01 00:00:00", "1000", "0");    // other years are not summed
        addLine(201, "2023-12-31 23:59:59", "1000", "0");
        // Classes 6, 7, 89, 9 and 82 are not reopened; 8181 is (it begins with 81).
        for (int sub : {101, 102, 105, 205, 206, 104}) addLine(sub, "2024-02-01 00:00:00", "5", "0");
        const auto r = open();
        ASSERT_EQ(r.status, YearEndStatus::Done);
        EXPECT_EQ(written(), (QStringList{"7|1101|0.01|0", "8|2101|0|0.01", "9|8110001|60|0", "10|81810001|5|0"}));
        EXPECT_EQ(counter(), 11);
        EXPECT_EQ(rows("SELECT data, tipo_diario_id, created_by, obs, valor, finalizado, sistema, tipo_id "
                       "FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999"),
                  QStringList{"2025-01-01 00:00:00|21|ana|Reabertura|0|0|0|null"});
        EXPECT_EQ(rows("SELECT DISTINCT ano, data, descrit, ref, tipo_id, related_id FROM tbZUR_Vazideviriv_Details "
                       "WHERE lancamento_id <> 999999"),
                  QStringList{"2025|2025-01-01 00:00:00|Reabertura|RA|null|null"});
        // A year without lines: no entry at all.
        EXPECT_EQ(open(2023).status, YearEndStatus::Done);
        EXPECT_EQ(count("tbZUR_Vazideviriv"), 2);
    });
}

TEST_P(ClosingTest, OpeningFailsWithoutLeavingAnything) {
    addLine(201, "2024-02-01 00:00:00", "7", "0");
    addLine(204, "2024-02-01 00:00:00", "0", "7");
    setCounter(3);
    for (int failAt = 0; failAt < 4; ++failAt) {  // header, two lines, commit
        SCOPED_TRACE(failAt);
        const QStringList before = snapshot();
        int n = 0;
        yearend::SetStepHook([&](const QString&) {
            if (n++ == failAt) throw err::Error(err::SqlFailed, "disco cheio");
        });
        EXPECT_THROW(open(), err::Error);
        EXPECT_EQ(snapshot(), before);
    }
}

INSTANTIATE_ENGINES(ClosingTest);

}  // namespace
