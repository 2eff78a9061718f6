// The account editor: its window, loading an account, the statement-line links and
// saving.
#include "chart/frmItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "chart/frmFindBalanco.h"
#include "chart/frmMain.h"
#include "chart/modContas.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"

namespace chart {

namespace {

// Shown both when the box is ticked with neither link set (save) and when the deciding line's type
// cannot be found (accountType).
const char* const kNoLine = "Para atribuir esta conta ao balanço ou D.R. tem de indicar uma conta correspondente.";

// Creates a label on parent, placed by a twips rectangle. It sets the object name only when a name
// is given.
QLabel* caption(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    ui::SetTwipsGeometry(l, twips);
    return l;
}

// The picture of the "Procurar" buttons: a magnifying glass.
QIcon findPicture() {
    // Drawn on a transparent 16x16 pixmap: a light-blue lens with a dark rim, and a brown handle
    // from (10,10) to (14.5,14.5).
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(120, 80, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.end();
    return QIcon(pm);
}

// True only for a non-null value that converts to a decimal equal to zero. A null, invalid or
// unconvertible value counts as not zero, so DoFill_Conta refuses only lines whose atribuicao is
// really 0.
bool isZero(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    const auto d = util::Decimal::fromVariant(v);
    return d && d->isZero();
}

}  // namespace

// Every guarded handler in the editor reports its errors under the name frmItem.
sm::ErrorContext frmItem::Errors() { return chart::Errors(QStringLiteral("frmItem")); }

frmItem::frmItem(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmItem"));
    // Closing deletes the editor, so QPointers that hold it, such as the picker's MainForm, become
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

frmItem::~frmItem() = default;

// Each line field gets this editor as its event filter. That is how eventFilter sees focus changes
// and the Delete key for FXDescrit, FXCodigo_Sub and the two link fields.
QLineEdit* frmItem::lineField(QWidget* parent, const char* name, const QRect& twips) {
    auto* e = sm::PlaceControl(new QLineEdit(parent), name, twips);
    e->installEventFilter(this);
    return e;
}

// Each find button is a toolbar with a single action. setLineFieldState enables or disables that
// first action, and both buttons open the same picker.
QToolBar* frmItem::findButton(QWidget* parent, const char* name, const QRect& twips) {
    auto* bar = sm::PlaceControl(new QToolBar(parent), name, twips);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    QAction* a = bar->addAction(findPicture(), QStringLiteral("Procurar"));
    a->setObjectName(QStringLiteral("Button1"));
    connect(a, &QAction::triggered, this, [this] { FXConta_Find_Click(); });
    return bar;
}

void frmItem::buildControls() {
    setWindowTitle(QStringLiteral("Descrição de Conta"));
    const QSize size(6900, 5760);
    ui::SetTwipsSize(this, size);
    setFixedSize(ui::ToPixels(size.width()), ui::ToPixels(size.height()));

    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {0, 0, 6900, 735});
    Frame2->setAutoFillBackground(true);
    QPalette white = Frame2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame2->setPalette(white);
    Label1 = caption(Frame2, "Label1", QStringLiteral("Descrição da Conta"), {240, 240, 4500, 285});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Image1 = sm::PlaceControl(new QLabel(Frame2), "Image1", {6240, 128, 480, 480});
    // The editor's picture is the third of the account-tree pictures, drawn at 32x32.
    Image1->setPixmap(sm::AccountTreePictures().value(2).pixmap(32, 32));

    Frame1 = sm::PlaceControl(new QFrame(this), "Frame1", {120, 840, 6660, 4200});
    Frame1->setFrameShape(QFrame::StyledPanel);
    caption(Frame1, nullptr, QStringLiteral("Código:"), {240, 255, 1300, 255});
    FXCodigo = sm::PlaceControl(new QLineEdit(Frame1), "FXCodigo", {1560, 210, 1335, 315});
    // The code can't be edited and is greyed with the button colour. The sub-code field and its
    // label start hidden, and saveNew appends the sub-code to the code.
    FXCodigo->setReadOnly(true);
    QPalette grey = FXCodigo->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Button));
    FXCodigo->setPalette(grey);
    FXCodigo_Sub_Label = caption(Frame1, "FXCodigo_Sub_Label", QStringLiteral("Sub-código:"), {3120, 255, 1080, 255});
    FXCodigo_Sub = lineField(Frame1, "FXCodigo_Sub", {4200, 210, 615, 315});
    FXCodigo_Sub->setAlignment(Qt::AlignCenter);
    FXCodigo_Sub_Label->hide();
    FXCodigo_Sub->hide();
    caption(Frame1, nullptr, QStringLiteral("Descrição:"), {240, 675, 1300, 255});
    FXDescrit = lineField(Frame1, "FXDescrit", {1560, 630, 4860, 315});
    FXAtribuicao = sm::PlaceControl(new QCheckBox(QStringLiteral("Conta atribuída ao Balanço / Lumet"), Frame1), "FXAtribuicao",
                         {1560, 1065, 4860, 255});
    FXConta_Activo_Label =
        caption(Frame1, "FXConta_Activo_Label", QStringLiteral("Conta do Activo / Custos:"), {240, 1470, 4000, 255});
    FXConta_Activo = lineField(Frame1, "FXConta_Activo", {240, 1725, 4920, 315});
    FXConta_Activo_Find = findButton(Frame1, "FXConta_Activo_Find", {5220, 1695, 1260, 375});
    FXConta_Passivo_Label = caption(Frame1, "FXConta_Passivo_Label", QStringLiteral("Conta do Passivo / Proveitos:"),
                                    {240, 2190, 4000, 255});
    FXConta_Passivo = lineField(Frame1, "FXConta_Passivo", {240, 2445, 4920, 315});
    FXConta_Passivo_Find = findButton(Frame1, "FXConta_Passivo_Find", {5220, 2415, 1260, 375});
    Label6 = caption(Frame1, "Label6", QStringLiteral("Conta de Apuramento:"), {240, 2910, 3000, 255});
    // FXApuramento gets no event filter and is not touched by FXAtribuicao_Click, so it stays
    // editable whatever the tick.
    FXApuramento = sm::PlaceControl(new QLineEdit(Frame1), "FXApuramento", {240, 3165, 2000, 315});

