// The embedded engine's exact sums at their edges, SUM and somas_agrupadas alike, under
// each locale of the table: a total comes back exactly, as the double that stands for it
// (beyond 2^53 ten-thousandths too), or the statement fails with a clear error: a total no
// double stands for, a total past what the sum keeps (in SUM's step, in its inverse in the
// window form, in somas_agrupadas), a single value beyond any amount. Reals beyond 10^11
// are summed as the decimals they stand for.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/ado/SumsFixture.h"
#include "tests/support/Locales.h"

namespace {

class ExactSumsFixture : public SumsFixture {
protected:
    // The value of a one-cell result as "i:<whole>", "r:<the decimal the double stands
    // for>" or "error:<message>".
    std::string valueOf(const QString& sql) {
        QString error;
        const QStringList r = rows(sql, &error);
        if (!error.isEmpty()) return "error:" + error.toStdString();
        if (r.size() != 1) return "rows:" + r.join(QLatin1Char(';')).toStdString();
        if (!r[0].startsWith(QLatin1String("r:"))) return r[0].toStdString();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        sqlite3_step(st);
        const double d = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        char text[400];
        const auto end = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed).ptr;
        return "r:" + std::string(text, end);
    }
};

using ExactSumsTest = testenv::UnderEachLocale<ExactSumsFixture>;

struct Part {
    double value;
    int rows;
};

TEST_P(ExactSumsTest, TotalsComeBackExactOrFailTheStatement) {
    const double big = std::ldexp(1.0, 99);  // 6.3e29, a whole double: its decimal is exact
    const struct {
        const char* what;
        const char* values;  // SQL values of x, or
        std::vector<Part> parts;
        const char* expected;
    } cases[] = {
        {"amounts whose binary sum drifts", "0.1, 0.2, -0.3", {}, "r:0"},
        {"the sum of 1234.75 and 10", "1234.75, 10", {}, "r:1244.75"},
        {"beyond 2^53 ten-thousandths, a double holds it", "999999999999.99, 999999999999.99, -0.01", {},
         "r:1999999999999.97"},
        {"reals beyond 10^11 are the decimals they stand for", nullptr,
         {{7130755418172.174, 1000}, {-7130755418172.0, 1000}}, "r:174"},
        {"no double holds the total", nullptr, {{70638913451223.5, 1}, {0.07, 1}},
         "error:the total 70638913451223.5700 has more digits than a real number holds: it cannot be returned "
         "exactly"},
        {"whole numbers up to 64 bits", "9223372036854775807, 0", {}, "i:9223372036854775807"},
        {"whole numbers past 64 bits", "9000000000000000000, 9000000000000000000", {}, "error:integer overflow"},
        {"a value beyond any amount", "1, 1.1e30", {}, "error:numeric overflow"},
        {"the most the total holds", nullptr, {{big, 26843}}, "r:17013772530963180912188002070953984"},
        {"one value more", nullptr, {{big, 26844}}, "error:numeric overflow: the total is out of range"},
        {"the most below zero", nullptr, {{-big, 26843}}, "r:-17013772530963180912188002070953984"},
        {"one value more below zero", nullptr, {{-big, 26844}}, "error:numeric overflow: the total is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("DELETE FROM t");
        if (c.values)
            run(("INSERT INTO t (a, b, x) SELECT 1, 1, column1 FROM (VALUES (" +
                 QString::fromLatin1(c.values).replace(QStringLiteral(", "), QStringLiteral("), (")) + "))")
                    .toUtf8()
                    .constData());
        for (const Part& p : c.parts) insert(1, std::vector<double>(size_t(p.rows), p.value));
        EXPECT_EQ(valueOf(QStringLiteral("SELECT SUM(x) FROM t")), c.expected);
        EXPECT_EQ(valueOf(QStringLiteral("SELECT g.value ->> 1 FROM json_each((SELECT somas_agrupadas(1, a, x) "
                                                "FROM t)) g")),
                  c.expected);
    }
}

TEST_P(ExactSumsTest, TheWindowFormTakesValuesAwayExactlyAndFailsPastTheLimit) {
    // -2^99, then 2^99 26,844 times, then 0, in frames of 26,845 rows: the frame of every
    // row holds the total exactly until the last, whose frame loses the -2^99 it began with.
    const double big = std::ldexp(1.0, 99);
    insert(1, {-big});
    insert(1, std::vector<double>(26844, big));
    insert(1, {0.0});
    const QString sql = QStringLiteral("SELECT SUM(x) OVER (ORDER BY rowid ROWS BETWEEN 26844 PRECEDING AND CURRENT ROW) "
                                       "FROM t ORDER BY rowid");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
    int row = 0, rc;
    double last = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++row;
        last = sqlite3_column_double(st, 0);
        ASSERT_EQ(last, std::ldexp(double(row - 2), 99)) << "row " << row;
    }
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_EQ(std::string(sqlite3_errmsg(db)), "numeric overflow: the total is out of range");
    sqlite3_finalize(st);
    EXPECT_EQ(row, 26845);
    EXPECT_EQ(last, std::ldexp(26843.0, 99));

    // Small amounts leave the frame exactly too.
    run("DELETE FROM t");
    run("INSERT INTO t (a, x) VALUES (1, 0.1), (1, 0.2), (1, 0.3), (1, -0.6), (1, 1234.75)");
    EXPECT_EQ(rows(QStringLiteral("SELECT SUM(x) OVER (ORDER BY rowid ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) "
                                  "FROM t ORDER BY rowid")),
              (QStringList{"r:0.10000000000000001", "r:0.29999999999999999", "r:0.5", "r:-0.29999999999999999",
                           "r:1234.1500000000001"}));
}

// The groups' reals are written without a decimal mark, as ten-thousandths with an
// exponent: the engine reads a JSON real with the C library, which under a comma locale
// stops at a "." (1234.75 read back as 1234).
TEST_P(ExactSumsTest, GroupsAreWrittenInTheSameTextUnderEveryLocale) {
    run("INSERT INTO t VALUES (1, 1, 1234.75, 10), (2, NULL, NULL, 0.5), (2, NULL, 0.25, 0.5)");
    EXPECT_EQ(rows(QStringLiteral("SELECT somas_agrupadas(2, a, b, x, y) FROM t")),
              QStringList{QStringLiteral("t:[[1,1,12347500e-4,10],[2,null,2500e-4,10000e-4]]")});
    EXPECT_EQ(rows(QStringLiteral("SELECT g.value ->> 1, g.value ->> 2 FROM json_each((SELECT somas_agrupadas(1, a, x, y) "
                                  "FROM t)) g")),
              (QStringList{QStringLiteral("r:1234.75|i:10"), QStringLiteral("r:0.25|r:1")}));
}

INSTANTIATE_LOCALES(ExactSumsTest);

}  // namespace
