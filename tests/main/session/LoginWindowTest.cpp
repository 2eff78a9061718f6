// The login window: its controls, keys, timers, Cancel and the new-version check.
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <QFile>
#include <QFontMetrics>
#include <QImage>

#include "main/desk/DisplayModes.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Twips.h"
#include "tests/main/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Drives the login window, a single instance reached through frmLogin::Instance(), on the
// SessionTest fixture's manual clock, fake process table and scripted message boxes. The first
// tests pin its fixed form: names, captions, twip geometry, tab chain, which control sits on top,
// and caption contrast. The rest follow its behaviour: whole selection of the user field on focus,
// which Enter releases start a login, the 400 ms pause after a refusal, Cancel, and the version
// check. That check runs from Timer2 with Timer3 as an 8 s limit, and only the first General
// answer counts. press and release send raw key events straight to a widget, so key-down and
// key-up can land on different fields.
class LoginWindowTest : public SessionTest {
protected:
    // Sends a key-down with no modifiers synchronously to the given widget, whatever has the
    // focus.
    static void press(QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // The matching key-up, kept apart from press so a test can release a key on a widget that
    // never saw it go down.
    static void release(QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Only the opening of the upgrade question is compared, with startsWith, so the rest of its
    // wording is free to change.
    static const QString kQuestionStart;
};
const QString LoginWindowTest::kQuestionStart =
    QStringLiteral("Ainda não foi possível verificar se existem novas versões do software!");

TEST_F(LoginWindowTest, ControlsKeepTheirNamesCaptionsAndPlaces) {
    session::frmLogin* w = session::frmLogin::Instance();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmLogin"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Brevo Contabilidade Software"));
    // TwipsSize measures the window back in twips, so the form must keep exactly 6885 by 4110.
    EXPECT_EQ(ui::TwipsSize(w), QSize(6885, 4110));
    struct Expect {
        const char* name;
        const char* text;
        QRect twips;
    };
    // Each entry pairs an objectName with its caption and twip rectangle; both buttons are checked
    // for caption and place.
    const Expect buttons[] = {{"Command9", "&OK", {3960, 3555, 1335, 375}},
                              {"Command1", "&Cancelar", {5340, 3555, 1335, 375}}};
    // ASSERT_TRUE inside the loop ends the test at the first button not found, naming it.
    for (const Expect& e : buttons) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(e.name));
        ASSERT_TRUE(b) << e.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(ui::TwipsGeometry(b), e.twips);
    }
    // Only Label4 has a rectangle here; the loop below compares captions alone, so the empty QRect
    // of the other labels is never used.
    const Expect labels[] = {{"Label4", "Definições de Logon", {495, 2610, 1815, 285}},
                             {"Label7", "Login", {}},
                             {"FXData", "Brevo Contabilidade Software", {}},
                             {"FXSite", "SQL Technology", {}},
                             {"Label9", "Carregar: Bibliotecas do Software", {}},
                             {"Label3", "Aguarde alguns momentos . . .", {}}};
    for (const Expect& e : labels) {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(e.name));
        ASSERT_TRUE(l) << e.name;
        EXPECT_EQ(l->text(), QString::fromUtf8(e.text));
    }
    EXPECT_EQ(ui::TwipsGeometry(w->Text2), QRect(1710, 1027, 4335, 315));
    // The password field must echo as Password, and FXServidor is not editable, so only the listed
    // profiles can be chosen.
    EXPECT_EQ(w->Text2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w->FXServidor->isEditable());
    // Panel carries the objectName "frmLogin", the same as the window.
    EXPECT_EQ(w->Panel->objectName(), QStringLiteral("frmLogin"));
    // Label5 and Frame1 must start hidden; isVisibleTo(w) judges this against the window, so it
    // holds even before w is shown.
    EXPECT_FALSE(w->Label5->isVisibleTo(w));
    EXPECT_FALSE(w->Frame1->isVisibleTo(w));
    // Tab order: Text2, FXServidor, Command9, Command1, Text1.
    const auto next = [](QWidget* from) {
        // Walks the focus chain from the widget and skips every widget without Qt::TabFocus; if
        // the walk comes back round, the widget itself is returned.
        QWidget* n = from->nextInFocusChain();
        while (n != from && !(n->focusPolicy() & Qt::TabFocus)) n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(next(w->Text2), w->FXServidor);
    EXPECT_EQ(next(w->FXServidor), w->Command9);
    EXPECT_EQ(next(w->Command9), w->Command1);
    // Text1 closes the chain, which is why Backtab from Text2, the first field, wraps round to it
    // in the user-field test.
    EXPECT_EQ(next(w->Command1), w->Text1);
}

