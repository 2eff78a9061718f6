// The embedded engine's maior_por_chave: a statement's first key is left to the statement
// (Null), the next are looked up alone; then a statement whose look-ups were cheap answers
// the rest itself (Null), and one whose look-ups were dear reads every key at once and
// answers the rest from that, with the value of each key's greatest row in the engine's
// order of values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include "tests/platform/ado/SumsFixture.h"

namespace {

class GreatestByKeyTest : public SumsFixture {
protected:
    void SetUp() override {
        SumsFixture::SetUp();
        // r: the rows of each key k with a value v and the order (o1, o2); keys 1 to 40.
        run("CREATE TABLE r (k INTEGER, v TEXT, o1, o2)");
        run("CREATE TABLE keys (k INTEGER PRIMARY KEY)");
        run("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 40) INSERT INTO keys SELECT k FROM n");
        // Every key: a date, then numbers where the dates tie, negative ones, Null below them.
        run("INSERT INTO r SELECT k, 'a' || k, '2024-01-01', 5 FROM keys");
        run("INSERT INTO r SELECT k, 'b' || k, '2025-01-01', NULL FROM keys WHERE k % 2 = 0");
        run("INSERT INTO r SELECT k, 'c' || k, '2025-01-01', -10 FROM keys WHERE k % 2 = 0");
        run("INSERT INTO r SELECT k, 'd' || k, '2025-01-01', -2 FROM keys WHERE k % 4 = 0");
        // A number compares below a text; a real between whole numbers.
        run("INSERT INTO r SELECT k, 'e' || k, 20250101, 99 FROM keys WHERE k % 3 = 0");
        run("INSERT INTO r SELECT k, 'f' || k, '2025-01-01', -2.5 FROM keys WHERE k % 8 = 0");
        // Keys 37 to 40 have no row; key 36's greatest row has no value.
        run("DELETE FROM r WHERE k > 36");
        run("INSERT INTO r VALUES (36, NULL, '2026-01-01', 0)");
        // Rows of other keys, so that a look-up that reads every row reads many.
        run("WITH RECURSIVE n(k) AS (SELECT 100 UNION ALL SELECT k + 1 FROM n WHERE k < 2099) "
            "INSERT INTO r SELECT k, 'x', '2024-01-01', 0 FROM n");
    }
    // Each key's value as the statement gives it, in key order.
    QStringList answers(const char* one, const char* all, int leave = 1) {
        return rows(QStringLiteral("SELECT k, COALESCE(maior_por_chave(k, '%1', '%2', 'none', %3), 'caller') FROM keys ORDER BY k")
                        .arg(QLatin1String(one), QLatin1String(all))
                        .arg(leave));
    }
    // The greatest row of each key looked up alone; the first as the statement's own.
    QStringList expected(int from, int to) {
        QStringList out;
        for (int k = from; k <= to; ++k)
            out += rows(QStringLiteral("SELECT %1, COALESCE((SELECT v FROM r WHERE k = %1 ORDER BY o1 DESC, o2 DESC LIMIT 1), 'none')")
                            .arg(k));
        return out;
    }
};

const char* const kAll = "SELECT k, v, o1, o2 FROM r";
// A look-up of one key through no index: every row is read for each key.
const char* const kOneDear = "SELECT v FROM r WHERE k = ?1 ORDER BY o1 DESC, o2 DESC LIMIT 1";

TEST_F(GreatestByKeyTest, DearLookUpsGiveWayToOneReadingOfEveryKey) {
    QStringList all = expected(1, 40);
    all[0] = QStringLiteral("i:1|t:caller");
    EXPECT_EQ(answers(kOneDear, kAll), all);
    // The keys after the first eight come from the reading of every key: here it tells
    // its rows apart.
    const QStringList mixed = answers(kOneDear, "SELECT k, ''all:'' || v, o1, o2 FROM r");
    ASSERT_EQ(mixed.size(), 40);
    EXPECT_EQ(mixed.mid(1, 8), expected(2, 9));
    EXPECT_EQ(mixed[9], QStringLiteral("i:10|t:all:c10"));
    EXPECT_EQ(mixed[35], QStringLiteral("i:36|t:none"));
    EXPECT_EQ(mixed[39], QStringLiteral("i:40|t:none"));
}

TEST_F(GreatestByKeyTest, CheapLookUpsLeaveTheRestToTheStatement) {
    run("CREATE INDEX ixR ON r (k, o1, o2)");
    const QStringList got = answers(kOneDear, kAll);
    ASSERT_EQ(got.size(), 40);
    EXPECT_EQ(got[0], QStringLiteral("i:1|t:caller"));
    EXPECT_EQ(got.mid(1, 8), expected(2, 9));
    for (int i = 9; i < 40; ++i) EXPECT_EQ(got[i], QStringLiteral("i:%1|t:caller").arg(i + 1));
    // A statement that may not look keys up itself gets every key from the look-ups.
    EXPECT_EQ(answers(kOneDear, kAll, 0), expected(1, 40));
    // Key 36, the second of its statement, has no value.
    EXPECT_EQ(rows(QStringLiteral("SELECT k, maior_por_chave(k, '%1', '%2', 'none', 1) FROM keys WHERE k IN (1, 36) ORDER BY k")
                       .arg(QLatin1String(kOneDear), QLatin1String(kAll))),
              (QStringList{QStringLiteral("i:1|n"), QStringLiteral("i:36|t:none")}));
}

TEST_F(GreatestByKeyTest, AStatementThatFailsSaysWhy) {
    QString error;
    rows(QStringLiteral("SELECT maior_por_chave(k, 'SELECT v FROM nowhere', '%1', 0, 0) FROM keys").arg(QLatin1String(kAll)),
         &error);
    EXPECT_TRUE(error.contains(QLatin1String("nowhere"))) << error.toStdString();
}

}  // namespace
