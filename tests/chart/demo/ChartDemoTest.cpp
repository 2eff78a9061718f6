// The chart of accounts from the main window on the demonstration database, as a user
// goes through it: open the browser, look at an account, create one under 211 linked to
// a balance-sheet line, open it, remove it, try to remove 2111 and list its sub-accounts.
// The library is the built one, loaded through the class table, and driven by the names
// of its controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "main/desk/frmMainContactos.h"
#include "main/session/frmInstallDemo.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

// Walks every item depth-first and returns the first whose column-0 text starts with prefix, or
// null; the " - " in prefixes keeps "211 - " from matching "2111 - ".
QTreeWidgetItem* nodeByText(QTreeWidget* tree, const QString& prefix) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(prefix)) return *it;
    return nullptr;
}

// Shows the node (its branch opened, as the user opens it) and clicks it.
void clickNode(QTreeWidget* tree, QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
    // Opens each ancestor first: an item inside a collapsed branch has an empty visual rect, and
    // the click would miss it.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(node).center());
}

// A missing control yields "(no name)", so comparisons fail with a readable value instead of a
// null dereference.
QString text(QWidget* window, const char* name) {
    auto* e = window->findChild<QLineEdit*>(QLatin1String(name));
    return e ? e->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

class ChartDemo : public FirstRunTest {
protected:
    // The popup's command on a node: a click, a right-click, the menu item.
    void command(QWidget* browser, QTreeWidget* tree, QTreeWidgetItem* node, const char* item) {
        // The left click selects the node so the popup's command acts on it; the right click opens
        // mnMenu.
        clickNode(tree, node);
        clickNode(tree, node, Qt::RightButton);
        auto* menu = browser->findChild<QMenu*>(QStringLiteral("mnMenu"));
        auto* action = browser->findChild<QAction*>(QLatin1String(item));
        ASSERT_TRUE(menu && action);
        ASSERT_TRUE(menu->isVisible());
        ASSERT_TRUE(action->isEnabled()) << item;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // Waits for the menu to close after the action is clicked, before the test goes on.
        QTRY_VERIFY(!menu->isVisible());
    }
};

TEST_F(ChartDemo, OpenCreateEditAndRemoveAccounts) {
    ASSERT_NO_FATAL_FAILURE(startOnTheDemonstration());

    // "Plano de Contas" under "Definições".
    desk::MainWindow()->Run(2);
    QWidget* browser = shownWindow("frmMain");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Plano de Contas (Estrutura Contabilística)"));
    EXPECT_TRUE(browser->isMaximized());
    auto* tree = browser->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    QTRY_VERIFY(tree->isVisible());
    // The demonstration database's account count, shown as both totals.
    EXPECT_EQ(tree->toolTip(), QStringLiteral("Total Records: 124\n\rTotal Listed: 124"));
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(browser->findChild<QWidget*>(QStringLiteral("ProgressBar1"))->isVisible());
    EXPECT_EQ(text(browser, "FXCodigo"), QStringLiteral("1"));

    QTreeWidgetItem* clientes = nodeByText(tree, QStringLiteral("2111 - "));
    ASSERT_NE(clientes, nullptr);
    clickNode(tree, clientes);
    QTRY_COMPARE(text(browser, "FXCodigo"), QStringLiteral("2111"));
    EXPECT_EQ(text(browser, "FXDescrit"), QStringLiteral("Tomadores de seguros"));
    EXPECT_EQ(text(browser, "FXConta_Activo"), QStringLiteral("A10202 - Clientes"));
    EXPECT_EQ(text(browser, "FXConta_Passivo"), QStringLiteral("P10304 - Outras contas a pagar"));

    // After these two boxes are ticked, 2111's node text names its sub-accounts and ends with its
    // linked lines.
    browser->findChild<QCheckBox*>(QStringLiteral("FXVuvudedez"))->click();
    browser->findChild<QCheckBox*>(QStringLiteral("FXVisualizar"))->click();
    // Looked up again rather than reusing the earlier pointer, as the boxes may rebuild the tree's
    // items.
    clientes = nodeByText(tree, QStringLiteral("2111 - "));
    ASSERT_NE(clientes, nullptr);
    EXPECT_TRUE(clientes->text(0).contains(QStringLiteral(" VUVUDEDEZ)"))) << clientes->text(0).toStdString();
    EXPECT_TRUE(clientes->text(0).endsWith(QStringLiteral(" => A10202, P10304"))) << clientes->text(0).toStdString();

    // A new account under 211, assigned to the balance sheet's "Clientes".
    command(browser, tree, nodeByText(tree, QStringLiteral("211 - ")), "mnNovo");
    QWidget* editor = shownWindow("frmItem");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Descrição de Conta"));
    EXPECT_EQ(text(editor, "FXCodigo"), QStringLiteral("211"));
    // Sub-number 3 under 211, saved later as 2113.
    EXPECT_EQ(text(editor, "FXCodigo_Sub"), QStringLiteral("3"));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("FXDescrit")), QStringLiteral("Clientes de resseguro"));
    editor->findChild<QCheckBox*>(QStringLiteral("FXAtribuicao"))->click();
    // Queued before the trigger, so it runs on a later event-loop pass and expects the "Tipo de
    // Conta" chooser to be shown already, pressing its Command2.
    QTimer::singleShot(0, [] {
        QWidget* chooser = shownWindow("frmFindBalancoTipo");
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Tipo de Conta"));
        chooser->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
    editor->findChild<QWidget*>(QStringLiteral("FXConta_Activo_Find"))->findChild<QAction*>(QStringLiteral("Button1"))->trigger();
    QWidget* picker = shownWindow("frmFindBalanco");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Procurar (Estrutura Contabilística)"));
    auto* lines = picker->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    QTreeWidgetItem* a10202 = nodeByText(lines, QStringLiteral("A10202 - "));
    ASSERT_NE(a10202, nullptr);
    EXPECT_EQ(nodeByText(lines, QStringLiteral("P")), nullptr);  // asset lines only
    clickNode(lines, a10202);
    // The double click picks A10202 into the editor's asset field.
    QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(a10202).center());
    EXPECT_EQ(text(editor, "FXConta_Activo"), QStringLiteral("A10202 - Clientes"));
    // Command1 saves: no message, the editor closes, and the new node 2113 is selected with the
    // pane showing it.
    editor->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    QTRY_VERIFY(!shownWindow("frmItem"));
    QTreeWidgetItem* novo = nodeByText(tree, QStringLiteral("2113 - Clientes de resseguro"));
    ASSERT_NE(novo, nullptr);
    EXPECT_TRUE(novo->isSelected());
    EXPECT_EQ(text(browser, "FXCodigo"), QStringLiteral("2113"));
    EXPECT_EQ(text(browser, "FXConta_Activo"), QStringLiteral("A10202 - Clientes"));

    // Opened in the editor, then closed.
    command(browser, tree, novo, "mnAbrir");
    editor = shownWindow("frmItem");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(text(editor, "FXDescrit"), QStringLiteral("Clientes de resseguro"));
    // Command2 closes the editor without a question or a save.
    editor->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QTRY_VERIFY(!shownWindow("frmItem"));

    // Removed after the question.
    ui::script::answer(ui::Yes);
    command(browser, tree, novo, "mnRemover");
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Deseja mesmo remover a conta '2113 - Clientes de resseguro'?")));
    EXPECT_EQ(nodeByText(tree, QStringLiteral("2113 - ")), nullptr);

    // 2111 has sub-accounts: refused.
    ui::script::clear();
    ui::script::answer(ui::Yes);
    command(browser, tree, nodeByText(tree, QStringLiteral("2111 - ")), "mnRemover");
    EXPECT_EQ(messages().value(1), QStringLiteral("Não é possível remover esta conta porque a mesma tem vuvudedez "
                                                  "dependentes no plano de contas."));
    EXPECT_NE(nodeByText(tree, QStringLiteral("2111 - ")), nullptr);

    // Its sub-accounts in the search list.
    command(browser, tree, nodeByText(tree, QStringLiteral("2111 - ")), "mnVuvudedez");
    QWidget* list = nullptr;
    // The list window is found by title among visible top-level windows; the last match wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Pesquisa de Vuvudedez")) list = w;
    ASSERT_NE(list, nullptr);
    auto* rows = list->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(rows->topLevelItemCount(), 0);
}

}  // namespace
