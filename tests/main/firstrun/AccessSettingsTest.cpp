// The access settings dialog: loading, the password box, OK, Cancel, and the server
// profiles it writes, lists and deletes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "main/MainHooks.h"
#include "main/session/frmDefinicoes.h"
#include "main/session/frmLogin.h"
#include "main/session/modProfiles.h"
#include "platform/files/AnsiText.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

// Checks frmDefinicoes against settings that SetUp writes before every test, so each test opens
// the dialog from the same stored state. Tests find widgets by object name, type into fields, and
// click Command1 (OK) or Command2 (Cancel). They then read back four things: the stored settings,
// the session values, the .rom profile files in programFolder, and the messages recorded by
// ui::script::shown(). Several tests end by flushing posted deletions, because the dialog counts
// as unloaded only after its deferred delete runs. Profile tests depend on the order of their
// calls: each OK with a friendly name writes a file, and the list, the deletion and the login
// window's refill all read those files afterwards.
class AccessSettingsTest : public FirstRunTest {
protected:
    // Both passwords are stored through scrambled(). The dialog therefore has to unscramble them
    // to reach 'segredo' and 'up', which LoadsTheStoredSettings checks.
    void SetUp() override {
        FirstRunTest::SetUp();
        const QString K = settingsKey(), U = upgradeKey();
        sm::DefinirValorString(K, QStringLiteral("dtDataSource"), QStringLiteral("servidor"));
        sm::DefinirValorString(K, QStringLiteral("dtInitialCatalog"), QStringLiteral("Contas"));
        sm::DefinirValorString(K, QStringLiteral("dtSecurityInfo"), QStringLiteral("True"));
        sm::DefinirValorString(K, QStringLiteral("dtUser"), QStringLiteral("programa"));
        sm::DefinirValorString(K, QStringLiteral("dtPassword"), scrambled(QStringLiteral("segredo")));
        sm::DefinirValorString(K, QStringLiteral("Templates"), QStringLiteral("/dados/T"));
        sm::DefinirValorString(U, QStringLiteral("Location"), QStringLiteral("http://upgrades/"));
        sm::DefinirValorString(U, QStringLiteral("LocationDefs"), QStringLiteral("http://defs/"));
        sm::DefinirValorString(U, QStringLiteral("Username"), QStringLiteral("cliente"));
        sm::DefinirValorString(U, QStringLiteral("Password"), scrambled(QStringLiteral("up")));
    }
    // The dialog is shown because the tab checks use isVisible(), and that is true only inside a
    // shown top-level window.
    frmDefinicoes* open() {
        auto* d = new frmDefinicoes;
        d->show();
        return d;
    }
    // field() comes from the fixture and gives the line edit with that object name.
    static QString text(frmDefinicoes* d, const char* name) { return field(d, name)->text(); }
    // The FocusOut event goes straight to the edit with sendEvent, so the dialog's focus-out
    // handling runs at once without any window activation.
    static void focusOut(QLineEdit* e) {
        QFocusEvent ev(QEvent::FocusOut);
        QCoreApplication::sendEvent(e, &ev);
    }
    // For example, 'Sede' gives programFolder + "/Sede.rom", directly in the program folder.
    QString rom(const QString& name) { return programFolder + QLatin1Char('/') + name + QStringLiteral(".rom"); }
};

TEST_F(AccessSettingsTest, LoadsTheStoredSettings) {
    frmDefinicoes* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Definições de Acesso"));
    EXPECT_EQ(text(d, "FXDataSource"), QStringLiteral("servidor"));
    EXPECT_EQ(text(d, "FXInitialCatalog"), QStringLiteral("Contas"));
    auto* security = d->findChild<QComboBox*>(QStringLiteral("FXSecurity_Info"));
    // There are exactly two choices with "False" at index 0, which is what setCurrentIndex(0)
    // relies on in OkStoresEverythingAndWritesTheProfile.
    ASSERT_EQ(security->count(), 2);
    EXPECT_EQ(security->itemText(0), QStringLiteral("False"));
    EXPECT_EQ(security->currentText(), QStringLiteral("True"));
    EXPECT_EQ(text(d, "FXUser"), QStringLiteral("programa"));
    // The box shows 14 asterisks while 'segredo' has 7 characters. The real value is held apart
    // and read through heldPassword().
    EXPECT_EQ(text(d, "FXPassword"), QString(14, QLatin1Char('*')));
    EXPECT_EQ(field(d, "FXPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->heldPassword(), QStringLiteral("segredo"));
    EXPECT_EQ(text(d, "FXTemplates"), QStringLiteral("/dados/T"));
    // No values of their own: beside the templates.
    EXPECT_EQ(text(d, "FXUserTemplates"), QStringLiteral("/dados/T/UserTemplates"));
    EXPECT_EQ(text(d, "FXArquivoDocumental"), QStringLiteral("/dados/T/ArquivoDocumental"));
    EXPECT_EQ(text(d, "FXUpgrades"), QStringLiteral("http://upgrades/"));
    EXPECT_EQ(text(d, "FXUpgradesUsername"), QStringLiteral("cliente"));
    EXPECT_EQ(text(d, "FXUpgradesPassword"), QStringLiteral("up"));
    EXPECT_EQ(field(d, "FXUpgradesPassword")->echoMode(), QLineEdit::Password);
    // SetUp stores no dtFriendlyName, so the field loads empty.
    EXPECT_EQ(text(d, "FXFriendlyName"), QString());
    // Loading must raise no message box.
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // The first page shows; the tabs switch pages.
    auto* tabs = d->findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Ficheiros de Definições"));
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("Frame1"))->isVisible());
    // The signal is emitted directly instead of clicking. Tab 2 shows Frame3 and hides Frame1, so
    // frames are numbered from 1 while tab indexes start at 0.
    emit tabs->tabBarClicked(2);
    EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("Frame1"))->isVisible());
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("Frame3"))->isVisible());
}

