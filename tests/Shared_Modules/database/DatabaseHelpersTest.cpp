/*
 * Checks, on each database engine, modFechos' closing-date tests IsClosedDate and
 * IsClosedForWrite, and InTransaction and ServerDate, which follow the shared connection
 * sm::Module().SqlServer. Each test starts from an empty tbFechos and a cleared error log, writes
 * closing rows through its own connection, and checks that nothing was reported unless a failure
 * is expected. TearDown closes the shared connection so its state does not carry over.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modSession.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

namespace {

// Builds a local QDateTime; the time parts default to midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class DatabaseHelpers : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // After a skip or fatal failure in the base SetUp the test body does not run, so nothing
        // is opened.
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        cn.open(db->program);
        // Emptying tbFechos means each test sees only the closings it writes.
        cn.execute(QStringLiteral("DELETE FROM tbFechos"));
        reportlog::clear();
    }
    void TearDown() override { sm::Module().SqlServer.close(); }

    // A closing row; anulado "null" for none.
    void closing(const char* when, const char* anulado) {
        // when goes in quoted, as text each engine parses its own way; anulado goes in bare, so
        // "null" writes a NULL.
        cn.execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('%1', %2)")
                       .arg(QLatin1String(when), QLatin1String(anulado)));
    }

    testdb::TestDatabase* db = nullptr;
    ado::Connection cn;
};

// Only rows with anulado NULL or 0 count. A date is closed up to the end of the latest such
// closing's day, whatever its time: 31-12-2011 23:59:59 is closed though the row says 10:00, and 1
// January 2012 is open. QDate and dd-MM-yyyy or ISO text are read like QDateTime.
TEST_P(DatabaseHelpers, ClosedUpToTheEndOfTheLatestClosingDay) {
    closing("2010-06-30 00:00:00", "null");
    closing("2011-12-31 10:00:00", "0");
    closing("2012-06-30 00:00:00", "1");  // annulled: does not count
    struct Case {
        QVariant date;
        bool closed;
    } cases[] = {
        {at(2011, 12, 31, 23, 59, 59), true},
        {at(2012, 1, 1), false},
        {at(2011, 12, 31), true},
        {at(2011, 12, 31, 10, 0, 1), true},
        {at(2005, 1, 1), true},
        {at(2012, 6, 30), false},
        {QDate(2011, 12, 31), true},
        {QDate(2012, 1, 1), false},
        {QStringLiteral("31-12-2011 23:59:59"), true},
        {QStringLiteral("2012-01-01 00:00:00"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        EXPECT_EQ(sm::IsClosedDate(c.date, cn), c.closed);
    }
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Closings are compared as dates, whatever form another program wrote them in: in the
// embedded engine, whose dates are texts, "15-12-2023" is later than "2023-06-30 ..." (the
// server's column takes dates alone). The test of a write answers alike for any of its
// dates.
TEST_P(DatabaseHelpers, ClosingsCompareAsDatesWhateverTheirForm) {
    closing("2023-06-30 00:00:00", "0");
    closing(GetParam() == testdb::Engine::Embedded ? "15-12-2023" : "2023-12-15 00:00:00", "null");
    closing(GetParam() == testdb::Engine::Embedded ? "31-12-2023 10:00:00" : "2023-12-31 10:00:00", "1");
    const struct {
        QDateTime date;
        bool closed;
    } cases[] = {
        {at(2023, 12, 1), true},
        {at(2023, 12, 15, 23, 59, 59), true},
        {at(2023, 12, 16), false},
        {at(2024, 3, 15), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(sm::IsClosedDate(c.date, cn), c.closed);
        cn.beginWriteTrans();
        // The invalid date and 2 January 2024 do not close the list, so the answer follows c.date.
        // Rolling back leaves nothing for the next case.
        EXPECT_EQ(sm::IsClosedForWrite(cn, {QVariant(), at(2024, 1, 2), c.date}), c.closed);
        cn.rollbackTrans();
    }
    cn.beginWriteTrans();
    // An empty list answers false.
    EXPECT_FALSE(sm::IsClosedForWrite(cn, {}));
    cn.rollbackTrans();
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

TEST_P(DatabaseHelpers, NothingClosedWithoutAClosingInForce) {
    EXPECT_FALSE(sm::IsClosedDate(at(1990, 1, 1), cn));  // empty table
    closing("2011-12-31 10:00:00", "1");
    // -1 is not in force either, so with only these two rows no date is closed.
    closing("2012-12-31 10:00:00", "-1");
    EXPECT_FALSE(sm::IsClosedDate(at(1990, 1, 1), cn));
    EXPECT_FALSE(sm::IsClosedDate(at(2011, 12, 31), cn));
}

TEST_P(DatabaseHelpers, NullDateIsOpenWithoutAQuery) {
    closing("2011-12-31 10:00:00", "0");
    cn.close();  // a query would fail and answer true
    // Both an invalid QVariant and a null QDateTime answer false without touching the closed
    // connection.
    EXPECT_FALSE(sm::IsClosedDate(QVariant(), cn));
    EXPECT_FALSE(sm::IsClosedDate(QVariant(QMetaType::fromType<QDateTime>()), cn));
}

TEST_P(DatabaseHelpers, AFailingTestCountsAsClosed) {
    // A closed connection: true, and error 3709 is not reported.
    ado::Connection closed;
    EXPECT_TRUE(sm::IsClosedDate(at(2000, 1, 1), closed));
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // A database without the table: true, and reported.
    auto empty = testdb::create(GetParam(), false);
    ado::Connection bare;
    bare.open(empty->program);
    // The failing query answers true and leaves exactly one report naming modFechos and
    // IsClosedDate.
    EXPECT_TRUE(sm::IsClosedDate(at(2000, 1, 1), bare));
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("|modFechos|IsClosedDate|Error Number = ")))
        << reports[0].toStdString();
    bare.close();
}

TEST_P(DatabaseHelpers, InTransactionFollowsTheSharedConnection) {
    // InTransaction reads only the shared connection: begin sets it, commit or rollback clears it,
    // and a closed connection answers false.
    ado::Connection& shared = sm::Module().SqlServer;
    EXPECT_FALSE(sm::InTransaction());  // closed
    shared.open(db->program);
    EXPECT_FALSE(sm::InTransaction());
    shared.beginTrans();
    EXPECT_TRUE(sm::InTransaction());
    shared.commitTrans();
    EXPECT_FALSE(sm::InTransaction());
    shared.beginTrans();
    EXPECT_TRUE(sm::InTransaction());
    shared.rollbackTrans();
    EXPECT_FALSE(sm::InTransaction());
    shared.close();
    EXPECT_FALSE(sm::InTransaction());
}

TEST_P(DatabaseHelpers, ServerDateIsNowOrNull) {
    EXPECT_FALSE(sm::ServerDate().isValid());  // closed
    sm::Module().SqlServer.open(db->program);
    const QVariant now = sm::ServerDate();
    // A valid answer holds a QDateTime, not text, and has its milliseconds dropped.
    ASSERT_EQ(now.metaType().id(), QMetaType::QDateTime);
    // The server's clock, to the second; a day's margin covers any time zone.
    EXPECT_LT(std::abs(now.toDateTime().secsTo(QDateTime::currentDateTime())), 86400);
    EXPECT_EQ(now.toDateTime().time().msec(), 0);
    sm::Module().SqlServer.close();
    EXPECT_FALSE(sm::ServerDate().isValid());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Runs each test once for every engine.
INSTANTIATE_ENGINES(DatabaseHelpers);

}  // namespace
