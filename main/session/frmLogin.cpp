// The login window: its controls, its load and unload, Cancel, the timers and the
// server profile list. The login procedure itself is in frmLoginProcedure.cpp.
#include "main/session/frmLogin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/desk/DisplayModes.h"
#include "main/session/General.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "main/session/modProfiles.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/FieldSelection.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

namespace session {
namespace {

// The single login window, kept in a function-local static; the QPointer reads null once the
// window is deleted.
QPointer<frmLogin>& instance() {
    static QPointer<frmLogin> w;
    return w;
}

// Always the last entry of the server list; Label4_Click recognises it by its "(Usar" prefix.
const QString kCurrentSettings = QStringLiteral("(Usar as definições actuais)");
const QColor kLightBlue(0xC0, 0xC0, 0xFF);  // &H00FFC0C0&

// Every guarded handler below reports its errors under this window's name.
sm::ErrorContext windowContext() { return MenuContext(QStringLiteral("frmLogin")); }

template <class W>
W* place(W* w, const char* name, const QRect& twips) {
    w->setObjectName(QString::fromLatin1(name));
    ui::SetTwipsGeometry(w, twips);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    auto* l = place(new QLabel(text, parent), name, twips);
    // Lets the gradient picture behind the label show through.
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

QFont arial(double points, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    // Changes one palette role on a copy and leaves all the others as they were.
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

// The background picture of a panel: a dark gradient filling it, under every other
// control, so that the labels' light texts read over it.
void background(QFrame* panel, const char* name) {
    // The picture takes the panel's size at the moment of the call, so the panel must already be
    // placed; a later resize leaves the picture at that size.
    QPixmap picture(panel->size());
    QPainter paint(&picture);
    QLinearGradient g(0, 0, 0, picture.height());
    g.setColorAt(0, QColor(0x1F, 0x35, 0x4D));
    g.setColorAt(1, QColor(0x3A, 0x5A, 0x7C));
    paint.fillRect(picture.rect(), g);
    paint.end();
    auto* image = new QLabel(panel);
    image->setObjectName(QString::fromLatin1(name));
    image->setPixmap(picture);
    image->setGeometry(panel->rect());
    // Placed under every sibling, so the labels and fields stay above the picture.
    image->lower();
}

// Label texts are drawn in the window-background colour over the pictures.
void lightTexts(QFrame* panel) {
    const QColor text = QApplication::palette().color(QPalette::Base);
    // Direct children only; the picture label itself has a pixmap and keeps its colours.
    for (QLabel* l : panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->pixmap().isNull()) colour(l, QPalette::WindowText, text);
}

}  // namespace

// Creates the window on the first call and again after Unload; Existing only returns it and never
// creates one.
frmLogin* frmLogin::Instance() {
    if (!instance()) instance() = new frmLogin;
    return instance();
}

frmLogin* frmLogin::Existing() { return instance(); }

// The pointer is cleared before hiding and deleting, so LoginWindowLoaded reports false at once
// and a closeEvent during teardown does not unload a second time.
void frmLogin::Unload() {
    frmLogin* w = instance();
    if (!w) return;
    w->Form_Unload();
    instance() = nullptr;
    w->hide();
    w->deleteLater();
}

frmLogin::frmLogin() : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmLogin"));
    // The window is deleted only through Unload's deleteLater, never by closing alone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
    Form_Load();
}

void frmLogin::build() {
    setWindowTitle(QStringLiteral("Brevo Contabilidade Software"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    // 6885 by 4110 twips, after which the size is fixed.
    ui::SetTwipsSize(this, QSize(6885, 4110));
    setFixedSize(size());

    Command9 = place(new QPushButton(QStringLiteral("&OK"), this), "Command9", {3960, 3555, 1335, 375});
    Command1 = place(new QPushButton(QStringLiteral("&Cancelar"), this), "Command1", {5340, 3555, 1335, 375});

    Frame2 = place(new QFrame(this), "Frame2", {0, 0, 6945, 950});
    Frame2->setAutoFillBackground(true);
    // The header bar takes the text colour as its background, and its labels take the base colour,
    // so its colours are the inverse of the rest.
    colour(Frame2, QPalette::Window, QApplication::palette().color(QPalette::WindowText));
    auto* label7 = label(Frame2, "Label7", QStringLiteral("Login"), {240, 240, 3000, 450});
    label7->setFont(arial(18, true));
    auto* data = label(Frame2, "FXData", QStringLiteral("Brevo Contabilidade Software"), {2400, 180, 4335, 300});
    data->setFont(arial(11.25, true));
    data->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* site = label(Frame2, "FXSite", QStringLiteral("SQL Technology"), {2400, 510, 4335, 240});
    site->setFont(arial(8.25, true));
    site->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    site->setCursor(Qt::PointingHandCursor);
    for (QLabel* l : {label7, data}) colour(l, QPalette::WindowText, QApplication::palette().color(QPalette::Base));
    colour(site, QPalette::WindowText, kLightBlue);

    // Panel, holding the login fields, and Frame1, showing loading progress, share the same place;
    // Frame1 starts hidden.
    Panel = place(new QFrame(this), "frmLogin", {0, 900, 7020, 3285});
    background(Panel, "imgFundo");
    // Each caption whole, up to the field beside it.
    label(Panel, "Label1", QStringLiteral("Utilizador:"), {300, 465, 1395, 255});
    label(Panel, "Label2", QStringLiteral("Palavra-passe:"), {300, 1057, 1395, 255});
    label(Panel, "Label6", QStringLiteral("Servidor:"), {300, 1650, 1395, 255});
    Text1 = place(new QLineEdit(Panel), "Text1", {1710, 435, 4335, 315});
    Text2 = place(new QLineEdit(Panel), "Text2", {1710, 1027, 4335, 315});
    Text2->setEchoMode(QLineEdit::Password);
    FXServidor = place(new QComboBox(Panel), "FXServidor", {1710, 1620, 4335, 315});
    FXServidor->setEditable(false);
    Label4 = label(Panel, "Label4", QStringLiteral("Definições de Logon"), {495, 2610, 1815, 285});
    QFont link = Label4->font();
    link.setBold(true);
    link.setUnderline(true);
    Label4->setFont(link);
    sm::FitCaption(Label4);
    Label4->setCursor(Qt::WhatsThisCursor);
    // Label4 behaves as a link: the event filter turns a mouse release on it into Label4_Click.
    Label4->installEventFilter(this);
    Label5 = label(Panel, "Label5", QStringLiteral("Procurando por novas versões do software ..."),
                   {540, 2250, 5010, 285});
    colour(Label5, QPalette::WindowText, kLightBlue);
    Label5->setCursor(Qt::WhatsThisCursor);
    // Stays hidden until Timer2_Timer starts the new-version check.
    Label5->hide();

    Frame1 = place(new QFrame(this), "Frame1", {0, 900, 7020, 3285});
    background(Frame1, "Image1");
    QFont bold = font();
    bold.setBold(true);
    label(Frame1, "Label9", QStringLiteral("Carregar: Bibliotecas do Software"), {765, 300, 5370, 285})->setFont(bold);
    auto* label8 = label(Frame1, "Label8",
                         QStringLiteral("O Sistema está a carregar em memória as bibliotecas necessárias "
                                        "ao funcionamento da aplicação. "),
                         {765, 750, 5370, 600});
    label8->setWordWrap(true);
    label(Frame1, "Label3", QStringLiteral("Aguarde alguns momentos . . ."), {765, 1650, 5370, 285});
    ProgressBar1 = place(new QProgressBar(Frame1), "ProgressBar1", {765, 2160, 5370, 240});
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    lightTexts(Panel);
    lightTexts(Frame1);
    // lightTexts has just given Label5 the base colour, so its light blue is set again.
    colour(Label5, QPalette::WindowText, kLightBlue);
    Frame1->hide();
    // The panels cover the foot of the window: the buttons stand above them.
    Command9->raise();
    Command1->raise();

    // Each timer calls its own handler; the intervals are set later by Form_Load and by the
    // handlers.
    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setHandler([this] { Timer1_Timer(); });
    Timer2 = new ui::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setHandler([this] { Timer2_Timer(); });
    Timer3 = new ui::Timer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setHandler([this] { Timer3_Timer(); });

    for (QLineEdit* t : {Text1, Text2}) t->installEventFilter(this);
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // Together with the order in which the widgets were created, this closes the tab ring back to
    // Text1.
    setTabOrder(Text2, FXServidor);
    setTabOrder(FXServidor, Command9);
    setTabOrder(Command9, Command1);
    setTabOrder(Command1, Text1);

    // Centred on the primary screen when there is one; otherwise the window stays where it was
    // placed.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Fills in the last user name, writes the session's RegistryServer as the shared upgrade
// DataServer value and fills the server list, all under one error guard.
void frmLogin::Form_Load() {
    sm::guarded(windowContext(), QStringLiteral("Form_Load"), [this] {
        const QString key = ProgramKey();
        // A missing value comes back as an invalid QVariant, which leaves the name empty.
        const QVariant last = sm::ObterValorString(key, QStringLiteral("LastLogon"), QVariant());
        if (last.isValid()) Text1->setText(last.toString());
        sm::DefinirValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\Upgrade"),
                               QStringLiteral("DataServer"), Session().RegistryServer);
        FillServidores();
    });
    // The new-version check starts ten milliseconds after the load.
    Timer2->setInterval(10);
}

void frmLogin::Form_Unload() {
    // Runs only once per window; Unload and closeEvent can both lead here.
    if (unloaded_) return;
    unloaded_ = true;
    // No new-version check starts after the window is unloaded.
    Timer2->setInterval(0);
    Text1->clear();
}

void frmLogin::closeEvent(QCloseEvent* e) {
    // Closing the window unloads it, as its Cancel does.
    e->accept();
    // Unload clears the pointer first, so a window already being unloaded does not unload again.
    if (instance() == this) Unload();
}

void frmLogin::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The user name is usually filled in from LastLogon, so the focus goes to the password while
    // the login panel is showing.
    if (Text2->isEnabled() && Panel->isVisible()) Text2->setFocus(Qt::OtherFocusReason);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* e) {
    const auto isEnter = [e] {
        // Called only after the event type has been checked as a key press or release, so the cast
        // fits.
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if ((watched == Text1 || watched == Text2) && e->type() == QEvent::KeyPress && isEnter()) {
        // Only an Enter pressed in the field logs in on its release: the release of an
        // Enter that closed a message box over the window starts nothing.
        enterPressedIn_ = watched;
    } else if ((watched == Text1 || watched == Text2) && e->type() == QEvent::KeyRelease && isEnter()) {
        // Releases from a held-down Enter are swallowed, so holding the key logs in once.
        if (static_cast<QKeyEvent*>(e)->isAutoRepeat()) return true;
        const bool pressedHere = enterPressedIn_ == watched;
        enterPressedIn_ = nullptr;
        if (pressedHere) Command9_Click();
        return true;
    } else if ((watched == Text1 || watched == Text2) && e->type() == QEvent::FocusOut) {
        // Moving the focus forgets the press, so an Enter released after the focus has changed
        // starts nothing.
        enterPressedIn_ = nullptr;
    }
    if (watched == Text1 && e->type() == QEvent::FocusIn) {
        // The whole name is selected, ready to be typed over, also when a mouse click
        // gave the focus.
        ui::SelectWholeText(Text1);
    } else if (watched == Label4 && e->type() == QEvent::MouseButtonRelease) {
        Label4_Click();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frmLogin::Command1_Click() {
    // Cancel unloads the window, then ends the two helper processes by name.
    sm::guarded(windowContext(), QStringLiteral("Command1_Click"), [] {
        Unload();
        TerminarProcesso(QStringLiteral("upgrade.exe"));
        TerminarProcesso(QStringLiteral("tarvel.exe"));
    });
}

void frmLogin::setLocked(bool locked) {
    // Disabled fields take the button colour as their background and enabled ones the base colour.
    const QColor back = QApplication::palette().color(locked ? QPalette::Button : QPalette::Base);
    for (QLineEdit* t : {Text1, Text2}) {
        t->setEnabled(!locked);
        colour(t, QPalette::Base, back);
    }
    Command9->setEnabled(!locked);
    Command1->setEnabled(!locked);
}

void frmLogin::Timer1_Timer() {
    // Runs once: it stops itself, unlocks the fields and buttons, and leaves the user name
    // selected for typing.
    sm::guarded(windowContext(), QStringLiteral("Timer1_Timer"), [this] {
        Timer1->setInterval(0);
        setLocked(false);
        Text1->setFocus(Qt::OtherFocusReason);
        Text1->selectAll();
    });
}

void frmLogin::Timer2_Timer() {
    // Until a version answer arrives, it asks every 10 seconds and arms Timer3 for 8 seconds. For
    // example, the load starts the first ask at 10 ms; if no answer has come by 8 seconds, Timer3
    // ends Upgrade.exe, and at 10 seconds the ask runs again. Once an answer is in, Timer2 stops.
    sm::guarded(windowContext(), QStringLiteral("Timer2_Timer"), [this] {
        SessionValues& s = Session();
        if (s.NewVersionAnswered) {
            Timer2->setInterval(0);
            return;
        }
        Timer3->setInterval(8000);
        Timer2->setInterval(10000);
        Label5->setText(QStringLiteral("Procurando por novas versões do software ..."));
        Label5->show();
        AskForNewVersion(checker_);
    });
}

void frmLogin::Timer3_Timer() {
    if (Session().NewVersionAnswered) return;
    // With no answer in time, the timer stops and the upgrade process is ended.
    Timer3->setInterval(0);
    TerminarProcesso(QStringLiteral("Upgrade.exe"));
}

void frmLogin::ShowVersionNotice(const QString& caption) {
    // Replaces the "searching" text and stops both check timers; repaint shows the text at once.
    Label5->setText(caption);
    for (ui::Timer* t : {Timer2, Timer3}) {
        t->setInterval(0);
        t->setEnabled(false);
    }
    repaint();
}

void frmLogin::ModificarResolucao(int x, int y, int Bits) {
    // Starts from the current mode and changes only width, height and bits. A bits value outside
    // the 16-bit signed range raises an overflow. The mode is tried for this run first and stored
    // only if that succeeds; a change that needs a restart asks before restarting, and any other
    // result reports the mode as unsupported.
    sm::guarded(windowContext(), QStringLiteral("ModificarResolucao"), [&] {
        desk::DisplayLayer& display = desk::Display();
        desk::DisplayMode mode = display.current();
        if (Bits < -32768 || Bits > 32767) throw err::overflow();
        mode.width = x;
        mode.height = y;
        mode.bits = Bits;
        const int result = display.change(mode, desk::ChangeForRun);
        if (result == desk::ChangeSuccessful) {
            display.change(mode, desk::ChangeAndStore);
        } else if (result == desk::ChangeRestart) {
            if (ui::MessageBox(QStringLiteral("Tem que reiniciar o PC"), ui::YesNo) == ui::Yes)
                display.restart();
        } else {
            ui::MessageBox(QStringLiteral("Modo gráfico não suportado"), ui::OKOnly);
        }
    });
}

void frmLogin::FillServidores() {
    // Lists each profile file without its last four characters, so "Escritorio.rom" shows as
    // "Escritorio". The entry whose file is the dtFriendlyName value plus ".rom" is selected; when
    // none matches, the current-settings entry at the end is selected.
    sm::guarded(windowContext(), QStringLiteral("FillServidores"), [this] {
        const QStringList files = profiles::ListFiles();
        FXServidor->clear();
        const QString key = ProgramKey();
        const QVariant inUse = sm::ObterValorString(key, QStringLiteral("dtFriendlyName"), QVariant());
        // The store reads an empty text back as missing, so "missing" is also the
        // current settings in use: the profiles are listed all the same.
        if (!inUse.isValid()) sm::DefinirValorString(key, QStringLiteral("dtFriendlyName"), QString());
        int selected = -1;
        for (const QString& f : files) {
            FXServidor->addItem(f.left(f.size() - 4));
            if (f == inUse.toString() + QStringLiteral(".rom")) selected = FXServidor->count() - 1;
        }
        FXServidor->addItem(kCurrentSettings);
        FXServidor->setCurrentIndex(selected >= 0 ? selected : FXServidor->count() - 1);
    });
}

void frmLogin::Label4_Click() {
    sm::guarded(windowContext(), QStringLiteral("Label4_Click"), [this] {
        // Lowers this window so the settings dialog comes up over it.
        lower();
        const QString chosen = FXServidor->currentText();
        if (!chosen.startsWith(QStringLiteral("(Usar"))) {
            const QString path = profiles::FilePath(chosen);
            QList<QPair<QString, QString>> lines;
            // A profile file that exists but cannot be read stops with an access error naming the
            // file; a profile without a file is still copied into the settings.
            if (!path.isEmpty() && QFile::exists(path) && !profiles::Read(chosen, lines))
                throw err::accessError(QStringLiteral(" (%1)").arg(QFileInfo(path).fileName()));
            profiles::CopyToSettings(chosen, true);
        }
        hooks::ShowAccessSettings();
    });
}

}  // namespace session

namespace hooks {

void ShowLoginWindow() {
    // Creates the window on first use and brings it to the front.
    session::frmLogin* w = session::frmLogin::Instance();
    w->show();
    w->raise();
    w->activateWindow();
}

void UnloadLoginWindow() { session::frmLogin::Unload(); }

bool LoginWindowLoaded() { return session::frmLogin::Existing() != nullptr; }

}  // namespace hooks
