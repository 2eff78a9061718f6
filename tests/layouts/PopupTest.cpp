// The trees' mouse events and the popup menu's commands.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

// Snapshot of the four popup commands taken at the moment the menu opens. text() writes one
// position each for Abrir, Novo, Remover and Sair, using the letter when enabled and "-"
// otherwise. For example, only Novo and Sair enabled gives "-N-S", and a menu that never opened
// gives "closed".
struct MenuState {
    bool opened = false;
    bool abrir = false;
    bool novo = false;
    bool remover = false;
    bool sair = false;
    QString text() const {
        if (!opened) return QStringLiteral("closed");
        return QStringLiteral("%1%2%3%4").arg(abrir ? "A" : "-", novo ? "N" : "-", remover ? "R" : "-",
                                              sair ? "S" : "-");
    }
};

class PopupTest : public LayoutTest {
protected:
    // Builds three nested lines in the first tree ("1", "101", and "10101" with the flag argument
    // 1) and one root in the second, all before openWindow so the window's first fill reads them.
    // Returns early when the base setup skipped or failed fatally, because there is then no usable
    // database or window.
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Expected& e = expected();
        line(code1("1"), "Raiz", e.type1);
        line(code1("101"), "Grupo", e.type1);
        line(code1("10101"), "Caixa", e.type1, 1);
        line(code2("1"), "Outra raiz", e.type2);
        w = openWindow();
        w->resize(900, 600);
    }

    // Centre of the node's visual rectangle, in viewport coordinates, which is what QTest expects
    // when the click is sent to the viewport.
    QPoint at(int tree, const QString& code) {
        QTreeWidgetItem* n = node(w, tree, code);
        return w->Tree(tree)->visualItemRect(n).center();
    }
    // Below every node.
    QPoint empty(int tree) { return QPoint(20, w->Tree(tree)->viewport()->height() - 5); }

    // Clicks go to the viewport rather than the tree widget, because that is where a tree view
    // receives item mouse events.
    void leftClick(int tree, const QPoint& pos) {
        QTest::mouseClick(w->Tree(tree)->viewport(), Qt::LeftButton, {}, pos);
    }
    // A right click; the menu's state, and the item `choose` chosen in it (none: the menu
    // is dismissed).
    MenuState rightClick(int tree, const QPoint& pos, const QString& choose = QString()) {
        MenuState s;
        // The callback runs while the menu is open, so the enabled flags are read as the menu
        // shows them. The menu is closed before the chosen action is triggered, so the command
        // runs with no popup still active.
        whenMenuOpens([&](QMenu* menu) {
            s.opened = true;
            s.abrir = w->mnAbrir->isEnabled();
            s.novo = w->mnNovo->isEnabled();
            s.remover = w->mnRemover->isEnabled();
            s.sair = w->mnSair->isEnabled();
            if (!choose.isEmpty()) {
                QAction* a = menu->findChild<QAction*>(choose);
                menu->close();
                if (a) a->trigger();
            }
        });
        // The right click opens the menu. settle() then lets queued work from the triggered
        // command run, such as opening an editor, before the caller checks windows.
        QTest::mouseClick(w->Tree(tree)->viewport(), Qt::RightButton, {}, pos);
        settle();
        return s;
    }
    // Returns the editor only when exactly one frmItem is open. With none or several it returns
    // nullptr, so a non-null assertion also proves a single editor appeared.
    frmItem* editor() {
        const auto open = windows(QStringLiteral("frmItem"));
        return open.size() == 1 ? static_cast<frmItem*>(open.first()) : nullptr;
    }

    frmMain* w = nullptr;
};

// Every step runs on one window and is followed by a right click below all nodes, so each step's
// expected state depends on what the earlier menus consumed. After "node click" gives "ANRS", the
// next step does nothing and gets "-N-S", because the dismissed menu has used up that node click.
TEST_P(PopupTest, ANodeClickSinceTheLastReleaseEnablesTheLineCommands) {
    struct Step {
        const char* what;
        std::function<void()> act;
        QString menu;  // state of the menu at the right click that follows
    };
    const Step steps[] = {
        {"nothing clicked", [] {}, "-N-S"},
        {"node click", [&] { leftClick(1, at(1, code1("101"))); }, "ANRS"},
        {"after the menu was dismissed", [] {}, "-N-S"},
        {"node click, then a left click on no node", [&] {
             leftClick(1, at(1, code1("101")));
             leftClick(1, empty(1));
         }, "-N-S"},
        {"node click, then a middle click", [&] {
             leftClick(1, at(1, code1("101")));
             QTest::mouseClick(w->TreeView1->viewport(), Qt::MiddleButton, {}, at(1, code1("101")));
         }, "-N-S"},
        {"node click in the left tree", [&] { leftClick(1, at(1, code1("101"))); }, "ANRS"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // The last step's right click is in the other tree: one record serves both.
        const int tree = &s == &steps[std::size(steps) - 1] ? 2 : 1;
        // No item is chosen, so each menu is only dismissed; that dismissal is what resets the
        // line commands for the following step.
        EXPECT_EQ(rightClick(tree, empty(tree)).text(), s.menu);
    }
    // The last right click was in the second tree, so the window reports that tree as active.
    EXPECT_EQ(w->ActiveTreeNumber(), 2);
    EXPECT_TRUE(windows("frmItem").isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// The right click lands on "1" but the editor shows "101": pressing the right button does not move
// the selection onto the node under it.
TEST_P(PopupTest, TheRightButtonLeavesTheSelectionWhereItWas) {
    leftClick(1, at(1, code1("101")));
    rightClick(1, at(1, code1("1")), QStringLiteral("mnAbrir"));
    frmItem* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FXCodigo->text(), code1("101"));
    EXPECT_EQ(f->Ref_ID, id(code1("101")));
}

// Novo proposes the clicked node as the parent and the next free two-character suffix under it.
// With "10101" the only child of "101", that suffix is "02". The new line also takes the parent's
// tree type.
TEST_P(PopupTest, NewLineTakesTheClickedParentOrARootOfTheTreesType) {
    const Expected& e = expected();
    leftClick(1, at(1, code1("101")));
    rightClick(1, at(1, code1("101")), QStringLiteral("mnNovo"));
    frmItem* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FXCodigo->text(), code1("101"));
    EXPECT_EQ(f->FXCodigo_Sub->text(), QStringLiteral("02"));
    EXPECT_EQ(f->Tipo_ID, e.type1);
    // Deleted so that editor() finds a single window in the second half of the test.
    delete f;

    // No node click: a root line, of the right tree's type there.
    rightClick(2, empty(2), QStringLiteral("mnNovo"));
    // Without a node click, Novo in the second tree proposes that tree's code prefix as a root,
    // with its type both stored and selected in the combo box.
    f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FXCodigo->text(), e.prefix2);
    EXPECT_EQ(f->Tipo_ID, e.type2);
    EXPECT_EQ(f->FXTipo_ID->currentData().toInt(), e.type2);
}