    Command1 = sm::PlaceControl(new QPushButton(QStringLiteral("&OK"), this), "Command1", {3960, 5190, 1335, 375});
    Command2 = sm::PlaceControl(new QPushButton(QStringLiteral("&Cancelar"), this), "Command2", {5400, 5190, 1335, 375});

    connect(Command1, &QPushButton::clicked, this, [this] { DoGravar(); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        sm::guarded(Errors(), QStringLiteral("Command2_Click"), [&] { Unload(); });
    });
    // clicked fires only on user clicks and not on setChecked, so DoOpen calls FXAtribuicao_Click
    // itself after loading.
    connect(FXAtribuicao, &QCheckBox::clicked, this, [this] { FXAtribuicao_Click(); });
    // The sub-code is checked here through ui::OnValidate and checked again by saveNew before
    // inserting.
    ui::OnValidate(FXCodigo_Sub, [this] { return FXCodigo_Sub_Validate(); });
}

bool frmItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FXDescrit && event->type() == QEvent::FocusIn) {
        sm::guarded(Errors(), QStringLiteral("FXDescrit_GotFocus"), [&] { sm::ControlGotFocus(FXDescrit, 3); });
    } else if (watched == FXDescrit && event->type() == QEvent::FocusOut) {
        sm::guarded(Errors(), QStringLiteral("FXDescrit_LostFocus"), [&] { sm::ControlLostFocus(FXDescrit, 3); });
    } else if (watched == FXCodigo_Sub && event->type() == QEvent::FocusOut) {
        sm::guarded(Errors(), QStringLiteral("FXCodigo_Sub_LostFocus"), [&] {
            // Leaving the sub-code upper-cases it; an empty field is left alone.
            if (!FXCodigo_Sub->text().isEmpty()) FXCodigo_Sub->setText(FXCodigo_Sub->text().toUpper());
        });
    } else if ((watched == FXConta_Activo || watched == FXConta_Passivo) && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Delete drops the link itself, whatever the shift keys.
        auto* field = static_cast<QLineEdit*>(watched);
        sm::guarded(Errors(), QStringLiteral("FXConta_KeyDown"), [&] {
            // Both the visible text and the tag are cleared, so save sees that side as having no
            // link.
            field->clear();
            sm::SetTag(field, QString());
        });
    }
    // The event is never consumed, so the fields still get their own focus and key handling,
    // Delete included.
    return QWidget::eventFilter(watched, event);
}

