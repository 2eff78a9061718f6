// The error guard and a lost link met in an action the user asked for: one box at the
// outermost guard, in the words of what was lost (a read, a write, a refusal), nothing
// more of the action done, quiet in the background and once told; the latch that keeps
// it quiet lasts until control is back in the event loop the action ran from, in every
// library, and no connection opens its link again while it holds.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <functional>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/com/Com.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/LostLinks.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

const QString kGeneralRead =
    QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode pedi-la de novo.");

sm::ErrorContext context() {
    return sm::ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Teste"), QStringLiteral("frmTeste")};
}

QStringList boxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.text;
    return out;
}

// Runs `action` from the event loop, as a click is run, and returns once the loop has
// waited again after it.
void fromEventLoop(const std::function<void()>& action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::script::clear();
        reportlog::clear();
        ado::forgetLostLinkTold();
    }
    void TearDown() override { ado::forgetLostLinkTold(); }
};

TEST_F(GuardTest, NestedGuardsTellOneBoxAtTheOutermostAndTheActionGoesNoFurther) {
    bool innerWentOn = false, outerWentOn = false, otherErrorWentOn = false;
    const int result = sm::guarded(context(), QStringLiteral("Outer"), -1, [&] {
        // Any other error is reported and passed over, as always.
        sm::guarded(context(), QStringLiteral("Other"), [&] { throw err::Error(err::SqlFailed, QStringLiteral("x")); });
        otherErrorWentOn = true;
        sm::guarded(context(), QStringLiteral("Middle"), [&] {
            sm::guarded(context(), QStringLiteral("Inner"), [&] {
                throw ado::notReadError();
                innerWentOn = true;
            });
            innerWentOn = true;
        });
        outerWentOn = true;
        return 1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(otherErrorWentOn);
    EXPECT_FALSE(innerWentOn);
    EXPECT_FALSE(outerWentOn);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1], QStringLiteral("Brevo Software|Teste|frmTeste|Outer|Error Number = 3709 | Description = A "
                                         "leitura não foi feita: a ligação à base de dados perdeu-se."));
    EXPECT_TRUE(sm::LostLinkTold());
}

// What the outermost guard says of each kind of lost link: the box and the log line.
TEST_F(GuardTest, TheBoxSpeaksOfWhatWasLost) {
    const ado::LinkLost refused =
        ado::notReadError().refusedFor(QStringLiteral("o servidor da base de dados recusou a entrada: a senha não é aceite."));
    const struct Case {
        const char* name;
        ado::LinkLost lost;
        sm::ReadTexts window;  // the window's own words; empty: none
        QString box;
        QString logged;  // the log line's description
    } cases[] = {
        {"a read", ado::notReadError(), {}, kGeneralRead,
         QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se.")},
        {"a read of a window with words of its own", ado::notReadError(),
         sm::ReadTextsOf(QStringLiteral("o lançamento"), false, QString(), QStringLiteral("Lançamentos")),
         QStringLiteral("O lançamento não foi lido: a ligação à base de dados perdeu-se. Nada foi alterado. Pode "
                        "pedi-lo de novo."),
         QStringLiteral("O lançamento não foi lido: a ligação à base de dados perdeu-se.")},
        {"a read held off", ado::heldOffError(4, true), {},
         QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode "
                        "pedi-la de novo daqui a 4 segundos."),
         QStringLiteral("A leitura não foi feita: o servidor da base de dados não respondeu há instantes; volta a ser "
                        "tentado daqui a 4 segundos.")},
        {"a refused reopen", refused, {},
         QStringLiteral("A leitura não foi feita: o servidor da base de dados recusou a entrada: a senha não é aceite. "
                        "Nada foi alterado. Pode pedi-la de novo."),
         QStringLiteral("A leitura não foi feita: o servidor da base de dados recusou a entrada: a senha não é "
                        "aceite.")},
        {"a write not written", ado::notWrittenError(), {},
         QStringLiteral("O trabalho pedido não foi gravado: a ligação à base de dados perdeu-se. Pode fazê-lo de novo."),
         QStringLiteral("A ligação à base de dados perdeu-se: nada foi gravado. (não gravado)")},
        {"a write of a window with read words", ado::notWrittenError(),
         sm::ReadTextsOf(QStringLiteral("o lançamento"), false),
         QStringLiteral("O trabalho pedido não foi gravado: a ligação à base de dados perdeu-se. Pode fazê-lo de novo."),
         QStringLiteral("A ligação à base de dados perdeu-se: nada foi gravado. (não gravado)")},
        {"a write of unknown outcome", ado::unknownOutcomeError(), {},
         QStringLiteral("Não se sabe se o trabalho pedido foi gravado: a ligação à base de dados perdeu-se enquanto era "
                        "gravado. Antes de o fazer de novo, procure na janela o que pediu."),
         ado::unknownOutcomeError().description() + QStringLiteral(" (não se sabe se foi gravado)")},
        {"a write held off", ado::heldOffError(3, false), {},
         QStringLiteral("O trabalho pedido não foi gravado: a ligação à base de dados perdeu-se. Pode fazê-lo de novo "
                        "daqui a 3 segundos."),
         QStringLiteral("O servidor da base de dados não respondeu há instantes; volta a ser tentado daqui a 3 "
                        "segundos. Nada foi gravado. (não gravado)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::script::clear();
        reportlog::clear();
        ado::forgetLostLinkTold();
        sm::ErrorContext ctx = context();
        ctx.lostRead = c.window;
        sm::guarded(ctx, QStringLiteral("Command1_Click"), [&] { throw c.lost; });
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].text, c.box);
        if (!c.window.title.isEmpty()) EXPECT_EQ(ui::script::shown()[0].title, c.window.title);
        EXPECT_EQ(reportlog::reports(),
                  QStringList{QStringLiteral("Brevo Software|Teste|frmTeste|Command1_Click|Error Number = 3709 | "
                                             "Description = ") +
                              c.logged});
    }
}

