// A handler that an event loop runs is an action of its own, whatever guards wait below
// it on the stack: a lost link it meets ends it, told once, and never leaves it into Qt's
// event dispatch (which would unwind a box's or a dialog's exec() and crash). The action
// below goes on as after any other box. (Every test program also fails a test during which
// Qt or the application class warned of an exception: tests/support/ExceptionWarnings.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <functional>

#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Connection.h"
#include "tests/Shared_Modules/guard/GuardFixture.h"
#include "tests/support/ExceptionWarnings.h"
#include "tests/support/LostLinks.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace guardtest;

// Runs `f` by the next delivery of a posted event.
void post(const std::function<void()>& f) { QMetaObject::invokeMethod(qApp, f, Qt::QueuedConnection); }

// The next `boxes` boxes are shown on the screen and wait, in their own loop, until their
// OK is pressed a moment later, as a user answers them (on a real display as offscreen).
void answerOnScreen(int boxes) {
    ui::script::showOnScreen(100);
    for (int i = 0; i < boxes; ++i) ui::script::answer(ui::OK);
}

// Another action's guarded handler, run by a loop below it, meeting a lost link: it
// returns its neutral value, the action below goes on and its loop or dialog ends as
// it would and returns its answer; one box for the one loss. Where the loss was told in
// the action's own loop level (processEvents(), its own box waiting), the action's next
// read fails quietly; a loop or a dialog that waited after it was an action of its own, and
// the action below tells its next loss itself.
TEST_F(GuardTest, AHandlerRunByALoopBelowAnotherActionTellsItsOwnLossAndReturns) {
    const struct Case {
        const char* name;
        // Runs the nested loop, with `handler` posted to it; answers what the loop answered.
        std::function<int(const std::function<void()>& handler)> nested;
        int answer;
        int boxesOfTheClick;  // 1: the action below stays quiet after the loss told
    } cases[] = {
        {"the action's own event loop",
         [](const std::function<void()>& handler) {
             QEventLoop loop;
             post([&] {
                 // Also when the handler lets its loss out.
                 const auto end = qScopeGuard([&] { QTimer::singleShot(30, &loop, [&loop] { loop.exit(7); }); });
                 handler();
             });
             return loop.exec();
         },
         7, 2},
        {"processEvents() inside a long fill",
         [](const std::function<void()>& handler) {
             post(handler);
             QCoreApplication::processEvents();
             return 7;
         },
         7, 1},
        {"a dialog's exec()",
         [](const std::function<void()>& handler) {
             QDialog dialog;
             post([&] {
                 // Also when the handler lets its loss out.
                 const auto end = qScopeGuard([&] { QTimer::singleShot(30, &dialog, [&dialog] { dialog.done(5); }); });
                 handler();
             });
             return dialog.exec();
         },
         5, 2},
        {"the guard's own lost-link box waiting on the screen",
         [](const std::function<void()>& handler) {
             post(handler);
             sm::TellLostLink(ado::notReadError(), context(), QStringLiteral("Below"));
             return 7;
         },
         7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        answerOnScreen(3);
        bool handlerRan = false, handlerWentOn = false, belowWentOn = false, belowReadOn = false;
        int handlerResult = 0, answer = 0;
        const auto handler = [&] {
            handlerRan = true;
            handlerResult = sm::guarded(context(), QStringLiteral("Timer1_Timer"), -1, [&] {
                lostRead();
                handlerWentOn = true;
                return 1;
            });
        };
        fromEventLoop([&] {
            sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
                answer = c.nested(handler);
                belowWentOn = true;
                lostRead(QStringLiteral("ReadAfter"));
                belowReadOn = true;
            });
        });
        EXPECT_TRUE(handlerRan);
        EXPECT_FALSE(handlerWentOn);
        EXPECT_EQ(handlerResult, -1);
        EXPECT_TRUE(belowWentOn);
        EXPECT_FALSE(belowReadOn);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(boxes().size(), c.boxesOfTheClick) << boxes().join('\n').toStdString();
        EXPECT_EQ(boxes().value(0), kGeneralRead);
        EXPECT_TRUE(exceptionwarnings::take().isEmpty());
        // The next action tells its own loss.
        fromEventLoop([] { lostRead(); });
        EXPECT_EQ(boxes().size(), c.boxesOfTheClick + 1);
    }
}

