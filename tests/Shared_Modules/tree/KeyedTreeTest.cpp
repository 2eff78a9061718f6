// The keyed tree: nodes by key and by index, its two errors, removal, and the order in
// which it reports clicks.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "Shared_Modules/modKeyedTree.h"
#include "platform/error/Error.h"

using sm::KeyedTree;

namespace {

long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

// Indices run from 1 to count().
QStringList keysByIndex(const KeyedTree& t) {
    QStringList out;
    for (int i = 1; i <= t.count(); ++i) out << KeyedTree::key(t.nodeAt(i));
    return out;
}

// 1 { 11 { 111 }, 12 }, 2
void smallChart(KeyedTree& t) {
    t.addRoot("#1", "1 - Meios", 1);
    t.addRoot("#2", "2 - Terceiros", 1);
    t.addChild("#1", "#11", "11 - Caixa", 2);
    t.addChild("#11", "#111", "111 - Caixa A", 3);
    t.addChild("#1", "#12", "12 - Depósitos", 2);
}

TEST(KeyedTree, FindsNodesByKeyAndNumbersThemInTheOrderAdded) {
    KeyedTree t;
    smallChart(t);
    EXPECT_EQ(t.count(), 5);
    // Indices follow the order of adding, not tree order: #2 is index 2 although it comes last in
    // the tree.
    EXPECT_EQ(keysByIndex(t), QStringList({"#1", "#2", "#11", "#111", "#12"}));
    EXPECT_EQ(t.node("#111")->parent(), t.node("#11"));
    EXPECT_EQ(t.node("#12")->parent()->indexOfChild(t.node("#12")), 1);  // last child of 1
    EXPECT_EQ(t.node("#111")->text(0), "111 - Caixa A");
    EXPECT_EQ(KeyedTree::picture(t.node("#111")), 3);
    // An unknown key gives null, not an error.
    EXPECT_EQ(t.node("#3"), nullptr);
    EXPECT_EQ(t.firstNode(), t.node("#1"));
    // Indices are 1-based: with 5 nodes, 0 and 6 are both out of range.
    EXPECT_EQ(errorOf([&] { t.nodeAt(0); }), sm::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { t.nodeAt(6); }), sm::IndexOutOfBounds);
}

// Keys are unique across the whole tree, not per parent, so "#2", a root, cannot be reused as a
// child of #1. When the parent is missing and the key is taken, the missing parent is the error
// reported. After any failure the tree, its indices and its children are unchanged.
TEST(KeyedTree, AMissingParentOrATakenKeyFailsAndLeavesTheTreeAsItWas) {
    struct Case {
        const char* parent;  // nullptr: a root
        const char* key;
        long error;
    } cases[] = {
        {"#3", "#31", sm::ElementNotFound},
        {"#3", "#11", sm::ElementNotFound},  // both faults: the parent is looked at first
        {"#1", "#11", sm::KeyNotUnique},
        {nullptr, "#2", sm::KeyNotUnique},
        {"#1", "#2", sm::KeyNotUnique},
    };
    for (const Case& c : cases) {
        KeyedTree t;
        smallChart(t);
        const long e = errorOf([&] {
            if (c.parent) t.addChild(c.parent, c.key, "x");
            else t.addRoot(c.key, "x");
        });
        EXPECT_EQ(e, c.error) << c.key;
        EXPECT_EQ(keysByIndex(t), QStringList({"#1", "#2", "#11", "#111", "#12"})) << c.key;
        EXPECT_EQ(t.topLevelItemCount(), 2);
        EXPECT_EQ(t.node("#1")->childCount(), 2);
    }
}

