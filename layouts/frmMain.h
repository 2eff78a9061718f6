#pragma once
// The layout window: the lines of one statement as two trees, one a side, with the
// popup menu that opens, creates and removes lines through the line editor.
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "layouts/BuildParameters.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace sm {
class FormLayout;
class KeyedTree;
}  // namespace sm

namespace ui {
class Timer;
}

namespace LAYOUTS_NS {

class frmItem;

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Load: the window takes the screen less 1500 twips on every side, TreeView1 is
    // hidden and the timer is set to fill both trees once the window is drawn.
    void Form_Load();
    bool IsLoaded() const { return loaded_; }
    // Shows the window, loading it first when it is not loaded.
    void ShowWindow();

    // Rebuild one tree from the table.
    Q_INVOKABLE void Fill_Tree_1();
    Q_INVOKABLE void Fill_Tree_2();

    // TreeView1 or TreeView2.
    sm::KeyedTree* Tree(int tree) const;
    // The notice shown in a tree's place when its lines could not be read (a lost link):
    // TreeView1_NotRead or TreeView2_NotRead.
    QLabel* NotRead(int tree) const;
    // Selects the node with the key and shows it, every other node not selected.
    void SelectNode(int tree, const QString& key);
    // Removes the node with the key, if the tree holds it.
    void DropNode(int tree, const QString& key);

    // Tree events; `tree` is 1 or 2.
    void TreeView_MouseDown(int tree);
    void TreeView_NodeClick(int tree);
    void TreeView_MouseUp(int tree, Qt::MouseButton button, const QPoint& pos);
    void mnAbrir_Click();
    void mnNovo_Click();
    void mnRemover_Click();
    void mnSair_Click();
    void Command1_Click();
    void Timer1_Timer();

    // The line editor made by the last command.
    frmItem* ItemForm() const;
    int ActiveTreeNumber() const { return ActiveTree; }

    static sm::ErrorContext Errors();

    // Named controls.
    QFrame* Frame1 = nullptr;
    QLabel* Label6 = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* TreeView1_NotRead = nullptr;
    QLabel* TreeView2_NotRead = nullptr;
    QLineEdit* TreeView1_Border = nullptr;
    sm::KeyedTree* TreeView1 = nullptr;
    QLineEdit* TreeView2_Border = nullptr;
    sm::KeyedTree* TreeView2 = nullptr;
    QLabel* ProgressBar1_Label = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr;
    ui::Timer* Timer1 = nullptr;
    QMenu* mnMenu = nullptr;
    QAction* mnAbrir = nullptr;
    QAction* mnNovo = nullptr;
    QAction* mnBar = nullptr;
    QAction* mnRemover = nullptr;
    QAction* mnBar2 = nullptr;
    QAction* mnSair = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    void Fill_Tree(int tree);
    // A new line editor for a command, in place of the last one.
    frmItem* NewItemForm();
    // The `ref_id` held by the selected node of the active tree.
    int SelectedTag() const;

    sm::FormLayout* layout_ = nullptr;
    bool loaded_ = false;
    int ActiveTree = 0;
    bool NodeClicked = false;
    QPointer<frmItem> ItemForm_;
};

}  // namespace LAYOUTS_NS