TEST_F(AccessSettingsTest, MissingValuesDoNotBlankTheFieldsAfterThem) {
    // A first run stores no upgrade locations: the upgrade account must still show,
    // or OK would store it empty.
    const QString U = upgradeKey();
    // Location is stored empty, so the fields that load after it are read with one value missing.
    sm::DefinirValorString(U, QStringLiteral("Location"), QString());
    // The dialog is never shown: the check holds only if fields are filled when the dialog is
    // constructed.
    frmDefinicoes* d = new frmDefinicoes;
    EXPECT_EQ(text(d, "FXUpgradesUsername"), QStringLiteral("cliente"));
    delete d;
}

TEST_F(AccessSettingsTest, WithoutTemplatesTheFoldersProposedStandInTheProgramFolder) {
    // Empty as a wizard stores it (read back as missing): never the file-system root.
    sm::DefinirValorString(settingsKey(), QStringLiteral("Templates"), QString());
    frmDefinicoes* d = open();
    // With no Templates stored, the fallback is programFolder + "/Templates", and both derived
    // folders are placed under it.
    const QString templates = programFolder + QStringLiteral("/Templates");
    EXPECT_EQ(text(d, "FXTemplates"), templates);
    EXPECT_EQ(text(d, "FXUserTemplates"), templates + QStringLiteral("/UserTemplates"));
    EXPECT_EQ(text(d, "FXArquivoDocumental"), templates + QStringLiteral("/ArquivoDocumental"));
    delete d;
}

TEST_F(AccessSettingsTest, HeldPasswordOnOk) {
    // Only the untouched case saves the held 'segredo'. Any edit saves the box text literally, so
    // one backspace stores 13 asterisks and clearing stores an empty password.
    const struct {
        const char* what;
        std::function<void(QLineEdit*)> edit;
        QString saved;
    } cases[] = {
        {"untouched", [](QLineEdit*) {}, QStringLiteral("segredo")},
        {"one asterisk deleted", [](QLineEdit* e) { e->backspace(); }, QString(13, QLatin1Char('*'))},
        {"emptied", [](QLineEdit* e) { e->clear(); }, QString()},
        {"typed", [](QLineEdit* e) { e->setText(QStringLiteral("nova")); }, QStringLiteral("nova")},
    };
    for (const auto& c : cases) {
        // The setting is written again on each pass, because the previous case's OK overwrote it.
        sm::DefinirValorString(settingsKey(), QStringLiteral("dtPassword"), scrambled(QStringLiteral("segredo")));
        frmDefinicoes* d = open();
        QLineEdit* pw = field(d, "FXPassword");
        // The cursor moves to the end without selecting, so backspace removes the last asterisk.
        pw->end(false);
        c.edit(pw);
        click(d, "Command1");
        // The stored setting holds the scrambled form; the session at 125 holds the same value
        // unscrambled.
        EXPECT_EQ(setting(QStringLiteral("dtPassword")).toString(), scrambled(c.saved)) << c.what;
        EXPECT_EQ(session::Session().dtPassword, c.saved) << c.what;
    }
}

TEST_F(AccessSettingsTest, UpgradeLocationsEndWithASlash) {
    const struct {
        const char* typed;
        const char* after;
    } cases[] = {{"\\\\servidor\\upgrades\\", "\\\\servidor\\upgrades\\/"},
                 {"", ""},
                 {"http://upgrades/", "http://upgrades/"},
                 {"ftp://x", "ftp://x/"}};
    frmDefinicoes* d = open();
    // Both upgrade fields follow the same rule. One dialog serves every case, and each setText
    // replaces the previous value.
    for (const char* name : {"FXUpgrades", "FXUpgradesDefs"})
        for (const auto& c : cases) {
            field(d, name)->setText(QString::fromUtf8(c.typed));
            focusOut(field(d, name));
            EXPECT_EQ(text(d, name), QString::fromUtf8(c.after)) << name << " " << c.typed;
        }
}

