// Engine details with no database behind them: how a failed server open is read, how
// embedded date texts are read, and the embedded write lock between two connections.
#include <gtest/gtest.h>

#include "platform/ado/Connection.h"
#include "platform/ado/PostgresEngine.h"
#include "platform/ado/SqliteEngine.h"
#include "platform/dates/Dates.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/Zones.h"

namespace {

TEST(EngineDetailsTest, FailedServerOpensAreReadByTheirMessage) {
    const struct {
        const char* message;
        long number;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed "
         "for user \"x\"", err::LoginRefused},
        {"FATAL:  role \"x\" does not exist", err::LoginRefused},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.1\"", err::LoginRefused},
        {"fe_sendauth: no password supplied", err::LoginRefused},
        {"FATAL:  database \"Contab\" does not exist", err::DatabaseMissing},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused", err::ServerUnreachable},
        {"timeout expired", err::ServerUnreachable},
        {"could not translate host name \"nohost\" to address", err::ServerUnreachable},
    };
    ado::ConnectionValues v;
    v.user = QStringLiteral("x");
    v.password = QStringLiteral("secret");
    v.initialCatalog = QStringLiteral("Contab");
    for (const auto& c : cases) {
        const err::Error e = ado::openError(QString::fromLatin1(c.message), v);
        EXPECT_EQ(e.number(), c.number) << c.message;
        EXPECT_FALSE(e.description().contains(v.password));
    }
}

TEST(EngineDetailsTest, EmbeddedDateTexts) {
    const QDateTime full = dates::At(QDate(2012, 10, 14), QTime(16, 4, 36));
    const struct {
        const char* text;
        bool exact;
        QDateTime expected;
    } cases[] = {
        {"2012-10-14 16:04:36", true, full},
        {"2012-10-14 16:04:36", false, full},
        {"2012-10-14T16:04:36", false, full},
        {"2012-10-14 16:04:36.250", false, full},
        {"2012-10-14", false, dates::At(QDate(2012, 10, 14))},
        {"2012-10-14 16:04", false, dates::At(QDate(2012, 10, 14), QTime(16, 4))},
        {"2012-10-14", true, QDateTime()},
        {"2012-10-14 16:04:36.250", true, QDateTime()},
        {"2012-13-14 16:04:36", true, QDateTime()},
        {"2012-02-30 00:00:00", false, QDateTime()},
        {"Rua 1234-56-78 10:0", true, QDateTime()},
        {"1234567890123456789", true, QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime d = ado::parseDateText(c.text, int(qstrlen(c.text)), c.exact);
        EXPECT_EQ(d, c.expected) << c.text;
        if (d.isValid()) EXPECT_EQ(d.timeSpec(), Qt::UTC) << c.text;
    }
}

// The ISO texts of both engines, with the server's offsets after a time stamp with its
// zone passed over: the fields stay as written.
TEST(EngineDetailsTest, IsoDateTexts) {
    const struct {
        const char* text;
        bool zoneAllowed;
        QDateTime expected;
    } cases[] = {
        {"2026-03-29", false, dates::At(QDate(2026, 3, 29))},
        {"2026-03-29 00:00:00", false, dates::At(QDate(2026, 3, 29))},
        {"2026-03-29T01:30", false, dates::At(QDate(2026, 3, 29), QTime(1, 30))},
        {"2026-03-29 05:30:00.123456", false, dates::At(QDate(2026, 3, 29), QTime(5, 30, 0, 123))},
        {"2026-03-29 05:30:00+05:30", true, dates::At(QDate(2026, 3, 29), QTime(5, 30))},
        {"2026-03-28 23:30:00.5-01", true, dates::At(QDate(2026, 3, 28), QTime(23, 30, 0, 500))},
        {"2026-03-29 05:30:00+05:30", false, QDateTime()},
        {"infinity", true, QDateTime()},
        {"-infinity", true, QDateTime()},
        {"0044-03-15 00:00:00 BC", true, QDateTime()},
        {"2026-03-29 00:00:00.", false, QDateTime()},
        {"2026-03-29 24:00:00", false, QDateTime()},
        {"", false, QDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(dates::FromIso(QString::fromLatin1(c.text), c.zoneAllowed), c.expected) << c.text;
}

// A local date-time in an hour its zone skips (the clock going from 00:00 to 01:00) is
// no valid instant, but it still holds the day and time it was given: its text is those
// fields, never no date.
TEST(EngineDetailsTest, ALocalDateTimeInASkippedHourIsWrittenAsItsFields) {
    for (const testenv::ZoneCase& zone : testenv::ZoneTable) {
        const testenv::UnderZone under(zone.zone);
        ASSERT_TRUE(testenv::ZoneInEffect(zone)) << zone.name;
        const QString fields = QString::asprintf("%04d-%02d-%02d %02d:%02d:00", zone.skippedYear, zone.skippedMonth,
                                                 zone.skippedDay, zone.skippedHour, zone.skippedMinute);
        EXPECT_EQ(dates::Text(zone.skippedLocal()), fields) << zone.name;
        const QDateTime dayAfter(zone.skippedDate().addDays(1), QTime(zone.skippedHour, zone.skippedMinute));
        EXPECT_EQ(dates::Text(dayAfter), dayAfter.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << zone.name;
    }
    EXPECT_EQ(dates::Text(QDateTime()), QString());
}

TEST(EngineDetailsTest, EmbeddedWriteTransactionsExcludeEachOther) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Embedded);
    ado::ConnectionValues quick = db.program;
    quick.timeoutSeconds = 1;
    ado::Connection a, b;
    a.open(db.program);
    b.open(quick);
    a.beginWriteTrans();
    try {
        b.beginWriteTrans();
        ADD_FAILURE() << "two write transactions at once";
    } catch (const err::Error& e) {
        EXPECT_EQ(e.number(), err::DatabaseBusy);
    }
    EXPECT_EQ(b.transactionDepth(), 0);
    a.commitTrans();
    b.beginWriteTrans();
    EXPECT_EQ(b.transactionDepth(), 1);
    b.rollbackTrans();
}

}  // namespace
