// The layout window: construction, load, the first fill, resize, closing, and the
// trees' mouse events and popup commands.
#include "layouts/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modNotRead.h"
#include "layouts/frmItem.h"
#include "platform/error/Error.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

namespace LAYOUTS_NS {
namespace {

// A label in bold of the given size.
QLabel* boldLabel(QWidget* parent, const char* name, const QString& text, const QRect& twips, double points) {
    // The font is taken from the label itself, so only the weight and size change.
    auto* l = ui::Control<QLabel>(parent, name, twips, text);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(points);
    l->setFont(f);
    return l;
}

// A disabled, empty text box: the drawn frame around a tree.
QLineEdit* border(QWidget* parent, const char* name, const QRect& twips) {
    auto* e = ui::Control<QLineEdit>(parent, name, twips);
    // Disabled, so the box takes no focus or input; the tree is placed just inside it.
    e->setEnabled(false);
    return e;
}

// The notice that stands in a tree's place when its lines could not be read; hidden.
QLabel* notRead(QWidget* parent, const char* name, const QRect& twips) {
    // The text comes from sm::NotReadText; Fill_Tree shows the notice after a lost link.
    auto* l = ui::Control<QLabel>(parent, name, twips, sm::NotReadText());
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setVisible(false);
    return l;
}

sm::KeyedTree* tree(QWidget* parent, const char* name, const QRect& twips) {
    auto* t = ui::Control<sm::KeyedTree>(parent, name, twips);
    // The tree draws no frame of its own; the border box behind it draws one.
    t->setFrameShape(QFrame::NoFrame);
    t->setPictures(sm::LayoutTreePictures());
    return t;
}

QAction* item(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    // Each action carries its name, as the controls do.
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction* separator(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

// The screen's size in twips.
QSize screenTwips() {
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, a size of 1024 by 768 pixels is assumed.
    const QSize px = s ? s->size() : QSize(1024, 768);
    return px * ui::TwipsPerPixel;
}

}  // namespace

sm::ErrorContext frmMain::Errors() {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Varnel"), QStringLiteral("frmMain")};
    ctx.numbered = false;
    // A read cut by a lost link is told in the general words, titled as the window.
    ctx.lostRead.title = QString::fromUtf8(Build.windowCaption);
    return ctx;
}

frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMain"));
    // Closing frees the window; General's QPointer then turns null, so its next Show builds a new
    // window.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

frmMain::~frmMain() {
    // A line editor that was never shown (a refused command) has nobody else to close it.
    if (ItemForm_ && !ItemForm_->isVisible()) delete ItemForm_.data();
}

void frmMain::buildControls() {
    setWindowTitle(QString::fromUtf8(Build.windowCaption));
    // The starting size; Form_Load resizes the window to the screen.
    ui::SetTwipsSize(this, QSize(12300, 9585));

    using ui::Control;
    Frame1 = Control<QFrame>(this, "Frame1", QRect(-45, 0, 12495, 855));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    QPalette band = Frame1->palette();
    // The header band is filled with the Base colour.
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    Frame1->setPalette(band);
    Label6 = boldLabel(Frame1, "Label6", QString::fromUtf8(Build.headerTitle), QRect(600, 300, 3255, 315), 9.75);

    Frame2 = Control<QFrame>(this, "Frame2", QRect(-45, 765, 12495, 8220));
    Frame2->setFrameShape(QFrame::StyledPanel);
    Label1 = boldLabel(Frame2, "Label1", QString::fromUtf8(Build.tree1Caption), QRect(360, 360, 3255, 255), 8.25);
    Label2 = boldLabel(Frame2, "Label2", QString::fromUtf8(Build.tree2Caption), QRect(6360, 360, 3255, 255), 8.25);
    TreeView1_Border = border(Frame2, "TreeView1_Border", QRect(360, 600, 5655, 7275));
    TreeView1 = tree(Frame2, "TreeView1", QRect(420, 630, 5535, 7200));
    TreeView2_Border = border(Frame2, "TreeView2_Border", QRect(6360, 600, 5655, 7275));
    TreeView2 = tree(Frame2, "TreeView2", QRect(6420, 630, 5535, 7200));
    TreeView1_NotRead = notRead(Frame2, "TreeView1_NotRead", QRect(480, 720, 5415, 600));
    TreeView2_NotRead = notRead(Frame2, "TreeView2_NotRead", QRect(6480, 720, 5415, 600));
    for (sm::KeyedTree* t : {TreeView1, TreeView2}) {
        const int n = t == TreeView1 ? 1 : 2;
        t->viewport()->installEventFilter(this);  // the press, for the active tree
        // NodeClick marks a click that landed on a node; the MouseUp that follows reads the mark.
        connect(t, &sm::KeyedTree::NodeClick, this, [this, n] { TreeView_NodeClick(n); });
        connect(t, &sm::KeyedTree::MouseUp, this,
                [this, n, t](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) {
                    // The position arrives relative to the viewport and is mapped to screen
                    // coordinates for the popup menu.
                    TreeView_MouseUp(n, button, t->viewport()->mapToGlobal(pos));
                });
    }

    ProgressBar1_Label = Control<QLabel>(this, "ProgressBar1_Label", QRect(90, 9000, 3390, 240),
                                         QStringLiteral("Construindo a Estrutura Contabilística ..."));
    ProgressBar1_Label->setVisible(false);
    ProgressBar1 = Control<QProgressBar>(this, "ProgressBar1", QRect(90, 9270, 5100, 240));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    Command1 = Control<QPushButton>(this, "Command1", QRect(10620, 9090, 1455, 375), QStringLiteral("&Fechar"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Form_Load sets 1 to start the fill; Timer1_Timer sets 0 again before filling, so the fill
    // runs once.
    Timer1->setInterval(0);
    Timer1->setHandler([this] { Timer1_Timer(); });

    mnMenu = new QMenu(QStringLiteral("Menu"), this);
    mnMenu->setObjectName(QStringLiteral("mnMenu"));
    mnAbrir = item(mnMenu, "mnAbrir", QStringLiteral("&Abrir conta"));
    mnNovo = item(mnMenu, "mnNovo", QStringLiteral("&Criar nova conta"));
    mnBar = separator(mnMenu, "mnBar");
    mnRemover = item(mnMenu, "mnRemover", QStringLiteral("&Remover"));
    mnBar2 = separator(mnMenu, "mnBar2");
    mnSair = item(mnMenu, "mnSair", QStringLiteral("&Sair"));
    connect(mnAbrir, &QAction::triggered, this, [this] { mnAbrir_Click(); });
    connect(mnNovo, &QAction::triggered, this, [this] { mnNovo_Click(); });
    connect(mnRemover, &QAction::triggered, this, [this] { mnRemover_Click(); });
    connect(mnSair, &QAction::triggered, this, [this] { mnSair_Click(); });

    // FormLayout calls anchors back for the rules of the controls, and reports under this window's
    // Errors().
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

void frmMain::Form_Load() {
    // ShowWindow relies on loaded_ to run this only once.
    loaded_ = true;
    // Records the size before the window is set to the screen's size.
    layout_->SaveSize();
    const QSize screen = screenTwips();
    // Leaves 1500 twips on every side: the width and height are the screen's minus 3000.
    ui::SetTwipsGeometry(this, QRect(1500, 1500, screen.width() - 3000, screen.height() - 3000));
    TreeView1->setVisible(false);
    Timer1->setInterval(1);
}

void frmMain::ShowWindow() {
    // Later calls only show the window again, with the trees as they are.
    if (loaded_) {
        show();
        return;
    }
    Form_Load();
    show();
    // Drawn before any database work: the timer's fill waits for the window.
    QCoreApplication::processEvents();
    repaint();
    QCoreApplication::processEvents();
}

void frmMain::Timer1_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer1_Timer"), [&] {
        // The timer stops first, so a fill that fails is not started again.
        Timer1->setInterval(0);
        Fill_Tree_1();
        Fill_Tree_2();
    });
}

void frmMain::Command1_Click() {
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] { close(); });
}

void frmMain::anchors(sm::FormLayout& l) {
    struct Anchor {
        QWidget* ctrl;
        // A pointer to a FormLayout member, applied below to the control with the row's two
        // numbers.
        void (sm::FormLayout::*rpl)(QWidget*, int&, int&, int, int);
        int order;
        int taxa;
    };
    using L = sm::FormLayout;
    // Each row applies one rule to one control, and a control with two rows gets both: Frame2
    // grows along and down. The trees and their borders carry 2 in the last column with orders 1
    // and 2; Label2 and TreeView2_NotRead move with order 2.
    const Anchor table[] = {
        {Frame1, &L::Rpl_Expand_Along, 1, 1},
        {Frame2, &L::Rpl_Expand_Along, 1, 1},
        {Frame2, &L::Rpl_Expand_Bottom, 1, 1},
        {TreeView1_Border, &L::Rpl_Expand_Along, 1, 2},
        {TreeView1_Border, &L::Rpl_Expand_Bottom, 1, 1},
        {TreeView1, &L::Rpl_Expand_Along, 1, 2},
        {TreeView1, &L::Rpl_Expand_Bottom, 1, 1},
        {TreeView2, &L::Rpl_Expand_Along, 2, 2},
        {TreeView2, &L::Rpl_Expand_Bottom, 1, 1},
        {TreeView2_Border, &L::Rpl_Expand_Along, 2, 2},
        {TreeView2_Border, &L::Rpl_Expand_Bottom, 1, 1},
        {Command1, &L::Rpl_Move_Along, 2, 1},
        {Command1, &L::Rpl_Move_Bottom, 2, 1},
        {ProgressBar1, &L::Rpl_Move_Bottom, 2, 1},
        {ProgressBar1_Label, &L::Rpl_Move_Bottom, 2, 1},
        {Label2, &L::Rpl_Move_Along, 2, 2},
        {TreeView2_NotRead, &L::Rpl_Move_Along, 2, 2},
    };
    for (const Anchor& a : table) {
        // Copied to locals, because the member takes int& and the table is const.
        int order = a.order, taxa = a.taxa;
        (l.*a.rpl)(a.ctrl, order, taxa, 0, 0);
    }
}

// Any number other than 1 gives the second tree.
sm::KeyedTree* frmMain::Tree(int tree) const { return tree == 1 ? TreeView1 : TreeView2; }

QLabel* frmMain::NotRead(int tree) const { return tree == 1 ? TreeView1_NotRead : TreeView2_NotRead; }

void frmMain::Fill_Tree_1() { Fill_Tree(1); }

void frmMain::Fill_Tree_2() { Fill_Tree(2); }

// A tree whose lines could not be read for a lost link is not left a blank pane, nor shown
// empty: the notice stands in its place (the box told it once, for both trees).
void frmMain::Fill_Tree(int tree) {
    // The notice is hidden before each fill.
    NotRead(tree)->hide();
    const bool complete = sm::FillLayoutTree(Tree(tree), ProgressBar1, ProgressBar1_Label,
                                             tree == 1 ? Build.type1 : Build.type2, Errors());
    // The tree stays as filled when the fill is complete, or when the failure was no lost link the
    // user was told of.
    if (complete || !sm::LostLinkTold()) return;
    // Cleared and hidden, so no partial lines stay behind the notice.
    Tree(tree)->clear();
    Tree(tree)->hide();
    NotRead(tree)->show();
}

void frmMain::SelectNode(int tree, const QString& key) {
    sm::KeyedTree* t = Tree(tree);
    QTreeWidgetItem* n = t->node(key);
    // A key not in the tree selects nothing.
    if (!n) return;
    t->setNodeSelected(n, true);
    t->ensureVisible(n);
}

void frmMain::DropNode(int tree, const QString& key) {
    // Only a key the tree holds is removed.
    if (Tree(tree)->contains(key)) Tree(tree)->removeNode(key);
}

int frmMain::SelectedTag() const {
    QTreeWidgetItem* n = Tree(ActiveTree)->selectedNode();
    // With no selected node this throws objectNotSet, which the menu handlers' guarded reports.
    if (!n) throw err::objectNotSet();
    // The node's tag is the line's ref_id, which the line editor takes.
    return sm::KeyedTree::tagLong(n);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // The press sets ActiveTree before any NodeClick or MouseUp of the same click.
        if (watched == TreeView1->viewport()) TreeView_MouseDown(1);
        if (watched == TreeView2->viewport()) TreeView_MouseDown(2);
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::TreeView_MouseDown(int tree) { ActiveTree = tree; }

void frmMain::TreeView_NodeClick(int tree) {
    NodeClicked = true;
    ActiveTree = tree;
}

void frmMain::TreeView_MouseUp(int tree, Qt::MouseButton button, const QPoint& pos) {
    const QString procedure = tree == 1 ? QStringLiteral("TreeView1_MouseUp") : QStringLiteral("TreeView2_MouseUp");
    sm::guarded(Errors(), procedure, [&] {
        if (button == Qt::RightButton) {
            // Open and Remove are enabled only when the press landed on a node; New is always
            // enabled.
            mnAbrir->setEnabled(NodeClicked);
            mnRemover->setEnabled(NodeClicked);
            mnNovo->setEnabled(true);
            mnMenu->exec(pos);
        }
        // Cleared after every mouse release, so a later right-click on blank space disables Open
        // and Remove.
        NodeClicked = false;
    });
}

frmItem* frmMain::ItemForm() const { return ItemForm_.data(); }

frmItem* frmMain::NewItemForm() {
    // The last editor, if it was never shown, is held by nothing else.
    if (ItemForm_ && !ItemForm_->isVisible()) ItemForm_->deleteLater();
    // Made without a parent, so it opens as a window of its own.
    ItemForm_ = new frmItem;
    ItemForm_->MainForm = this;
    return ItemForm_;
}

void frmMain::mnAbrir_Click() {
    sm::guarded(Errors(), QStringLiteral("mnAbrir_Click"), [&] {
        // An empty tree has nothing to open.
        if (Tree(ActiveTree)->topLevelItemCount() == 0) return;
        frmItem* f = NewItemForm();
        f->Ref_ID = SelectedTag();
        // Loaded before it is shown: a line that could not be read is not shown empty.
        f->Form_Load();
        // When the load told of a lost link, the editor is discarded instead of being shown empty.
        if (sm::LostLinkTold()) return f->deleteLater();
        f->show();
    });
}

void frmMain::mnNovo_Click() {
    sm::guarded(Errors(), QStringLiteral("mnNovo_Click"), [&] {
        // An empty tree takes a first root line.
        frmItem* f = NewItemForm();
        // mnAbrir being enabled shows that the right-click hit a node, and the selected node
        // becomes the parent; otherwise a root line is made under parent 0.
        int parent = mnAbrir->isEnabled() ? SelectedTag() : 0;
        // The new line's type follows the active tree.
        int type = ActiveTree == 1 ? Build.type1 : Build.type2;
        f->DoInsert(parent, type);
    });
}

void frmMain::mnRemover_Click() {
    sm::guarded(Errors(), QStringLiteral("mnRemover_Click"), [&] {
        // An empty tree has nothing to remove.
        if (Tree(ActiveTree)->topLevelItemCount() == 0) return;
        frmItem* f = NewItemForm();
        int id = SelectedTag();
        // DoRemove asks, removes and drops the node without ever showing the editor.
        f->DoRemove(id);
    });
}

void frmMain::mnSair_Click() {
    sm::guarded(Errors(), QStringLiteral("mnSair_Click"), [&] { close(); });
}

}  // namespace LAYOUTS_NS