TEST_F(AccessSettingsTest, OkStoresEverythingAndWritesTheProfile) {
    session::frmLogin* login = session::frmLogin::Instance();
    frmDefinicoes* d = open();
    // With MainForm set, OK also refreshes this login window's server list, which is checked at
    // the end of the test.
    d->MainForm = login;
    field(d, "FXDataSource")->setText(QStringLiteral("sede:5432"));
    field(d, "FXFriendlyName")->setText(QStringLiteral("Sede"));
    field(d, "FXUpgradesPassword")->setText(QStringLiteral("nova=chave"));
    d->findChild<QComboBox*>(QStringLiteral("FXSecurity_Info"))->setCurrentIndex(0);
    click(d, "Command1");

    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("sede:5432"));
    EXPECT_EQ(setting(QStringLiteral("dtSecurityInfo")).toString(), QStringLiteral("False"));
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QStringLiteral("Sede"));
    EXPECT_EQ(setting(QStringLiteral("UserTemplates")).toString(), QStringLiteral("/dados/T/UserTemplates"));
    // The second argument, true, reads from the upgrade settings rather than the access ones.
    EXPECT_EQ(setting(QStringLiteral("Password"), true).toString(), scrambled(QStringLiteral("nova=chave")));
    EXPECT_EQ(session::Session().dtDataSource, QStringLiteral("sede:5432"));
    EXPECT_EQ(session::Session().dtSecurityInfo, QStringLiteral("False"));
    // The password box was not touched, so the session keeps the held password from SetUp.
    EXPECT_EQ(session::Session().dtPassword, QStringLiteral("segredo"));
    EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("/start.dat")));

    QStringList lines;
    ASSERT_TRUE(files::readAnsiLines(rom(QStringLiteral("Sede")), lines));
    // A profile has exactly 13 lines, each "key=value", with keys in the order of
    // profiles::Keys().
    ASSERT_EQ(lines.size(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(lines[i].startsWith(profiles::Keys()[i] + QLatin1Char('='))) << i;
    EXPECT_EQ(lines[0], QStringLiteral("dtDataSource=sede:5432"));
    // The profile stores passwords in scrambled form, the same way the settings store does.
    EXPECT_EQ(lines[4], QStringLiteral("dtPassword=") + scrambled(QStringLiteral("segredo")));
    EXPECT_EQ(lines[5], QStringLiteral("dtFriendlyName=Sede"));
    EXPECT_EQ(lines[12], QStringLiteral("Password=") + scrambled(QStringLiteral("nova=chave")));

    // The login window lists the new profile, selected.
    EXPECT_EQ(login->FXServidor->currentText(), QStringLiteral("Sede"));
    // Posted deletions run only here; after them the dialog no longer counts as loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmDefinicoes")));
}

TEST_F(AccessSettingsTest, OkWithoutFriendlyNameWritesNoProfile) {
    sm::DefinirValorString(settingsKey(), QStringLiteral("dtFriendlyName"), QStringLiteral("Antigo"));
    frmDefinicoes* d = open();
    field(d, "FXFriendlyName")->clear();
    click(d, "Command1");
    // An empty friendly name overwrites the stored 'Antigo' with empty, and no .rom is written.
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QString());
    EXPECT_TRUE(profiles::ListFiles().isEmpty());
}

TEST_F(AccessSettingsTest, ProfileNameCannotReachOutsideTheProgramFolder) {
    // Each name carries a path separator or "..". OK shows a single message and writes no file,
    // while the name itself is still stored as typed.
    for (const char* name : {"../fora", "sub/perfil", "/tmp/perfil"}) {
        ui::script::clear();
        frmDefinicoes* d = open();
        field(d, "FXFriendlyName")->setText(QString::fromUtf8(name));
        click(d, "Command1");
        EXPECT_EQ(ui::script::shown().size(), 1) << name;  // the error's description, OK only
        EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QString::fromUtf8(name));
        // The previous dialog is deleted before the next pass opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/../fora.rom")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/perfil.rom")));
    EXPECT_TRUE(profiles::ListFiles().isEmpty());
}

TEST_F(AccessSettingsTest, CancelWritesNothing) {
    frmDefinicoes* d = open();
    field(d, "FXDataSource")->setText(QStringLiteral("outro"));
    field(d, "FXFriendlyName")->setText(QStringLiteral("Outro"));
    click(d, "Command2");
    // After Cancel the stored data source, the profile and start.dat are all left as they were
    // before the dialog opened.
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("servidor"));
    EXPECT_FALSE(QFile::exists(rom(QStringLiteral("Outro"))));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/start.dat")));
}

