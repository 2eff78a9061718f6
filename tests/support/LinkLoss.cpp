/*
 * Runs a table of clicks against a lost link and checks each one. click() times the action and
 * requires one box after the case's questions, one report without "gravad", and an elapsed time
 * under its bound. runLost routes the program's connections either through a fresh LinkRelay per
 * case, which then stops passing and cuts its links, or through one SilentNetwork shared by all
 * cases, whose silence is met once, by the first click or by a timer connection. A Back guard
 * routes to the program's own values on every exit.
 */
#include "tests/support/LinkLoss.h"

#include <QElapsedTimer>
#include <memory>

#include "Shared_Modules/modSession.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/SilentNetwork.h"

namespace lostlinks {
namespace {

constexpr int TimeoutSeconds = 2;
// One wait: the connection timeout, with room for a loaded machine, but less than two.
constexpr qint64 OneWaitMs = TimeoutSeconds * 1000 + 1500;
// A statement sent into a silence is given up by the engine within half a minute (its
// socket's user timeout); a second wait after it would add a connection timeout.
constexpr qint64 SilenceGivenUpMs = 30000 + TimeoutSeconds * 1000;

ado::ConnectionValues withTimeout(ado::ConnectionValues v) {
    v.timeoutSeconds = TimeoutSeconds;
    return v;
}

// One click, the link lost: its box, its log line, its wait, what it shows after.
void click(const LostCase& k, qint64 boundMs) {
    // Clears the latch, the box script and the report log, so that what follows counts only this
    // click.
    ado::forgetLostLinkTold();
    ui::script::clear();
    reportlog::clear();
    QElapsedTimer took;
    took.start();
    k.act();
    const qint64 ms = took.elapsed();
    EXPECT_LT(ms, boundMs) << "waited more than once";
    QStringList shown = shownBoxes();
    // Drops the boxes of the case's questions: with questions = 1 and two boxes shown, one box is
    // left to check.
    for (int i = 0; i < k.questions && !shown.isEmpty(); ++i) shown.removeFirst();
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(k.box)) << shown[0].toStdString();
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
    EXPECT_FALSE(reports[0].contains(QStringLiteral("gravad"))) << reports[0].toStdString();
    if (k.after) k.after();
}

}  // namespace

const char* lossName(Loss loss) {
    return loss == Loss::Silent ? "a silent network" : "a relay that stopped answering";
}

std::string lossTestName(const ::testing::TestParamInfo<Loss>& info) {
    return info.param == Loss::Silent ? "SilentLink" : "RelayHolding";
}

QString unavailable(Loss loss) { return loss == Loss::Silent ? SilentNetwork::unavailable() : QString(); }

void routeModule(const ado::ConnectionValues& values) {
    ado::Connection& c = sm::Module().SqlServer;
    c.close();
    c.open(values);
}

QStringList shownBoxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

void runLost(Loss loss, const ado::ConnectionValues& program,
             const std::function<void(const ado::ConnectionValues&)>& route, const std::vector<LostCase>& cases,
             SilenceMet met) {
    SCOPED_TRACE(lossName(loss));
    // The connections back on the server itself at the end, as the tests after expect them.
    struct Back {
        // Held by reference; Back lives until runLost returns, so both arguments stay valid for
        // its destructor.
        const std::function<void(const ado::ConnectionValues&)>& route;
        const ado::ConnectionValues& program;
        ~Back() {
            try {
                route(program);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the connections not opened again: " << e.what();
            }
        }
    } back{route, program};
    if (loss == Loss::RelayHolding) {
        std::unique_ptr<LinkRelay> relay;
        for (const LostCase& k : cases) {
            SCOPED_TRACE(k.name);
            ado::forgetLostLinkTold();
            auto next = std::make_unique<LinkRelay>();
            // The new relay is routed before the old one is released, so the route never points at
            // a destroyed relay.
            route(through(program, *next, TimeoutSeconds));
            relay = std::move(next);  // the one before is gone, with nothing on it
            if (k.before) k.before();
            // Stops when before() failed fatally; Back still routes back.
            if (::testing::Test::HasFatalFailure()) return;
            // Stopping passing leaves new links taken but unanswered, and cutAll drops the ones
            // already carried.
            relay->setPassing(false);
            relay->cutAll();
            click(k, OneWaitMs);
        }
        return;
    }
    // A failed ASSERT returns from runLost; Back has already been built, so it still routes back.
    ASSERT_TRUE(unavailable(loss).isEmpty()) << unavailable(loss).toStdString();
    SilentNetwork net(qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString(),
                      qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT"));
    ado::ConnectionValues values = withTimeout(program);
    values.dataSource = net.dataSource();
    route(values);
    for (const LostCase& k : cases) {
        SCOPED_TRACE(k.name);
        ado::forgetLostLinkTold();
        if (k.before) k.before();
        if (::testing::Test::HasFatalFailure()) return;
    }
    ado::Connection timer;
    if (met == SilenceMet::ByATimer) {
        // The timer's link is opened and used once before the silence, so its read after the
        // silence meets a live link.
        timer.open(values);
        timer.openRecordset(QStringLiteral("SELECT 1"));
    }
    net.silence();
    // The 32000 ms bound is given only to the first click, and only with ByTheClick; after a
    // timer's read, every click gets 3500 ms.
    bool first = met == SilenceMet::ByTheClick;
    if (met == SilenceMet::ByATimer) {
        const ado::Connection::Background quiet(timer);
        QElapsedTimer took;
        took.start();
        // The timer's read must fail as LinkLost within one wait.
        EXPECT_THROW(timer.openRecordset(QStringLiteral("SELECT 1")), ado::LinkLost);
        EXPECT_LT(took.elapsed(), OneWaitMs);
    }
    for (const LostCase& k : cases) {
        SCOPED_TRACE(k.name);
        click(k, first ? SilenceGivenUpMs : OneWaitMs);
        first = false;
    }
}

}  // namespace lostlinks
