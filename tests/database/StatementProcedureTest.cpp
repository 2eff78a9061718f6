// The statements' procedures on both engines: the closing trial balance with the
// previous period's columns, spGET_BALANCO's rows per sub-account with the links of the
// nearest linked ancestor, spGET_LUMET's per account; which lines count and which rows
// are left out.
#include <gtest/gtest.h>

#include "Shared_Modules/Money.h"
#include "platform/ado/Connection.h"
#include "tests/support/StatementsFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

QString text(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("null"); }

QString amount(const QVariant& v) {
    const auto m = util::Money::fromVariant(v);
    return m ? m->toString(QLatin1Char('.')) : QStringLiteral("null");
}

// Each row as its columns joined by "|": texts as they stand, amounts as plain decimals.
QStringList rowsOf(ado::Recordset r, const QStringList& texts, const QStringList& amounts) {
    QStringList out;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        QStringList f;
        for (const QString& c : texts) f << text(r.value(c));
        for (const QString& c : amounts) f << amount(r.value(c));
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

const QVariantList kYears = {QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-12-31 23:59:59"),
                             QStringLiteral("2023-01-01 00:00:00"), QStringLiteral("2023-12-31 23:59:59")};

class StatementProcedureTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        c.open(db->program);
        fixture::LoadStatementsLedger(c);
    }
    testdb::TestDatabase* db = nullptr;
    ado::Connection c;
};

TEST_P(StatementProcedureTest, BalanceSheetRowsPerSubAccountWithTheNearestLinks) {
    const QStringList texts = {QStringLiteral("codigo"), QStringLiteral("conta_activo"), QStringLiteral("conta_passivo")};
    const QStringList amounts = {QStringLiteral("saldo"),          QStringLiteral("saldo_ac"),
                                 QStringLiteral("saldo_devedor"),  QStringLiteral("saldo_devedor_ac"),
                                 QStringLiteral("saldo_credor"),   QStringLiteral("saldo_credor_ac")};
    // 111 through 11's blank links takes 1's; 6221 and 721 their class's; the closing
    // entries, the open one, 2025 and the unlinked 9 count nowhere; 8181 has only closing
    // lines, so no row.
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCO"), kYears), texts, amounts),
              QStringList({
                  QStringLiteral("111|A10207|null|80|0|80|0|0|0"),
                  QStringLiteral("120001|A10207|P10303|-200|1000|0|1000|200|0"),
                  QStringLiteral("21110001|A10202|P10304|500|300|500|300|0|0"),
                  QStringLiteral("21110002|A10202|P10304|-80|0|0|0|80|0"),
                  QStringLiteral("51|null|P10101|0|-1000|0|0|0|1000"),
                  QStringLiteral("6221|CA0102|null|200|0|200|0|0|0"),
                  QStringLiteral("721|null|GA0101|-500|-300|0|0|500|300"),
              }));
    // The periods are taken as given: one day of 2024 against the last second of 2023.
    const QVariantList days = {QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("2024-03-01 23:59:59"),
                               QStringLiteral("2023-12-31 23:59:59"), QStringLiteral("2023-12-31 23:59:59")};
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCO"), days), texts, {QStringLiteral("saldo"), QStringLiteral("saldo_ac")}),
              QStringList({QStringLiteral("120001|A10207|P10303|-200|0"), QStringLiteral("21110001|A10202|P10304|0|300"),
                           QStringLiteral("6221|CA0102|null|200|0"), QStringLiteral("721|null|GA0101|0|-300")}));
}

// The accounts whose lines the net result reads (8181 and below) give no row, whatever
// their links: the statement takes those lines from the net result. Without an account
// 8181 the net result reads nothing, and an account below where it would be keeps its
// rows.
TEST_P(StatementProcedureTest, BalanceSheetLeavesTheNetResultsAccountsToIt) {
    fixture::LoadResultLedger(c);
    c.execute(QStringLiteral("UPDATE tbZUR_Contas SET conta_passivo = 'P10105' WHERE codigo = '8181'"));
    const QVariantList months = {QStringLiteral("2024-03-15 00:00:00"), QStringLiteral("2024-11-30 23:59:59"),
                                 QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-12-31 23:59:59")};
    const QStringList texts = {QStringLiteral("codigo"), QStringLiteral("conta_activo"), QStringLiteral("conta_passivo")};
    const QStringList amounts = {QStringLiteral("saldo"), QStringLiteral("saldo_ac")};
    const QStringList rows = {QStringLiteral("120001|A10207|P10303|500|1800"), QStringLiteral("51|null|P10101|0|-1000"),
                              QStringLiteral("56|null|P10104|-300|-300"), QStringLiteral("72|null|GA0101|-500|-500")};
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCO"), months), texts, amounts), rows);
    c.execute(QStringLiteral("UPDATE tbZUR_Contas SET codigo = '81811' WHERE codigo = '8181'"));
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCO"), months), texts, amounts),
              rows + QStringList{QStringLiteral("818110001|null|P10105|300|0")});
}

TEST_P(StatementProcedureTest, IncomeStatementRowsPerAccount) {
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_LUMET"), kYears),
                     {QStringLiteral("codigo"), QStringLiteral("conta_activo"), QStringLiteral("conta_passivo")},
                     {QStringLiteral("saldo"), QStringLiteral("saldo_ac")}),
              QStringList({QStringLiteral("111|A10207|null|80|0"), QStringLiteral("12|A10207|P10303|-200|1000"),
                           QStringLiteral("2111|A10202|P10304|420|300"), QStringLiteral("51|null|P10101|0|-1000"),
                           QStringLiteral("6221|CA0102|null|200|0"), QStringLiteral("721|null|GA0101|-500|-300")}));
}

TEST_P(StatementProcedureTest, ClosingTrialBalanceWithThePreviousPeriodsColumns) {
    const QStringList texts = {QStringLiteral("codigo")};
    const QStringList amounts = {QStringLiteral("debitos"),    QStringLiteral("creditos"),    QStringLiteral("saldo"),
                                 QStringLiteral("debitos_ac"), QStringLiteral("creditos_ac"), QStringLiteral("saldo_ac")};
    QVariantList nine = {kYears[0], kYears[1], 1, 4, 1, QStringLiteral("8181"), QStringLiteral("818199"),
                         kYears[2], kYears[3]};
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCETE_ENCERRAMENTO"), nine), texts, amounts),
              QStringList({QStringLiteral("8181|200|500|-300|0|300|-300")}));
    // Seven arguments, or the last two Null: accumulated from 1 January to the end.
    QVariantList seven = nine.mid(0, 7);
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCETE_ENCERRAMENTO"), seven), texts, amounts),
              QStringList({QStringLiteral("8181|200|500|-300|200|500|-300")}));
    nine[7] = QVariant();
    nine[8] = QVariant();
    EXPECT_EQ(rowsOf(c.openProcedure(QStringLiteral("spGET_BALANCETE_ENCERRAMENTO"), nine), texts, amounts),
              QStringList({QStringLiteral("8181|200|500|-300|200|500|-300")}));
    // The other kinds keep their seven arguments.
    EXPECT_THROW(c.openProcedure(QStringLiteral("spGET_BALANCETE_NORMAL"), QVariantList(nine.mid(0, 8))),
                 std::exception);
}

INSTANTIATE_ENGINES(StatementProcedureTest);

}  // namespace