TEST_F(LoginWindowTest, EveryControlThatTakesAClickLiesOnTop) {
    // A panel laid over a button would swallow the user's clicks.
    session::frmLogin* w = session::frmLogin::Instance();
    // childAt depends on real geometry and stacking, so the window is shown first.
    w->show();
    for (QWidget* c : std::initializer_list<QWidget*>{w->Command9, w->Command1, w->Text1, w->Text2,
                                                     w->FXServidor, w->Label4}) {
        // childAt takes coordinates in the window, so each control's own centre is mapped into w
        // first.
        const QPoint centre = c->mapTo(w, c->rect().center());
        // The widget found at the centre must be the control itself and not a picture or panel
        // stacked above it.
        EXPECT_EQ(w->childAt(centre), c) << c->objectName().toStdString();
    }
}

TEST_F(LoginWindowTest, EveryCaptionIsShownWholeInLightTextOverThePanelPicture) {
    session::frmLogin* w = session::frmLogin::Instance();
    w->show();
    for (QLabel* l : w->findChildren<QLabel*>()) {
        // Empty captions are skipped, and so are word-wrapped ones, which may break onto several
        // lines instead of being cut.
        if (l->text().isEmpty() || l->wordWrap()) continue;
        // A caption whose advance width exceeds its label's width would be clipped.
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
            << l->objectName().toStdString();
    }
    // Label5 shows these three notices in turn during the version check, so each must fit the same
    // label.
    for (const char* notice : {"Procurando por novas versões do software ...",
                               "Nova versão disponível para download!",
                               "Não existem novas versões deste software."})
        EXPECT_LE(QFontMetrics(w->Label5->font()).horizontalAdvance(QString::fromUtf8(notice)),
                  w->Label5->width());
    // The panels' pictures lie under everything; the labels read light over them.
    const QImage shot = w->grab().toImage();
    for (const char* name : {"Label1", "Label2", "Label6", "Label4", "Label5"}) {
        auto* l = w->Panel->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(l) << name;
        // The background is taken from one pixel near the label's top right corner, (width-2, 1),
        // mapped into window coordinates.
        const QColor back = shot.pixelColor(l->mapTo(w, QPoint(l->width() - 2, 1)));
        // The text colour's lightness must exceed that background's by more than 100 on the 0 to
        // 255 scale.
        EXPECT_GT(l->palette().color(QPalette::WindowText).lightness() - back.lightness(), 100) << name;
    }
    // The background pictures must exist as labels named imgFundo in Panel and Image1 in Frame1.
    ASSERT_TRUE(w->Panel->findChild<QLabel*>(QStringLiteral("imgFundo")));
    ASSERT_TRUE(w->Frame1->findChild<QLabel*>(QStringLiteral("Image1")));
}

TEST_F(LoginWindowTest, ModificarResolucaoAsksTheDisplayLayerAsTheMenuFormDoes) {
    QList<int> changes;
    int answer = desk::ChangeSuccessful;
    // SetDisplay receives three callables: one giving the current mode (1024x768 at 32 bits), one
    // taking a mode and flags that records the flags and returns answer, and a third that does
    // nothing.
    desk::SetDisplay({[] { return desk::DisplayMode{1024, 768, 32}; },
                      [&](const desk::DisplayMode&, int flags) {
                          changes << flags;
                          return answer;
                      },
                      [] {}});
    session::frmLogin* w = session::frmLogin::Instance();
    w->ModificarResolucao(1024, 768, 32);
    // A successful change reaches the display layer twice, first with ChangeForRun and then with
    // ChangeAndStore.
    EXPECT_EQ(changes, (QList<int>{desk::ChangeForRun, desk::ChangeAndStore}));
    // Once the layer answers ChangeBadMode, the only box shown is the unsupported-mode message.
    answer = desk::ChangeBadMode;
    w->ModificarResolucao(9999, 9999, 32);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Modo gráfico não suportado")});
    changes.clear();
    // The log is removed first so that the check below can only see an entry written by this call.
    QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/Errors.log"));
    w->ModificarResolucao(800, 600, 32768);  // a colour depth past 16 bits: reported
    // The 32768 depth is turned away before the display layer is asked at all.
    EXPECT_TRUE(changes.isEmpty());
    QFile log(paths::commonDataFolder() + QStringLiteral("/Tovel Software/Errors.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The entry is tab separated and names the module, the form and the method.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(
        QStringLiteral("Brevo Software\tMenu\tfrmLogin\tModificarResolucao")));
    // The default display layer is restored because the lambda above captures changes and answer,
    // locals that die with this test.
    desk::SetDisplay({});
}