// A focus change that the action itself causes (setFocus() sends the events at once) is a
// delivery of its own too: its handler's loss is told there, and the action goes on.
TEST_F(GuardTest, AnEventTheActionSendsItselfIsADeliveryOfItsOwn) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    QCoreApplication::processEvents();
    bool lostFocusRan = false, actionWentOn = false;
    struct FocusOut : QObject {
        std::function<void()> run;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusOut) run();
            return false;
        }
    } watch;
    watch.run = [&] {
        lostFocusRan = true;
        lostRead(QStringLiteral("FXPrimeiro_LostFocus"));
    };
    first->installEventFilter(&watch);
    answerOnScreen(1);
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
            second->setFocus(Qt::OtherFocusReason);
            actionWentOn = true;
        });
    });
    first->removeEventFilter(&watch);
    EXPECT_TRUE(lostFocusRan);
    EXPECT_TRUE(actionWentOn);
    // The window's focus, which it takes back when it is active again once the box has gone.
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].contains(QStringLiteral("|FXPrimeiro_LostFocus|")));
}

// A slot that a signal runs while the action's own call emits it (a setter's textChanged)
// is no delivery: its lost link goes on through the signal to the action's guard, which
// tells it, and the action goes no further. The widget works on.
TEST_F(GuardTest, ASlotRunByTheActionsOwnSignalPassesItsLossToTheActionsGuard) {
    QLineEdit field;
    bool slotWentOn = false, actionWentOn = false;
    const QMetaObject::Connection connection = QObject::connect(&field, &QLineEdit::textChanged, [&] {
        sm::guarded(context(), QStringLiteral("FXConta_Change"), [&] {
            lostRead();
            slotWentOn = true;
        });
    });
    answerOnScreen(1);
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
            field.setText(QStringLiteral("12"));
            actionWentOn = true;
        });
    });
    QObject::disconnect(connection);
    EXPECT_FALSE(slotWentOn);
    EXPECT_FALSE(actionWentOn);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].contains(QStringLiteral("|Command1_Click|")));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    field.setText(QStringLiteral("13"));
    EXPECT_EQ(field.text(), QStringLiteral("13"));
}

// A lost link told where no loop ran yet (work before the application's loop, a test
// driving the windows by calls) holds for the window that asks after the action, and is
// forgotten by the first loop that waits: the next action reads and tells its own loss.
TEST_F(GuardTest, ALossToldBeforeAnyLoopIsForgottenByTheFirstLoopThatWaits) {
    lostRead();
    EXPECT_TRUE(sm::LostLinkTold());
    bool toldInNextAction = true;
    fromEventLoop([&] {
        toldInNextAction = sm::LostLinkTold();
        lostRead();
    });
    EXPECT_FALSE(toldInNextAction);
    EXPECT_EQ(boxes(), (QStringList{kGeneralRead, kGeneralRead}));
}

// Where no loop runs, a box that waits on the screen in the middle of an action runs a
// loop of its own, one level deeper: the action is still running, and its later losses
// stay quiet after that box, until the first loop that waits once it has returned.
TEST_F(GuardTest, WhereNoLoopRunsABoxWaitingOnTheScreenLeavesTheActionsLossTold) {
    answerOnScreen(2);
    bool toldAfterTheBox = false, wentOn = false;
    sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
        EXPECT_TRUE(sm::TellLostRead(ado::notReadError(), context(), QStringLiteral("Command1_Click"),
                                     {kGeneralRead, QString()}));
        toldAfterTheBox = sm::LostLinkTold();
        wentOn = true;
        lostRead(QStringLiteral("ReadAfter"));
    });
    EXPECT_TRUE(wentOn);
    EXPECT_TRUE(toldAfterTheBox);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    EXPECT_EQ(reportlog::reports().size(), 1);
    bool toldInNextAction = true;
    fromEventLoop([&] { toldInNextAction = sm::LostLinkTold(); });
    EXPECT_FALSE(toldInNextAction);
}

