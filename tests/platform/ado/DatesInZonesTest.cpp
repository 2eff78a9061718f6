// Stored dates on both engines under time zones that skip a local day or hour: each day
// reads back as stored, shows as that day, and is bound, written as a literal and taken
// from a date field back unchanged. Beside them, what no day can hold: an invalid date
// and an unsigned number past the whole numbers' range are refused on both engines, and
// the server's endless time stamps are read as Null.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <limits>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "platform/ado/Connection.h"
#include "platform/dates/Dates.h"
#include "platform/error/Error.h"
#include "platform/ui/DateFields.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/Zones.h"

using testdb::Engine;

namespace {

class DatesInZonesTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        connection.open(db->program);
        const QString name = QStringLiteral("tmp_dates_%1").arg(GetParam() == Engine::Embedded ? 1 : 2);
        connection.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        connection.execute(QStringLiteral("CREATE TABLE %1 (id integer, data timestamp, n bigint)").arg(name));
        table = name;
    }

    // The row's date as the engine stores it (a text behind a mark, which no engine reads
    // as a date).
    QString storedText(int id) {
        return connection
            .openRecordset(QStringLiteral("SELECT '#' || data AS t FROM %1 WHERE id = %2").arg(table).arg(id))
            .value(0)
            .toString()
            .mid(1);
    }
    QVariant readBack(int id) {
        return connection.openRecordset(QStringLiteral("SELECT data FROM %1 WHERE id = %2").arg(table).arg(id)).value(0);
    }

    testdb::TestDatabase* db = nullptr;
    ado::Connection connection;
    QString table;
};

