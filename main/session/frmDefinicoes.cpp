/*
 * Edits the program's access settings across four tabs: server, system folders, upgrades, and
 * saved settings files. Form_Load fills the fields from the settings store under ProgramKey and
 * its "\Upgrade" sub-key. OK writes them back, copies the connection values into the session, runs
 * SetTrueLoginValues, exports a settings file named by the friendly name, refreshes the login
 * window's server list, asks for a new version if none has answered yet, and closes. The server
 * password box shows only a mask while the real text is held in its tag. Each dialog deletes
 * itself on close, and ShowAccessSettings keeps at most one open.
 */
#include "main/session/frmDefinicoes.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <cerrno>
#include <unistd.h>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/session/General.h"
#include "main/session/SessionValues.h"
#include "main/session/frmLogin.h"
#include "main/session/modGeneral.h"
#include "main/session/modProfiles.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"
#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"

namespace {

// Stands in the password box in place of the stored password, whose plain text lives in the box's
// tag; its length says nothing about the real one.
const QString Mask = QStringLiteral("**************");  // fourteen asterisks
constexpr auto Main = sm::Scrambler::MainProgram;

// Goes null by itself when the dialog is deleted on close, so the next ShowAccessSettings builds a
// fresh one.
QPointer<frmDefinicoes> g_dialog;

// The upgrade settings live one level below the program key, under "\Upgrade".
QString upgradeKey() { return session::ProgramKey() + QStringLiteral("\\Upgrade"); }

// A setting read with no default; a missing one reads as the empty text, so that the
// fields after it still show what the store holds and OK does not blank them.
QString stored(const QString& key, const QString& name, bool* present = nullptr) {
    const QVariant v = sm::ObterValorString(key, name);
    // An invalid variant means the name is absent from the store, which is not the same as present
    // but empty; Form_Load uses this difference for the two folder defaults.
    if (present) *present = v.isValid();
    return v.toString();
}

void showError(const std::exception& e) {
    // Only the message text of the described pair is shown, in a box with just OK.
    const auto d = sm::Describe(e);
    ui::MessageBox(d.second, ui::OKOnly);
}

}  // namespace

