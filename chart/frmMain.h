#pragma once
// The chart-of-accounts browser "Plano de Contas (Estrutura Contabilística)": the chart
// as a tree of account codes on the left, a read-only pane with the account last
// clicked on the right, and every account command in the tree's popup menu.
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "platform/com/Com.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;

namespace sm {
class FormLayout;
class KeyedTree;
}  // namespace sm
namespace ui {
class Timer;
}

namespace chart {

class frmItem;

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows the browser, running the load steps first when it is not loaded: maximised,
    // the tree hidden until the first fill, which Timer1 starts once the window is drawn.
    void Show();
    // Between the load steps and the closing of the window.
    bool IsLoaded() const { return loaded_; }

    // Rebuilds the whole tree from the database by the two check boxes, then shows the
    // first node's account in the pane.
    void Fill_Tree();
    // Fills the pane with the account (emptied when there is none; emptied, saying so, when
    // its read was cut by a lost link).
    void ShowConta(int Conta_ID);

    // The editor created by the last open, new or remove command.
    frmItem* ItemWindow() const;
    // The search component of the last "Ver Vuvudedez".
    const com::Object& SearchObject() const { return searchObject_; }
    int CurrentConta_ID() const { return currentConta_; }
    bool NodeClicked() const { return nodeClicked_; }

    static sm::ErrorContext Errors();

    // Controls (objectName as named here).
    QFrame* Frame1 = nullptr;
    QLabel* Label6 = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* Frame2_Border = nullptr;
    sm::KeyedTree* TreeView1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* FXCodigo = nullptr;
    QLineEdit* FXDescrit = nullptr;
    QCheckBox* FXAtribuicao = nullptr;
    QLineEdit* FXConta_Activo = nullptr;
    QLineEdit* FXConta_Passivo = nullptr;
    QLineEdit* FXApuramento = nullptr;
    // Over the pane, in place of the account's fields, when the account clicked was not read.
    QLabel* Frame3_NotRead = nullptr;
    QCheckBox* FXVisualizar = nullptr;
    QCheckBox* FXVuvudedez = nullptr;
    QLabel* ProgressBar1_Label = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr;
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    QMenu* mnMenu = nullptr;
    QAction* mnAbrir = nullptr;
    QAction* mnNovo = nullptr;
    QAction* mnRemover = nullptr;
    QAction* mnSaldos = nullptr;
    QAction* mnExtrato = nullptr;
    QAction* mnVuvudedez = nullptr;
    QAction* mnSair = nullptr;
    sm::FormLayout* Layout = nullptr;

    // Handlers (public for the tests, which drive the window as a user would).
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_MouseUp(Qt::MouseButton button);
    void mnAbrir_Click();
    void mnNovo_Click();
    void mnRemover_Click();
    void mnVuvudedez_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The box of the chart's read cut by a lost link.
    sm::ReadTexts LostChart() const;
    void buildControls();
    void buildPane();
    void buildMenu();
    void anchors(sm::FormLayout& l);
    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    void FXAtribuicao_Click();
    // A new editor for a command of the popup, on the selected node's account; nullptr
    // when the tree has no nodes.
    frmItem* newItemWindow(int& contaId);

    bool loaded_ = false;
    bool filling_ = false;
    int currentConta_ = 0;
    bool nodeClicked_ = false;
    QPointer<frmItem> itemWindow_;
    com::Object searchObject_;
};

}  // namespace chart
