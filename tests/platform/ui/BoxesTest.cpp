#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/ui/Boxes.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/support/Keyboard.h"

namespace {

class Boxes : public testing::Test {
protected:
    void SetUp() override {
        ui::script::clear();
        ui::SetApplicationTitle("Brevo ZUR Software");
    }
    void TearDown() override {
        ui::script::clear();
        ui::SetApplicationTitle(QString());
    }
};

TEST_F(Boxes, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    ui::script::answer(ui::No);
    ui::script::answer("1234");
    ui::script::answer("/tmp/base.mdf");
    EXPECT_EQ(ui::MessageBox("Deseja mesmo fechar a aplicação?", ui::YesNo + ui::Question, "Sistema"), ui::No);
    EXPECT_EQ(ui::InputBox("Digite a password:", "Alteração de Documento de Sistema", "", true), "1234");
    EXPECT_EQ(ui::OpenFileName({"Procurar", "/tmp", "", "Bases de dados (*.mdf)", "mdf"}), "/tmp/base.mdf");
    EXPECT_EQ(ui::script::pending(), 0);

    const QVector<ui::Shown> shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, "MessageBox");
    EXPECT_EQ(shown[0].text, "Deseja mesmo fechar a aplicação?");
    EXPECT_EQ(shown[0].title, "Sistema");
    EXPECT_EQ(shown[0].buttons, ui::YesNo + ui::Question);
    EXPECT_EQ(shown[0].answer.toInt(), ui::No);
    EXPECT_EQ(shown[1].kind, "InputBox");
    EXPECT_EQ(shown[1].text, "Digite a password:");
    EXPECT_EQ(shown[1].title, "Alteração de Documento de Sistema");
    EXPECT_EQ(shown[2].kind, "OpenFile");
    EXPECT_EQ(shown[2].title, "Procurar");
}

TEST_F(Boxes, UnscriptedBoxesTakeTheirDefaultButtonWithoutBlocking) {
    struct Case { int buttons; int answer; } cases[] = {
        {ui::OKOnly, ui::OK},
        {ui::OKCancel, ui::OK},
        {ui::OKCancel + ui::DefaultButton2, ui::Cancel},
        {ui::YesNo + ui::Question, ui::Yes},
        {ui::YesNo + ui::Question + ui::DefaultButton2, ui::No},
        {ui::YesNoCancel + ui::Exclamation + ui::DefaultButton3, ui::Cancel},
        {ui::AbortRetryIgnore + ui::DefaultButton2, ui::Retry},
        {ui::RetryCancel + ui::Critical, ui::Retry},
        {ui::YesNo + ui::DefaultButton3, ui::Yes},  // no third button: the first
    };
    for (const auto& c : cases) EXPECT_EQ(ui::MessageBox("x", c.buttons), c.answer) << c.buttons;
    EXPECT_EQ(ui::InputBox("ID de Registo", "", "42"), "42");
    EXPECT_EQ(ui::InputBox("ID de Registo"), "");
    EXPECT_EQ(ui::SaveFileName({}), "");
    EXPECT_EQ(ui::script::shown().size(), int(std::size(cases)) + 3);
}

TEST_F(Boxes, BoxesWithoutTitleShowTheApplicationTitle) {
    ui::MessageBox("sem título");
    ui::InputBox("pergunta");
    ui::SetApplicationTitle("Varnel");
    ui::MessageBox("outro");
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].title, "Brevo ZUR Software");
    EXPECT_EQ(shown[1].title, "Brevo ZUR Software");
    EXPECT_EQ(shown[2].title, "Varnel");
}

TEST_F(Boxes, ACancelledInputBoxOrFileDialogGivesEmptyText) {
    ui::script::answer(QVariant());
    ui::script::answer(QVariant());
    EXPECT_EQ(ui::InputBox("p", "t", "proposto"), "");
    EXPECT_EQ(ui::OpenFileName({}), "");
}

// The boxes a user sees: the title whole in the title bar (a long title, as the access-code
// box has, widens a box whose text is short), Portuguese buttons carrying their answers.
TEST_F(Boxes, ShownBoxesAreWideEnoughForTheirTitles) {
    const QString title = QString::fromUtf8("Alteração de Documento de Sistema");
    const std::unique_ptr<QInputDialog> input = ui::NewInputBox("Digite a password:", title, "", true);
    EXPECT_EQ(input->textEchoMode(), QLineEdit::Password);
    input->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(input.get()));
    EXPECT_GE(input->width(), ui::TitleWidth(input.get()));
    input->close();

    for (const QString& shortTitle : {QStringLiteral("Diários"), QString::fromUtf8("Configurações Iniciais (versão de "
                                                                                   "demonstração)")}) {
        const std::unique_ptr<QMessageBox> box =
            ui::NewMessageBox("Tem de selecionar o tipo de diário.", ui::YesNoCancel + ui::Information, shortTitle);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_GE(box->width(), ui::TitleWidth(box.get())) << shortTitle.toStdString();
        QStringList captions;
        QList<int> answers;
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text();
            answers << b->property("_ui_answer").toInt();
        }
        captions.sort();
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(captions, QStringList({"Cancelar", QString::fromUtf8("Não"), "Sim"}));
        EXPECT_EQ(answers, QList<int>({ui::Cancel, ui::Yes, ui::No}));
        box->close();
    }
}