frmDefinicoes::frmDefinicoes(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDefinicoes"));
    setWindowTitle(QStringLiteral("Definições de Acesso"));
    ui::SetTwipsSize(this, QSize(7560, 5610));
    setFixedSize(size());

    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    ui::SetTwipsGeometry(TabStrip1, QRect(120, 120, 7320, 360));
    const QString tabs[4] = {QStringLiteral("Servidor"), QStringLiteral("Pastas do Sistemas"),
                             QStringLiteral("Upgrades"), QStringLiteral("Ficheiros de Definições")};
    const QStyle::StandardPixmap pictures[4] = {QStyle::SP_DriveNetIcon, QStyle::SP_DirIcon,
                                                QStyle::SP_BrowserReload, QStyle::SP_FileIcon};
    QFormLayout* forms[4];
    // Tab i and Frame[i] share an index; only Frame[0] starts visible, matching the first tab.
    // Wrapping every row puts each label above its box.
    for (int i = 0; i < 4; ++i) {
        TabStrip1->addTab(tabs[i]);
        Frame[i] = new QWidget(this);
        Frame[i]->setObjectName(QStringLiteral("Frame%1").arg(i + 1));
        ui::SetTwipsGeometry(Frame[i], QRect(120, 480, 7320, 4320));
        auto* picture = new QLabel(Frame[i]);
        picture->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        picture->setPixmap(style()->standardIcon(pictures[i]).pixmap(48, 48));
        picture->setAlignment(Qt::AlignTop);
        auto* row = new QHBoxLayout(Frame[i]);
        row->addWidget(picture);
        forms[i] = new QFormLayout;
        forms[i]->setRowWrapPolicy(QFormLayout::WrapAllRows);
        row->addLayout(forms[i], 1);
        Frame[i]->setVisible(i == 0);
    }
    // Adds a labelled box as the next row of the given page's form, so rows appear in call order;
    // a masked box echoes as a password.
    auto field = [&](int page, const char* name, const QString& label, bool masked = false) {
        auto* e = new QLineEdit(Frame[page]);
        e->setObjectName(QLatin1String(name));
        if (masked) e->setEchoMode(QLineEdit::Password);
        forms[page]->addRow(label, e);
        return e;
    };
    FXDataSource = field(0, "FXDataSource", QStringLiteral("Servidor (Data Source):"));
    FXInitialCatalog = field(0, "FXInitialCatalog", QStringLiteral("Base de Dados (Initial Catalog):"));
    // Its two entries are added in Form_Load.
    FXSecurity_Info = new QComboBox(Frame[0]);
    FXSecurity_Info->setObjectName(QStringLiteral("FXSecurity_Info"));
    forms[0]->addRow(QStringLiteral("Informação (Security Info):"), FXSecurity_Info);
    FXUser = field(0, "FXUser", QStringLiteral("Administrador (User):"));
    FXPassword = field(0, "FXPassword", QStringLiteral("Palavra-passe (Password):"), true);
    FXFriendlyName = field(0, "FXFriendlyName", QStringLiteral("Nome Amigável (Friendly Name):"));
    FXTemplates = field(1, "FXTemplates", QStringLiteral("Local de Templates de Impressões:"));
    FXUserTemplates = field(1, "FXUserTemplates",
                            QStringLiteral("Local de Templates definidos pelo utilizador:"));
    FXArquivoDocumental = field(1, "FXArquivoDocumental",
                                QStringLiteral("Local de armazenamento do arquivo documental:"));
    FXUpgrades = field(2, "FXUpgrades",
                       QStringLiteral("Localização dos pacotes de instalação de upgrades:"));
    FXUpgradesDefs = field(2, "FXUpgradesDefs",
                           QStringLiteral("Localização das definições sobre os pacotes de instalação:"));
    auto* heading = new QLabel(QStringLiteral("Definições de Acesso aos Upgrades:"), Frame[2]);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    forms[2]->addRow(heading);
    FXUpgradesUsername = field(2, "FXUpgradesUsername", QStringLiteral("Nome de Utilizador:"));
    FXUpgradesPassword = field(2, "FXUpgradesPassword", QStringLiteral("Palavra-Passe:"), true);
    File1 = new QListWidget(Frame[3]);
    File1->setObjectName(QStringLiteral("File1"));
    forms[3]->addRow(File1);
    Command3 = new QPushButton(QStringLiteral("&Remover Ficheiro"), Frame[3]);
    Command3->setObjectName(QStringLiteral("Command3"));
    forms[3]->addRow(Command3);

    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    ui::SetTwipsGeometry(Command1, QRect(4800, 4980, 1215, 375));
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    ui::SetTwipsGeometry(Command2, QRect(6120, 4980, 1215, 375));

    // The box shows a mask; every change of its text becomes the held password.
    connect(FXPassword, &QLineEdit::textChanged, this,
            [this](const QString& text) { sm::SetTag(FXPassword, text); });
    // The filter appends a trailing '/' to these two boxes when they lose focus; see eventFilter.
    FXUpgrades->installEventFilter(this);
    FXUpgradesDefs->installEventFilter(this);
    // tabBarClicked can report -1 for a click off the tabs, which TabStrip1_Click ignores.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, &frmDefinicoes::TabStrip1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmDefinicoes::Command1_Click);
    // Cancel only closes; because the dialog deletes itself, nothing typed is written anywhere.
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
    connect(Command3, &QPushButton::clicked, this, &frmDefinicoes::Command3_Click);
    setAttribute(Qt::WA_DeleteOnClose);

    // Fields are filled at construction, before the first show; a failing read shows its error and
    // leaves the remaining fields empty.
    Form_Load();
}

// The tag, not the visible text, which is the mask until the user types.
QString frmDefinicoes::heldPassword() const { return sm::Tag(FXPassword); }