TEST_F(LoginWindowTest, LoadFillsTheLastUserAndTheUpgradeBranch) {
    set(QStringLiteral("LastLogon"), QStringLiteral("maria"));
    // With an empty RegistryServer, loading writes DataServer under Shared\Upgrade as the default
    // Contabilidade branch, the same one key() uses.
    session::Session().RegistryServer = QStringLiteral("");
    session::frmLogin* w = session::frmLogin::Instance();
    EXPECT_EQ(w->Text1->text(), QStringLiteral("maria"));
    EXPECT_EQ(setting(QStringLiteral("DataServer"), key(QStringLiteral("Shared\\Upgrade"))).toString(),
              QStringLiteral("Contabilidade"));
}

// The last user's name is typed over whole when the field gets the focus, by a mouse
// click as by Tab: wherever the click lands, "sa" typed over "sa" stays "sa". Once the
// field has the focus a click places the caret as usual.
TEST_F(LoginWindowTest, TheUserFieldGettingTheFocusIsTypedOverWhole) {
    set(QStringLiteral("LastLogon"), QStringLiteral("sa"));
    session::frmLogin* w = session::frmLogin::Instance();
    w->show();
    w->activateWindow();
    // A click only moves the focus in an active window, so the test waits for activation before
    // clicking.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The field is clicked near its left edge, in its middle and near its right edge; the
    // selection must be whole in every case.
    for (int x : {2, w->Text1->width() / 2, w->Text1->width() - 3}) {
        SCOPED_TRACE(x);
        w->Text1->setText(QStringLiteral("sa"));
        // Moving the focus to Text2 makes each click below a click that gains the focus;
        // processEvents lets that change settle first.
        w->Text2->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QTest::mouseClick(w->Text1, Qt::LeftButton, {}, QPoint(x, w->Text1->height() / 2));
        EXPECT_EQ(w->Text1->selectedText(), QStringLiteral("sa"));
        QTest::keyClicks(w->Text1, "sa");
        // The typed "sa" replaces the whole selection, so the text stays "sa" rather than growing
        // to "sasa".
        EXPECT_EQ(w->Text1->text(), QStringLiteral("sa"));
    }
    // Text1 already has the focus, so this click only puts the caret near the end and the "x" is
    // appended, which gives "sax".
    QTest::mouseClick(w->Text1, Qt::LeftButton, {}, QPoint(w->Text1->width() - 3, w->Text1->height() / 2));
    QTest::keyClicks(w->Text1, "x");
    EXPECT_EQ(w->Text1->text(), QStringLiteral("sax"));
    // By the keyboard: Backtab from the password field (Text1 closes the tab order).
    w->Text2->setFocus(Qt::OtherFocusReason);
    // Backtab from Text2, first in the chain, wraps round to Text1, last in the chain, and the
    // whole text must be selected again.
    QTest::keyClick(w->Text2, Qt::Key_Backtab);
    ASSERT_TRUE(w->Text1->hasFocus());
    EXPECT_EQ(w->Text1->selectedText(), QStringLiteral("sax"));
}

TEST_F(LoginWindowTest, EnterReleasedInEitherFieldLogsInOtherKeysDoNothing) {
    session::Session().NewVersionAnswered = false;  // OK then asks its question first
    session::frmLogin* w = session::frmLogin::Instance();
    for (QLineEdit* field : {w->Text1, w->Text2}) {
        ui::script::clear();
        // The Yes is queued before the keys so that the single box Enter raises gets it; with Yes
        // the login then waits for the check.
        ui::script::answer(ui::Yes);  // wait for the check: nothing else happens
        press(field, Qt::Key_A);
        release(field, Qt::Key_A);
        // A key other than Enter, pressed and released, shows nothing.
        EXPECT_TRUE(ui::script::shown().isEmpty());
        press(field, Qt::Key_Return);
        release(field, Qt::Key_Return);
        // With NewVersionAnswered false, OK asks the upgrade question before anything else, so
        // exactly one box is shown.
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_TRUE(ui::script::shown()[0].text.startsWith(kQuestionStart));
        EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Upgrades"));
        EXPECT_TRUE(w->Text1->isEnabled());  // Yes leaves the window editable
    }
}