// The browser counts only while it exists and reports itself loaded. Otherwise callers get null
// and skip it.
frmMain* frmItem::browser() const { return MainForm && MainForm->IsLoaded() ? MainForm.data() : nullptr; }

// Sets or clears the wait cursor on the browser, and does nothing when there is no browser.
void frmItem::browserBusy(bool busy) {
    if (frmMain* b = browser()) {
        if (busy) b->setCursor(Qt::WaitCursor);
        else b->unsetCursor();
    }
}

void frmItem::Unload() { close(); }

namespace {

// Centred on the browser when there is one, else on the screen.
void placeCentred(QWidget* w, QWidget* owner) {
    // A visible owner gives its frame; otherwise the primary screen's available area is used; with
    // no screen a 1024x768 area is assumed. For example, an 800x600 browser at (100,100) puts the
    // editor's centre near (500,400).
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    QRect g = w->frameGeometry();
    g.moveCenter(area.center());
    w->move(g.topLeft());
}

}  // namespace

// Texts for the box that tells a lost read of the account, titled with the editor's caption.
sm::ReadTexts frmItem::LostAccount() {
    return sm::ReadTextsOf(QStringLiteral("a conta"), true, QString(), QStringLiteral("Descrição de Conta"));
}

// An account that could not be read for a lost link is told in one box, and the editor
// is not shown.
void frmItem::DoOpen(int id) {
    sm::guarded(Errors(), QStringLiteral("DoOpen"), [&] {
        // Conta_ID is set first, so it holds the requested id even when the read fails.
        Conta_ID = id;
        ado::Recordset rs;
        try {
            rs = sm::Module().SqlServer.openRecordset(AccountSql(id));
        } catch (const std::exception& e) {
            // Only a read failure that TellLostRead recognises and tells is swallowed, and then
            // the editor is not shown. Any other error is rethrown to sm::guarded.
            if (!sm::TellLostRead(e, Errors(), QStringLiteral("DoOpen"), LostAccount())) throw;
            return;
        }
        // An id with no row leaves the fields empty, yet the editor is still shown.
        if (!rs.eof()) {
            ShowAccount(rs, {FXCodigo, FXDescrit, FXAtribuicao, FXConta_Activo, FXConta_Passivo, FXApuramento});
            // The stored link codes go into the fields' tags, and save writes the tags back; the
            // visible texts are never saved.
            sm::SetTag(FXConta_Activo, sm::ListField(rs, QStringLiteral("conta_activo"), sm::ListText));
            sm::SetTag(FXConta_Passivo, sm::ListField(rs, QStringLiteral("conta_passivo"), sm::ListText));
        }
        // Called by hand so the link fields' read-only state and colours match the loaded tick.
        // When the box is unticked, this also clears any links that were loaded.
        FXAtribuicao_Click();
        DoShow();
    });
}

void frmItem::DoShow() {
    // The editor is placed before it is shown, centred on the browser only when that browser is
    // loaded and visible.
    placeCentred(this, browser());
    show();
    raise();
    activateWindow();
}

void frmItem::setLineFieldState(QLineEdit* field, QLabel* label, QToolBar* find, bool on) {
    // When off, the field is read-only with the button colour as its background. When on, it takes
    // back the application's base colour.
    field->setReadOnly(!on);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base) : p.color(QPalette::Button));
    field->setPalette(p);
    label->setEnabled(on);
    find->actions().first()->setEnabled(on);
}