TEST_P(DatesInZonesTest, EachDayReadsShowsAndStoresBackAsStored) {
    int id = 0;
    for (const testenv::ZoneCase& z : testenv::ZoneTable) {
        SCOPED_TRACE(z.name);
        testenv::UnderZone zone(z.zone);
        ASSERT_TRUE(testenv::ZoneInEffect(z)) << z.zone << " is not in effect (is tzdata installed?)";
        const QString stored = z.stored();
        const QString literal = QLatin1Char('\'') + stored + QLatin1Char('\'');
        const QString shown = z.date().toString(QStringLiteral("dd-MM-yyyy"));
        // An existing row, written as the other workstations write it.
        ++id;
        connection.execute(QStringLiteral("INSERT INTO %1 (id, data) VALUES (%2, %3)").arg(table).arg(id).arg(literal));

        const QVariant v = readBack(id);
        ASSERT_EQ(v.typeId(), QMetaType::QDateTime);
        ASSERT_TRUE(v.toDateTime().isValid());
        EXPECT_EQ(v.toDateTime().date(), z.date());
        EXPECT_EQ(v.toDateTime().time(), z.time());
        EXPECT_EQ(dates::Of(v), dates::At(z.date(), z.time()));
        EXPECT_EQ(util::Format(v, QStringLiteral("dd-mm-yyyy")), shown);
        EXPECT_EQ(util::Format(v, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss")),
                  shown + z.time().toString(QStringLiteral(" HH:mm:ss")));
        EXPECT_EQ(sm::SqlField(v, sm::SqlDate), literal);

        // Saved back unchanged: bound, as a literal, and from a date field that shows it.
        connection.openRecordset(QStringLiteral("UPDATE %1 SET data = ? WHERE id = ?").arg(table), {v, id});
        EXPECT_EQ(storedText(id), stored);
        connection.execute(QStringLiteral("UPDATE %1 SET data = %2 WHERE id = %3").arg(table, sm::SqlField(v, sm::SqlDate)).arg(id));
        EXPECT_EQ(storedText(id), stored);
        QDateTimeEdit field;
        field.setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        ui::HoldStoredDates(&field);
        sm::ControlSet(&field, v, 0);
        EXPECT_EQ(field.date(), z.date());
        EXPECT_EQ(field.text(), shown);
        connection.execute(QStringLiteral("UPDATE %1 SET data = %2 WHERE id = %3").arg(table, sm::ControlSql(&field, 0)).arg(id));
        EXPECT_EQ(storedText(id), stored);

        // The day built on its own, as the windows build it, is bound and found as stored.
        const QDateTime built = dates::At(z.date(), z.time());
        EXPECT_EQ(sm::SqlField(built, sm::SqlDate), literal);
        ++id;
        connection.openRecordset(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(table), {id, built});
        EXPECT_EQ(storedText(id), stored);
        ++id;
        connection.openRecordset(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(table), {id, z.date()});
        EXPECT_EQ(storedText(id), stored.left(10) + QStringLiteral(" 00:00:00"));
        // A period that starts on the day holds it.
        EXPECT_EQ(connection
                      .openRecordset(QStringLiteral("SELECT count(*) FROM %1 WHERE id = ? AND data >= ? AND data <= ?").arg(table),
                                     {id - 1, dates::At(z.date()), dates::At(z.date(), QTime(23, 59, 59))})
                      .value(0)
                      .toInt(),
                  1);
        connection.execute(QStringLiteral("DELETE FROM %1").arg(table));
    }
}

// What the server refuses to store, the embedded engine refuses too, rather than store a
// blank text or a negative number; nothing is written.
TEST_P(DatesInZonesTest, AnInvalidDateAndAnUnsignedNumberPastTheRangeAreRefused) {
    connection.execute(QStringLiteral("INSERT INTO %1 (id, data, n) VALUES (1, '2024-03-15 00:00:00', 7)").arg(table));
    const struct {
        const char* name;
        const char* column;
        QVariant value;
    } cases[] = {
        {"invalid date-time", "data", QDateTime()},
        {"invalid day", "data", QDate()},
        {"largest unsigned", "n", QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {"unsigned one past the range", "n", QVariant::fromValue(quint64(std::numeric_limits<qint64>::max()) + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            connection.openRecordset(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = 1").arg(table, QLatin1String(c.column)),
                                     {c.value});
            ADD_FAILURE() << "stored";
        } catch (const err::Error& e) {
            EXPECT_EQ(e.number(), err::SqlFailed) << e.description().toStdString();
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_EQ(storedText(1), QStringLiteral("2024-03-15 00:00:00"));
        EXPECT_EQ(connection.openRecordset(QStringLiteral("SELECT n FROM %1 WHERE id = 1").arg(table)).value(0).toLongLong(), 7);
    }
    // The largest whole number is still stored.
    const quint64 largest = quint64(std::numeric_limits<qint64>::max());
    connection.openRecordset(QStringLiteral("UPDATE %1 SET n = ? WHERE id = 1").arg(table), {QVariant::fromValue(largest)});
    EXPECT_EQ(connection.openRecordset(QStringLiteral("SELECT n FROM %1 WHERE id = 1").arg(table)).value(0).toLongLong(),
              std::numeric_limits<qint64>::max());
}

// A time stamp with its zone is its wall-clock fields as the server answers them, in the
// session's zone, whatever the workstation's; an endless one is Null.
TEST_P(DatesInZonesTest, ServerTimeStampsWithZoneAndEndless) {
    if (GetParam() == Engine::Embedded) GTEST_SKIP() << "The embedded engine has no time stamps with a zone.";
    const testenv::ZoneCase& azores = testenv::ZoneTable[0];
    testenv::UnderZone zone(azores.zone);
    ASSERT_TRUE(testenv::ZoneInEffect(azores));
    connection.execute(QStringLiteral("SET TIME ZONE 'Asia/Kolkata'"));
    ado::Recordset r = connection.openRecordset(QStringLiteral(
        "SELECT timestamptz '2026-03-29 00:00:00+00' AS kolkata, timestamptz 'infinity' AS a, "
        "timestamptz '-infinity' AS b, timestamp 'infinity' AS c, date '-infinity' AS d, "
        "timestamptz '2026-03-28 19:00:00.25-05' AS fraction"));
    connection.execute(QStringLiteral("SET TIME ZONE 'Atlantic/Azores'"));
    ado::Recordset s = connection.openRecordset(QStringLiteral("SELECT timestamptz '2026-03-29 01:00:00+00' AS azores"));
    connection.execute(QStringLiteral("RESET TIME ZONE"));
    EXPECT_EQ(r.value(QStringLiteral("kolkata")).toDateTime(), dates::At(QDate(2026, 3, 29), QTime(5, 30)));
    EXPECT_EQ(r.value(QStringLiteral("fraction")).toDateTime(), dates::At(QDate(2026, 3, 29), QTime(5, 30, 0, 250)));
    EXPECT_EQ(s.value(QStringLiteral("azores")).toDateTime(), dates::At(QDate(2026, 3, 29), QTime(1, 0)));
    for (const char* endless : {"a", "b", "c", "d"}) {
        SCOPED_TRACE(endless);
        EXPECT_FALSE(r.value(QLatin1String(endless)).isValid());
    }
}

INSTANTIATE_ENGINES(DatesInZonesTest);

}  // namespace