TEST(KeyedTree, RemovingANodeTakesItsBranchAndItsKeysAndRenumbers) {
    KeyedTree t;
    smallChart(t);
    // The branch goes with its node: #111 is removed with #11, and #12 moves from index 5 to 3.
    t.removeNode("#11");
    EXPECT_EQ(keysByIndex(t), QStringList({"#1", "#2", "#12"}));
    EXPECT_FALSE(t.contains("#111"));
    // The keys are free again.
    t.addChild("#1", "#11", "11 - Caixa", 2);
    t.addChild("#11", "#111", "111", 2);
    EXPECT_EQ(t.count(), 5);
    // Index 1 is #1, so its whole branch (#11, #111 and #12) goes, leaving #2.
    t.removeNodeAt(1);
    EXPECT_EQ(keysByIndex(t), QStringList({"#2"}));
    // A missing key raises ElementNotFound.
    EXPECT_EQ(errorOf([&] { t.removeNode("#1"); }), sm::ElementNotFound);
    t.clear();
    EXPECT_EQ(t.count(), 0);
    EXPECT_FALSE(t.contains("#2"));
    t.addRoot("#2", "2");  // the key is free after clear()
}

// The new selection is the next sibling, else the previous one, else the parent; among roots it is
// the previous root. Removing a node other than the selected one keeps the selection.
TEST(KeyedTree, RemovingTheSelectedNodeSelectsTheNodeTheTreeMovesTo) {
    struct Case {
        const char* selected;
        const char* removed;
        const char* after;  // nullptr: nothing selected
    } cases[] = {
        {"#11", "#11", "#12"},     // the next sibling
        {"#12", "#12", "#11"},     // else the previous one
        {"#111", "#111", "#11"},   // else the parent
        {"#12", "#111", "#12"},    // another node: the selection stays
        {"#2", "#2", "#1"},        // a root: the previous root
    };
    for (const Case& c : cases) {
        KeyedTree t;
        smallChart(t);
        t.setNodeSelected(t.node(c.selected), true);
        t.removeNode(c.removed);
        ASSERT_NE(t.selectedNode(), nullptr) << c.removed;
        EXPECT_EQ(KeyedTree::key(t.selectedNode()), c.after) << c.removed;
    }
    KeyedTree t;
    t.addRoot("#1", "1");
    t.setNodeSelected(t.node("#1"), true);
    // With the only node removed, nothing is left to select.
    t.removeNode("#1");
    EXPECT_EQ(t.selectedNode(), nullptr);
}

TEST(KeyedTree, SelectingOneNodeUnselectsTheOthers) {
    KeyedTree t;
    smallChart(t);
    t.setNodeSelected(t.node("#11"), true);
    t.setNodeSelected(t.node("#111"), true);
    // Selection is single: selecting #111 drops #11.
    EXPECT_EQ(t.selectedItems().size(), 1);
    EXPECT_EQ(t.selectedNode(), t.node("#111"));
    t.setNodeSelected(t.node("#111"), false);
    EXPECT_EQ(t.selectedNode(), nullptr);
    // ensureVisible expands every ancestor of the node.
    t.ensureVisible(t.node("#111"));
    EXPECT_TRUE(t.node("#11")->isExpanded());
    EXPECT_TRUE(t.node("#1")->isExpanded());
}

TEST(KeyedTree, TagsReadAsWholeNumbers) {
    // Tags are read after trimming spaces, and a negative number keeps its sign. Empty text, text
    // that is not a whole number and 99999999999 all read as 0.
    const std::pair<const char*, int> cases[] = {{"57", 57}, {" 12 ", 12}, {"", 0}, {"A101", 0}, {"-3", -3},
                                                 {"99999999999", 0}};
    KeyedTree t;
    QTreeWidgetItem* n = t.addRoot("#1", "1");
    for (const auto& c : cases) {
        KeyedTree::setTag(n, c.first);
        EXPECT_EQ(KeyedTree::tagLong(n), c.second) << c.first;
    }
}