void frmItem::FXAtribuicao_Click() {
    sm::guarded(Errors(), QStringLiteral("FXAtribuicao_Click"), [&] {
        const bool on = FXAtribuicao->isChecked();
        setLineFieldState(FXConta_Activo, FXConta_Activo_Label, FXConta_Activo_Find, on);
        setLineFieldState(FXConta_Passivo, FXConta_Passivo_Label, FXConta_Passivo_Find, on);
        // When ticked, only the states change and the current links are kept.
        if (on) return;
        // Clearing the box drops both links; ticking it again does not bring them back.
        sm::SetTag(FXConta_Activo, QString());
        sm::SetTag(FXConta_Passivo, QString());
        FXConta_Activo->clear();
        FXConta_Passivo->clear();
    });
}

void frmItem::FXConta_Find_Click() {
    sm::guarded(Errors(), QStringLiteral("FXConta_Find_ButtonClick"), [&] {
        // A fresh picker each time; which field it fills is the chosen line's type.
        auto* picker = new frmFindBalanco;
        picker->MainForm = this;
        picker->DoOpen();
    });
}

void frmItem::DoFill_Conta(int Ref_ID) {
    sm::guarded(Errors(), QStringLiteral("DoFill_Conta"), [&] {
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE ref_id = ") + QString::number(Ref_ID));
        // A ref_id with no row, such as 0 when no line was chosen, changes nothing.
        if (rs.eof()) return;
        if (isZero(rs.value(QStringLiteral("atribuicao")))) {
            ui::MessageBox(
                QStringLiteral("Não é possível atribuir porque a conta que selecionou não está definida como atribuível."),
                ui::OKOnly | ui::Critical, windowTitle());
            return;
        }
        const QVariant tipo = rs.value(QStringLiteral("tipo_id"));
        // Types 1 and 3 fill the Activo/Custos field, and types 2 and 4 the Passivo/Proveitos
        // field. A null or any other type leaves both untouched. For example, a line with tipo_id
        // 3 fills FXConta_Activo.
        const int t = tipo.isNull() ? 0 : tipo.toInt();
        QLineEdit* field = t == 1 || t == 3 ? FXConta_Activo : t == 2 || t == 4 ? FXConta_Passivo : nullptr;
        if (!field) return;
        const QString code = sm::ListField(rs, QStringLiteral("codigo"), sm::ListText);
        // The field shows "code - description" while its tag keeps only the code, which is what
        // save stores.
        field->setText(code + QStringLiteral(" - ") + sm::ListField(rs, QStringLiteral("descrit"), sm::ListText));
        sm::SetTag(field, code);
    });
}

void frmItem::DoGravar() {
    sm::guarded(Errors(), QStringLiteral("DoGravar"), [&] {
        // Only write failures that TellLostWrite handles get a fate; for any other error it gives
        // none, and the error is rethrown.
        try {
            save();
        } catch (const std::exception& e) {
            const auto fate = sm::TellLostWrite(
                sm::Module().SqlServer, e, Errors(), QStringLiteral("DoGravar"),
                sm::WriteTextsOf(QStringLiteral("a conta"), true, QStringLiteral("a conta no plano de contas"),
                                 windowTitle()));
            if (!fate) throw;
            afterLostSave(*fate);
        }
    });
}