// A box stands over the window the user works in without being its child: a window that
// goes away while the box waits (a notice that closes itself) takes nothing of the box,
// and the answer is read from the box as the user gave it. Twenty times, as a notice
// may close at any moment of the wait.
TEST_F(Boxes, ABoxOutlivesItsOwnerGoingAwayWhileItWaits) {
    ui::script::showOnScreen(150);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        auto* notice = new QWidget;
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowTitle("Documento em Progresso ...");
        notice->show();
        notice->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notice));
        QPointer<QWidget> alive(notice);
        QTimer::singleShot(20 + 5 * i, notice, [notice] { notice->close(); });
        ui::script::answer(ui::No);
        EXPECT_EQ(ui::MessageBox("O ficheiro Balancete.doc foi gravado na pasta /tmp, mas nenhum programa o abriu.",
                                 ui::YesNo + ui::Information, "Impressões"),
                  ui::No);
        QCoreApplication::processEvents();
        EXPECT_TRUE(alive.isNull());
    }
    ui::script::showOnScreen(0);
    EXPECT_EQ(ui::script::shown().size(), 20);
}

// Boxes are dialogs with a title and no minimise or maximise (a modal box minimised would
// hide and leave the program looking dead), over the active window as their owner.
TEST_F(Boxes, BoxesAreDialogsOverTheActiveWindowWithoutMinimiseOrMaximise) {
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    const std::unique_ptr<QMessageBox> box = ui::NewMessageBox("Texto", ui::OKOnly, "Impressões");
    const std::unique_ptr<QInputDialog> input = ui::NewInputBox("Digite a password:", "Acesso", "", true);
    for (QWidget* w : std::initializer_list<QWidget*>{box.get(), input.get()}) {
        SCOPED_TRACE(w->metaObject()->className());
        const Qt::WindowFlags f = w->windowFlags();
        EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(f & Qt::CustomizeWindowHint);
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(w->parentWidget(), nullptr);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), owner.windowHandle());
    }
    EXPECT_TRUE(ui::NewMessageBox("Texto", ui::OKOnly | ui::SystemModal, "")->windowFlags() & Qt::WindowStaysOnTopHint);
    // Minimised all the same (a window manager may offer it), a box comes back at once.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isMinimized(); }));
    EXPECT_TRUE(box->isVisible());
}

}  // namespace

