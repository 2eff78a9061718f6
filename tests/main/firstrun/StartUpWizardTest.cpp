// The server set-up wizard: its steps and buttons, and what "Finalizar" stores.
#include <gtest/gtest.h>

#include <QFile>

#include "main/session/frmLogin.h"
#include "main/session/frmStartUP.h"
#include "main/MainHooks.h"
#include "platform/files/AnsiText.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

class StartUpWizardTest : public FirstRunTest {
protected:
    // The current step and whether previous, next and finish are enabled, compared as a group
    // after each move.
    struct State {
        int step;
        bool previous, next, finish;
    };
    static State state(frmStartUP* w) {
        return {w->currentStep(), w->previousButton()->isEnabled(), w->nextButton()->isEnabled(),
                w->finishButton()->isEnabled()};
    }
    static void expectState(frmStartUP* w, State e, const std::string& where) {
        const State s = state(w);
        EXPECT_EQ(s.step, e.step) << where;
        EXPECT_EQ(s.previous, e.previous) << where;
        EXPECT_EQ(s.next, e.next) << where;
        EXPECT_EQ(s.finish, e.finish) << where;
        // isVisibleTo works before the window is shown, so exactly the current step's panel must
        // be visible on every call.
        for (int i = 1; i <= w->stepCount(); ++i)
            EXPECT_EQ(w->panel(i)->isVisibleTo(w), i == s.step) << where << " panel " << i;
    }
    // Built with the fixture object, before SetUp runs, and shown only by tests that need it.
    frmStartUP* wizard = new frmStartUP;  // unloaded by the fixture
};

// Command1 goes forward and Command3 goes back. Finish is enabled only on step 6, where next is
// disabled. Going back from step 6 skips step 5.
TEST_F(StartUpWizardTest, StepsAndButtons) {
    frmStartUP* w = wizard;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Configurações Iniciais"));
    // The window's size in twips.
    EXPECT_EQ(ui::TwipsSize(w), QSize(8850, 6465));
    EXPECT_EQ(w->previousButton()->text(), QStringLiteral("< Anterior"));
    EXPECT_EQ(w->nextButton()->text(), QStringLiteral("Seguinte >"));
    EXPECT_EQ(w->finishButton()->text(), QStringLiteral("Finalizar"));
    const struct {
        const char* button;
        State after;
    } moves[] = {
        {nullptr, {1, false, true, false}},
        {"Command1", {2, true, true, false}},
        {"Command3", {1, false, true, false}},
        {"Command1", {2, true, true, false}},
        {"Command1", {3, true, true, false}},
        {"Command1", {4, true, true, false}},
        {"Command1", {5, true, true, false}},
        {"Command1", {6, true, false, true}},
        {"Command3", {4, true, true, false}},  // back from the closing step lands on step 4
        {"Command1", {5, true, true, false}},
        {"Command1", {6, true, false, true}},
        {"Command3", {4, true, true, false}},
        {"Command3", {3, true, true, false}},
        {"Command3", {2, true, true, false}},
    };
    // Numbers each move so a failure names the move that caused it.
    int n = 0;
    for (const auto& m : moves) {
        if (m.button) click(w, m.button);
        expectState(w, m.after, "move " + QString::number(n++).toStdString());
    }
}

TEST_F(StartUpWizardTest, FieldsAsTheWindowOpens) {
    const struct {
        const char* name;
        const char* text;
        // Passwords must be masked; every other field shows its text.
        bool masked;
    } fields[] = {
        {"FXServer", "(local)", false},          {"FXDatabase", "Seguros_brevo", false},
        {"FXUtilizador", "sa", false},           {"FXPassword", "vurol", true},
        {"FXTemplates", "", false},              {"FXUpgradesUsername", "", false},
        {"FXUpgradesPassword", "", true},
    };
    for (const auto& f : fields) {
        QLineEdit* e = field(wizard, f.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), QString::fromUtf8(f.text)) << f.name;
        EXPECT_EQ(e->echoMode() == QLineEdit::Password, f.masked) << f.name;
    }
}

TEST_F(StartUpWizardTest, PrefilledPasswordIsASetting) {
    // The prefilled password comes from this secret setting, so the window is built after the
    // setting is written.
    demo::SetSecretSetting(QStringLiteral("DefaultPassword"), QStringLiteral("outra senha"));
    frmStartUP w;
    EXPECT_EQ(field(&w, "FXPassword")->text(), QStringLiteral("outra senha"));
}