// A write that tells its own box logs a write, whatever the statement it met was; a
// refusal is told in its words.
TEST_F(GuardTest, ALostWriteIsLoggedAsAWrite) {
    const sm::WriteTexts texts = sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha no lançamento"));
    const struct Case {
        const char* name;
        ado::LinkLost lost;
        QString box;
        QString logged;
    } cases[] = {
        {"a read's lost link met by the write", ado::notReadError(),
         QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo."),
         QStringLiteral("A ligação à base de dados perdeu-se: nada foi gravado. (não gravado)")},
        {"held off after a wait on that server", ado::heldOffError(2, true),
         QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo daqui a 2 "
                        "segundos."),
         QStringLiteral("O servidor da base de dados não respondeu há instantes; volta a ser tentado daqui a 2 "
                        "segundos. Nada foi gravado. (não gravado)")},
        {"refused", ado::notWrittenError().refusedFor(QStringLiteral("o servidor da base de dados recusou a entrada: o "
                                                                     "utilizador já não pode entrar.")),
         QStringLiteral("A linha não foi gravada: o servidor da base de dados recusou a entrada: o utilizador já não "
                        "pode entrar. Pode fazê-lo de novo."),
         QStringLiteral("O servidor da base de dados recusou a entrada: o utilizador já não pode entrar. Nada foi "
                        "gravado. (não gravado)")},
    };
    ado::Connection unused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::script::clear();
        reportlog::clear();
        ado::forgetLostLinkTold();
        const auto fate = sm::TellLostWrite(unused, c.lost, context(), QStringLiteral("Gravar"), texts);
        ASSERT_TRUE(fate.has_value());
        EXPECT_EQ(*fate, sm::WriteFate::NotWritten);
        EXPECT_EQ(boxes(), QStringList{c.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].endsWith(QStringLiteral("Description = ") + c.logged)) << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("leitura"))) << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("nada lhe foi pedido"))) << reports[0].toStdString();
        EXPECT_TRUE(sm::LostLinkTold());
    }
}

TEST_F(GuardTest, ALostLinkInTheBackgroundIsQuietAndHoldsNothing) {
    ado::Connection timers;
    {
        const ado::Connection::Background background(timers);
        bool wentOn = false;
        sm::guarded(context(), QStringLiteral("Timer1_Timer"), [&] {
            sm::guarded(context(), QStringLiteral("Read"), [&] { throw ado::notReadError(); });
            wentOn = true;
        });
        EXPECT_FALSE(wentOn);
        EXPECT_TRUE(sm::TellLostRead(ado::notReadError(), context(), QStringLiteral("Timer2_Timer"),
                                     sm::ReadTextsOf(QStringLiteral("a lista"), true)));
    }
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
    EXPECT_FALSE(sm::LostLinkTold());
}

// Within one action: the first lost link told, every later one quiet (the guard's and
// TellLostRead's), also through a box's own loop; once the action's loop waits again,
// the next action tells.
TEST_F(GuardTest, OnceToldTheActionStaysQuietUntilItsEventLoopWaitsAgain) {
    const auto lostRead = [] {
        sm::guarded(context(), QStringLiteral("Read"), [] { throw ado::notReadError(); });
    };
    bool toldAfterNestedLoop = false;
    fromEventLoop([&] {
        lostRead();
        EXPECT_EQ(boxes().size(), 1);
        lostRead();
        EXPECT_TRUE(sm::TellLostRead(ado::notReadError(), context(), QStringLiteral("Other"),
                                     sm::ReadTextsOf(QStringLiteral("a lista"), true)));
        // A box's own loop runs one level deeper, and waits there.
        QEventLoop box;
        QTimer::singleShot(30, &box, &QEventLoop::quit);
        box.exec();
        toldAfterNestedLoop = sm::LostLinkTold();
        lostRead();
    });
    EXPECT_TRUE(toldAfterNestedLoop);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(reportlog::reports().size(), 1);
    EXPECT_FALSE(sm::LostLinkTold());

    fromEventLoop(lostRead);
    EXPECT_EQ(boxes().size(), 2);

    // Where no loop runs at all (work before the application's loop, or calls from a
    // test), each outermost guard begins another action; what it told holds after it, for
    // the window it loaded to ask.
    lostRead();
    EXPECT_TRUE(sm::LostLinkTold());
    lostRead();
    EXPECT_EQ(boxes().size(), 4);
}

