// Scripts split into batches at "GO" lines.
#include <gtest/gtest.h>

#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"

namespace {

// Each case runs one script through splitBatches and compares the batches. In "blank batches left
// out", the first batch "\n  " is dropped as blank, while the second keeps its leading empty line
// and comes back as "\nA". In "not a GO line", text beside GO, a semicolon, a count, a comment or
// GOTO keeps a line from splitting.
TEST(ScriptsTest, SplitsAtLinesThatHoldOnlyGo) {
    const struct {
        const char* name;
        const char* script;
        QStringList batches;
    } cases[] = {
        {"one batch, no GO", "SELECT 1", {"SELECT 1"}},
        {"closing GO", "SELECT 1\nGO\n", {"SELECT 1"}},
        {"last batch without GO", "A\nGO\nB", {"A", "B"}},
        {"any case, blanks around", "A\n  go \nB\n\tGo\t\nC\ngO", {"A", "B", "C"}},
        {"CR LF and lone CR", "A\r\nGO\r\nB\rGO\rC", {"A", "B", "C"}},
        {"GO twice runs nothing", "A\nGO\nGO\nB", {"A", "B"}},
        {"blank batches left out", "\n  \nGO\n\nA\nGO\n   \n", {"\nA"}},
        {"not a GO line", "A GO\nGO;\nGO 2\n-- GO\nGOTO\nGO", {"A GO\nGO;\nGO 2\n-- GO\nGOTO"}},
        {"lines of a batch kept", "A\nB\n\nC\nGO", {"A\nB\n\nC"}},
        {"empty script", "", {}},
    };
    // The case's name follows any failed comparison, so a failure shows which script broke.
    for (const auto& c : cases)
        EXPECT_EQ(ado::splitBatches(QString::fromLatin1(c.script)), c.batches) << c.name;
}

class ScriptsEngineTest : public testdb::EngineTest {};

TEST_P(ScriptsEngineTest, RunsBatchesOfSeveralStatements) {
    auto db = testdb::create(GetParam(), false);
    ado::Connection c;
    c.open(db->program);
    // Both batches hold several statements, and the second ends with a lowercase "go" and no line
    // break.
    ado::runScript(c, QStringLiteral(
                          "CREATE TABLE t1 (n integer);\nINSERT INTO t1 VALUES (1);\n"
                          "GO\n"
                          "INSERT INTO t1 VALUES (2); INSERT INTO t1 VALUES (3)\n"
                          "go"));
    // Rows 1, 2 and 3 come from both batches, so the sum is 6.
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT sum(n) AS total FROM t1")).value(0).toLongLong(), 6);

    // A failing batch stops the script; the batches before it stay done.
    try {
        ado::runScript(c, QStringLiteral("INSERT INTO t1 VALUES (4)\nGO\nINSERT INTO nowhere VALUES (1)\n"
                                         "GO\nINSERT INTO t1 VALUES (5)"));
        ADD_FAILURE() << "the script ran through";
    } catch (const err::Error& e) {
        EXPECT_EQ(e.number(), err::SqlFailed);
    }
    // Only the first batch of the failed script stayed done: 6 + 4 = 10, and 5 was never inserted.
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT sum(n) AS total FROM t1")).value(0).toLongLong(), 10);
    // A failed batch leaves the connection open for further use.
    EXPECT_TRUE(c.isOpen());
}

TEST_P(ScriptsEngineTest, BatchesOfCommentsAloneDoNothing) {
    auto db = testdb::create(GetParam(), false);
    ado::Connection c;
    c.open(db->program);
    // The first two batches hold only comments, and the quoted '--not a comment' in the last batch
    // is stored as text.
    ado::runScript(c, QStringLiteral("-- nothing here yet\nGO\n  /* nor here */ \n-- x\nGO\n"
                                     "CREATE TABLE t2 (s text); INSERT INTO t2 VALUES ('--not a comment')"));
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT s FROM t2")).value(0).toString(),
              QStringLiteral("--not a comment"));
}

INSTANTIATE_ENGINES(ScriptsEngineTest);

}  // namespace