namespace {

using testsupport::KeyAt;
constexpr QEvent::Type Press = QEvent::KeyPress;
constexpr QEvent::Type Release = QEvent::KeyRelease;
constexpr int Before = -1;                 // typed before the box was on the screen
constexpr int Read = ui::kSettleMs + 300;  // a key pressed once the box has been read

// How the last box was answered, as the box service tells the UI trace.
QString lastHow() { return qApp->property(ui::kBoxEventProperty).toMap().value("how").toString(); }

// Keys typed before a box was on the screen (keys typed while the program was busy, a key
// held down since then) never reach it, and a key that answers a box (Return, Escape, Space
// on a button) answers only once the box has been there a moment: a quick typist's Return
// right after the click that asked is dropped. What is typed into an input box's field is
// kept from the moment the box is on the screen, so an input box that follows a question
// at once keeps every letter. The times are from the box's first paint. A message box
// that no key answers takes its scripted answer 1.5 s on; an input box is closed then.
TEST_F(Boxes, KeysTypedTooSoonNeverAnswerABoxAndTheLettersTypedIntoItAreKept) {
    constexpr int Input = -1, Masked = -2;
    const struct {
        const char* what;
        int buttons;   // a message box's, or an input box (Input, Masked)
        int scripted;  // a message box's answer when no key answers it
        std::vector<KeyAt> keys;
        const char* answer;  // the button's caption; an input box's OK with the text it gives
        const char* how;
    } cases[] = {
        {"a Return before it was on the screen, one right after", ui::YesNo + ui::Question, ui::No,
         {{Before, Qt::Key_Return}, {40, Qt::Key_Return}}, "Não", "scripted"},
        {"a Return right away, one once read", ui::YesNo + ui::Question, ui::No,
         {{0, Qt::Key_Return}, {Read, Qt::Key_Return}}, "Sim", "key Return"},
        {"Escape right away, Space once read", ui::YesNoCancel + ui::Exclamation, ui::No,
         {{0, Qt::Key_Escape}, {Read, Qt::Key_Space}}, "Sim", "key Space"},
        {"Escape once read", ui::YesNoCancel + ui::Exclamation, ui::No, {{Read, Qt::Key_Escape}}, "Cancelar",
         "key Esc"},
        {"a Return held down from before, let go once read", ui::YesNo + ui::Question, ui::No,
         {{Before, Qt::Key_Return, Press},
          {Read - 60, Qt::Key_Return, Release, true},
          {Read - 60, Qt::Key_Return, Press, true},
          {Read, Qt::Key_Return, Release}},
         "Não", "scripted"},
        {"a Space pressed before, let go once read", ui::OKCancel + ui::Information, ui::Cancel,
         {{Before, Qt::Key_Space, Press}, {Read, Qt::Key_Space, Release}}, "Cancelar", "scripted"},
        {"a letter and a Return right away on a notice", ui::OKOnly + ui::Information, ui::OK,
         {{0, Qt::Key_A}, {60, Qt::Key_Return}}, "OK", "scripted"},
        {"a Return once read on a notice", ui::OKOnly + ui::Information, ui::OK, {{Read, Qt::Key_Return}}, "OK",
         "key Return"},
        {"digits from 100 ms on, 60 ms apart", Input, 0,
         {{100, Qt::Key_1}, {160, Qt::Key_2}, {220, Qt::Key_3}, {280, Qt::Key_4}, {340, Qt::Key_5},
          {Read, Qt::Key_Return}},
         "OK 12345", "key Return"},
        {"a letter and a Return before it was on the screen", Input, 0,
         {{Before, Qt::Key_X}, {Before, Qt::Key_Return}, {Read, Qt::Key_Y}, {Read + 50, Qt::Key_Return}}, "OK y",
         "key Return"},
        {"a Return right after the letters, one once read", Input, 0,
         {{0, Qt::Key_A}, {60, Qt::Key_B}, {120, Qt::Key_Return}, {Read, Qt::Key_Return}}, "OK ab", "key Return"},
        {"a Return right after the letters, none once read", Input, 0,
         {{0, Qt::Key_A}, {60, Qt::Key_B}, {120, Qt::Key_Return}}, "Cancelar", "closed"},
        {"a Space between the letters", Input, 0,
         {{100, Qt::Key_A}, {160, Qt::Key_Space}, {220, Qt::Key_B}, {Read, Qt::Key_Return}}, "OK a b", "key Return"},
        {"Tab to a button, Space right away, Escape once read", Input, 0,
         {{100, Qt::Key_A}, {160, Qt::Key_Tab}, {220, Qt::Key_Space}, {Read, Qt::Key_Escape}}, "Cancelar",
         "key Esc"},
        {"Escape right away, letters, Return once read", Input, 0,
         {{50, Qt::Key_Escape}, {100, Qt::Key_K}, {Read, Qt::Key_Return}}, "OK k", "key Return"},
        {"a masked field: a letter before, the others from 100 ms", Masked, 0,
         {{Before, Qt::Key_Q}, {100, Qt::Key_Z}, {160, Qt::Key_X}, {Read, Qt::Key_Return}}, "OK zx", "key Return"},
        // Only a key that answers a masked box is its how: a key typed into it names no key.
        {"a masked field: Tab to a button, a letter and Shift once read, no key that answers", Masked, 0,
         {{100, Qt::Key_Z}, {160, Qt::Key_Tab}, {Read, Qt::Key_W}, {Read + 60, Qt::Key_Shift}}, "Cancelar", "closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::script::clear();
        testsupport::TypeIntoNextBox(c.keys);
        QString answer, how;
        if (c.buttons >= 0) {
            ui::script::showOnScreen(1500);
            ui::script::answer(c.scripted);
            const int a = ui::MessageBox("Tem a certeza?", c.buttons, "Encerramento do Exercício");
            ui::script::showOnScreen(0);
            answer = a == ui::Yes ? "Sim" : a == ui::No ? "Não" : a == ui::Cancel ? "Cancelar" : a == ui::OK ? "OK" : "?";
            how = lastHow();
        } else {
            const std::unique_ptr<QInputDialog> box =
                ui::NewInputBox("introduza o nº de sério relacionado:", "ID de Registo", "", c.buttons == Masked);
            QTimer::singleShot(Read + 700, box.get(), [&] { box->reject(); });
            const ui::Reply reply = ui::WaitForAnswer(*box);
            answer = reply.result == QDialog::Accepted ? "OK " + box->textValue() : "Cancelar";
            how = reply.how;
            if (reply.result == QDialog::Accepted) EXPECT_GE(reply.shownMs, Read);
        }
        EXPECT_EQ(answer.toStdString(), c.answer);
        EXPECT_EQ(how.toStdString(), c.how);
        QTest::qWait(100);  // no key of this case left for the next
    }
}

}  // namespace