void frmDefinicoes::Form_Load() {
    try {
        const QString K = session::ProgramKey();
        const QString U = upgradeKey();
        // Entries in index order: 0 "False", 1 "True". An exact match picks one; any other stored
        // text gives -1, no choice.
        FXSecurity_Info->addItems({QStringLiteral("False"), QStringLiteral("True")});
        FXDataSource->setText(stored(K, QStringLiteral("dtDataSource")));
        FXInitialCatalog->setText(stored(K, QStringLiteral("dtInitialCatalog")));
        // A text that is neither entry leaves the list without a choice.
        FXSecurity_Info->setCurrentIndex(
            FXSecurity_Info->findText(stored(K, QStringLiteral("dtSecurityInfo")), Qt::MatchExactly));
        FXUser->setText(stored(K, QStringLiteral("dtUser")));
        FXPassword->setText(Mask);
        // Must follow the mask: setting the mask fires textChanged, which writes the mask into the
        // tag, and this line then replaces it with the decrypted stored password.
        sm::SetTag(FXPassword, sm::DencriptSerial(stored(K, QStringLiteral("dtPassword")), Main));
        FXTemplates->setText(stored(K, QStringLiteral("Templates")));
        // The folders proposed for missing values stand on the templates folder, and on
        // the program folder's own when none is set: never on the file-system root.
        const QString base =
            FXTemplates->text().isEmpty() ? session::DefaultTemplatesFolder() : FXTemplates->text();
        if (FXTemplates->text().isEmpty()) FXTemplates->setText(base);
        bool present = false;
        const QString user = stored(K, QStringLiteral("UserTemplates"), &present);
        FXUserTemplates->setText(present ? user : base + QStringLiteral("/UserTemplates"));
        const QString archive = stored(K, QStringLiteral("ArquivoDocumental"), &present);
        FXArquivoDocumental->setText(present ? archive : base + QStringLiteral("/ArquivoDocumental"));
        FXUpgrades->setText(stored(U, QStringLiteral("Location")));
        FXUpgradesDefs->setText(stored(U, QStringLiteral("LocationDefs")));
        FXUpgradesUsername->setText(stored(U, QStringLiteral("Username")));
        // This password is shown decrypted in the box itself (hidden only by the echo mode), with
        // no tag, and OK scrambles the box text back.
        FXUpgradesPassword->setText(sm::DencriptSerial(stored(U, QStringLiteral("Password")), Main));
        FXFriendlyName->setText(stored(K, QStringLiteral("dtFriendlyName")));
    } catch (const std::exception& e) {
        showError(e);
    }
}

void frmDefinicoes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool frmDefinicoes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == FXUpgrades || watched == FXUpgradesDefs)) {
        auto* e = static_cast<QLineEdit*>(watched);
        // Empty text stays empty; "x/share" becomes "x/share/", and a path already ending in '/'
        // is left alone.
        if (!e->text().isEmpty() && !e->text().endsWith(QLatin1Char('/')))
            e->setText(e->text() + QLatin1Char('/'));
    }
    // The event always goes on to the base, so the box still gets its focus-out.
    return QDialog::eventFilter(watched, event);
}

void frmDefinicoes::TabStrip1_Click(int index) {
    if (index < 0 || index > 3) return;
    try {
        // The files list is re-read each time its tab is chosen, before it becomes visible.
        if (index == 3) refreshFiles();
        for (int i = 0; i < 4; ++i) Frame[i]->setVisible(i == index);
        // Keeps the tab bar's selection in step with the panel shown.
        TabStrip1->setCurrentIndex(index);
    } catch (const std::exception& e) {
        showError(e);
    }
}

void frmDefinicoes::refreshFiles() {
    File1->clear();
    File1->addItems(profiles::ListFiles());
}

void frmDefinicoes::Command3_Click() {
    try {
        QListWidgetItem* item = File1->currentItem();
        // Without a selected file there is nothing to ask or delete.
        if (!item) return;
        const QString name = item->text();
        if (ui::MessageBox(QStringLiteral("Deseja mesmo apagar o ficheiro de definições '") + name +
                               QStringLiteral("'?"),
                           ui::YesNo | ui::Question,
                           QStringLiteral("Remover ficheiro de definições")) != ui::Yes)
            return;
        // Only a file the list shows, in the program folder.
        if (QFileInfo(name).fileName() != name || !profiles::ListFiles().contains(name))
            throw err::fileNotFound();
        const QString path = paths::programFolder() + QLatin1Char('/') + name;
        // A failed unlink becomes an access error whose text carries the file name and the errno
        // reason.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            throw err::accessError(QStringLiteral(" (%1: %2)").arg(name, files::ReasonText(errno)));
        // Re-lists so the removed file disappears.
        refreshFiles();
    } catch (const std::exception& e) {
        showError(e);
    }
}

