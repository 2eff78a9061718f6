// The embedded engine's somas_agrupadas gives, group by group, what GROUP BY with the
// exact SUM gives: the same keys (Null among them), the same sums of the same type, in
// key order, under each locale of the table.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>

#include "tests/platform/ado/SumsFixture.h"
#include "tests/support/Locales.h"

namespace {

class GroupedSumsFixture : public SumsFixture {
protected:
    QStringList grouped(const QString& where = QStringLiteral("1")) {
        return rows(QStringLiteral("SELECT g.value ->> 0, g.value ->> 1, g.value ->> 2, g.value ->> 3 "
                                   "FROM json_each((SELECT somas_agrupadas(2, a, b, x, y) FROM t WHERE %1)) g")
                        .arg(where));
    }
    QStringList byGroupBy(const QString& where = QStringLiteral("1")) {
        return rows(QStringLiteral("SELECT a, b, SUM(x), SUM(y) FROM t WHERE %1 GROUP BY a, b ORDER BY a, b").arg(where));
    }
    // The first row that differs, or "" when none does.
    static std::string firstDifference(const QStringList& got, const QStringList& expected) {
        for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i) {
            const QString g = got.value(i, QStringLiteral("(none)")), e = expected.value(i, QStringLiteral("(none)"));
            if (g != e) return QStringLiteral("row %1: %2, expected %3").arg(i).arg(g, e).toStdString();
        }
        return {};
    }
};

// Rows of t in eight groups of (a, b), each a case of the sums.
const char* const kGroups =
    "INSERT INTO t VALUES "
    // whole numbers only: a whole sum
    "(1, 1, 10, 5), (1, 1, -3, NULL), "
    // amounts whose binary sum drifts
    "(1, 2, 0.1, 0.2), (1, 2, 0.2, 0.1), (1, 2, 0.3, -0.3), "
    // Null keys, alone and with others
    "(NULL, NULL, 1.5, 1), (NULL, 2, 2.25, NULL), (2, NULL, 7, 0.0001), (2, NULL, 8, 0.0002), "
    // no value at all in a column: Null
    "(3, 1, NULL, NULL), (3, 1, NULL, 4.5), "
    // beyond 2^53 ten-thousandths, and near the largest amounts
    "(4, 1, 999999999999.99, 123456789012.3456), (4, 1, 999999999999.99, 0.0001), "
    "(4, 1, -0.01, 0.0001), "
    // negative keys, and keys beyond 32 bits
    "(-5, 9000000000, 1.1, 2.2), (-5, 9000000000, 2.2, 3.3)";

using GroupedSumsTest = testenv::UnderEachLocale<GroupedSumsFixture>;

TEST_P(GroupedSumsTest, SameGroupsAndSumsAsGroupBy) {
    run(kGroups);
    const QStringList expected = byGroupBy();
    ASSERT_EQ(expected.size(), 8);
    EXPECT_EQ(firstDifference(grouped(), expected), "");
    EXPECT_EQ(firstDifference(grouped(QStringLiteral("a > 1")), byGroupBy(QStringLiteral("a > 1"))), "");
}

