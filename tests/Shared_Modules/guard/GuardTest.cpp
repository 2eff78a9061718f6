// The error guard and a lost link met in an action the user asked for: one box at the
// outermost guard, in the words of what was lost (a read, a write, a refusal), nothing
// more of the action done, quiet in the background and once told; the latch that keeps
// it quiet lasts until control is back in the event loop the action ran from, in every
// library, and no connection opens its link again while it holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <functional>
#include <optional>

#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/ado/ProcessMemory.h"
#include "platform/com/Com.h"
#include "tests/Shared_Modules/guard/GuardFixture.h"
#include "tests/support/LostLinks.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace guardtest;

// Within one call chain, as where no loop runs as within one delivery of an event.
TEST_F(GuardTest, NestedGuardsTellOneBoxAtTheOutermostAndTheActionGoesNoFurther) {
    const std::function<void(const std::function<void()>&)> ways[] = {
        [](const std::function<void()>& action) { action(); },
        [](const std::function<void()>& action) { fromEventLoop(action); },
    };
    for (const auto& run : ways) {
        SetUp();
        bool innerWentOn = false, outerWentOn = false, otherErrorWentOn = false;
        int result = 0;
        run([&] {
            result = sm::guarded(context(), QStringLiteral("Outer"), -1, [&] {
                // Any other error is reported and passed over, as always.
                sm::guarded(context(), QStringLiteral("Other"),
                            [&] { throw err::Error(err::SqlFailed, QStringLiteral("x")); });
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
    }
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

// Every text that counts the seconds of the hold-off, with one second and with two: the
// errors' descriptions, the boxes and the log lines.
TEST_F(GuardTest, EveryTextThatCountsSecondsSaysOneSecondInTheSingular) {
    const QString full = ado::serverFullReason();
    // The box and the log line of a lost link the guard tells.
    const auto told = [this](const ado::LinkLost& lost) {
        SetUp();
        sm::guarded(context(), QStringLiteral("Command1_Click"), [&] { throw lost; });
        return boxes().value(0) + QLatin1Char('\n') + reportlog::reports().value(0).section(QStringLiteral(" = "), 2);
    };
    // The box and the log line of a write the window tells.
    const auto toldWrite = [this](const ado::LinkLost& lost) {
        SetUp();
        ado::Connection unused;
        sm::TellLostWrite(unused, lost, context(), QStringLiteral("Gravar"),
                          sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha")));
        return boxes().value(0) + QLatin1Char('\n') + reportlog::reports().value(0).section(QStringLiteral(" = "), 2);
    };
    const struct Case {
        const char* name;
        std::function<QString(int seconds)> text;
        QString one, two;  // with 1 second, with 2
    } cases[] = {
        {"a use of a link not sent", [](int n) { return ado::heldOffError(n, true).description(); },
         QStringLiteral("O servidor da base de dados não respondeu há instantes: nada lhe foi pedido. Volta a ser "
                        "tentado daqui a 1 segundo."),
         QStringLiteral("O servidor da base de dados não respondeu há instantes: nada lhe foi pedido. Volta a ser "
                        "tentado daqui a 2 segundos.")},
        {"a use of a link not sent to a full server", [&](int n) { return ado::heldOffError(n, false, full).description(); },
         QStringLiteral("O servidor da base de dados recusou a entrada há instantes: todas as ligações que admite estão "
                        "ocupadas. Nada lhe foi pedido. Volta a ser tentado daqui a 1 segundo."),
         QStringLiteral("O servidor da base de dados recusou a entrada há instantes: todas as ligações que admite estão "
                        "ocupadas. Nada lhe foi pedido. Volta a ser tentado daqui a 2 segundos.")},
        {"an open", [](int n) { return ado::heldOffRefusal(QStringLiteral("srv:5432"), n, QString()).description(); },
         QStringLiteral("O servidor da base de dados (srv:5432) não respondeu há instantes. Tente de novo daqui a 1 "
                        "segundo."),
         QStringLiteral("O servidor da base de dados (srv:5432) não respondeu há instantes. Tente de novo daqui a 2 "
                        "segundos.")},
        {"an open on a full server", [&](int n) { return ado::heldOffRefusal(QStringLiteral("srv:5432"), n, full).description(); },
         QStringLiteral("O servidor da base de dados (srv:5432) recusou a entrada há instantes: todas as ligações que "
                        "admite estão ocupadas. Tente de novo daqui a 1 segundo."),
         QStringLiteral("O servidor da base de dados (srv:5432) recusou a entrada há instantes: todas as ligações que "
                        "admite estão ocupadas. Tente de novo daqui a 2 segundos.")},
        {"a read the guard tells", [&](int n) { return told(ado::heldOffError(n, true)); },
         kGeneralRead.chopped(1) + QStringLiteral(" daqui a 1 segundo.\nA leitura não foi feita: o servidor da base de "
                                                  "dados não respondeu há instantes; volta a ser tentado daqui a 1 segundo."),
         kGeneralRead.chopped(1) + QStringLiteral(" daqui a 2 segundos.\nA leitura não foi feita: o servidor da base de "
                                                  "dados não respondeu há instantes; volta a ser tentado daqui a 2 segundos.")},
        {"a write the window tells", [&](int n) { return toldWrite(ado::heldOffError(n, false)); },
         QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo daqui a 1 "
                        "segundo.\nO servidor da base de dados não respondeu há instantes; volta a ser tentado daqui a 1 "
                        "segundo. Nada foi gravado. (não gravado)"),
         QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo daqui a 2 "
                        "segundos.\nO servidor da base de dados não respondeu há instantes; volta a ser tentado daqui a 2 "
                        "segundos. Nada foi gravado. (não gravado)")},
        {"a box without \"de novo.\"", [](int n) { return sm::WhenAgain(QStringLiteral("A lista não foi lida."), n); },
         QStringLiteral("A lista não foi lida. Pode fazê-lo de novo daqui a 1 segundo."),
         QStringLiteral("A lista não foi lida. Pode fazê-lo de novo daqui a 2 segundos.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text(1), c.one);
        EXPECT_EQ(c.text(2), c.two);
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

    fromEventLoop([] { lostRead(); });
    EXPECT_EQ(boxes().size(), 2);

    // Where no loop runs at all (work before the application's loop, or calls from a
    // test), each outermost guard begins another action; what it told holds after it, for
    // the window it loaded to ask.
    lostRead();
    EXPECT_TRUE(sm::LostLinkTold());
    lostRead();
    EXPECT_EQ(boxes().size(), 4);
}

// One action, one box, whatever the losses it meets after the first: reads and writes,
// told by the guard or by the window's own write.
TEST_F(GuardTest, AnActionTellsOneLossWhateverItsKind) {
    const auto lostWrite = [] { sm::guarded(context(), QStringLiteral("Gravar"), [] { throw ado::notWrittenError(); }); };
    const auto toldWrite = [] {
        ado::Connection unused;
        sm::TellLostWrite(unused, ado::notWrittenError(), context(), QStringLiteral("Gravar"),
                          sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha")));
    };
    const auto read = [] { lostRead(); };
    const QString writeBox =
        QStringLiteral("O trabalho pedido não foi gravado: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
    const QString lineBox = QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
    const struct Case {
        const char* name;
        std::function<void()> first, then;
        QString box;
    } cases[] = {
        {"a read, then a write", read, lostWrite, kGeneralRead},
        {"a write, then a read", lostWrite, read, writeBox},
        {"a write, then another", lostWrite, lostWrite, writeBox},
        {"a write the window told, then a write", toldWrite, lostWrite, lineBox},
        {"a write the window told, then a read", toldWrite, read, lineBox},
        {"a read, then a write the window tells", read, toldWrite, kGeneralRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fromEventLoop([&] {
            c.first();
            c.then();
        });
        EXPECT_EQ(boxes(), QStringList{c.box});
        EXPECT_EQ(reportlog::reports().size(), 1);
    }
}

// A write whose outcome nobody knows is told even after another loss of the same action:
// the box already shown said that nothing was changed, and the user must know to look
// before doing the write again. A write found not written adds nothing to that box.
TEST_F(GuardTest, AfterALossToldOnlyAWriteOfUnknownOutcomeIsToldAgain) {
    const sm::WriteTexts texts = sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha no lançamento"));
    const struct Case {
        const char* name;
        ado::LinkLost lost;
        sm::WriteFate fate;
        QStringList boxes;
        int logged;
    } cases[] = {
        {"a write not written", ado::notWrittenError(), sm::WriteFate::NotWritten, {kGeneralRead}, 1},
        // The link is not opened again in the action, to ask: nobody knows.
        {"a write of unknown outcome", ado::unknownOutcomeError(), sm::WriteFate::Unknown,
         {kGeneralRead, QStringLiteral("Não se sabe se a linha foi gravada: a ligação à base de dados perdeu-se enquanto "
                                       "era gravada. Antes de o fazer de novo, procure a linha no lançamento.")},
         2},
    };
    ado::Connection unused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::optional<sm::WriteFate> fate;
        fromEventLoop([&] {
            EXPECT_TRUE(sm::TellLostRead(ado::notReadError(), context(), QStringLiteral("FXConta_LostFocus"),
                                         {kGeneralRead, QString()}));
            fate = sm::TellLostWrite(unused, c.lost, context(), QStringLiteral("Gravar"), texts);
        });
        ASSERT_TRUE(fate.has_value());
        EXPECT_EQ(*fate, c.fate);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(reportlog::reports().size(), c.logged);
    }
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

// What the database layer keeps for the whole process (a server's hold-off, its losses,
// the live background scopes) is one number for every library's copy of the layer.
TEST_F(GuardAcrossLibrariesTest, EveryLibrarySharesTheProcesssNumbers) {
    com::Object module = com::createObject(QStringLiteral("GuardTest.General"));
    ado::setProcessNumber(QStringLiteral("guard-test-a"), 41);
    EXPECT_EQ(com::call(module.get(), QStringLiteral("Number"), {QStringLiteral("guard-test-a")}).toLongLong(), 41);
    com::call(module.get(), QStringLiteral("SetNumber"), {QStringLiteral("guard-test-b"), 7});
    EXPECT_EQ(ado::processNumber(QStringLiteral("guard-test-b")), 7);
}

// A call-back whose member lets a lost link out: told once, as the outermost guard tells
// it, and the caller, which expects nothing of a call-back, goes on; its next read fails
// quietly.
TEST_F(GuardAcrossLibrariesTest, ALostLinkLetOutOfACallBackIsToldOnce) {
    com::Object module = com::createObject(QStringLiteral("GuardTest.General"));
    bool wentOn = false, readOn = false;
    QVariant answer = true;
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("Form_Unload"), [&] {
            answer = com::callBack(module.get(), QStringLiteral("Unguarded"));
            wentOn = true;
            lostRead();
            readOn = true;
        });
    });
    EXPECT_FALSE(answer.isValid());
    EXPECT_TRUE(wentOn);
    EXPECT_FALSE(readOn);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].contains(QStringLiteral("|Unguarded|"))) << reportlog::reports()[0].toStdString();
}

// Where no loop runs (a tool or a test driving the windows by calls), a call-back made
// outside any guard is an action of its own: an earlier action's box does not silence the
// loss its member lets out.
TEST_F(GuardAcrossLibrariesTest, ACallBackWhereNoLoopRunsTellsItsLossAfterAnEarlierActionsBox) {
    com::Object module = com::createObject(QStringLiteral("GuardTest.General"));
    lostRead(QStringLiteral("Form_Load"));
    ASSERT_TRUE(sm::LostLinkTold());
    EXPECT_FALSE(com::callBack(module.get(), QStringLiteral("Unguarded")).isValid());
    EXPECT_EQ(boxes(), (QStringList{kGeneralRead, kGeneralRead}));
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[1].contains(QStringLiteral("|Unguarded|"))) << reports[1].toStdString();
}

// On the server: after the box, the action's later reads, on the same connection and on
// another one, fail at once and quietly without opening their links again; the next
// action opens them and reads.
TEST_F(GuardOnServerTest, AfterTheBoxNoConnectionOpensItsLinkAgainInTheSameAction) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Server);
    ado::Connection first, second;
    first.open(db.program);
    second.open(db.program);
    bool firstRead = true, againOnFirst = true, onSecond = true, unguarded = true;
    fromEventLoop([&] {
        {
            const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_a")));
            firstRead = guardedRead(first, QStringLiteral("marca_a"));
            EXPECT_TRUE(lose.happened());
        }
        againOnFirst = guardedRead(first, QStringLiteral("marca_b"));
        onSecond = guardedRead(second, QStringLiteral("marca_c"));
        // Also once the guards have returned: the window's own code after them.
        try {
            unguarded = !second.openRecordset(QStringLiteral("SELECT 1 AS marca_u")).eof();
        } catch (const ado::LinkLost&) {
            unguarded = false;
        }
    });
    EXPECT_FALSE(firstRead);
    EXPECT_FALSE(againOnFirst);
    EXPECT_FALSE(onSecond);
    EXPECT_FALSE(unguarded);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    EXPECT_EQ(reportlog::reports().size(), 1);

    bool nextAction = false;
    fromEventLoop([&] {
        nextAction = guardedRead(first, QStringLiteral("marca_d")) && guardedRead(second, QStringLiteral("marca_e"));
    });
    EXPECT_TRUE(nextAction);
    EXPECT_EQ(boxes().size(), 1);
}

// A write told lost by its own box lets the window go on to read what is stored, on the
// link opened again; the action's first read lost after it holds the links.
TEST_F(GuardOnServerTest, AfterALostWriteTheWindowReadsWhatIsStoredUntilAReadIsLost) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Server);
    ado::Connection first, second;
    first.open(db.program);
    second.open(db.program);
    bool readBack = false, afterLostRead = true;
    fromEventLoop([&] {
        try {
            const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_w")));
            first.openRecordset(QStringLiteral("SELECT 1 AS marca_w"));
        } catch (const std::exception& e) {
            sm::TellLostWrite(first, e, context(), QStringLiteral("Gravar"),
                              sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha")));
        }
        readBack = !first.openRecordset(QStringLiteral("SELECT 1 AS marca_x")).eof();
        {
            const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_y")));
            sm::guarded(context(), QStringLiteral("Read"), [&] { first.openRecordset(QStringLiteral("SELECT 1 AS marca_y")); });
        }
        afterLostRead = sm::guarded(context(), QStringLiteral("Read"), false, [&] {
            return !second.openRecordset(QStringLiteral("SELECT 1 AS marca_z")).eof();
        });
    });
    EXPECT_TRUE(readBack);
    EXPECT_FALSE(afterLostRead);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode "
                                                  "fazê-lo de novo.")});
}

// Where no event loop runs (a test driving the windows by calls), the links are held
// while the outermost guard's action runs, and free once it has returned; the first loop
// that waits forgets the loss.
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
    // Then the loop: its first action reads, on the link opened again, and tells its own loss.
    bool read = false, toldInLoop = true;
    fromEventLoop([&] {
        toldInLoop = sm::LostLinkTold();
        read = guardedRead(first, QStringLiteral("marca_i"));
        const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending, lostlinks::holding(QStringLiteral("marca_j")));
        guardedRead(first, QStringLiteral("marca_j"));
    });
    EXPECT_FALSE(toldInLoop);
    EXPECT_TRUE(read);
    EXPECT_EQ(boxes().size(), 2);
}

}  // namespace