// A library's member called by name from another library's guarded procedure: the
// member's own guard (the outermost of its copy) tells, and the caller's copy is quiet
// after it; a member with no guard passes the lost link on to the caller's guard.
class GuardAcrossLibrariesTest : public GuardTest {
protected:
    static void SetUpTestSuite() {
        const QString table = testenv::root() + QStringLiteral("/guard-classes.txt");
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&f) << "GuardTest.General\t-\t" << GUARD_LIBRARY << "\n";
        f.close();
        com::addClassTable(table);
    }
};

TEST_F(GuardAcrossLibrariesTest, ALostLinkInAModuleIsToldOnceForTheWholeAction) {
    com::Object module = com::createObject(QStringLiteral("GuardTest.General"));
    bool wentOn = false, moduleKnew = false;
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("mnLancamentos_Click"), [&] {
            EXPECT_FALSE(com::call(module.get(), QStringLiteral("Guarded"), {}).toBool());
            EXPECT_TRUE(sm::LostLinkTold());
            sm::guarded(context(), QStringLiteral("Read"), [] { throw ado::notReadError(); });
            wentOn = true;
        });
    });
    EXPECT_FALSE(wentOn);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].contains(QStringLiteral("|General|Guarded|")));

    ui::script::clear();
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("mnLancamentos_Click"), [&] {
            com::call(module.get(), QStringLiteral("Unguarded"), {});
            wentOn = true;
        });
        moduleKnew = com::call(module.get(), QStringLiteral("Told"), {}).toBool();
    });
    EXPECT_FALSE(wentOn);
    EXPECT_TRUE(moduleKnew);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
}

// On the server: after the box, the action's later reads, on the same connection and on
// another one, fail at once and quietly without opening their links again; the next
// action opens them and reads.
class GuardOnServerTest : public GuardTest {
protected:
    void SetUp() override {
        GuardTest::SetUp();
        testdb::skipWithoutEngine(testdb::Engine::Server);
    }
};

TEST_F(GuardOnServerTest, AfterTheBoxNoConnectionOpensItsLinkAgainInTheSameAction) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Server);
    ado::Connection first, second;
    first.open(db.program);
    second.open(db.program);
    const auto read = [](ado::Connection& c, const QString& marker) {
        return sm::guarded(context(), QStringLiteral("Read"), false, [&] {
            return !c.openRecordset(QStringLiteral("SELECT 1 AS %1").arg(marker)).eof();
        });
    };
    bool firstRead = true, againOnFirst = true, onSecond = true;
    fromEventLoop([&] {
        {
            const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_a")));
            firstRead = read(first, QStringLiteral("marca_a"));
            EXPECT_TRUE(lose.happened());
        }
        againOnFirst = read(first, QStringLiteral("marca_b"));
        onSecond = read(second, QStringLiteral("marca_c"));
    });
    EXPECT_FALSE(firstRead);
    EXPECT_FALSE(againOnFirst);
    EXPECT_FALSE(onSecond);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    EXPECT_EQ(reportlog::reports().size(), 1);

    bool nextAction = false;
    fromEventLoop([&] { nextAction = read(first, QStringLiteral("marca_d")) && read(second, QStringLiteral("marca_e")); });
    EXPECT_TRUE(nextAction);
    EXPECT_EQ(boxes().size(), 1);
}

// Where no event loop runs (a test driving the windows by calls), the links are held
// while the outermost guard's action runs, and free once it has returned.
TEST_F(GuardOnServerTest, WhereNoLoopRunsTheLinksAreHeldOnlyWhileTheActionRuns) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Server);
    ado::Connection first, second;
    first.open(db.program);
    second.open(db.program);
    bool secondReadInAction = true;
    sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
        try {
            const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_f")));
            first.openRecordset(QStringLiteral("SELECT 1 AS marca_f"));
        } catch (const std::exception& e) {
            EXPECT_TRUE(sm::TellLostRead(e, context(), QStringLiteral("Command1_Click"),
                                         sm::ReadTextsOf(QStringLiteral("a lista"), true)));
        }
        try {
            second.openRecordset(QStringLiteral("SELECT 1 AS marca_g"));
        } catch (const ado::LinkLost&) {
            secondReadInAction = false;
        }
    });
    EXPECT_FALSE(secondReadInAction);
    EXPECT_TRUE(sm::LostLinkTold());
    EXPECT_FALSE(second.openRecordset(QStringLiteral("SELECT 1 AS marca_h")).eof());
    EXPECT_EQ(boxes().size(), 1);
}

}  // namespace