// somas_e_saldo gives each group's two sums as SUM gives them and its balance, the debits
// less the credits (Null as 0), as the exact difference of the two, of the type of the sum
// of each row's difference.
TEST_P(GroupedSumsTest, TwoAmountsAndTheirBalanceInOnePass) {
    run(kGroups);
    const QStringList groups = rows(QStringLiteral("SELECT DISTINCT a, b FROM t ORDER BY a, b"));
    ASSERT_EQ(groups.size(), 8);
    for (const QString& group : groups) {
        // "i:1|n": a IS 1 AND b IS NULL
        QStringList keys = group.split(QLatin1Char('|'));
        for (QString& k : keys) k = k == QLatin1String("n") ? QStringLiteral("NULL") : k.mid(2);
        const QString where = QStringLiteral("a IS %1 AND b IS %2").arg(keys.value(0), keys.value(1));
        QString gotError, expectedError;
        const QStringList got = rows(
            QStringLiteral("SELECT m ->> '$[0][0]', m ->> '$[0][1]', m ->> '$[0][2]' FROM (SELECT somas_e_saldo(x, y) AS m FROM t WHERE %1)")
                .arg(where),
            &gotError);
        // The difference summed exactly: the debits and the credits taken away, as rows of
        // their own.
        const QStringList expected = rows(
            QStringLiteral("SELECT SUM(x), SUM(y), (SELECT SUM(v) FROM (SELECT x AS v FROM t WHERE %1 UNION ALL SELECT -y FROM t WHERE %1)) FROM t WHERE %1")
                .arg(where),
            &expectedError);
        EXPECT_EQ(got, expected) << qPrintable(where);
        // Group 4's balance has more digits than a double holds: both fail alike.
        EXPECT_EQ(gotError, expectedError) << qPrintable(where);
        EXPECT_EQ(got.isEmpty(), group.startsWith(QLatin1String("i:4|"))) << qPrintable(where);
    }
    // Where each row's difference is exact, the balance is their sum, type and all.
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_e_saldo(x, y) ->> '$[0][2]' FROM t WHERE a < 4")),
              rows(QStringLiteral("SELECT SUM(COALESCE(x, 0) - COALESCE(y, 0)) FROM t WHERE a < 4")));

    // Rows with no amount at all: two Nulls and a whole 0, as each row's difference sums.
    run("INSERT INTO t VALUES (8, 1, NULL, NULL)");
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_e_saldo(x, y) FROM t WHERE a = 8")),
              QStringList{QStringLiteral("t:[[null,null,0]]")});
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_e_saldo(x, y) FROM t WHERE a = 9")), QStringList{QStringLiteral("t:[]")});

    // Totals no double holds, and a balance past every amount, fail the statement.
    run("INSERT INTO t VALUES (7, 1, 9000000000000000000, 0), (7, 1, 9000000000000000000, 0), "
        "(6, 1, 1e31, 0), (6, 1, 0, -1e31)");
    for (const char* where : {"a = 7", "a = 6"}) {
        QString error;
        rows(QStringLiteral("SELECT somas_e_saldo(x, y) FROM t WHERE %1").arg(QLatin1String(where)), &error);
        EXPECT_FALSE(error.isEmpty()) << where;
    }
}

TEST_P(GroupedSumsTest, ManyRowsInManyGroups) {
    // 30,000 rows in 3,001 groups, summed in any order they come.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
        "INSERT INTO t SELECT (i * 7919) % 3001, NULL, (i % 1000) / 100.0 + 0.0001, -i / 3.0 FROM n");
    const QStringList expected = byGroupBy();
    ASSERT_EQ(expected.size(), 3001);
    EXPECT_EQ(firstDifference(grouped(), expected), "");
}

TEST_P(GroupedSumsTest, NoRowsAndWrongCalls) {
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_agrupadas(2, a, b, x) FROM t")), QStringList{QStringLiteral("t:[]")});
    EXPECT_TRUE(grouped().isEmpty());
    // Keys only: the groups themselves.
    run("INSERT INTO t VALUES (2, 1, 1, 1), (1, 1, 1, 1), (2, 1, 5, 5)");
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_agrupadas(2, a, b) FROM t")), QStringList{QStringLiteral("t:[[1,1],[2,1]]")});

    run("INSERT INTO t VALUES ('x', 1, 1, 1)");
    const struct {
        const char* call;
        const char* error;
    } wrong[] = {
        {"somas_agrupadas(2, a, b, x)", "somas_agrupadas: a key is not a whole number"},
        {"somas_agrupadas(1, b + 0.5, y)", "somas_agrupadas: a key is not a whole number"},
        {"somas_agrupadas(3, a, b)", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas('2', a, b)", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas(9, a, a, a, a, a, a, a, a, a)", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas()", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas(NULL, a)", "somas_agrupadas: wrong number of keys or values"},
    };
    for (const auto& w : wrong) {
        QString error;
        rows(QStringLiteral("SELECT %1 FROM t").arg(QLatin1String(w.call)), &error);
        EXPECT_EQ(error, QLatin1String(w.error)) << w.call;
    }

    // Sums past what SUM gives fail as SUM fails.
    run("INSERT INTO t VALUES (7, 1, 9000000000000000000, 1e31), (7, 1, 9000000000000000000, 0)");
    for (const char* column : {"x", "y"}) {
        QString grouped, summed;
        rows(QStringLiteral("SELECT somas_agrupadas(1, b, %1) FROM t WHERE a = 7").arg(QLatin1String(column)), &grouped);
        rows(QStringLiteral("SELECT SUM(%1) FROM t WHERE a = 7").arg(QLatin1String(column)), &summed);
        EXPECT_FALSE(summed.isEmpty()) << column;
        EXPECT_EQ(grouped, summed) << column;
    }
}

INSTANTIATE_LOCALES(GroupedSumsTest);

}  // namespace
