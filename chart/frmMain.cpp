/*
 * Builds the chart-of-accounts browser: a keyed tree filled from one query, a read-only pane
 * showing the chosen account, and a context menu that hands each account command to a fresh
 * editor. Show loads the window and arms Timer1, whose single tick fills the tree; a node click
 * stores the account id and arms Timer2, whose tick shows that account in the pane. The filling_
 * flag is shared by ShowConta, Timer2_Timer and FXAtribuicao_Click. nodeClicked_ links a node
 * click to the next right mouse-up, which decides whether the menu's account commands are enabled.
 * A read cut by a lost link clears the pane and shows a notice instead of values.
 */
#include "chart/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modNotRead.h"
#include "Shared_Modules/modSession.h"
#include "chart/frmItem.h"
#include "chart/modContas.h"
#include "platform/error/Error.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

namespace chart {

namespace {

// Written back into the label by every fill, because a lost read replaces it with kNotRead.
const QString kBuilding = QStringLiteral("Construindo a Estrutura Contabilística ...");
// In the notice's place when the chart's read was cut by a lost link.
const QString kNotRead = QStringLiteral("O plano de contas não foi lido.");

// The label is not kept anywhere: it is owned by its parent and only placed, in twips.
QLabel* caption(QWidget* parent, const QString& text, const QRect& twips) {
    auto* l = new QLabel(text, parent);
    ui::SetTwipsGeometry(l, twips);
    return l;
}

// A locked field with a grey background.
QLineEdit* lockedField(QWidget* parent, const char* name, const QRect& twips) {
    // The Base colour is taken from the Button colour so the read-only field looks grey.
    auto* e = sm::PlaceControl(new QLineEdit(parent), name, twips);
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
    return e;
}

}  // namespace

// The context every guarded handler in this file reports its errors under.
sm::ErrorContext frmMain::Errors() { return chart::Errors(QStringLiteral("frmMain")); }

frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMain"));
    buildControls();
}

frmMain::~frmMain() = default;

frmItem* frmMain::ItemWindow() const { return itemWindow_; }

void frmMain::buildControls() {
    setWindowTitle(QStringLiteral("Plano de Contas (Estrutura Contabilística)"));
    ui::SetTwipsSize(this, QSize(12240, 9720));

    Frame1 = sm::PlaceControl(new QFrame(this), "Frame1", {0, 0, 12240, 735});
    Label6 = sm::PlaceControl(new QLabel(QStringLiteral("Plano de Contas"), Frame1), "Label6", {240, 240, 6000, 285});
    QFont bold = Label6->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    Label6->setFont(bold);

    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {120, 780, 12000, 8040});
    Frame2->setFrameShape(QFrame::StyledPanel);
    // A disabled field 30 twips larger than the tree on each side (120 against 150, 5940 against
    // 5880 wide), so it shows as the tree's border.
    Frame2_Border = sm::PlaceControl(new QLineEdit(Frame2), "Frame2_Border", {120, 120, 5940, 7080});
    Frame2_Border->setEnabled(false);
    TreeView1 = sm::PlaceControl(new sm::KeyedTree(Frame2), "TreeView1", {150, 150, 5880, 7020});
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setPictures(sm::AccountTreePictures());
    FXVisualizar = sm::PlaceControl(new QCheckBox(QStringLiteral("Visualizar atribuições ao Balanço e D.R."), Frame2),
                         "FXVisualizar", {120, 7320, 5940, 255});
    FXVuvudedez = sm::PlaceControl(new QCheckBox(QStringLiteral("Visualizar contador de Vuvudedez"), Frame2), "FXVuvudedez",
                        {120, 7620, 5940, 255});
    buildPane();

    ProgressBar1_Label = sm::PlaceControl(new QLabel(kBuilding, this),
                               "ProgressBar1_Label", {240, 8880, 4080, 240});
    // Hidden until a fill runs; Fill_Tree shows it and puts it away again.
    ProgressBar1 = sm::PlaceControl(new QProgressBar(this), "ProgressBar1", {240, 9150, 4080, 240});
    ProgressBar1->setTextVisible(false);
    ProgressBar1_Label->hide();
    ProgressBar1->hide();
    Command1 = sm::PlaceControl(new QPushButton(QStringLiteral("&Fechar"), this), "Command1", {10665, 9000, 1455, 375});

    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Both timers only call their handlers; each handler sets its interval to 0 first, so a tick
    // runs once per arming.
    Timer1->setHandler([this] { Timer1_Timer(); });
    Timer2 = new ui::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setHandler([this] { Timer2_Timer(); });

    buildMenu();

    connect(Command1, &QPushButton::clicked, this, [this] {
        sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] { close(); });
    });
    connect(TreeView1, &sm::KeyedTree::NodeClick, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &sm::KeyedTree::MouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint&) { TreeView1_MouseUp(b); });
    // The pane's box cannot be changed by the user: the handler undoes each click.
    connect(FXAtribuicao, &QCheckBox::clicked, this, [this] { FXAtribuicao_Click(); });
    // Node texts are composed during the fill, so ticking either option rebuilds the whole tree.
    connect(FXVisualizar, &QCheckBox::clicked, this, [this] { Fill_Tree(); });
    connect(FXVuvudedez, &QCheckBox::clicked, this, [this] { Fill_Tree(); });

    // The layout calls anchors to learn how each control follows a resize.
    Layout = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