// The second tree's node is selected by code, with no click. Because the right click in that tree
// is the last press, Abrir opens code2("1") even though the node click was in the first tree.
TEST_P(PopupTest, CommandsActOnTheSelectedNodeOfTheTreeLastPressed) {
    w->TreeView2->setNodeSelected(node(w, 2, code2("1")), true);
    leftClick(1, at(1, code1("101")));
    rightClick(2, empty(2), QStringLiteral("mnAbrir"));
    frmItem* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FXCodigo->text(), code2("1"));
}

// Each round clicks the same line and chooses Abrir. Two distinct editors result, so an already
// open editor is not reused.
TEST_P(PopupTest, OpeningTheSameLineTwiceGivesTwoEditors) {
    for (int i = 0; i < 2; ++i) {
        leftClick(1, at(1, code1("10101")));
        rightClick(1, at(1, code1("10101")), QStringLiteral("mnAbrir"));
    }
    const auto open = windows(QStringLiteral("frmItem"));
    ASSERT_EQ(open.size(), 2);
    EXPECT_NE(open[0], open[1]);
}

// The scripted No ends the removal at its question. boxes() records each shown box as title, "|",
// then text, and the text names the line by code and description.
TEST_P(PopupTest, RemoveAsksAboutTheClickedLine) {
    ui::script::answer(ui::No);
    leftClick(1, at(1, code1("10101")));
    rightClick(1, at(1, code1("10101")), QStringLiteral("mnRemover"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Remover Conta|Deseja mesmo remover a conta '%1 - Caixa'?")
                                       .arg(code1("10101"))});
    EXPECT_TRUE(windows("frmItem").isEmpty());
}

// After all lines are deleted and both trees refilled, only Novo and Sair are enabled. Calling the
// Abrir and Remover handlers directly still opens, asks and reports nothing, while Novo offers the
// first tree's prefix as a root code.
TEST_P(PopupTest, EmptyTreesOpenAndRemoveNothingButTakeAFirstRoot) {
    exec("DELETE FROM tbZUR_Balanco_Lumet");
    w->Fill_Tree_1();
    w->Fill_Tree_2();
    EXPECT_EQ(rightClick(1, empty(1)).text(), QStringLiteral("-N-S"));
    w->mnAbrir_Click();
    w->mnRemover_Click();
    settle();
    EXPECT_TRUE(windows("frmItem").isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
    rightClick(1, empty(1), QStringLiteral("mnNovo"));
    frmItem* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FXCodigo->text(), expected().prefix1);
}

// Deselecting after the click keeps the commands enabled but leaves no selected node. Abrir then
// opens no editor and writes one report, whose "|"-separated header ends with the form and the
// handler names.
TEST_P(PopupTest, WithoutASelectedNodeNoEditorOpensAndTheFailureIsReported) {
    leftClick(1, at(1, code1("101")));
    w->TreeView1->setNodeSelected(node(w, 1, code1("101")), false);
    rightClick(1, empty(1), QStringLiteral("mnAbrir"));
    EXPECT_TRUE(windows("frmItem").isEmpty());
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Brevo Software|Varnel|frmMain|mnAbrir_Click|")));
}

// A QPointer turns null when its object is destroyed, so this shows that Sair deletes the layout
// window while the editor it opened stays open.
TEST_P(PopupTest, SairClosesTheWindowOnly) {
    leftClick(1, at(1, code1("101")));
    rightClick(1, at(1, code1("101")), QStringLiteral("mnAbrir"));
    QPointer<frmMain> window = w;
    rightClick(1, empty(1), QStringLiteral("mnSair"));
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(windows("frmItem").size(), 1);
}

// A double click, F2 and Return are each a way to start an edit or a command. Afterwards the node
// text, the editor list and the box list must all be unchanged.
TEST_P(PopupTest, NodeTextsCannotBeEditedAndDoubleClicksRunNothing) {
    QTreeWidgetItem* n = node(w, 1, code1("101"));
    QTest::mouseDClick(w->TreeView1->viewport(), Qt::LeftButton, {}, at(1, code1("101")));
    QTest::keyClick(w->TreeView1, Qt::Key_F2);
    QTest::keyClick(w->TreeView1, Qt::Key_Return);
    settle();
    EXPECT_EQ(n->text(0), code1("101 - Grupo"));
    EXPECT_TRUE(windows("frmItem").isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

INSTANTIATE_ENGINES(PopupTest);

}  // namespace
}  // namespace layoutfix