TEST_F(LoginWindowTest, TheReleaseOfAnEnterThatClosedAMessageBoxStartsNoLogin) {
    // The second-instance message over the login window, closed with Enter: the key's
    // release reaches the password field, which never saw it go down.
    writeStartDat({QStringLiteral("(local)"), QStringLiteral("cat"), QStringLiteral("False"),
                   QStringLiteral("u"), scrambled(QStringLiteral("p"))});
    // The first MainStart loads the login window, and Existing() returns that window without
    // creating one.
    session::MainStart();
    session::frmLogin* w = session::frmLogin::Existing();
    ASSERT_TRUE(w);
    ui::script::clear();
    // A second MainStart while the window is loaded shows only the second-instance message.
    session::MainStart();
    ASSERT_EQ(boxes(), QStringList{QStringLiteral("Não é possivel abrir o programa, porque já tem uma "
                                                  "instância do mesmo aberta.")});
    ui::script::clear();
    // A key-up with no key-down in the same field is ignored.
    release(w->Text2, Qt::Key_Return);
    EXPECT_TRUE(ui::script::shown().isEmpty());  // no login, no refusal
    EXPECT_TRUE(w->Text2->isEnabled());
    // An Enter that goes down elsewhere and comes up in the field starts nothing either.
    press(w->Text1, Qt::Key_Return);
    release(w->Text2, Qt::Key_Return);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // Pressed and released in the field: the login runs (and is refused here).
    press(w->Text2, Qt::Key_Return);
    release(w->Text2, Qt::Key_Return);
    // Only a press and release in the same field log in; these credentials are refused, so exactly
    // one box appears.
    EXPECT_EQ(ui::script::shown().size(), 1);
}

TEST_F(LoginWindowTest, RefusedLoginReopensTheFields400msLater) {
    session::frmLogin* w = session::frmLogin::Instance();
    set(QStringLiteral("dtDataSource"), QStringLiteral("(local)"));
    set(QStringLiteral("dtInitialCatalog"), QStringLiteral("nao_existe"));
    w->Text1->setText(QStringLiteral("ninguem"));
    w->Text2->setText(QStringLiteral("x"));
    // Command9_Click runs OK directly; the catalog named in the settings does not exist, so the
    // login is refused.
    w->Command9_Click();
    // The refusal disables the fields and OK at once and clears the password field.
    EXPECT_FALSE(w->Text1->isEnabled());
    EXPECT_FALSE(w->Command9->isEnabled());
    EXPECT_TRUE(w->Text2->text().isEmpty());
    // At 399 ms the fields are still closed; the next millisecond, 400 in all, reopens them.
    clock_->advance(399);
    EXPECT_FALSE(w->Text1->isEnabled());
    clock_->advance(1);
    EXPECT_TRUE(w->Text1->isEnabled());
    EXPECT_TRUE(w->Command1->isEnabled());
    // Timer1's interval goes back to 0 once the fields reopen, so it does not fire again.
    EXPECT_EQ(w->Timer1->interval(), 0);
}

TEST_F(LoginWindowTest, CancelEndsTheUpdaterAndTheProgramItself) {
    // A fake updater process with pid 3 under the program's own user.
    processes.add(3, QStringLiteral("Upgrade"));
    session::frmLogin::Instance()->NotLoading = true;
    session::frmLogin::Instance()->Command1_Click();
    EXPECT_FALSE(session::frmLogin::Existing());
    // Cancel ends pid 3 through the process table and calls the self-ender exactly once; the
    // window is unloaded, so Existing() gives null.
    EXPECT_EQ(processes.ended, QList<qint64>{3});
    EXPECT_EQ(selfEnded, 1);
}