void frmMain::buildPane() {
    Frame3 = sm::PlaceControl(new QGroupBox(QStringLiteral("Definições da Conta:"), Frame2), "Frame3", {6240, 60, 5640, 7800});
    caption(Frame3, QStringLiteral("Código:"), {240, 420, 3000, 255});
    FXCodigo = lockedField(Frame3, "FXCodigo", {240, 675, 1800, 315});
    caption(Frame3, QStringLiteral("Descrição:"), {240, 1140, 3000, 255});
    FXDescrit = lockedField(Frame3, "FXDescrit", {240, 1395, 5160, 315});
    FXAtribuicao = sm::PlaceControl(new QCheckBox(QStringLiteral("Conta com atribuição no Balanço / Lumet"), Frame3),
                         "FXAtribuicao", {240, 1875, 5160, 255});
    caption(Frame3, QStringLiteral("Activo / Custos e Perdas:"), {240, 2340, 3000, 255});
    FXConta_Activo = lockedField(Frame3, "FXConta_Activo", {240, 2595, 5160, 315});
    caption(Frame3, QStringLiteral("Passivo / Ganhos e Proveitos:"), {240, 3060, 3000, 255});
    FXConta_Passivo = lockedField(Frame3, "FXConta_Passivo", {240, 3315, 5160, 315});
    caption(Frame3, QStringLiteral("Conta de Apuramento:"), {240, 3780, 3000, 255});
    FXApuramento = lockedField(Frame3, "FXApuramento", {240, 4035, 1800, 315});
    // Hidden at the start of every fill and every ShowConta; shown only when an account read was
    // cut by a lost link.
    Frame3_NotRead = sm::NotReadNote(Frame3, QStringLiteral("Frame3_NotRead"));
}

