// Every literal SqlField writes runs on both engines and brings back the value it was
// given.
#include <gtest/gtest.h>

#include <QDateTime>

#include "Shared_Modules/Formats.h"
#include "platform/dates/Dates.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modData.h"
#include "tests/support/TestDatabase.h"

using sm::SqlField;

namespace {

// Runs against each database engine on its own connection to the shared test database, and
// collects the ids of the rows it inserts so TearDown can remove just those.
class SqlLiterals : public testdb::EngineTest {
protected:
    void SetUp() override {
        testdb::EngineTest::SetUp();
        // When engineAvailable() is false, db stays closed and TearDown does nothing.
        if (!engineAvailable()) return;
        db.open(testdb::shared(GetParam()).program);
    }
    void TearDown() override {
        // Deleting only the collected ids leaves other rows of the shared table alone; with no
        // inserts, the empty IN list is never sent.
        if (db.isOpen() && !ids.isEmpty())
            db.execute("DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id IN (" + ids.join(',') + ")");
    }

    // Writes one header with the literals and reads the row back.
    ado::Recordset roundTrip(const QString& obs, const QString& referencia, const QString& data,
                             const QString& valor) {
        // The four arguments are already SQL literals and are spliced in as they stand; created_by
        // gets a fixed marker.
        db.execute("INSERT INTO tbZUR_Vazideviriv (obs, referencia, data, valor, created_by) VALUES (" +
                   obs + ", " + referencia + ", " + data + ", " + valor + ", 'teste')");
        // lastIdentity is read straight after the insert on the same connection, so it names this
        // row.
        const QString id = db.lastIdentity().toString();
        ids << id;
        return db.openRecordset(
            "SELECT obs, referencia, data, valor FROM tbZUR_Vazideviriv WHERE lancamento_id = " + id);
    }

    ado::Connection db;
    QStringList ids;
};

TEST_P(SqlLiterals, TextsDatesAndNumbersComeBackAsGiven) {
    struct Case {
        QString text;
        QDateTime date;
        QString number;
        const char* amount;  // as read back, four decimals at most
    } cases[] = {
        {"O'Neil", QDateTime(QDate(2012, 10, 14), QTime(16, 4, 36)), "12,5", "12,5"},
        {"'; DROP TABLE tbFechos; --", QDateTime(QDate(1900, 1, 1), QTime(8, 0)), "-1234.5678", "-1234,5678"},
        {"João Conceição d'Água ç ã é", QDateTime(QDate(2012, 2, 29), QTime(0, 0)), " 7 ", "7"},
        {"a''b \\ % _ \" ;", QDateTime(QDate(999, 1, 2), QTime(23, 59, 59)), "0,0001", "0,0001"},
        {"  espaços  ", QDateTime(QDate(2099, 12, 31), QTime(1, 2, 3)), ".5", "0,5"},
    };
    // Each case writes the text both as SqlText and as SqlTextEmpty, the date as SqlDate and the
    // number as SqlNumber. Texts must come back trimmed and the date as dates::Fields of the given
    // one. The amount is compared in Money's comma form, so "-1234.5678" returns as -1234,5678 and
    // ".5" as 0,5.
    for (const auto& c : cases) {
        ado::Recordset rs = roundTrip(SqlField(c.text, sm::SqlText), SqlField(c.text, sm::SqlTextEmpty),
                                      SqlField(c.date, sm::SqlDate), SqlField(c.number, sm::SqlNumber));
        ASSERT_EQ(rs.recordCount(), 1) << c.text.toStdString();
        EXPECT_EQ(rs.value("obs").toString(), c.text.trimmed()) << c.text.toStdString();
        EXPECT_EQ(rs.value("referencia").toString(), c.text.trimmed());
        // value_or turns a failed ReadDate into an invalid QDateTime, so the failure shows as a
        // mismatch instead of dereferencing an empty optional.
        EXPECT_EQ(util::ReadDate(rs.value("data")).value_or(QDateTime()), dates::Fields(c.date)) << c.text.toStdString();
        // -1 is a sentinel no case expects, so a NULL or unreadable valor fails the comparison.
        EXPECT_EQ(util::Money::fromVariant(rs.value("valor")).value_or(util::Money::fromInteger(-1)).toString(),
                  QString::fromUtf8(c.amount))
            << c.number.toStdString();
    }
    // The schema is untouched by the text that looked like a statement.
    EXPECT_NO_THROW(db.openRecordset("SELECT count(*) AS n FROM tbFechos"));
}

// Blank SqlText reads back as NULL, while an invalid variant under SqlTextEmpty reads back as an
// empty but valid text. NoDate and number text that cannot be read both store NULL.
TEST_P(SqlLiterals, NullsAndEmptyTexts) {
    ado::Recordset rs = roundTrip(SqlField(QString("  "), sm::SqlText), SqlField(QVariant(), sm::SqlTextEmpty),
                                  SqlField(util::NoDate(), sm::SqlDate), SqlField(QString("abc"), sm::SqlNumber));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_FALSE(rs.value("obs").isValid());
    EXPECT_EQ(rs.value("referencia").toString(), "");
    EXPECT_TRUE(rs.value("referencia").isValid());
    EXPECT_FALSE(rs.value("data").isValid());
    EXPECT_FALSE(rs.value("valor").isValid());
}

// The values SqlValue gives, bound where SqlField's literals would stand, write the same
// rows.
TEST_P(SqlLiterals, BoundValuesWriteTheRowsTheLiteralsWrite) {
    // The cases cover what SqlField and SqlValue must agree on: apostrophes, text that looks like
    // a statement, a literal ? inside text, NoDate, a date given as text, a Money variant, and
    // NULLs.
    const struct {
        QVariant text, date, number;
    } cases[] = {
        {QString("O'Neil"), QDateTime(QDate(2012, 10, 14), QTime(16, 4, 36)), QString("12,5")},
        {QString("'; DROP TABLE tbFechos; --"), QDateTime(QDate(1900, 1, 1), QTime(8, 0)), QString("-1234.5678")},
        {QString("  espaços ? "), QDate(2099, 12, 31), QString(" 7 ")},
        {QString("  "), util::NoDate(), QString("abc")},
        {QVariant(), QString("- - -"), util::Money::fromText("0.1")->toVariant()},
        {QString("a''b \\ % _ \" ;"), QString("2012-02-29 00:00:00"), QVariant()},
    };
    // The ? placeholders are bound in order to the four SqlValue results, and RETURNING hands back
    // the new id as the first column.
    const QString insert = "INSERT INTO tbZUR_Vazideviriv (obs, referencia, data, valor, created_by) "
                           "VALUES (?, ?, ?, ?, 'teste') RETURNING lancamento_id";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        const ado::Recordset literal =
            roundTrip(SqlField(c.text, sm::SqlText), SqlField(c.text, sm::SqlTextEmpty), SqlField(c.date, sm::SqlDate),
                      SqlField(c.number, sm::SqlNumber));
        // The returned id is added to ids at once, so TearDown deletes this row too.
        const QVariant id = db.openRecordset(insert, {sm::SqlValue(c.text, sm::SqlText),
                                                      sm::SqlValue(c.text, sm::SqlTextEmpty),
                                                      sm::SqlValue(c.date, sm::SqlDate),
                                                      sm::SqlValue(c.number, sm::SqlNumber)})
                                .value(0);
        ids << id.toString();
        const ado::Recordset bound =
            db.openRecordset("SELECT obs, referencia, data, valor FROM tbZUR_Vazideviriv WHERE lancamento_id = ?", {id});
        ASSERT_EQ(bound.recordCount(), 1);
        for (const char* field : {"obs", "referencia", "data", "valor"}) {
            SCOPED_TRACE(field);
            // Validity, type id and value are compared separately, so that a NULL against an empty
            // text, or a text against a date, is told apart in the failure.
            EXPECT_EQ(bound.value(field).isValid(), literal.value(field).isValid());
            EXPECT_EQ(bound.value(field).typeId(), literal.value(field).typeId());
            EXPECT_EQ(bound.value(field), literal.value(field));
        }
    }
}

