// Registration numbers and the exercise year taken inside a write transaction, on both
// engines: created when missing, advanced by the count, undone by a rollback, and never
// given twice to two connections taking them at the same moment.
#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

#include "Shared_Modules/modContadores.h"
#include "platform/ado/Connection.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"

namespace {

long errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

class CountersTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        cn.open(db->program);
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Contadores"));
    }
    // The counter's value, or -1 when its row is missing.
    qint64 counter(const QString& name) {
        ado::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = '%1'").arg(name));
        return rs.eof() ? -1 : rs.value(0).toLongLong();
    }
    testdb::TestDatabase* db = nullptr;
    ado::Connection cn;
};

TEST_P(CountersTest, MissingRowsAreCreatedThenAdvancedByTheCount) {
    cn.beginWriteTrans();
    EXPECT_EQ(sm::TakeRegNumbers(cn, 3), 1);  // no row: the first number is 1
    EXPECT_EQ(sm::TakeRegNumbers(cn, 1), 4);
    EXPECT_EQ(sm::ExerciseYear(cn, 2012), 2012);
    EXPECT_EQ(sm::ExerciseYear(cn, 2013), 2012);  // read, never advanced
    cn.commitTrans();
    EXPECT_EQ(counter("reg_no"), 5);
    EXPECT_EQ(counter("ano"), 2012);

    cn.execute(QStringLiteral("UPDATE tbZUR_Contadores SET contador = 57 WHERE nome = 'reg_no'"));
    cn.beginWriteTrans();
    EXPECT_EQ(sm::TakeRegNumbers(cn, 4), 57);
    cn.commitTrans();
    EXPECT_EQ(counter("reg_no"), 61);
}

// Both at once, as the posting takes them: the same numbers and year as the two routines,
// whichever of the rows is missing.
TEST_P(CountersTest, NumbersAndYearAtOnceAreWhatTheTwoRoutinesGive) {
    const struct {
        const char* rows;  // inserted before, or "" for none
        qint64 first;
        int year;
    } cases[] = {{"('reg_no', 40), ('ano', 2019)", 40, 2019}, {"('reg_no', 40)", 40, 2024},
                 {"('ano', 2019)", 1, 2019}, {"", 1, 2024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Contadores"));
        if (*c.rows)
            cn.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ") + QLatin1String(c.rows));
        cn.beginWriteTrans();
        const sm::RegNumbers n = sm::TakeRegNumbersAndYear(cn, 3, 2024);
        cn.commitTrans();
        EXPECT_EQ(n.first, c.first);
        EXPECT_EQ(n.year, c.year);
        EXPECT_EQ(counter("reg_no"), c.first + 3);
        EXPECT_EQ(counter("ano"), c.year);
    }
}

TEST_P(CountersTest, RollbackUndoesCreationAndAdvance) {
    cn.beginWriteTrans();
    sm::TakeRegNumbers(cn, 20);
    sm::ExerciseYear(cn, 2020);
    cn.rollbackTrans();
    EXPECT_EQ(counter("reg_no"), -1);
    EXPECT_EQ(counter("ano"), -1);

    cn.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', 10)"));
    cn.beginWriteTrans();
    EXPECT_EQ(sm::TakeRegNumbers(cn, 5), 10);
    cn.rollbackTrans();
    EXPECT_EQ(counter("reg_no"), 10);
}

TEST_P(CountersTest, RefusesWhatCannotGiveANumber) {
    // Outside a transaction nothing is read or written.
    EXPECT_EQ(errorOf([&] { sm::TakeRegNumbers(cn, 1); }), err::InvalidArgument);
    EXPECT_EQ(errorOf([&] { sm::ExerciseYear(cn, 2012); }), err::InvalidArgument);
    EXPECT_EQ(counter("reg_no"), -1);
    EXPECT_EQ(counter("ano"), -1);

    struct Case {
        const char* stored;
        long error;
        bool embeddedOnly;  // the server keeps whole numbers in the column itself
    };
    const Case cases[] = {{"null", 94, false}, {"12.5", err::TypeMismatch, true}, {"'doze'", err::TypeMismatch, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.embeddedOnly && GetParam() != testdb::Engine::Embedded) continue;
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Contadores"));
        cn.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', %1), ('ano', %1)")
                       .arg(QLatin1String(c.stored)));
        cn.beginWriteTrans();
        EXPECT_EQ(errorOf([&] { sm::TakeRegNumbers(cn, 1); }), c.error);
        EXPECT_EQ(errorOf([&] { sm::ExerciseYear(cn, 2012); }), c.error);
        EXPECT_EQ(errorOf([&] { sm::TakeRegNumbersAndYear(cn, 1, 2012); }), c.error);
        cn.rollbackTrans();
        // A good 'reg_no' beside the bad year: the year is still refused.
        cn.execute(QStringLiteral("UPDATE tbZUR_Contadores SET contador = 5 WHERE nome = 'reg_no'"));
        cn.beginWriteTrans();
        EXPECT_EQ(errorOf([&] { sm::TakeRegNumbersAndYear(cn, 1, 2012); }), c.error);
        cn.rollbackTrans();
        EXPECT_EQ(counter("reg_no"), 5);
    }
    cn.beginWriteTrans();
    EXPECT_EQ(errorOf([&] { sm::TakeRegNumbers(cn, 0); }), err::InvalidArgument);
    cn.rollbackTrans();
}

// Two workstations take numbers at the same moment, each in its own transactions: with
// and without the 'reg_no' row, every number is given once and the run has no gap.
TEST_P(CountersTest, TwoConnectionsAtOnceNeverShareANumber) {
    for (bool rowPresent : {false, true}) {
        SCOPED_TRACE(rowPresent ? "row present" : "row missing");
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Contadores"));
        if (rowPresent)
            cn.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', 100)"));
        const qint64 start = rowPresent ? 100 : 1;
        constexpr int kTakes = 40, kBlock = 3;
        std::vector<qint64> taken[2];
        QString failures[2];
        std::vector<std::thread> workers;
        for (int w = 0; w < 2; ++w) {
            workers.emplace_back([&, w] {
                try {
                    ado::Connection own;
                    own.open(db->program);
                    for (int i = 0; i < kTakes; ++i) {
                        own.beginWriteTrans();
                        const qint64 first = sm::TakeRegNumbers(own, kBlock);
                        sm::ExerciseYear(own, 2000 + w);
                        own.commitTrans();
                        for (int k = 0; k < kBlock; ++k) taken[w].push_back(first + k);
                    }
                } catch (const err::Error& e) {
                    failures[w] = e.description();
                }
            });
        }
        for (auto& t : workers) t.join();
        EXPECT_EQ(failures[0], QString());
        EXPECT_EQ(failures[1], QString());
        QSet<qint64> all;
        for (const auto& list : taken) {
            for (qint64 n : list) {
                EXPECT_FALSE(all.contains(n)) << n;
                all.insert(n);
            }
        }
        ASSERT_EQ(all.size(), 2 * kTakes * kBlock);
        for (qint64 n = start; n < start + 2 * kTakes * kBlock; ++n) EXPECT_TRUE(all.contains(n)) << n;
        EXPECT_EQ(counter("reg_no"), start + 2 * kTakes * kBlock);
        const qint64 year = counter("ano");
        EXPECT_TRUE(year == 2000 || year == 2001) << year;
    }
}

}  // namespace

INSTANTIATE_ENGINES(CountersTest);