void frmMain::buildMenu() {
    mnMenu = new QMenu(QStringLiteral("menu"), this);
    mnMenu->setObjectName(QStringLiteral("mnMenu"));
    // A null handler leaves the action unconnected: Ver Saldos and Ver Extrato are disabled with
    // no handler, and Sair gets its own connection below.
    auto item = [this](const char* name, const QString& text, bool enabled, void (frmMain::*handler)()) {
        QAction* a = mnMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    auto bar = [this](const char* name) { mnMenu->addSeparator()->setObjectName(QLatin1String(name)); };
    mnAbrir = item("mnAbrir", QStringLiteral("Abrir Conta"), true, &frmMain::mnAbrir_Click);
    mnNovo = item("mnNovo", QStringLiteral("Criar Nova Conta"), true, &frmMain::mnNovo_Click);
    bar("mnBar1");
    mnRemover = item("mnRemover", QStringLiteral("&Remover"), true, &frmMain::mnRemover_Click);
    bar("mnBar2");
    mnSaldos = item("mnSaldos", QStringLiteral("Ver Saldos"), false, nullptr);
    mnExtrato = item("mnExtrato", QStringLiteral("Ver Extrato"), false, nullptr);
    // Created disabled; TreeView1_MouseUp enables it together with the other account commands.
    mnVuvudedez = item("mnVuvudedez", QStringLiteral("Ver Vuvudedez"), false, &frmMain::mnVuvudedez_Click);
    bar("mnBar3");
    mnSair = item("mnSair", QStringLiteral("&Sair"), true, nullptr);
    connect(mnSair, &QAction::triggered, this, [this] {
        sm::guarded(Errors(), QStringLiteral("mnSair_Click"), [&] { close(); });
    });
}

// Each control is handed to the layout with an order and a rate, either to expand or to move; a
// control registered through both along and bottom follows in both.
void frmMain::anchors(sm::FormLayout& l) {
    int o, t;
    auto along = [&](QWidget* w, int order, int taxa, bool expand) {
        o = order, t = taxa;
        if (expand) l.Rpl_Expand_Along(w, o, t);
        else l.Rpl_Move_Along(w, o, t);
    };
    auto bottom = [&](QWidget* w, int order, int taxa, bool expand) {
        o = order, t = taxa;
        if (expand) l.Rpl_Expand_Bottom(w, o, t);
        else l.Rpl_Move_Bottom(w, o, t);
    };
    along(Frame1, 1, 1, true);
    along(Frame2, 1, 1, true);
    bottom(Frame2, 1, 1, true);
    along(Frame2_Border, 1, 2, true);
    bottom(Frame2_Border, 1, 1, true);
    along(TreeView1, 1, 2, true);
    bottom(TreeView1, 1, 1, true);
    along(Command1, 2, 1, false);
    bottom(Command1, 2, 1, false);
    bottom(ProgressBar1, 2, 1, false);
    bottom(ProgressBar1_Label, 2, 1, false);
    along(Frame3, 2, 2, true);
    bottom(Frame3, 1, 1, true);
    bottom(FXVisualizar, 2, 1, false);
    bottom(FXVuvudedez, 2, 1, false);
    along(FXDescrit, 1, 2, true);
    along(FXConta_Activo, 1, 2, true);
    along(FXConta_Passivo, 1, 2, true);
}

// loaded_ is false before the first show and again after each close, so only then is the window
// loaded anew.
void frmMain::Show() {
    sm::guarded(Errors(), QStringLiteral("Show"), [&] {
        const bool loading = !loaded_;
        if (loading) Form_Load();
        show();
        raise();
        activateWindow();
        if (loading) {
            // Drawn before the first fill, which the timer starts.
            QCoreApplication::processEvents();
            // The events are processed before and after the repaint so the empty window is on
            // screen before Timer1's fill blocks the event loop.
            repaint();
            QCoreApplication::processEvents();
        }
    });
}

// Resets the options and the click state each time the window is loaded, so a reopened browser
// starts from an unticked, unselected state.
void frmMain::Form_Load() {
    loaded_ = true;
    FXVisualizar->setChecked(false);
    FXVuvudedez->setChecked(false);
    currentConta_ = 0;
    nodeClicked_ = false;
    // Taken before the geometry changes, so the layout keeps the size built in buildControls.
    Layout->SaveSize();
    const QSize screen = sm::ScreenTwips();
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // Set while not maximized so this becomes the restored size: a screen of 19200 by 14400 twips
    // gives 16200 by 11400 at 1500,1500; then the window is maximized.
    ui::SetTwipsGeometry(this, QRect(1500, 1500, screen.width() - 3000, screen.height() - 3000));
    setWindowState(windowState() | Qt::WindowMaximized);
    TreeView1->hide();
    // The one-millisecond interval starts the first fill once Show has drawn the window.
    Timer1->setInterval(1);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Unloaded: the next Show loads the window again. Nothing is asked or saved.
    loaded_ = false;
    // Both timers stop, so no fill or account read runs on the closed window.
    Timer1->setInterval(0);
    Timer2->setInterval(0);
    mnMenu->close();
    TreeView1->clear();
    event->accept();
}

void frmMain::Timer1_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer1_Timer"), [&] {
        Timer1->setInterval(0);
        Fill_Tree();
    });
}

// filling_ is cleared after the guarded body as well, so an error in ShowConta does not leave the
// pane's box locked; with no account chosen nothing is read.
void frmMain::Timer2_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer2_Timer"), [&] {
        Timer2->setInterval(0);
        if (currentConta_ != 0) ShowConta(currentConta_);
    });
    filling_ = false;
}

