// Two year-end runs started at once from two workstations (two connections, each used on
// a thread of its own) on the demonstration data, on both engines: the first is held
// inside its transaction while the second starts, and the second waits for it, so the
// two give what the same two runs one after the other give. A second closing of the year
// finds it closed and writes a header without lines; an opening of the next year
// reopens the balances as the closing left them.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <atomic>
#include <functional>
#include <thread>

#include "Shared_Modules/Money.h"
#include "main/yearend/Posting.h"
#include "main/yearend/YearEnd.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "tests/support/LockWaits.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using util::Money;
using yearend::YearEndStatus;

// A run on a workstation of its own: its connection is opened and used on its thread.
class Workstation {
public:
    using Body = std::function<yearend::YearEndResult(ado::Connection&)>;
    ~Workstation() { join(); }

    void start(const ado::ConnectionValues& values, Body body) {
        thread_ = std::thread([this, values, body] {
            try {
                ado::Connection own;
                own.open(values);
                lockWait.watch(own);
                result = body(own);
            } catch (const err::Error& e) {
                failure = e.description();
            }
            done = true;
        });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    testsupport::LockWaitWatch lockWait;
    std::atomic<bool> done{false};
    yearend::YearEndResult result;
    QString failure;

private:
    std::thread thread_;
};

class ConcurrentRunsTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        demo = testdb::create(GetParam());
        QFile script(testenv::sourceDir() + QStringLiteral("/database/%1/4.sql")
                                                .arg(GetParam() == testdb::Engine::Embedded ? QStringLiteral("sqlite")
                                                                                            : QStringLiteral("postgres")));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        cn.open(demo->program);
        ado::runScript(cn, QString::fromUtf8(script.readAll()));
        // The demonstration's entries fill the year before the database's clock.
        year = cn.serverDate().date().year() - 1;
        closingJournal = scalar(QStringLiteral("SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = 'Encerramento'"));
        openingJournal = scalar(QStringLiteral("SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = 'Abertura'"));
        yearend::SetStepHook({});
    }
    void TearDown() override {
        yearend::SetStepHook({});
        cn.close();
        demo.reset();
    }

    QVariant scalar(const QString& sql) {
        ado::Recordset rs = cn.openRecordset(sql);
        return rs.eof() ? QVariant() : rs.value(0);
    }
    qint64 linesOf(qint64 header) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(header))
            .toLongLong();
    }
    yearend::YearEndRequest request(int y, const QVariant& journal) const {
        yearend::YearEndRequest r;
        r.year = y;
        r.journal = journal.toLongLong();
        r.user = QStringLiteral("sa");
        return r;
    }
    Workstation::Body closing(int y) {
        return [this, y](ado::Connection& c) { return yearend::CloseYear(c, request(y, closingJournal)); };
    }
    Workstation::Body opening(int y) {
        return [this, y](ado::Connection& c) { return yearend::OpenYear(c, request(y, openingJournal)); };
    }

    // Starts `first`, holds it at its first `holdAt` step (inside its transaction), starts
    // `second`, and lets the first go on once the second waits for a lock, or has ended, or
    // after 20 s. True when the second waited.
    bool runTogether(Workstation& first, Workstation::Body firstBody, const QString& holdAt, Workstation& second,
                     Workstation::Body secondBody) {
        std::atomic<bool> held{false}, release{false};
        std::atomic<int> calls{0};
        yearend::SetStepHook([&](const QString& step) {
            if (step != holdAt || calls++ > 0) return;
            held = true;
            testsupport::waitUntil([&] { return release.load(); }, 60000);
        });
        first.start(demo->program, std::move(firstBody));
        const bool firstHeld = testsupport::waitUntil([&] { return held.load() || first.done.load(); });
        EXPECT_TRUE(held) << "the first run never reached " << holdAt.toStdString() << ": "
                          << first.failure.toStdString();
        bool waited = false;
        if (firstHeld && held) {
            second.start(demo->program, std::move(secondBody));
            testsupport::waitUntil([&] {
                waited = second.lockWait.waiting(cn);
                return waited || second.done.load();
            });
        }
        release = true;
        first.join();
        second.join();
        yearend::SetStepHook({});
        return waited;
    }

    // Each sub-account's balance of the lines dated in `y` under the accounts `where`
    // selects (c the account), more than `floor` either way: sub_conta_id -> debits less
    // credits.
    QMap<qint64, Money> balances(int y, const QString& where, const Money& floor) {
        ado::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT d.sub_conta_id, SUM(d.debito) AS debito, SUM(d.credito) AS credito "
                           "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = d.sub_conta_id "
                           "JOIN tbZUR_Contas c ON c.conta_id = s.conta_id WHERE d.data >= '%1-01-01 00:00:00' AND "
                           "d.data <= '%1-12-31 23:59:59' AND (")
                .arg(y) +
            where + QStringLiteral(") GROUP BY d.sub_conta_id"));
        QMap<qint64, Money> out;
        for (; !rs.eof(); rs.moveNext()) {
            const Money saldo = Money::fromVariant(rs.value(1)).value_or(Money()) -
                                Money::fromVariant(rs.value(2)).value_or(Money());
            if (saldo.abs() > floor) out.insert(rs.value(0).toLongLong(), saldo);
        }
        return out;
    }
    // The lines of an entry: sub_conta_id -> debit less credit.
    QMap<qint64, Money> entryLines(qint64 header) {
        ado::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT sub_conta_id, debito, credito FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1")
                .arg(header));
        QMap<qint64, Money> out;
        for (; !rs.eof(); rs.moveNext())
            out[rs.value(0).toLongLong()] += Money::fromVariant(rs.value(1)).value_or(Money()) -
                                             Money::fromVariant(rs.value(2)).value_or(Money());
        return out;
    }

    static QStringList asText(const QMap<qint64, Money>& m) {
        QStringList out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out << QString::number(it.key()) + QLatin1Char('|') + it.value().toString(QLatin1Char('.'));
        return out;
    }

    std::unique_ptr<testdb::TestDatabase> demo;
    ado::Connection cn;  // the test's own: it watches the locks and reads the results
    int year = 0;
    QVariant closingJournal, openingJournal;
};

