// Stored procedures on both engines: arguments bound in order, never pasted into the
// text; dates handed over as the day and time the caller gave, whatever the time zones.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"

using testdb::Engine;

namespace {

class ProcedureTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        c.open(db->program);
        // A procedure of this test's own that hands its arguments back.
        if (GetParam() == Engine::Embedded) {
            c.execute(QStringLiteral(
                "INSERT OR REPLACE INTO tbProcedures (name, parameters, body) VALUES "
                "('spECO', '@Texto,@Quando,@Numero', "
                "'SELECT @Texto AS texto, @Quando AS quando, @Numero AS numero, "
                "CASE WHEN @Quando >= ''2024-03-31 23:00:00'' THEN 1 ELSE 0 END AS tarde')"));
        } else {
            ado::runScript(c, QStringLiteral(
                "DROP FUNCTION IF EXISTS speco(text, text, integer);\n"
                "CREATE FUNCTION speco(p_texto text, p_quando text, p_numero integer)\n"
                "RETURNS TABLE (texto text, quando text, numero integer, tarde integer)\n"
                "LANGUAGE sql AS $$ SELECT p_texto, to_char(p_quando::timestamp, 'YYYY-MM-DD HH24:MI:SS'), "
                "p_numero, CASE WHEN p_quando::timestamp >= '2024-03-31 23:00:00' THEN 1 ELSE 0 END $$"));
        }
    }
    // The date a procedure handed back, as text.
    static QString when(const ado::Recordset& r) {
        const QVariant v = r.value(QStringLiteral("quando"));
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    }
    long errorOf(const QString& name, const QVariantList& args) {
        try {
            c.openProcedure(name, args);
        } catch (const err::Error& e) {
            return e.number();
        }
        return 0;
    }
    testdb::TestDatabase* db = nullptr;
    ado::Connection c;
};

TEST_P(ProcedureTest, ArgumentsAreBoundAsTheyAre) {
    const struct {
        QVariant text;
        QString expected;
    } cases[] = {
        {QStringLiteral("1'2"), QStringLiteral("1'2")},
        {QStringLiteral("'); DROP TABLE tbZUR_Contas; --"), QStringLiteral("'); DROP TABLE tbZUR_Contas; --")},
        {QString::fromUtf8("Regularizações € \\"), QString::fromUtf8("Regularizações € \\")},
        {QString(), QString()},
    };
    for (const auto& k : cases) {
        ado::Recordset r = c.openProcedure(QStringLiteral("spECO"), {k.text, QVariant(), 7});
        ASSERT_EQ(r.recordCount(), 1);
        EXPECT_EQ(r.value(QStringLiteral("texto")).toString(), k.expected);
        EXPECT_EQ(r.value(QStringLiteral("numero")).toLongLong(), 7);
    }
    EXPECT_NO_THROW(c.openRecordset(QStringLiteral("SELECT count(*) FROM tbZUR_Contas")));
}

TEST_P(ProcedureTest, ADateArrivesOnTheDayAndAtTheHourGiven) {
    // A late evening line must not move to the next day on a server in another zone.
    c.execute(GetParam() == Engine::Server ? QStringLiteral("SET TIME ZONE 'Pacific/Auckland'")
                                           : QStringLiteral("SELECT 1"));
    const QDateTime lateLocal(QDate(2024, 3, 31), QTime(23, 30));
    const QDateTime lateUtc(QDate(2024, 3, 31), QTime(23, 30), Qt::UTC);
    for (const QVariant& moment :
         {QVariant(lateLocal), QVariant(lateUtc), QVariant(QStringLiteral("2024-03-31 23:30:00"))}) {
        ado::Recordset r = c.openProcedure(QStringLiteral("spECO"), {QStringLiteral("x"), moment, 1});
        EXPECT_EQ(when(r), QStringLiteral("2024-03-31 23:30:00"));
        EXPECT_EQ(r.value(QStringLiteral("tarde")).toLongLong(), 1);
    }
    ado::Recordset day = c.openProcedure(QStringLiteral("spECO"), {QStringLiteral("x"), QDate(2024, 3, 31), 1});
    EXPECT_EQ(when(day), QStringLiteral("2024-03-31 00:00:00"));
}

TEST_P(ProcedureTest, ArgumentsLeftOutAreNull) {
    if (GetParam() == Engine::Server) GTEST_SKIP() << "A server function takes the arguments it declares.";
    ado::Recordset r = c.openProcedure(QStringLiteral("SPeco"), {QStringLiteral("só o texto")});
    EXPECT_EQ(r.value(QStringLiteral("texto")).toString(), QString::fromUtf8("só o texto"));
    EXPECT_FALSE(r.value(QStringLiteral("quando")).isValid());
    EXPECT_FALSE(r.value(QStringLiteral("numero")).isValid());
}

TEST_P(ProcedureTest, UnknownProceduresAndWrongCallsFail) {
    EXPECT_EQ(errorOf(QStringLiteral("spNAO_EXISTE"), {}), err::SqlFailed);
    EXPECT_EQ(errorOf(QStringLiteral("spECO"), {1, 2, 3, 4}), err::SqlFailed);
    // A name is a name, never a piece of SQL.
    EXPECT_EQ(errorOf(QStringLiteral("spECO('a','b',1); DROP TABLE tbZUR_Contas; --"), {}), err::SqlFailed);
    EXPECT_EQ(errorOf(QStringLiteral(""), {}), err::SqlFailed);
    EXPECT_NO_THROW(c.openRecordset(QStringLiteral("SELECT count(*) FROM tbZUR_Contas")));
    c.close();
    EXPECT_EQ(errorOf(QStringLiteral("spECO"), {}), err::ConnectionClosed);
}

INSTANTIATE_ENGINES(ProcedureTest);

}  // namespace
