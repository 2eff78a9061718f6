#pragma once
// Trees of keyed nodes: the chart of accounts and the statement layouts, as every window
// that shows them builds them.
//
// KeyedTree is the tree control itself (a QTreeWidget): each node has a key, unique in
// the tree ("#" + the row's code), a tag (the row's id, as text), a picture number and
// the bold and expanded marks. Nodes are found by key through a hash, never by walking
// the tree, and are also numbered 1.. in the order they were added, for walks by index.
// Adding with a taken key or under a missing key throws err::Error (KeyNotUnique,
// ElementNotFound) and leaves the tree unchanged. Clicks are reported as the windows
// expect: MouseUp for every release of a button, then NodeClick for a left click on a
// node (so a handler of MouseUp sees the state before the click); a right-button press
// does not move the selection; node texts cannot be edited.
//
// A window's fill, in short:
//
//     TreeView1->clear();
//     ado::Recordset rs = sm::Module().SqlServer.openRecordset(sm::AccountTreeSql(true));
//     for (; !rs.eof(); rs.moveNext()) {
//         const QVariant code = rs.value("codigo");
//         const sm::Placed p = sm::PlaceByCode(*TreeView1, code, 1, text,
//                                              sm::AccountPicture(code, rs.value("atribuicao")));
//         if (!p.node) continue;                              // left out
//         if (p.where == sm::Placement::Root) sm::KeyedTree::setBold(p.node, true);
//         if (p.where == sm::Placement::Parent && sm::KeyedTree::key(p.parent).size() <= 2)
//             p.parent->setExpanded(true);
//         sm::KeyedTree::setTag(p.node, rs.value("conta_id").toString());
//     }
//
// A statement layout tree is one call: FillLayoutTree(TreeView1, ProgressBar1,
// ProgressBar1_Label, tipo, errors).
#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <QVariant>
#include <QVector>

#include "Shared_Modules/modErrors.h"

class QProgressBar;

namespace sm {

// The tree control's error numbers.
constexpr long ElementNotFound = 35601;  // "Element not found"
constexpr long KeyNotUnique = 35602;     // "Key is not unique in collection"
constexpr long IndexOutOfBounds = 35600; // "Index out of bounds"

class KeyedTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit KeyedTree(QWidget* parent = nullptr);

    // Picture n (from 1) is pictures[n - 1]; 0 shows none.
    void setPictures(const QVector<QIcon>& pictures);

    // A new node at the top level, or as the last child of the node keyed `parentKey`.
    // Throws ElementNotFound for a missing parent (tested first), KeyNotUnique for a
    // taken key; the tree is then unchanged.
    QTreeWidgetItem* addRoot(const QString& key, const QString& text, int picture = 0);
    QTreeWidgetItem* addChild(const QString& parentKey, const QString& key, const QString& text,
                              int picture = 0);

    // The node with the key, or nullptr.
    QTreeWidgetItem* node(const QString& key) const { return byKey_.value(key); }
    bool contains(const QString& key) const { return byKey_.contains(key); }
    // Every node at every depth.
    int count() const { return order_.size(); }
    // The index-th node added (from 1; a removal renumbers the later ones). Throws
    // IndexOutOfBounds outside 1..count().
    QTreeWidgetItem* nodeAt(int index) const;
    // The first node added, or nullptr.
    QTreeWidgetItem* firstNode() const { return order_.isEmpty() ? nullptr : order_.first(); }

    // Removes the node and every node under it. When the selected node goes, the tree
    // selects the node it moves to (the next sibling, else the previous, else the
    // parent), if any. Throws ElementNotFound / IndexOutOfBounds.
    void removeNode(const QString& key);
    void removeNodeAt(int index);
    // Every node and every key. (Hides QTreeWidget::clear, which would leave stale keys:
    // always clear a KeyedTree through this type.)
    void clear();

    static QString key(const QTreeWidgetItem* node);
    static QString tag(const QTreeWidgetItem* node);
    static void setTag(QTreeWidgetItem* node, const QString& tag);
    // The tag read as a 32-bit whole number; 0 when it is empty or no whole number.
    static int tagLong(const QTreeWidgetItem* node);
    static int picture(const QTreeWidgetItem* node);
    void setPicture(QTreeWidgetItem* node, int picture);
    static bool bold(const QTreeWidgetItem* node);
    static void setBold(QTreeWidgetItem* node, bool bold);

