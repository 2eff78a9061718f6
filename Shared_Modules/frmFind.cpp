/*
 * Builds a window holding a tree inside a frame, a progress bar with its label, and the
 * "Selecionar" and "Cancelar" buttons. Controls are placed in twips, and FormLayout resizes them
 * through the anchors callback. Load runs Form_Load once, on the first show or on ShowModal.
 * ShowModal runs a local event loop until the window is hidden or destroyed. The timer handler
 * calls Fill_Tree, a node click records the chosen tag, and "Selecionar" or a double-click calls
 * DoSair; the other handlers run inside guarded with the form's error context.
 */
#include "Shared_Modules/frmFind.h"

#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

namespace sm {

namespace {

// Quits a modal loop when the watched window is hidden or destroyed.
class HideWatcher : public QObject {
public:
    // Being parented to the window, the watcher dies with it, and its destructor then ends the
    // loop.
    HideWatcher(QWidget* window, QEventLoop* loop) : QObject(window), loop_(loop) {
        window->installEventFilter(this);
    }
    ~HideWatcher() override { loop_->quit(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_->quit();
        // Returning false lets the Hide event still reach the window.
        return false;
    }

private:
    QEventLoop* loop_;
};

}  // namespace

frmFind::frmFind(const ErrorContext& errors, QWidget* parent) : QWidget(parent, Qt::Window), errors_(errors) {
    setObjectName(errors.object);
    // Closing deletes the form, so Unload and "Cancelar" destroy it; ShowModal guards against this
    // with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::SetTwipsSize(this, QSize(7410, 8670));

    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {-45, -120, 7695, 8220});
    TreeView1_Border = sm::PlaceControl(new QLineEdit(Frame2), "TreeView1_Border", {360, 1080, 6795, 6795});
    TreeView1_Border->setEnabled(false);
    TreeView1 = sm::PlaceControl(new KeyedTree(Frame2), "TreeView1", {405, 1170, 6675, 6660});
    TreeView1->setFrameShape(QFrame::NoFrame);
    // The tree starts hidden.
    TreeView1->hide();
    ProgressBar1_Label = sm::PlaceControl(new QLabel(QStringLiteral("Construindo a Estrutura Contabilística ..."), this),
                               "ProgressBar1_Label", {120, 8100, 3390, 240});
    ProgressBar1 = sm::PlaceControl(new QProgressBar(this), "ProgressBar1", {120, 8340, 4080, 240});
    ProgressBar1->setTextVisible(false);
    Command2 = sm::PlaceControl(new QPushButton(QStringLiteral("&Selecionar"), this), "Command2", {4320, 8220, 1455, 375});
    Command1 = sm::PlaceControl(new QPushButton(QStringLiteral("&Cancelar"), this), "Command1", {5820, 8220, 1455, 375});
    // Neither button answers Enter or Escape.
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setHandler([this] { Timer1_Timer(); });

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(TreeView1, &KeyedTree::NodeClick, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &KeyedTree::DblClick, this, [this] { TreeView1_DblClick(); });

    Layout = new FormLayout(this, [this](FormLayout& l) { anchors(l); }, errors_);
}

frmFind::~frmFind() = default;

// Frame, border and tree stretch with the form's width and height. The buttons follow the right
// and bottom edges. The progress bar and its label follow only the bottom. order and taxa are
// passed as variables and set afresh before each call.
void frmFind::anchors(FormLayout& l) {
    int order, taxa;
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(TreeView1_Border),
                       static_cast<QWidget*>(TreeView1)}) {
        order = 1, taxa = 1;
        l.Rpl_Expand_Along(w, order, taxa);
        order = 1, taxa = 1;
        l.Rpl_Expand_Bottom(w, order, taxa);
    }
    for (QWidget* w : {Command1, Command2}) {
        order = 2, taxa = 1;
        l.Rpl_Move_Along(w, order, taxa);
        order = 2, taxa = 1;
        l.Rpl_Move_Bottom(w, order, taxa);
    }
    for (QWidget* w : {static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(ProgressBar1_Label)}) {
        order = 2, taxa = 1;
        l.Rpl_Move_Bottom(w, order, taxa);
    }
}

void frmFind::Load() {
    // The flag makes Form_Load run once, even though both showEvent and ShowModal call Load.
    if (loaded_) return;
    loaded_ = true;
    Form_Load();
}

void frmFind::Form_Load() {
    // The size is saved before the window is moved to 1500,1500 twips, screen width minus 8400 by
    // screen height minus 3000. A 28800 by 16200 twip screen gives 20400 by 13200.
    Layout->SaveSize();
    const QSize screen = sm::ScreenTwips();
    ui::SetTwipsGeometry(this, QRect(1500, 1500, screen.width() - 8400, screen.height() - 3000));
}

void frmFind::showEvent(QShowEvent* event) {
    Load();
    QWidget::showEvent(event);
}

void frmFind::Unload() { close(); }

void frmFind::ShowModal() {
    Load();
    // A handler can close and so delete the form while the loop runs. The QPointer shows whether
    // it still exists afterwards.
    QPointer<frmFind> self(this);
    QEventLoop loop;
    auto* watcher = new HideWatcher(this, &loop);
    setWindowModality(Qt::ApplicationModal);
    show();
    // The loop starts only if the form survived show() and is still visible, since otherwise no
    // Hide would end it.
    if (self && isVisible()) loop.exec();
    // If the form was destroyed, its child watcher went with it. Otherwise the watcher is deleted
    // here and modality is reset.
    if (self) {
        delete watcher;
        setWindowModality(Qt::NonModal);
    }
}

void frmFind::Command1_Click() {
    guarded(errors_, QStringLiteral("Command1_Click"), [&] { Unload(); });
}

void frmFind::Command2_Click() {
    guarded(errors_, QStringLiteral("Command2_Click"), [&] { DoSair(); });
}

void frmFind::Timer1_Timer() {
    guarded(errors_, QStringLiteral("Timer1_Timer"), [&] {
        // The interval is set to 0 before Fill_Tree runs.
        Timer1->setInterval(0);
        Fill_Tree();
    });
}

// This handler stores the clicked node's tag, and unlike the others it runs outside guarded.
void frmFind::TreeView1_NodeClick(QTreeWidgetItem* node) { chosen_ = KeyedTree::tagLong(node); }

void frmFind::TreeView1_DblClick() {
    guarded(errors_, QStringLiteral("TreeView1_DblClick"), [&] { DoSair(); });
}

}  // namespace sm