// An error that a handler without a guard lets out is caught by the application class
// before it reaches Qt's dispatch: warned, told as the program tells it (a lost link in
// one box, another error in the log), and the loop goes on and returns its answer. The
// log line names the product, group and object the program installed its teller with
// (tests/support/TestEnvironment.cpp: "Brevo Software", "Testes", "Teste"), so that the
// one reading the log knows where it came from.
TEST_F(GuardTest, AnErrorNoHandlerTookStopsAtTheApplication) {
    const QString program = QStringLiteral("Brevo Software|Testes|Teste|notify|");
    const struct Case {
        const char* name;
        std::function<void()> fail;
        QStringList boxes;
        QString logged;  // the one log line
    } cases[] = {
        {"a lost link", [] { throw ado::notReadError(); }, {kGeneralRead},
         program + QStringLiteral("Error Number = 3709 | Description = A leitura não foi feita: a ligação à base de "
                                  "dados perdeu-se.")},
        {"an error of the system", [] { throw err::Error(err::SqlFailed, QStringLiteral("falhou")); }, {},
         program + QStringLiteral("Error Number = -2147217900 | Description = falhou")},
        {"something else thrown", [] { throw 42; }, {},
         program + QStringLiteral("Error Number = 5 | Description = Erro desconhecido")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QEventLoop loop;
        post(c.fail);
        post([&loop] { loop.exit(3); });
        EXPECT_EQ(loop.exec(), 3);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(reportlog::reports(), QStringList{c.logged});
        const QStringList warned = exceptionwarnings::take();
        ASSERT_EQ(warned.size(), 1);
        EXPECT_TRUE(warned[0].startsWith(QStringLiteral("Uma exceção saiu do tratamento de um evento")))
            << warned[0].toStdString();
    }
}

// The cases above once more on a real display, where a box and a dialog run the window
// system's loop: in this test program started again on an X server of the test's own.
TEST(DeliveriesOnADisplayTest, TheNestedLoopsCasesOnARealDisplay) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "no X server (Xvfb) to start: the cases ran on the tests' platform alone";
    QProcess server;
    // It takes a free display and says its number on its standard output.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(20000)) display += server.readAllStandardOutput();
    ASSERT_TRUE(display.contains('\n')) << "the X server named no display";
    QProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("CONTAB_TEST_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    testenv::startApart(child,
                        QStringLiteral("GuardTest.AHandlerRunByALoopBelowAnotherActionTellsItsOwnLossAndReturns:"
                                       "GuardTest.AnEventTheActionSendsItselfIsADeliveryOfItsOwn:"
                                       "GuardTest.ASlotRunByTheActionsOwnSignalPassesItsLossToTheActionsGuard"),
                        env);
    const bool finished = child.waitForFinished(120000);
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    if (!finished) child.kill();
    child.waitForFinished(5000);
    server.terminate();
    if (!server.waitForFinished(5000)) server.kill();
    ASSERT_TRUE(finished) << out.constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 3 tests")) << out.constData();
    EXPECT_FALSE(out.contains("exception")) << out.constData();
}

// On the server: a handler that processEvents() runs below a click loses a link; the
// click's own next read then fails at once, on another connection too, without opening a
// link again, and ends the click quietly; the next click reads.
TEST_F(GuardOnServerTest, ALossToldBelowHoldsTheLinksForTheActionThatWaitsOnIt) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Server);
    ado::Connection first, second;
    first.open(db.program);
    second.open(db.program);
    bool nestedRead = true, belowWentOn = false, belowReadAnswered = false;
    fromEventLoop([&] {
        sm::guarded(context(), QStringLiteral("Command1_Click"), [&] {
            post([&] {
                const lostlinks::LoseLink lose(lostlinks::How::DropBeforeSending,
                                               lostlinks::holding(QStringLiteral("marca_n")));
                nestedRead = guardedRead(first, QStringLiteral("marca_n"));
                EXPECT_TRUE(lose.happened());
            });
            QCoreApplication::processEvents();
            belowWentOn = true;
            guardedRead(second, QStringLiteral("marca_m"));
            belowReadAnswered = true;
        });
    });
    EXPECT_FALSE(nestedRead);
    EXPECT_TRUE(belowWentOn);
    EXPECT_FALSE(belowReadAnswered);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    bool nextAction = false;
    fromEventLoop([&] {
        nextAction = guardedRead(first, QStringLiteral("marca_o")) && guardedRead(second, QStringLiteral("marca_p"));
    });
    EXPECT_TRUE(nextAction);
    EXPECT_EQ(boxes().size(), 1);
}

}  // namespace