void frmDefinicoes::ExportDefs() {
    // Brings the dialog forward so a message box from a failed export appears over it.
    raise();
    activateWindow();
    const QString name = FXFriendlyName->text();
    // An empty friendly name means no file is exported, silently.
    if (name.isEmpty()) return;
    try {
        const QString path = profiles::FilePath(name);
        // An empty path from FilePath is reported as an invalid file name and nothing is written.
        if (path.isEmpty())
            throw err::Error(52, QStringLiteral("Nome de ficheiro inválido: '%1'").arg(name));
        // Both passwords go into the file scrambled, as they are in the store; the server one
        // comes from the tag.
        profiles::Write(name, {FXDataSource->text(), FXInitialCatalog->text(),
                               FXSecurity_Info->currentText(), FXUser->text(),
                               sm::EncriptSerial(heldPassword(), Main), name, FXTemplates->text(),
                               FXUserTemplates->text(), FXArquivoDocumental->text(),
                               FXUpgrades->text(), FXUpgradesDefs->text(),
                               FXUpgradesUsername->text(),
                               sm::EncriptSerial(FXUpgradesPassword->text(), Main)});
    } catch (const std::exception& e) {
        showError(e);
    }
}

void frmDefinicoes::Command1_Click() {
    try {
        session::SessionValues& s = session::Session();
        const QString K = session::ProgramKey();
        const QString U = upgradeKey();
        // Writes one text value under the given key; a failure throws and skips every later step
        // of OK.
        auto set = [](const QString& key, const char* name, const QString& value) {
            sm::DefinirValorString(key, QLatin1String(name), value);
        };
        set(K, "dtDataSource", FXDataSource->text());
        set(K, "dtInitialCatalog", FXInitialCatalog->text());
        set(K, "dtSecurityInfo", FXSecurity_Info->currentText());
        set(K, "dtUser", FXUser->text());
        set(K, "dtPassword", sm::EncriptSerial(heldPassword(), Main));
        set(K, "dtFriendlyName", FXFriendlyName->text());
        set(K, "Templates", FXTemplates->text());
        set(K, "UserTemplates", FXUserTemplates->text());
        set(K, "ArquivoDocumental", FXArquivoDocumental->text());
        set(U, "Location", FXUpgrades->text());
        set(U, "LocationDefs", FXUpgradesDefs->text());
        set(U, "Username", FXUpgradesUsername->text());
        set(U, "Password", sm::EncriptSerial(FXUpgradesPassword->text(), Main));
        // The session copies take the plain password while the store got the scrambled one;
        // SetTrueLoginValues runs after these copies hold the new values.
        s.dtDataSource = FXDataSource->text();
        s.dtInitialCatalog = FXInitialCatalog->text();
        s.dtSecurityInfo = FXSecurity_Info->currentText();
        s.dtUser = FXUser->text();
        s.dtPassword = heldPassword();
        session::SetTrueLoginValues();
        // ExportDefs shows its own errors, so a failed export does not stop the rest of OK.
        ExportDefs();
        // MainForm is the login window found when the dialog was opened; if it is gone or is not a
        // login window, the cast gives null and the list is not refreshed.
        if (auto* login = qobject_cast<session::frmLogin*>(MainForm.data())) login->FillServidores();
        // A new-version check is started only while neither answer has been received in this
        // process.
        if (!s.NewVersionAnswered) {
            com::Object checker;
            session::AskForNewVersion(checker);
        }
        // Reached only when every step before it succeeded; after an error the dialog stays open,
        // and any values written before the failure remain written.
        close();
    } catch (const std::exception& e) {
        showError(e);
    }
}

namespace hooks {
void ShowAccessSettings() {
    // A second click on the link brings the open dialog forward as it is.
    if (!g_dialog) {
        g_dialog = new frmDefinicoes;
        // Recorded so OK can refresh that login window's server list.
        g_dialog->MainForm = session::frmLogin::Existing();
    }
    g_dialog->show();
    g_dialog->raise();
    g_dialog->activateWindow();
}
}  // namespace hooks
