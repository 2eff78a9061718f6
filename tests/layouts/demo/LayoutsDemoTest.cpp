// The statement layouts from the main window on the demonstration database, as a user
// goes through them: the balance sheet's two trees, a new line under A101, an aggregate
// line opened, removals refused and done; the income statement's trees and a new root.
// The libraries are the built ones, loaded through the class table and driven by the
// names of their controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modKeyedTree.h"
#include "main/desk/frmMainContactos.h"
#include "main/session/frmInstallDemo.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

// Drives the built library's windows only through the object names of their widgets and the tree's
// node keys.
class LayoutsDemo : public FirstRunTest {
protected:
    // The library's trees are its own copy of the keyed tree: reached as tree widgets,
    // their nodes by the key each node carries.
    static QTreeWidget* tree(QWidget* window, const char* name) {
        return window->findChild<QTreeWidget*>(QLatin1String(name));
    }
    // Walks every item, depth first, and returns the first whose key matches, or nullptr when none
    // does.
    static QTreeWidgetItem* node(QTreeWidget* t, const QString& key) {
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            if (sm::KeyedTree::key(*it) == key) return *it;
        return nullptr;
    }
    // Counts items at every level, not only the top level.
    static int count(QTreeWidget* t) {
        int n = 0;
        for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
        return n;
    }
    // A missing field yields "(no NAME)" rather than a crash, so the comparison fails with a
    // readable value.
    static QString text(QWidget* window, const char* name) {
        auto* e = window->findChild<QLineEdit*>(QLatin1String(name));
        return e ? e->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    }
    static void clickNode(QTreeWidget* t, const QString& key) {
        QTreeWidgetItem* n = node(t, key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        // Ancestors are expanded and the item scrolled into view, because visualItemRect is empty
        // for an item that is not shown.
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
        t->scrollToItem(n);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(n).center());
    }
    // A node clicked, then right-clicked, and `item` chosen in the popup menu; the
    // enabled items of the menu, as "A N R S".
    static QString command(QTreeWidget* t, const QString& key, const char* item) {
        // With an empty key no node is clicked and the right click lands below all nodes.
        if (!key.isEmpty()) clickNode(t, key);
        QString enabled;
        // Queued before the right click: the popup's own event loop runs this once the menu is
        // active. If no popup is active it returns and enabled stays empty.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // name[2] is the letter after "mn", so the result is the enabled letters run together,
            // such as "ANRS" or "NS".
            for (const char* name : {"mnAbrir", "mnNovo", "mnRemover", "mnSair"})
                if (menu->findChild<QAction*>(QLatin1String(name))->isEnabled()) enabled += QLatin1Char(name[2]);
            QAction* a = menu->findChild<QAction*>(QLatin1String(item));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        const QPoint at = key.isEmpty() ? QPoint(20, t->viewport()->height() - 5)
                                        : t->visualItemRect(node(t, key)).center();
        QTest::mouseClick(t->viewport(), Qt::RightButton, {}, at);
        return enabled;
    }
};