// A negative number written after an operator stays a number: the statement runs whole
// and gives the value, whatever stands before the literal.
TEST_P(SqlLiterals, ANegativeNumberAfterAnOperatorIsNoComment) {
    // In some cases the literal follows a minus with no space. An unbracketed negative would then
    // make --, which SQL reads as a line comment.
    const struct {
        const char* before;
        QVariant number;
        const char* value;  // as read back
    } cases[] = {
        {"5 -", -1, "6"},
        {"5 - ", -1, "6"},
        {"5-", QString("-1,5"), "6,5"},
        {"5 - -", -1, "4"},
        {"5 +", -2.25, "2,75"},
        {"5 *", QString(" -3 "), "-15"},
        {"10 /", -2, "-5"},
        {"7 + -", -7, "14"},
        {"5 -", util::Money::fromText("-0,5")->toVariant(), "5,5"},
        {"5 -", 1, "4"},
    };
    for (const auto& c : cases) {
        // For "5 -" and -1 the statement is SELECT 5 -(-1) AS n, 'fim' AS rest, which gives 6. The
        // trailing column proves the rest of the statement was not swallowed.
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(c.before) + SqlField(c.number, sm::SqlNumber) +
                            QStringLiteral(" AS n, 'fim' AS rest");
        SCOPED_TRACE(sql.toStdString());
        ado::Recordset rs;
        ASSERT_NO_THROW(rs = db.openRecordset(sql));
        ASSERT_EQ(rs.fieldCount(), 2);
        EXPECT_EQ(util::Money::fromVariant(rs.value("n")).value_or(util::Money::fromInteger(99)).toString(),
                  QString::fromUtf8(c.value));
        EXPECT_EQ(rs.value("rest").toString(), QStringLiteral("fim"));
    }
}

TEST_P(SqlLiterals, LikePatternsMatchWordsInOrderWithoutRegardToCase) {
    // Inserts two rows with only obs set and the other columns written as the literal null. Their
    // ids go into ids, which limits the count below to these two rows.
    roundTrip(SqlField(QString("Seguros José da Silva, Lda"), sm::SqlText), "null", "null", "null");
    roundTrip(SqlField(QString("Água d'Ouro"), sm::SqlText), "null", "null", "null");
    // SqlLike makes "josé silva" into '%josé%silva%', so the words must appear in that order. Case
    // does not matter, even for accented letters, but accents do: "jose" finds nothing. Empty
    // input gives '%%' and matches both rows.
    struct Case { const char* words; int matches; } cases[] = {
        {"josé silva", 1}, {"JOSÉ SILVA", 1}, {"jose silva", 0}, {"silva josé", 0}, {"d'ouro", 1}, {"água", 1}, {"", 2},
    };
    const QString mine = "lancamento_id IN (" + ids.join(',') + ")";
    for (const auto& c : cases) {
        ado::Recordset rs = db.openRecordset("SELECT count(*) AS n FROM tbZUR_Vazideviriv WHERE " + mine +
                                             " AND obs LIKE " + SqlField(QString::fromUtf8(c.words), sm::SqlLike));
        EXPECT_EQ(rs.value("n").toInt(), c.matches) << c.words;
    }
}

// Runs each test once for every engine.
INSTANTIATE_ENGINES(SqlLiterals);

}  // namespace