void frmItem::save() {
    auto info = [this](const QString& text) { ui::MessageBox(text, ui::OKOnly | ui::Information, windowTitle()); };
    // A description of blanks only is no description.
    if (FXDescrit->text().trimmed().isEmpty()) {
        info(QStringLiteral("Tem de indicar uma descrição para a conta."));
        return;
    }
    const bool ticked = FXAtribuicao->isChecked();
    // A tick with neither tag is refused before any SQL runs. Like the description check, this
    // returns and keeps the editor open with what was typed.
    if (ticked && sm::Tag(FXConta_Activo).isEmpty() && sm::Tag(FXConta_Passivo).isEmpty()) {
        info(QString::fromUtf8(kNoLine));
        return;
    }
    const QString descrit = sm::SqlField(FXDescrit->text(), sm::SqlText);
    const QString atribuicao = sm::ControlSql(FXAtribuicao, sm::SqlText);
    // When unticked, both links are stored as SQL null whatever the tags still hold.
    const QString activo = ticked ? sm::SqlField(sm::Tag(FXConta_Activo), sm::SqlText) : QStringLiteral("null");
    const QString passivo = ticked ? sm::SqlField(sm::Tag(FXConta_Passivo), sm::SqlText) : QStringLiteral("null");
    const QString apuramento = sm::SqlField(FXApuramento->text(), sm::SqlText);
    // isNew_ chooses between insert and update. Their false results come after they have shown
    // their own box, so nothing more is done here.
    if (isNew_) saveNew(descrit, atribuicao, activo, passivo, apuramento);
    else saveExisting(descrit, atribuicao, activo, passivo, apuramento);
}

void frmItem::afterLostSave(sm::WriteFate fate) {
    // Not written: the editor keeps what the user typed for another save, and the browser
    // already shows what is stored.
    if (fate == sm::WriteFate::NotWritten) return;
    // A new account's code is the code followed by the sub-code, as saveNew built it; for example,
    // 21 and 5 give 215. An existing account keeps FXCodigo.
    const QString code = isNew_ ? FXCodigo->text() + FXCodigo_Sub->text() : FXCodigo->text();
    const std::optional<qint64> stored =
        isNew_ ? StoredAccountIdOfCode(code) : StoredAccountId(Conta_ID);
    // A new account that is not found is shown with id 0.
    const int shown = isNew_ ? int(stored.value_or(0)) : Conta_ID;
    if (fate == sm::WriteFate::Written) {
        // As after a save.
        Conta_ID = shown;
        // The browser is refreshed only when the row was found; the editor closes in either case.
        if (stored) showInBrowser(QLatin1Char('#') + code, shown);
        Unload();
        return;
    }
    // Nobody knows yet: the editor stays open, as its change is not known to be stored,
    // and the browser shows what is stored once the database can be read, else what it
    // showed before.
    if (stored) showInBrowser(QLatin1Char('#') + code, shown);
}

bool frmItem::accountType(QString& tipo) {
    // An unticked account gets type 0. A ticked one takes the type of its deciding line, and a
    // line that is not found stops the save with kNoLine.
    tipo = QStringLiteral("0");
    if (!FXAtribuicao->isChecked()) return true;
    tipo = decidingType();
    if (!tipo.isEmpty()) return true;
    ui::MessageBox(QString::fromUtf8(kNoLine), ui::OKOnly | ui::Information, windowTitle());
    return false;
}

QString frmItem::decidingType() {
    const QString activo = sm::Tag(FXConta_Activo);
    // The Activo tag decides unless it is blank or "0"; otherwise the Passivo tag is used as it
    // stands.
    const QString deciding =
        !activo.trimmed().isEmpty() && activo != QLatin1String("0") ? activo : sm::Tag(FXConta_Passivo);
    ado::Recordset rs = sm::Module().SqlServer.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE codigo = ") +
                                                             sm::SqlField(deciding, sm::SqlText));
    if (rs.eof()) return QString();
    // The type comes back as an SQL number literal, ready to go straight into the insert or
    // update.
    return sm::SqlField(rs.value(QStringLiteral("tipo_id")), sm::SqlNumber);
}