TEST_F(LoginWindowTest, VersionCheckAnswerStopsTheTimers) {
    session::Session().NewVersionAnswered = false;
    session::frmLogin* w = session::frmLogin::Instance();
    clock_->advance(10);  // Timer2: the check starts
    EXPECT_TRUE(w->Label5->isVisibleTo(w));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Procurando por novas versões do software ..."));
    // Starting the check sets Timer3 to 8000 ms, the time allowed for an answer.
    EXPECT_EQ(w->Timer3->interval(), 8000);
    // The check leaves VersionCallback set, and through it the answer comes back.
    ASSERT_TRUE(session::Session().VersionCallback);
    QCoreApplication::processEvents();  // the checker answers: no new version
    EXPECT_TRUE(session::Session().NewVersionAnswered);
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Não existem novas versões deste software."));
    // The answer stops both timers, so no timeout can follow it.
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_FALSE(w->Timer3->isActive());
}

TEST_F(LoginWindowTest, UnansweredCheckEndsTheUpdaterAfterEightSeconds) {
    // The environment variable keeps the checker from answering, so only Timer3 can end the wait.
    qputenv("CONTAB_UPGRADE_ANSWER", "nenhuma");
    processes.add(9, QStringLiteral("Upgrade"));
    session::Session().NewVersionAnswered = false;
    session::frmLogin* w = session::frmLogin::Instance();
    // At 10 ms Timer2 starts the check, and processEvents lets the checker run without answering.
    clock_->advance(10);
    QCoreApplication::processEvents();
    // At 7999 ms into Timer3 the updater still runs; at 8000 ms pid 9 is ended.
    clock_->advance(7999);
    EXPECT_TRUE(processes.ended.isEmpty());
    clock_->advance(1);
    EXPECT_EQ(processes.ended, QList<qint64>{9});
    EXPECT_EQ(w->Timer3->interval(), 0);
    // Timer3 is cleared, and the timeout ends only the updater, never the program itself.
    EXPECT_EQ(selfEnded, 0);
}

TEST_F(LoginWindowTest, NewVersionShowsTheNoticeAndOnlyTheFirstAnswerCounts) {
    session::Session().NewVersionAnswered = false;
    session::frmLogin* w = session::frmLogin::Instance();
    // The window is shown because the new-version alert only updates a shown login window, as the
    // next test checks.
    w->show();
    processes.add(4, QStringLiteral("Upgrade"));
    session::General g;
    g.NovaVersao_Alert();
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Nova versão disponível para download!"));
    // The alert disables Timer2, sets NotifyPopup, loads the notice window and ends the updater,
    // pid 4.
    EXPECT_FALSE(w->Timer2->enabled());
    EXPECT_TRUE(session::Session().NotifyPopup);
    EXPECT_TRUE(session::WindowLoaded(QStringLiteral("frmBrevoNotify")));
    EXPECT_EQ(processes.ended, QList<qint64>{4});
    g.NotNovaVersao_Alert();  // a second answer changes nothing
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Nova versão disponível para download!"));

    // A click on the notice comes back to the class: without a database to ask for the
    // version, the upgrade is refused and the program stays.
    QWidget* notice = nullptr;
    // The notice is found among the loaded windows by its objectName.
    for (QWidget* x : session::LoadedWindows())
        if (x->objectName() == QLatin1String("frmBrevoNotify")) notice = x;
    ASSERT_TRUE(notice);
    // The notice is clicked with a left-button release at (5, 5).
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(notice, &click);
    // With no database, the click yields only the Upgrades box, and the program is not ended.
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Upgrades"));
    EXPECT_EQ(selfEnded, 0);
}

TEST_F(LoginWindowTest, NewVersionLeavesAHiddenLoginWindowAlone) {
    session::Session().NewVersionAnswered = false;
    session::frmLogin* w = session::frmLogin::Instance();  // loaded, not shown
    session::General g;
    g.NovaVersao_Alert();
    // The alert leaves a hidden window alone: Label5 keeps its text and Timer2 stays enabled.
    EXPECT_NE(w->Label5->text(), QStringLiteral("Nova versão disponível para download!"));
    EXPECT_TRUE(w->Timer2->enabled());

    // The other answer updates the window, shown or not.
    session::Session().NewVersionAnswered = false;
    g.NotNovaVersao_Alert();
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Não existem novas versões deste software."));
    // The no-new-version answer sets the notice and disables both timers even on a hidden window.
    EXPECT_FALSE(w->Timer2->enabled());
    EXPECT_FALSE(w->Timer3->enabled());
}

}  // namespace
}  // namespace sessiontest