TEST_F(LayoutsDemo, BalanceSheetAndIncomeStatementLines) {
    ASSERT_NO_FATAL_FAILURE(startOnTheDemonstration());

    // "Balanço" under "Definições".
    desk::MainWindow()->Run(5);
    QWidget* w = shownWindow("frmMain");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Balanço (Estrutura Contabilística)"));
    const QSize screen = QGuiApplication::primaryScreen()->size() * ui::TwipsPerPixel;
    EXPECT_EQ(ui::TwipsGeometry(w), QRect(1500, 1500, screen.width() - 3000, screen.height() - 3000));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("Balanço"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Activo"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Passivo + Capital Próprio"));
    QTreeWidget* activo = tree(w, "TreeView1");
    QTreeWidget* passivo = tree(w, "TreeView2");
    // The trees are filled by a timer after the window is drawn, so this polls until the first
    // tree is shown and the second has nodes.
    QTRY_VERIFY(activo->isVisible() && count(passivo) > 0);
    for (const char* key : {"#A1", "#A101"}) {
        EXPECT_TRUE(sm::KeyedTree::bold(node(activo, QLatin1String(key)))) << key;
        EXPECT_TRUE(node(activo, QLatin1String(key))->isExpanded()) << key;
    }
    // A10101 to A10106 all carry picture 3, the aggregate A10107 picture 4 and the root A1 picture
    // 1.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(sm::KeyedTree::picture(node(activo, QStringLiteral("#A1010%1").arg(i))), 3);
    EXPECT_EQ(sm::KeyedTree::picture(node(activo, QStringLiteral("#A10107"))), 4);
    EXPECT_EQ(sm::KeyedTree::picture(node(activo, QStringLiteral("#A1"))), 1);
    EXPECT_EQ(node(activo, QStringLiteral("#A101"))->text(0), QStringLiteral("A101 - Activo não corrente"));

    // A new line under A101, assignable.
    EXPECT_EQ(command(activo, QStringLiteral("#A101"), "mnNovo"), QStringLiteral("ANRS"));
    // Novo under A101 proposes A101 with suffix "08", following the existing A10101 to A10107. The
    // type box follows the parent and is disabled.
    QWidget* editor = shownWindow("frmItem");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Descrição de Conta"));
    EXPECT_EQ(text(editor, "FXCodigo"), QStringLiteral("A101"));
    EXPECT_EQ(text(editor, "FXCodigo_Sub"), QStringLiteral("08"));
    auto* tipo = editor->findChild<QComboBox*>(QStringLiteral("FXTipo_ID"));
    EXPECT_EQ(tipo->currentText(), QStringLiteral("Activo"));
    EXPECT_FALSE(tipo->isEnabled());
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("FXDescrit")), QStringLiteral("Outros activos"));
    // Ticking the assignable box makes the formula field read-only. After saving, the new node
    // A10108 appears, selected, with the assignable picture.
    editor->findChild<QCheckBox*>(QStringLiteral("FXAtribuicao"))->click();
    EXPECT_TRUE(editor->findChild<QPlainTextEdit*>(QStringLiteral("FXFormula"))->isReadOnly());
    editor->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    QTRY_VERIFY(!shownWindow("frmItem"));
    ASSERT_NE(node(activo, QStringLiteral("#A10108")), nullptr);
    EXPECT_TRUE(node(activo, QStringLiteral("#A10108"))->isSelected());
    EXPECT_EQ(sm::KeyedTree::picture(node(activo, QStringLiteral("#A10108"))), 3);

    // The aggregate line A10107: its formula, and the box refused.
    command(activo, QStringLiteral("#A10107"), "mnAbrir");
    // Opening A10107 shows its formula. Ticking the box is refused with a message and left
    // unchecked, and Command2 closes the editor.
    editor = shownWindow("frmItem");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QPlainTextEdit*>(QStringLiteral("FXFormula"))->toPlainText(),
              QStringLiteral("A10101+A10102+A10103+A10104+A10105+A10106"));
    auto* box = editor->findChild<QCheckBox*>(QStringLiteral("FXAtribuicao"));
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Não é possível classificar esta conta como atribuível, porque "
                                                     "está configurada como fórmula agregadora.")));
    editor->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QTRY_VERIFY(!shownWindow("frmItem"));

    // Removals: accounts point at A10202; A101 has lines below; A10108 goes.
    const struct {
        const char* key;
        const char* refusal;
    } refused[] = {
        {"#A10202", "Não é possível remover esta conta porque a mesma tem registos dependentes no plano de contas."},
        {"#A101", "Não é possível remover esta conta porque a mesma outras contas dependentes."},
    };
    for (const auto& r : refused) {
        ui::script::clear();
        ui::script::answer(ui::Yes);
        command(activo, QLatin1String(r.key), "mnRemover");
        // value(1) is the box after the question, and it gives an empty string when there is none,
        // so a missing refusal fails here instead of crashing.
        EXPECT_EQ(messages().value(1), QString::fromUtf8(r.refusal)) << r.key;
        EXPECT_NE(node(activo, QLatin1String(r.key)), nullptr);
    }
    ui::script::clear();
    ui::script::answer(ui::Yes);
    // A10108 has no dependants, so the Yes answer removes it after a single question.
    command(activo, QStringLiteral("#A10108"), "mnRemover");
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Deseja mesmo remover a conta 'A10108 - Outros activos'?")));
    EXPECT_EQ(node(activo, QStringLiteral("#A10108")), nullptr);
    // Command1 closes the layout window, and the test waits until it is no longer shown.
    w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QTRY_VERIFY(!shownWindow("frmMain"));

    // "Demonstração de Resultados" under "Definições": a new root on the left proposes CA.
    ui::script::clear();
    desk::MainWindow()->Run(4);
    w = shownWindow("frmMain");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Demonstração de Resultados (Estrutura Contabilística)"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Custos e Perdas"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Proveitos e Ganhos - Resultados"));
    QTreeWidget* custos = tree(w, "TreeView1");
    QTRY_VERIFY(custos->isVisible() && count(tree(w, "TreeView2")) > 0);
    EXPECT_NE(node(custos, QStringLiteral("#CA")), nullptr);
    EXPECT_NE(node(tree(w, "TreeView2"), QStringLiteral("#GA")), nullptr);
    // With no node click only Novo and Sair are enabled. The proposed root is the tree's prefix
    // "C" with first suffix "A", typed "Custos e Perdas".
    EXPECT_EQ(command(custos, QString(), "mnNovo"), QStringLiteral("NS"));
    editor = shownWindow("frmItem");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(text(editor, "FXCodigo"), QStringLiteral("C"));
    EXPECT_EQ(text(editor, "FXCodigo_Sub"), QStringLiteral("A"));
    EXPECT_EQ(editor->findChild<QComboBox*>(QStringLiteral("FXTipo_ID"))->currentText(),
              QStringLiteral("Custos e Perdas"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

}  // namespace
