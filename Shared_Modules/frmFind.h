#pragma once
// The picker skeleton: a sizable window with a keyed tree, "&Selecionar" and
// "&Cancelar", and a progress bar with its label, on which every picker of the system
// (accounts, statement lines) is built. A picker derives from it, gives it its caption
// and labels, and writes DoOpen (show and fill), Fill_Tree (build the tree) and DoSair
// (hand the choice back, then Unload):
//
//     class frmFindConta : public sm::frmFind {
//     public:
//         frmFindConta() : frmFind(sm::ErrorContext{"Brevo Software", "Varnel", "frmFindConta"}) {
//             setWindowTitle("Plano de Contas (Estrutura Contabilística)");
//             TreeView1->setPictures(sm::AccountTreePictures());
//         }
//         QPointer<frmMainDetails> MainForm;
//         void DoOpen() override { show(); Fill_Tree(); }
//         void Fill_Tree() override { ... TreeView1 ... ProgressBar1 ... }
//         void DoSair() override {
//             hide();
//             if (MainForm) MainForm->DoFillConta(ChosenId());
//             Unload();
//         }
//     };
//
// What the skeleton does by itself: at the first show (or Load()) it takes the screen
// less 8400 by 3000 twips at 1500, 1500; on resizing the tree follows the window, the
// buttons the bottom-right corner and the progress bar the bottom edge (never smaller
// than 4000 x 2000 twips); a node click keeps the node's tag as ChosenId(); a double
// click and "&Selecionar" run DoSair; node texts cannot be edited. "&Cancelar" and the
// close box are the window's close request: the window is destroyed once it closes
// (Unload), unless the subclass's closeEvent ignores the request, e.g. to hide instead.
// ShowModal() shows a picker modal and returns when it is hidden or gone.
#include <QWidget>

#include "Shared_Modules/modErrors.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;

namespace ui {
class Timer;
}

namespace sm {

class FormLayout;
class KeyedTree;

class frmFind : public QWidget {
    Q_OBJECT
public:
    // `errors`: product, group and the window's name (also its objectName), under which
    // the skeleton's handlers report.
    explicit frmFind(const ErrorContext& errors, QWidget* parent = nullptr);
    ~frmFind() override;

    virtual void DoOpen() = 0;
    virtual void DoSair() = 0;
    virtual void Fill_Tree() = 0;

    // Runs the load steps once (the first show runs them by itself).
    void Load();
    bool IsLoaded() const { return loaded_; }
    // Closes the window: it is destroyed unless its closeEvent refuses.
    void Unload();
    // Shows the window modal (application-wide) and returns when it is hidden or
    // destroyed. The load steps run before it is first shown.
    void ShowModal();

    // The tag of the node clicked last, as a whole number; 0 before any click.
    int ChosenId() const { return chosen_; }

    const ErrorContext& Errors() const { return errors_; }

    // Controls (objectName as named here).
    QFrame* Frame2 = nullptr;
    QLineEdit* TreeView1_Border = nullptr;
    KeyedTree* TreeView1 = nullptr;
    QLabel* ProgressBar1_Label = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command2 = nullptr;  // "&Selecionar"
    QPushButton* Command1 = nullptr;  // "&Cancelar"
    ui::Timer* Timer1 = nullptr;
    FormLayout* Layout = nullptr;

protected:
    // The load steps; a subclass that adds its own calls this first.
    virtual void Form_Load();
    void showEvent(QShowEvent* event) override;

    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();
    virtual void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_DblClick();

private:
    void anchors(FormLayout& l);

    ErrorContext errors_;
    bool loaded_ = false;
    int chosen_ = 0;
};

}  // namespace sm