// lost is set only when TellLostRead has told the user of a lost link; any other failure is
// rethrown to guarded, which reports it, and the steps after the body still run.
void frmMain::Fill_Tree() {
    bool lost = false;
    sm::guarded(Errors(), QStringLiteral("Fill_Tree"), [&] {
        Frame3_NotRead->hide();
        TreeView1->hide();
        ProgressBar1_Label->setText(kBuilding);
        ProgressBar1_Label->show();
        ProgressBar1->show();
        TreeView1->clear();
        const bool counts = FXVuvudedez->isChecked();
        const bool links = FXVisualizar->isChecked();
        ado::Recordset rs;
        try {
            rs = sm::Module().SqlServer.openRecordset(sm::AccountTreeSql(counts));
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, Errors(), QStringLiteral("Fill_Tree"), LostChart());
            if (!lost) throw;
            return;
        }
        // The bar counts records: one step per row read.
        ProgressBar1->setRange(0, rs.recordCount());
        ProgressBar1->setValue(0);
        int listed = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QString text = sm::ListField(rs, QStringLiteral("codigo_descrit"), sm::ListText);
            if (counts) text += sm::ListField(rs, QStringLiteral("vuvudedez"), sm::ListText);
            if (links) text += sm::ListField(rs, QStringLiteral("associacao"), sm::ListText);
            const QVariant code = rs.value(QStringLiteral("codigo"));
            // PlaceByCode chooses the node's place from the code; the node's tag becomes the row's
            // conta_id, which ShowConta and the menu commands read back.
            const sm::Placed p = sm::PlaceByCode(*TreeView1, code, 1, text,
                                                 sm::AccountPicture(code, rs.value(QStringLiteral("atribuicao"))));
            if (p.node) {
                sm::KeyedTree::setTag(p.node, rs.value(QStringLiteral("conta_id")).toString());
                if (p.where == sm::Placement::Root) sm::KeyedTree::setBold(p.node, true);
                // A parent whose key has two characters, such as '#1' for code 1, is expanded, so
                // the first level below it is open after the fill.
                if (p.parent && sm::KeyedTree::key(p.parent).size() == 2) p.parent->setExpanded(true);
            }
            ++listed;
            // The value is raised only while it stays within the maximum, so more rows than the
            // record count leave the bar full.
            if (ProgressBar1->maximum() >= ProgressBar1->value() + 1) ProgressBar1->setValue(ProgressBar1->value() + 1);
        }
        TreeView1->setToolTip(QStringLiteral("Total Records: %1\n\rTotal Listed: %2").arg(rs.recordCount()).arg(listed));
        TreeView1->show();
        // The first node's account is shown at once, so the pane is never empty after a fill with
        // rows.
        if (QTreeWidgetItem* first = TreeView1->firstNode()) {
            TreeView1->scrollToItem(first);
            ShowConta(sm::KeyedTree::tagLong(first));
        }
        ProgressBar1_Label->hide();
        ProgressBar1->hide();
    });
    // Runs whether the body finished, returned on a lost read or threw.
    ProgressBar1->hide();
    if (lost) {
        // No tree stands for a chart that was not read: the notice says so in its place.
        for (QLineEdit* e : {FXCodigo, FXDescrit, FXConta_Activo, FXConta_Passivo, FXApuramento}) e->clear();
        FXAtribuicao->setChecked(false);
        ProgressBar1_Label->setText(kNotRead);
        ProgressBar1_Label->show();
        return;
    }
    // Whatever else happened, the tree is shown and the progress put away.
    TreeView1->show();
    ProgressBar1_Label->hide();
}

// The box's texts for a chart whose read was lost; they name the window by its title.
sm::ReadTexts frmMain::LostChart() const {
    return sm::ReadTextsOf(QStringLiteral("o plano de contas"), false, QString(), windowTitle());
}

// filling_ stays true while the pane is written, so FXAtribuicao_Click returns at once during the
// fill.
void frmMain::ShowConta(int Conta_ID) {
    filling_ = true;
    sm::guarded(Errors(), QStringLiteral("ShowConta"), [&] {
        Frame3_NotRead->hide();
        ado::Recordset rs;
        try {
            rs = sm::Module().SqlServer.openRecordset(AccountSql(Conta_ID));
        } catch (const std::exception& e) {
            if (!sm::TellLostRead(e, Errors(), QStringLiteral("ShowConta"),
                                  sm::ReadTextsOf(QStringLiteral("a conta"), true, QString(), windowTitle())))
                throw;
            // The fields never show another account's values under the one chosen, and the
            // pane says why it is empty rather than stand for an account without values.
            for (QLineEdit* e : {FXCodigo, FXDescrit, FXConta_Activo, FXConta_Passivo, FXApuramento}) e->clear();
            FXAtribuicao->setChecked(false);
            Frame3_NotRead->show();
            return;
        }
        // An account that is no longer there leaves the pane empty rather than holding the last
        // account's values.
        if (!rs.eof()) {
            ShowAccount(rs, {FXCodigo, FXDescrit, FXAtribuicao, FXConta_Activo, FXConta_Passivo, FXApuramento});
        } else {
            for (QLineEdit* e : {FXCodigo, FXDescrit, FXConta_Activo, FXConta_Passivo, FXApuramento}) e->clear();
            FXAtribuicao->setChecked(false);
        }
    });
    filling_ = false;
}