TEST_F(StartUpWizardTest, FinalizarWithDefaultsStoresThemAndOpensTheLogin) {
    frmStartUP* w = wizard;  // unloads itself
    w->show();
    // Five clicks forward reach step 6, where Command2 (Finalizar) is enabled.
    for (int i = 0; i < 5; ++i) click(w, "Command1");
    click(w, "Command2");

    // SetUp clears RegistryServer, and Finalizar sets it to "Contabilidade", the key that
    // settingsKey names.
    EXPECT_EQ(session::Session().RegistryServer, QStringLiteral("Contabilidade"));
    const struct {
        const char* name;
        bool upgrade;
        QString value;
    } expected[] = {
        {"dtDataSource", false, QStringLiteral("(local)")},
        {"dtInitialCatalog", false, QStringLiteral("Seguros_brevo")},
        {"dtSecurityInfo", false, QStringLiteral("False")},
        {"dtUser", false, QStringLiteral("sa")},
        {"dtPassword", false, scrambled(QStringLiteral("vurol"))},
        {"Templates", false, QString()},
        {"Username", true, QString()},
        {"Password", true, scrambled(QString())},
    };
    for (const auto& e : expected)
        EXPECT_EQ(setting(QLatin1String(e.name), e.upgrade).toString(), e.value) << e.name;
    // Nothing else is written.
    for (const char* untouched : {"IsDemo", "dtFriendlyName", "UserTemplates", "ArquivoDocumental"})
        EXPECT_FALSE(setting(QLatin1String(untouched)).isValid()) << untouched;
    EXPECT_FALSE(setting(QStringLiteral("Location"), true).isValid());

    // The session keeps the plain password, while the stored copies are scrambled.
    const session::SessionValues& s = session::Session();
    EXPECT_EQ(s.dtDataSource, QStringLiteral("(local)"));
    EXPECT_EQ(s.dtInitialCatalog, QStringLiteral("Seguros_brevo"));
    EXPECT_EQ(s.dtSecurityInfo, QStringLiteral("False"));
    EXPECT_EQ(s.dtUser, QStringLiteral("sa"));
    EXPECT_EQ(s.dtPassword, QStringLiteral("vurol"));

    QStringList lines;
    ASSERT_TRUE(files::readAnsiLines(programFolder + QStringLiteral("/start.dat"), lines));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("(local)"));
    EXPECT_EQ(lines[4], scrambled(QStringLiteral("vurol")));

    // Runs the deferred deletes, so the wizard's own unload takes effect before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmStartUP")));
    ASSERT_NE(session::frmLogin::Existing(), nullptr);
    EXPECT_TRUE(session::frmLogin::Existing()->isVisible());
}

TEST_F(StartUpWizardTest, TypedValuesAreStoredAsTheyStand) {
    frmStartUP* w = wizard;
    // RegistryServer set to "ZUR" puts the settings under the ZUR key instead.
    session::Session().RegistryServer = QStringLiteral("ZUR");
    for (int i = 0; i < 5; ++i) click(w, "Command1");
    field(w, "FXServer")->setText(QStringLiteral("servidor:5433"));
    // The spaces are kept: the typed values are not trimmed before they are stored.
    field(w, "FXPassword")->setText(QStringLiteral("  com brancos "));
    field(w, "FXTemplates")->setText(QStringLiteral("/dados/Modelos"));
    field(w, "FXUpgradesUsername")->setText(QStringLiteral("cliente"));
    field(w, "FXUpgradesPassword")->setText(QStringLiteral("çá€"));
    click(w, "Command2");
    const QString K = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR");
    EXPECT_EQ(sm::ObterValorString(K, QStringLiteral("dtDataSource")).toString(), QStringLiteral("servidor:5433"));
    EXPECT_EQ(sm::ObterValorString(K, QStringLiteral("dtPassword")).toString(),
              scrambled(QStringLiteral("  com brancos ")));
    EXPECT_EQ(sm::ObterValorString(K, QStringLiteral("Templates")).toString(), QStringLiteral("/dados/Modelos"));
    EXPECT_EQ(sm::ObterValorString(K + QStringLiteral("\\Upgrade"), QStringLiteral("Username")).toString(),
              QStringLiteral("cliente"));
    // Unscrambling the stored value gives back the non-ASCII password unchanged.
    EXPECT_EQ(sm::DencriptSerial(sm::ObterValorString(K + QStringLiteral("\\Upgrade"),
                                                      QStringLiteral("Password")).toString(),
                                 sm::Scrambler::MainProgram),
              QStringLiteral("çá€"));
    EXPECT_EQ(session::Session().dtPassword, QStringLiteral("  com brancos "));
    // Nothing goes under the default key when RegistryServer names another one.
    EXPECT_FALSE(setting(QStringLiteral("dtDataSource")).isValid());  // not under "Contabilidade"
}

TEST_F(StartUpWizardTest, ClosingWithoutFinalizarStoresNothing) {
    frmStartUP* w = wizard;
    w->show();
    for (int i = 0; i < 5; ++i) click(w, "Command1");
    // Closing the window is not Finalizar: no start.dat, no settings, no message and no login
    // window follow.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/start.dat")));
    EXPECT_FALSE(setting(QStringLiteral("dtDataSource")).isValid());
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_EQ(session::frmLogin::Existing(), nullptr);
}

TEST_F(StartUpWizardTest, StartUpEntryPointShowsTheWizard) {
    // The start-up hook loads the wizard window.
    hooks::ShowStartUpWizard();
    EXPECT_TRUE(session::WindowLoaded(QStringLiteral("frmStartUP")));
}

}  // namespace