TEST(KeyedTree, PicturesAndBoldStayWithTheNode) {
    KeyedTree t;
    t.setPictures(sm::AccountTreePictures());
    QTreeWidgetItem* n = t.addRoot("#1", "1", 1);
    // Picture 1 from the account set gives the node an icon.
    EXPECT_FALSE(n->icon(0).isNull());
    t.setPicture(n, 0);
    // Picture 0 removes the icon, while a later index is kept with the node and shown again.
    EXPECT_TRUE(n->icon(0).isNull());
    t.setPicture(n, 3);
    EXPECT_EQ(KeyedTree::picture(n), 3);
    EXPECT_FALSE(n->icon(0).isNull());
    EXPECT_FALSE(KeyedTree::bold(n));
    KeyedTree::setBold(n, true);
    EXPECT_TRUE(KeyedTree::bold(n));
    // The account set holds three pictures and the layout set five.
    EXPECT_EQ(sm::AccountTreePictures().size(), 3);
    EXPECT_EQ(sm::LayoutTreePictures().size(), 5);
}

// The tree on screen, with a record of its signals in order.
class TreeClicks : public ::testing::Test {
protected:
    // The tree is expanded and shown so every node has a place to click. The handlers record each
    // signal with its button or node key.
    void SetUp() override {
        smallChart(tree);
        tree.resize(300, 300);
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        QObject::connect(&tree, &KeyedTree::MouseUp, [this](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint&) {
            events << (b == Qt::RightButton ? "MouseUp right" : "MouseUp left");
        });
        QObject::connect(&tree, &KeyedTree::NodeClick,
                         [this](QTreeWidgetItem* n) { events << "NodeClick " + KeyedTree::key(n); });
        QObject::connect(&tree, &KeyedTree::DblClick, [this] { events << "DblClick"; });
    }
    QPoint at(const char* key) { return tree.visualItemRect(tree.node(key)).center(); }

    KeyedTree tree;
    QStringList events;
};

TEST_F(TreeClicks, ALeftClickOnANodeIsReportedAfterTheRelease) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    // The node click comes after the release, and the node is selected.
    EXPECT_EQ(events, QStringList({"MouseUp left", "NodeClick #11"}));
    EXPECT_EQ(tree.selectedNode(), tree.node("#11"));
}

TEST_F(TreeClicks, TheRightButtonLeavesTheSelectionAndClicksNoNode) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    events.clear();
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at("#2"));
    // A right click reports only the release and leaves #11 selected.
    EXPECT_EQ(events, QStringList({"MouseUp right"}));
    EXPECT_EQ(tree.selectedNode(), tree.node("#11"));
}

TEST_F(TreeClicks, AReleaseAwayFromThePressedNodeOrOnEmptySpaceClicksNoNode) {
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at("#2"));
    // (250, 280) lies below the five rows of the 300 by 300 tree. Neither this click nor the
    // release away from the pressed node gives a NodeClick.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(250, 280));
    EXPECT_EQ(events, QStringList({"MouseUp left", "MouseUp left"}));
}

TEST_F(TreeClicks, ADoubleClickIsReportedAfterTheClickOfItsNode) {
    // As a window system sends it: a click, then the second press as a double click.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("#12"));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at("#12"));
    // The first click reports MouseUp and NodeClick before the double click adds DblClick.
    EXPECT_TRUE(events.contains("DblClick"));
    EXPECT_EQ(events.first(), "MouseUp left");
    EXPECT_EQ(events.at(1), "NodeClick #12");
}

TEST_F(TreeClicks, MovingTheSelectionWithTheKeyboardClicksTheNewNode) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    events.clear();
    QTest::keyClick(&tree, Qt::Key_Down);
    // With the tree expanded, Down moves from #11 to its child #111. The key reports NodeClick
    // without any MouseUp.
    EXPECT_EQ(events, QStringList({"NodeClick #111"}));
    EXPECT_EQ(tree.selectedNode(), tree.node("#111"));
}

TEST_F(TreeClicks, NodeTextsCannotBeEdited) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at("#11"));
    QTest::keyClick(&tree, Qt::Key_F2);
    tree.editItem(tree.node("#11"));
    // Neither a double click, F2 nor editItem opens an editor, and the text stays as it was.
    EXPECT_TRUE(tree.viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(tree.node("#11")->text(0), "11 - Caixa");
}

}  // namespace