    // The selected node, or nullptr.
    QTreeWidgetItem* selectedNode() const;
    // Selecting a node makes it the only selected one (and the current one).
    void setNodeSelected(QTreeWidgetItem* node, bool selected);
    // Opens the nodes above it and scrolls it into view.
    void ensureVisible(QTreeWidgetItem* node);

signals:
    // A mouse button was released over the tree (after the tree's own handling).
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    // A node was clicked with the left button (reported after MouseUp), or became the
    // selected one from the keyboard.
    void NodeClick(QTreeWidgetItem* node);
    // A double click anywhere on the tree (after the tree's own handling).
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& key, const QString& text, int picture);
    void forget(QTreeWidgetItem* node);
    void remove(QTreeWidgetItem* node);

    QHash<QString, QTreeWidgetItem*> byKey_;
    QVector<QTreeWidgetItem*> order_;
    QVector<QIcon> pictures_;
    QTreeWidgetItem* pressed_ = nullptr;
};

// Where PlaceByCode put a row.
enum class Placement {
    Root,            // a code of at most `step` characters
    Parent,          // under the code less `step` characters
    FallbackParent,  // under the code less 2 x `step` characters
    LeftOut,         // no such parent, or the key is taken: no node
};

struct Placed {
    Placement where = Placement::LeftOut;
    QTreeWidgetItem* node = nullptr;    // the new node; nullptr when left out
    QTreeWidgetItem* parent = nullptr;  // the node it went under; nullptr for a root
};

// Adds the node of a row by its code (key "#" + code): a code of at most `step`
// characters (Null and empty included) is a root; a longer one goes under the node
// keyed "#" + the code less `step` characters, else under "#" + the code less 2 x `step`
// characters (when it is that long), else it is left out. A key already in the tree (a
// repeated code; a second Null or empty code) is left out too. Never throws for a
// placement; each fill sets its own marks from the answer. Step 1 for account codes, 2
// for statement layout codes.
Placed PlaceByCode(KeyedTree& tree, const QVariant& code, int step, const QString& text, int picture);

// The chart of accounts, one row an account in code order (a Null code first): every
// column of tbZUR_Contas, `codigo_descrit` (code " - " description), `associacao` (the
// statement-line links " => A, P") and, with `subAccountCounts`, `vuvudedez` (" (1
// SUBCONTA)", " (n VUVUDEDEZ)" or '').
QString AccountTreeSql(bool subAccountCounts);
// The SQL expression of a row's display text from a code column and a description
// column: code " - " description; " - " description without a code; code " - " without
// a description; Null without either.
QString CodeDescritSql(const QString& codeColumn, const QString& descritColumn);
// The statement layout lines of one type (1-4) in code order: every column of
// tbZUR_Balanco_Lumet and `codigo_descrit`.
QString LayoutTreeSql(int tipo);

// The picture of an account node: 1 for a class (a code of at most one character, the
// empty code included), else 3 when `atribuicao` is 1, else 2. A Null code is no class.
int AccountPicture(const QVariant& codigo, const QVariant& atribuicao);
// The picture of a statement layout line: for types 1 and 2 a root line (a code of at
// most 2 characters) is 1, or 5 with a formula; any other line is 3 when `atribuicao` is
// 1, else 2 without a formula, else 4.
int LayoutPicture(int tipo, const QVariant& codigo, const QVariant& atribuicao, const QVariant& formula);

// The pictures of the trees: class, account, account assigned to a statement line;
// root line, line, assignable line, aggregate line (with a formula), root line with a
// formula.
QVector<QIcon> AccountTreePictures();
QVector<QIcon> LayoutTreePictures();

// Fills a statement layout tree with the lines of type `tipo` from this library's
// shared connection: the tree hidden and the progress bar and its label shown while it
// runs; lines placed by PlaceByCode (step 2); a parent that receives a line made bold
// when its key has at most 5 characters and expanded when it has at most 7; tag the
// line's ref_id; LayoutPicture. At the end the tree is shown with its first node
// scrolled into view and the bar and label hidden. Any failure ends the fill there
// (the nodes so far stay), is reported under `errors` as "Fill_Tree", and gives false.
// Give the tree its pictures (LayoutTreePictures) beforehand.
bool FillLayoutTree(KeyedTree* tree, QProgressBar* progress, QWidget* progressLabel, int tipo,
                    const ErrorContext& errors);

// Fills an account picker's tree with the chart of accounts and each account's number of
// sub-accounts (AccountTreeSql(true)) from this library's shared connection: the tree
// hidden and the progress bar and its label shown while it runs; node text the code
// " - " description followed by the count; placed by PlaceByCode (step 1); roots bold; a
// class (a key of at most two characters) that receives a node directly expanded; tag
// the conta_id; AccountPicture. The node of `selectId` (0: none) is selected and its
// branch opened. Pending events run at the first row and every 200th after it: the
// window must not go away meanwhile. At the end the tree is shown scrolled back to its
// first node and the bar and label hidden. Any failure ends the fill there (the nodes so
// far stay), is reported under `errors` as "Fill_Tree", and gives false. Give the tree
// its pictures (AccountTreePictures) beforehand.
bool FillAccountTree(KeyedTree* tree, QProgressBar* progress, QWidget* progressLabel, int selectId,
                     const ErrorContext& errors);

}  // namespace sm
