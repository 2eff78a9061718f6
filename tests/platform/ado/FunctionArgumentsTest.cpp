// Every function the embedded engine adds fails the statement with a clear error when it
// is called with a wrong number or a wrong kind of arguments: never a crash, never a
// silent result.
#include <gtest/gtest.h>

#include "tests/platform/ado/SumsFixture.h"

namespace {

using EmbeddedFunctions = SumsFixture;

TEST_F(EmbeddedFunctions, WrongArgumentsFailTheStatement) {
    run("INSERT INTO t VALUES (1, 2, 3, 4)");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"getdate(1)", "wrong number of arguments to function getdate()"},
        {"year()", "wrong number of arguments to function year()"},
        {"month(x, y)", "wrong number of arguments to function month()"},
        {"day()", "wrong number of arguments to function day()"},
        {"len('a', 'b')", "wrong number of arguments to function len()"},
        {"\"left\"('abc')", "wrong number of arguments to function left()"},
        {"\"right\"('abc', 1, 2)", "wrong number of arguments to function right()"},
        {"\"isnull\"(a)", "wrong number of arguments to function isnull()"},
        {"upper()", "wrong number of arguments to function upper()"},
        {"lower('a', 'b')", "wrong number of arguments to function lower()"},
        {"like('a')", "wrong number of arguments to function like()"},
        {"like('a', 'b', 'c', 'd')", "wrong number of arguments to function like()"},
        {"sum()", "wrong number of arguments to function sum()"},
        {"sum(x, y)", "wrong number of arguments to function sum()"},
        {"somas_agrupadas()", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas(x)", "somas_agrupadas: wrong number of keys or values"},
        {"somas_agrupadas(1, 'k', x)", "somas_agrupadas: a key is not a whole number"},
        // A length that is no number.
        {"\"left\"('abc', 'x')", "Invalid length parameter passed to the left function."},
        {"\"right\"('abc', x'01')", "Invalid length parameter passed to the right function."},
        {"\"right\"('abc', -1)", "Invalid length parameter passed to the right function."},
        {"like('a', 'b', 'cd')", "ESCAPE expression must be a single character"},
    };
    for (const auto& c : cases) {
        QString error;
        const QStringList got = rows(QStringLiteral("SELECT %1 FROM t").arg(QLatin1String(c.call)), &error);
        EXPECT_EQ(error, QLatin1String(c.error)) << c.call << " gave " << got.join(QLatin1Char(';')).toStdString();
    }
    // Lengths that are numbers, in any of their kinds, still count.
    EXPECT_EQ(rows(QStringLiteral("SELECT \"left\"('abc', 2.0), \"right\"('abc', '2'), \"left\"('abc', a) FROM t")),
              QStringList{QStringLiteral("t:ab|t:bc|t:a")});
}

}  // namespace