// clicked arrives after the box has toggled, so setting the opposite restores it: a ticked box
// clicked reads false here and is ticked again.
void frmMain::FXAtribuicao_Click() {
    // The pane is read-only: a click puts the box back as ShowConta set it.
    sm::guarded(Errors(), QStringLiteral("FXAtribuicao_Click"), [&] {
        if (filling_) return;
        const bool ticked = FXAtribuicao->isChecked();
        filling_ = true;
        FXAtribuicao->setChecked(!ticked);
        filling_ = false;
    });
}

// Only the id is stored here; Timer2 reads the account on its next tick, outside the click.
void frmMain::TreeView1_NodeClick(QTreeWidgetItem* node) {
    nodeClicked_ = true;
    sm::guarded(Errors(), QStringLiteral("TreeView1_NodeClick"), [&] {
        currentConta_ = sm::KeyedTree::tagLong(node);
        Timer2->setInterval(1);
    });
}

// Only a right button opens the menu; its account commands are enabled only when a node click came
// before this mouse-up.
void frmMain::TreeView1_MouseUp(Qt::MouseButton button) {
    sm::guarded(Errors(), QStringLiteral("TreeView1_MouseUp"), [&] {
        if (button != Qt::RightButton) return;
        for (QAction* a : {mnAbrir, mnRemover, mnNovo, mnVuvudedez}) a->setEnabled(nodeClicked_);
        mnMenu->popup(QCursor::pos());
    });
    // The menu's items are set: the mark is spent until the next node click.
    nodeClicked_ = false;
}

// An empty tree returns null and the command does nothing; a tree with nodes but no selection
// throws an object-not-set error to the guarded caller.
frmItem* frmMain::newItemWindow(int& contaId) {
    if (TreeView1->count() == 0) return nullptr;
    QTreeWidgetItem* selected = TreeView1->selectedNode();
    if (!selected) throw err::objectNotSet();
    // An editor of an earlier removal that was refused stays hidden: it goes now.
    if (itemWindow_ && !itemWindow_->isVisible()) itemWindow_->deleteLater();
    // Each command gets a fresh, parentless editor; MainForm is set before the command runs, as
    // the editor needs its browser to refresh or remove nodes.
    itemWindow_ = new frmItem;
    itemWindow_->MainForm = this;
    // The id is the selected node's tag: the account to open or remove, or the parent of a new
    // one.
    contaId = sm::KeyedTree::tagLong(selected);
    return itemWindow_;
}

void frmMain::mnAbrir_Click() {
    sm::guarded(Errors(), QStringLiteral("mnAbrir_Click"), [&] {
        int id = 0;
        // The editor is shown by its own command; when the command refuses or fails it stays
        // hidden, and the next command deletes it.
        if (frmItem* w = newItemWindow(id)) w->DoOpen(id);
    });
}

void frmMain::mnNovo_Click() {
    sm::guarded(Errors(), QStringLiteral("mnNovo_Click"), [&] {
        int id = 0;
        if (frmItem* w = newItemWindow(id)) w->DoInsert(id);
    });
}

void frmMain::mnRemover_Click() {
    sm::guarded(Errors(), QStringLiteral("mnRemover_Click"), [&] {
        int id = 0;
        if (frmItem* w = newItemWindow(id)) w->DoRemove(id);
    });
}

// The search component tells what it could not open or read itself, once for the click,
// and shows no list it did not read: its Login's answer changes nothing here.
void frmMain::mnVuvudedez_Click() {
    // The cursor is put back after the guarded body, so a failure does not leave it waiting.
    setCursor(Qt::WaitCursor);
    sm::guarded(Errors(), QStringLiteral("mnVuvudedez_Click"), [&] {
        // The list stays available while the browser is open: the object is kept.
        searchObject_ = com::createObject(QStringLiteral("Brevo_Search.General"));
        const sm::ModuleSession& s = sm::Module();
        com::call(searchObject_.get(), QStringLiteral("Login"), QVariantList{s.SessionUser, s.SessionPassword});
        // The filter names the account last clicked: currentConta_ 42 gives " (conta_id = 42) ".
        QVariantList args{QStringLiteral("ZUR_VUVUDEDEZ"),
                          true,
                          QStringLiteral("ZUR_VuvUdedez.General"),
                          com::missing(),
                          QStringLiteral(" (conta_id = %1) ").arg(currentConta_),
                          false,
                          true,
                          QVariant::fromValue<QObject*>(nullptr),
                          0,
                          0,
                          0};
        com::call(searchObject_.get(), QStringLiteral("Pesquisar"), args);
    });
    unsetCursor();
}

}  // namespace chart