TEST_P(ConcurrentRunsTest, TwoClosingsOfOneYearAtOnce) {
    Workstation first, second;
    const bool waited = runTogether(first, closing(year), QStringLiteral("closing:header"), second, closing(year));
    EXPECT_TRUE(waited) << "the second closing ran beside the first";
    ASSERT_EQ(first.failure, QString());
    ASSERT_EQ(second.failure, QString());
    ASSERT_EQ(first.result.status, YearEndStatus::Done);
    ASSERT_EQ(second.result.status, YearEndStatus::Done);
    EXPECT_GT(first.result.lines, 0);
    EXPECT_EQ(linesOf(first.result.header), first.result.lines);
    // The second finds the year closed: its header, without lines.
    EXPECT_NE(second.result.header, 0);
    EXPECT_EQ(second.result.lines, 0);
    EXPECT_EQ(linesOf(second.result.header), 0);
    // No sub-account the closing walks keeps a balance in the year, reversed or not.
    EXPECT_EQ(balances(year,
                       QStringLiteral("c.codigo LIKE '6%' OR c.codigo LIKE '7%' OR (c.codigo LIKE '8%' AND c.codigo NOT "
                                      "LIKE '818%' AND c.codigo NOT LIKE '89%')"),
                       Money::fromUnits(100))
                  .size(),
              0);
}

TEST_P(ConcurrentRunsTest, AnOpeningStartedDuringTheClosingCarriesItsResult) {
    const QString reopened = QStringLiteral("c.codigo LIKE '1%' OR c.codigo LIKE '2%' OR c.codigo LIKE '3%' OR c.codigo "
                                            "LIKE '4%' OR c.codigo LIKE '5%' OR c.codigo LIKE '81%'");
    const QMap<qint64, Money> before = balances(year, reopened, Money::fromUnits(99));
    Workstation first, second;
    const bool waited = runTogether(first, closing(year), QStringLiteral("closing:header"), second, opening(year + 1));
    EXPECT_TRUE(waited) << "the opening ran beside the closing";
    ASSERT_EQ(first.failure, QString());
    ASSERT_EQ(second.failure, QString());
    ASSERT_EQ(first.result.status, YearEndStatus::Done);
    ASSERT_EQ(second.result.status, YearEndStatus::Done);
    // The closing carried the year's result into sub-accounts the opening reopens.
    const QMap<qint64, Money> after = balances(year, reopened, Money::fromUnits(99));
    EXPECT_NE(asText(after), asText(before));
    // The opening: one line for each balance of a cent or more, as the closing left them
    // (50 lines on the demonstration data).
    EXPECT_EQ(second.result.lines, after.size());
    EXPECT_EQ(asText(entryLines(second.result.header)), asText(after));
}

INSTANTIATE_ENGINES(ConcurrentRunsTest);

}  // namespace