TEST_F(AccessSettingsTest, OkStartsTheNewVersionCheckOnlyWhileUnanswered) {
    session::Session().NewVersionAnswered = true;
    // While NewVersionAnswered is true, OK starts no version check and leaves VersionCallback
    // null.
    click(open(), "Command1");
    EXPECT_EQ(session::Session().VersionCallback, nullptr);

    session::Session().NewVersionAnswered = false;
    frmDefinicoes* d = open();
    click(d, "Command1");
    ASSERT_NE(session::Session().VersionCallback, nullptr);
    // Starting the check shows nothing, and the dialog still closes.
    EXPECT_TRUE(ui::script::shown().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmDefinicoes")));
    // The stand-in checker answers "no new version" on the call-back object.
    QTRY_VERIFY(session::Session().NewVersionAnswered);
}

TEST_F(AccessSettingsTest, ProfileFilesListedAndDeleted) {
    // Each OK with a friendly name writes its own profile, so two files exist before the list is
    // read.
    for (const char* name : {"Sede", "Filial"}) {
        frmDefinicoes* d = open();
        field(d, "FXFriendlyName")->setText(QString::fromUtf8(name));
        click(d, "Command1");
    }
    frmDefinicoes* d = open();
    emit d->findChild<QTabBar*>(QStringLiteral("TabStrip1"))->tabBarClicked(3);
    auto* list = d->findChild<QListWidget*>(QStringLiteral("File1"));
    // Filial is listed first although Sede was written first.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Filial.rom"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Sede.rom"));

    ui::script::clear();
    click(d, "Command3");  // nothing chosen: nothing asked
    EXPECT_TRUE(ui::script::shown().isEmpty());

    list->setCurrentRow(1);
    // The next question is answered No: the file stays, and the question is asked once with the
    // text, title and Yes/No buttons checked below.
    ui::script::answer(ui::No);
    click(d, "Command3");
    EXPECT_TRUE(QFile::exists(rom(QStringLiteral("Sede"))));
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QStringLiteral("Deseja mesmo apagar o ficheiro de definições 'Sede.rom'?"));
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Remover ficheiro de definições"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::YesNo | ui::Question);

    list->setCurrentRow(1);
    ui::script::answer(ui::Yes);
    click(d, "Command3");
    EXPECT_FALSE(QFile::exists(rom(QStringLiteral("Sede"))));
    // After a Yes, the file is deleted and the list refreshes in place.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Filial.rom"));

    // Deleting the profile in use: the login window's next fill selects the current settings.
    session::frmLogin* login = session::frmLogin::Instance();
    login->FillServidores();
    // Filial was saved last, so the current settings match it and it is the selected entry.
    ASSERT_EQ(login->FXServidor->currentText(), QStringLiteral("Filial"));
    list->setCurrentRow(0);
    ui::script::answer(ui::Yes);
    click(d, "Command3");
    EXPECT_EQ(list->count(), 0);
    login->FillServidores();
    EXPECT_EQ(login->FXServidor->count(), 1);
    // With no profile files left, the single entry offers the current settings.
    EXPECT_EQ(login->FXServidor->currentText(), QStringLiteral("(Usar as definições actuais)"));
}

TEST_F(AccessSettingsTest, LoginLinkCopiesTheChosenProfileIntoTheDialog) {
    frmDefinicoes* d = open();
    field(d, "FXDataSource")->setText(QStringLiteral("filial"));
    field(d, "FXFriendlyName")->setText(QStringLiteral("Filial"));
    click(d, "Command1");
    // The store is changed to 'atual', so a dialog showing 'filial' proves its values came from
    // the profile.
    sm::DefinirValorString(settingsKey(), QStringLiteral("dtDataSource"), QStringLiteral("atual"));

    session::frmLogin* login = session::frmLogin::Instance();
    login->FillServidores();
    login->FXServidor->setCurrentIndex(login->FXServidor->findText(QStringLiteral("Filial")));
    login->Label4_Click();
    // Label4_Click returns nothing, so the opened dialog is found among the visible top-level
    // widgets by object name.
    auto* opened = qobject_cast<frmDefinicoes*>(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmDefinicoes") && w->isVisible()) return w;
            return static_cast<QWidget*>(nullptr);
        }());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(text(opened, "FXDataSource"), QStringLiteral("filial"));
    EXPECT_EQ(text(opened, "FXFriendlyName"), QStringLiteral("Filial"));
    EXPECT_EQ(opened->MainForm, login);
    // Cancel keeps the profile's values in the store.
    click(opened, "Command2");
    // CancelWritesNothing shows that Cancel writes nothing, so 'filial' must have been stored by
    // the link before the dialog opened.
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("filial"));
}

}  // namespace