bool frmItem::saveNew(const QString& descrit, const QString& atribuicao, const QString& activo,
                      const QString& passivo, const QString& apuramento) {
    // The sub-code is checked again: a code of two digits would sit under the wrong
    // account in every tree and prefix.
    const QString refused = SubCodeMessage(FXCodigo_Sub->text());
    if (!refused.isEmpty()) {
        ui::MessageBox(refused, ui::OKOnly | ui::Critical, windowTitle());
        // Focus returns to the sub-code so the user can correct it.
        ui::FocusBack(FXCodigo_Sub);
        return false;
    }
    auto& db = sm::Module().SqlServer;
    const QString code = FXCodigo->text() + FXCodigo_Sub->text();
    const QString literal = sm::SqlField(code, sm::SqlText);
    // The duplicate check ignores case, so a code that differs only in letter case is refused too.
    if (!db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE upper(codigo) = upper(") + literal +
                          QStringLiteral(")"))
             .eof()) {
        ui::MessageBox(QStringLiteral("O código ") + literal +
                           QStringLiteral(" já existe na base de dados! Tem de indicar um código de conta diferente."),
                       ui::OKOnly | ui::Information, windowTitle());
        return false;
    }
    QString tipo;
    // The type is decided after the duplicate check, so a duplicate code is reported before any
    // link problem.
    if (!accountType(tipo)) return false;
    // The identity comes back with the insert itself: no second statement can lose it.
    ado::Recordset added =
        db.openRecordset(QStringLiteral("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, conta_activo, "
                                        "conta_passivo, apuramento, tipo_id) VALUES (%1, %2, %3, %4, %5, %6, %7) "
                                        "RETURNING conta_id")
                             .arg(literal, descrit, atribuicao, activo, passivo, apuramento, tipo));
    // If the insert returns no row, Conta_ID becomes 0.
    Conta_ID = added.eof() ? 0 : added.value(0).toInt();
    // The browser selects the new account by the key '#' followed by its code, and then the editor
    // closes.
    refreshBrowser(QLatin1Char('#') + code);
    return true;
}

bool frmItem::saveExisting(const QString& descrit, const QString& atribuicao, const QString& activo,
                           const QString& passivo, const QString& apuramento) {
    QString tipo;
    if (!accountType(tipo)) return false;
    // The update never changes the code of an existing account, only the columns the editor lets
    // the user edit.
    const long touched = sm::Module().SqlServer.execute(
        QStringLiteral("UPDATE tbZUR_Contas SET descrit = %1, atribuicao = %2, conta_activo = %3, conta_passivo = %4, "
                       "apuramento = %5, tipo_id = %6 WHERE conta_id = %7")
            .arg(descrit, atribuicao, activo, passivo, apuramento, tipo, QString::number(Conta_ID)));
    // Zero rows means the account no longer exists. After the box, the browser is still refreshed
    // and the editor closes.
    if (touched == 0)
        ui::MessageBox(QStringLiteral("A conta já não existe na base de dados."), ui::OKOnly | ui::Information,
                       windowTitle());
    refreshBrowser(QLatin1Char('#') + FXCodigo->text());
    return true;
}

// Every successful save ends here: the browser shows the account, then the editor closes.
void frmItem::refreshBrowser(const QString& key) {
    showInBrowser(key, Conta_ID);
    Unload();
}

void frmItem::showInBrowser(const QString& key, int contaId) {
    if (frmMain* b = browser()) {
        // The whole tree is refilled before selecting, so a new account's node exists. If the key
        // is not found, nothing is selected and ShowConta is not called.
        b->Fill_Tree();
        sm::KeyedTree* tree = b->TreeView1;
        tree->clearSelection();
        if (QTreeWidgetItem* n = tree->node(key)) {
            tree->setNodeSelected(n, true);
            tree->ensureVisible(n);
            b->ShowConta(contaId);
        }
    }
}

bool frmItem::FXCodigo_Sub_Validate() {
    return sm::guarded(Errors(), QStringLiteral("FXCodigo_Sub_Validate"), true, [&] {
        // With no code there is nothing to check the sub-code against, so any sub-code passes.
        if (FXCodigo->text().isEmpty()) return true;
        const QString refused = SubCodeMessage(FXCodigo_Sub->text());
        if (refused.isEmpty()) return true;
        // The refusal text from SubCodeMessage is shown before the field is held as invalid.
        ui::MessageBox(refused, ui::OKOnly | ui::Critical, windowTitle());
        return false;
    });
}

}  // namespace chart
