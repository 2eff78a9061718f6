/*
 * Wraps QTreeWidget as a tree whose nodes are found by a unique text key and by a 1-based position
 * in insertion order, with key, tag and picture number held in item data roles. Mouse and key
 * handlers turn presses into the MouseUp, NodeClick and DblClick signals. Free functions build the
 * account and layout SQL, place each row under the node whose code is its own minus a fixed number
 * of trailing characters, pick and draw its icon, and fill the tree behind a progress bar under
 * the error guard.
 */
#include "Shared_Modules/modKeyedTree.h"

#include <functional>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"

namespace sm {

namespace {

// Roles above Qt::UserRole, so they never clash with the text, icon or font of column 0.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int TagRole = Qt::UserRole + 2;
constexpr int PictureRole = Qt::UserRole + 3;

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A value that reads as the number 1 (an integer, a decimal or a text).
bool isOne(const QVariant& v) {
    if (isNull(v)) return false;
    // Compared as decimals, so 1, 1.0 and "1" all count, while text that does not read as a number
    // does not.
    const auto d = util::Decimal::fromVariant(v);
    return d && *d == util::Decimal::fromInteger(1);
}

QString codeText(const QVariant& code) { return isNull(code) ? QString() : code.toString(); }

// The node and every node under it, the node first.
void collect(QTreeWidgetItem* node, QVector<QTreeWidgetItem*>& out) {
    out << node;
    for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out);
}

bool isUnder(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor) {
    // Walks up from the node through its parents, the node included, so a node counts as under
    // itself.
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        if (n == ancestor) return true;
    return false;
}

}  // namespace

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Node texts are never edited in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every right-button press and release reaches the tree itself (MouseUp).
    setContextMenuPolicy(Qt::PreventContextMenu);
    setUniformRowHeights(true);
}

void KeyedTree::setPictures(const QVector<QIcon>& pictures) {
    // Icons are re-applied from each node's stored picture number, so pictures may be set before
    // or after the nodes are added.
    pictures_ = pictures;
    for (QTreeWidgetItem* n : std::as_const(order_)) setPicture(n, picture(n));
}

QTreeWidgetItem* KeyedTree::add(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                int picture) {
    // The key is checked before the item is made, so a duplicate leaves the tree and both indexes
    // unchanged.
    if (byKey_.contains(key))
        throw err::Error(KeyNotUnique, QString::fromUtf8("A chave não é única na colecção"));
    auto* n = new QTreeWidgetItem(QStringList{text});
    n->setData(0, KeyRole, key);
    setPicture(n, picture);
    if (parent) parent->addChild(n);
    else addTopLevelItem(n);
    // byKey_ and order_ are updated together here, in forget and in clear.
    byKey_.insert(key, n);
    order_.append(n);
    return n;
}

QTreeWidgetItem* KeyedTree::addRoot(const QString& key, const QString& text, int picture) {
    return add(nullptr, key, text, picture);
}

QTreeWidgetItem* KeyedTree::addChild(const QString& parentKey, const QString& key, const QString& text,
                                     int picture) {
    QTreeWidgetItem* parent = node(parentKey);
    if (!parent) throw err::elementNotFound(ElementNotFound);
    return add(parent, key, text, picture);
}

QTreeWidgetItem* KeyedTree::nodeAt(int index) const {
    // Positions are 1-based in insertion order: index 1 is order_[0], and 0 or size()+1 throw.
    if (index < 1 || index > order_.size())
        throw err::Error(IndexOutOfBounds, QString::fromUtf8("Índice fora dos limites"));
    return order_.at(index - 1);
}

void KeyedTree::forget(QTreeWidgetItem* node) {
    byKey_.remove(key(node));
    order_.removeOne(node);
}

void KeyedTree::remove(QTreeWidgetItem* node) {
    QTreeWidgetItem* selected = selectedNode();
    // Worked out before the delete, while the selected node can still be tested.
    const bool selectionGoes = selected && isUnder(selected, node);
    QVector<QTreeWidgetItem*> gone;
    // Deleting an item deletes its children too, so every node of the subtree is dropped from the
    // indexes first.
    collect(node, gone);
    for (QTreeWidgetItem* n : std::as_const(gone)) forget(n);
    // Cleared so that a later release cannot emit NodeClick for a deleted node.
    if (pressed_ && gone.contains(pressed_)) pressed_ = nullptr;
    // The view moves its current node to a neighbour of the removed one.
    delete node;
    // When the selection was inside the removed subtree, the node the view made current is
    // selected, so a node stays selected.
    if (selectionGoes && selectedItems().isEmpty() && currentItem()) setCurrentItem(currentItem());
}

void KeyedTree::removeNode(const QString& key) {
    QTreeWidgetItem* n = node(key);
    if (!n) throw err::elementNotFound(ElementNotFound);
    remove(n);
}

void KeyedTree::removeNodeAt(int index) { remove(nodeAt(index)); }

void KeyedTree::clear() {
    byKey_.clear();
    order_.clear();
    pressed_ = nullptr;
    QTreeWidget::clear();
}

QString KeyedTree::key(const QTreeWidgetItem* node) { return node->data(0, KeyRole).toString(); }

QString KeyedTree::tag(const QTreeWidgetItem* node) { return node->data(0, TagRole).toString(); }

void KeyedTree::setTag(QTreeWidgetItem* node, const QString& tag) { node->setData(0, TagRole, tag); }

int KeyedTree::tagLong(const QTreeWidgetItem* node) {
    bool ok = false;
    // Blanks are trimmed, and anything that is not a whole number gives 0: " 42 " gives 42, while
    // "" and "A1" give 0.
    const int v = tag(node).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A node with no stored picture reads as 0, which setPicture shows with no icon.
int KeyedTree::picture(const QTreeWidgetItem* node) { return node->data(0, PictureRole).toInt(); }

void KeyedTree::setPicture(QTreeWidgetItem* node, int picture) {
    node->setData(0, PictureRole, picture);
    // Picture numbers are 1-based into pictures_. With three pictures, 3 shows pictures_[2], and 0
    // or 4 show no icon. The number is kept either way for a later setPictures.
    node->setIcon(0, picture >= 1 && picture <= pictures_.size() ? pictures_.at(picture - 1) : QIcon());
}

bool KeyedTree::bold(const QTreeWidgetItem* node) { return node->font(0).bold(); }

void KeyedTree::setBold(QTreeWidgetItem* node, bool bold) {
    QFont f = node->font(0);
    if (f.bold() == bold) return;
    f.setBold(bold);
    node->setFont(0, f);
}

QTreeWidgetItem* KeyedTree::selectedNode() const {
    const QList<QTreeWidgetItem*> s = selectedItems();
    return s.isEmpty() ? nullptr : s.first();
}

void KeyedTree::setNodeSelected(QTreeWidgetItem* node, bool selected) {
    // Selecting makes the node current, which under single selection also selects it. Deselecting
    // leaves the current node as it is.
    if (selected) setCurrentItem(node);
    else node->setSelected(false);
}

void KeyedTree::ensureVisible(QTreeWidgetItem* node) {
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    scrollToItem(node);
}

void KeyedTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();  // the right button leaves the selection where it is
        return;
    }
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* n = itemAt(event->position().toPoint());
        // A press counts only inside the node's rectangle. Elsewhere, or off any node, pressed_ is
        // cleared.
        pressed_ = n && visualItemRect(n).contains(event->position().toPoint()) ? n : nullptr;
    }
}

void KeyedTree::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The pressed node is taken and cleared only on a left release, so each press yields at most
    // one NodeClick.
    QTreeWidgetItem* pressed = event->button() == Qt::LeftButton ? pressed_ : nullptr;
    if (event->button() == Qt::LeftButton) pressed_ = nullptr;
    if (event->button() != Qt::RightButton) QTreeWidget::mouseReleaseEvent(event);
    else event->accept();
    // A handler may open a menu or a window, refill or close the tree.
    QPointer<KeyedTree> self(this);
    emit MouseUp(event->button(), event->modifiers(), pos);
    // No NodeClick if a MouseUp handler deleted the tree or removed the pressed node from it.
    if (!self || !pressed || !order_.contains(pressed)) return;
    QTreeWidgetItem* n = itemAt(pos);
    // A click is a press and a release on the same node, both inside its rectangle.
    if (n == pressed && visualItemRect(n).contains(pos)) emit NodeClick(n);
}

void KeyedTree::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    // The base handler runs first; buttons other than the left emit nothing.
    if (event->button() == Qt::LeftButton) emit DblClick();
}

void KeyedTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* after = currentItem();
    // Keyboard moves count as clicks, but only when the current node changed to another non-null
    // one.
    if (after && after != before) emit NodeClick(after);
}

// Example with step 1: code "2111" looks for parent "#211", then for grandparent "#21", while code
// "2" becomes a root. An existing key, or a code with neither ancestor present, gives a Placed
// with no node, and the row is left out. A second null code finds "#" taken.
Placed PlaceByCode(KeyedTree& tree, const QVariant& code, int step, const QString& text, int picture) {
    const QString c = codeText(code);
    const QString key = QLatin1Char('#') + c;
    Placed p;
    if (tree.contains(key)) return p;
    if (c.size() <= step) {
        p.node = tree.addRoot(key, text, picture);
        p.where = Placement::Root;
        return p;
    }
    if (QTreeWidgetItem* parent = tree.node(QLatin1Char('#') + c.left(c.size() - step))) {
        p.where = Placement::Parent;
        p.parent = parent;
    } else if (c.size() >= 2 * step) {
        if (QTreeWidgetItem* grand = tree.node(QLatin1Char('#') + c.left(c.size() - 2 * step))) {
            p.where = Placement::FallbackParent;
            p.parent = grand;
        }
    }
    if (!p.parent) return p;
    p.node = tree.addChild(KeyedTree::key(p.parent), key, text, picture);
    return p;
}

// Joins code and description with " - ", keeping the dash when one side is null and giving null
// when both are: '11' and 'Caixa' give '11 - Caixa'.
QString CodeDescritSql(const QString& code, const QString& descrit) {
    return QStringLiteral(
               "CASE WHEN %1 is null AND %2 is null THEN null "
               "WHEN %1 is null AND %2 is not null THEN ' - ' || %2 "
               "WHEN %1 is not null AND %2 is null THEN %1 || ' - ' "
               "WHEN %1 is not null AND %2 is not null THEN %1 || ' - ' || %2 END")
        .arg(code, descrit);
}

QString AccountTreeSql(bool subAccountCounts) {
    const QString links = QStringLiteral(
        "CASE WHEN conta_activo is null and conta_passivo is null THEN '' "
        "WHEN conta_activo is not null and conta_passivo is null THEN ' => ' || conta_activo "
        "WHEN conta_activo is null and conta_passivo is not null THEN ' => ' || conta_passivo "
        "WHEN conta_activo is not null and conta_passivo is not null "
        "THEN ' => ' || conta_activo || ', ' || conta_passivo END");
    QString sql = QStringLiteral("SELECT ") + CodeDescritSql(QStringLiteral("codigo"), QStringLiteral("descrit")) +
                  QStringLiteral(" as codigo_descrit, ") + links + QStringLiteral(" as associacao, ");
    // codigo ascending with nulls first puts each code after every shorter code it starts with
    // ("21" before "211"), so PlaceByCode finds each parent already in the tree.
    if (!subAccountCounts) return sql + QStringLiteral("* FROM tbZUR_Contas ORDER BY codigo NULLS FIRST");
    // Each account is left-joined to its count of tbZUR_VuvUdedez rows, shown as '' for none, ' (1
    // SUBCONTA)' for one and ' (n VUVUDEDEZ)' above one.
    return sql +
           QStringLiteral(
               "CASE WHEN VUVUDEDEZ.no is null THEN '' "
               "WHEN VUVUDEDEZ.no = 1 THEN ' (1 SUBCONTA)' "
               "WHEN VUVUDEDEZ.no > 1 THEN ' (' || CAST(VUVUDEDEZ.no as varchar) || ' VUVUDEDEZ)' END "
               "AS vuvudedez, tbZUR_Contas.* FROM tbZUR_Contas LEFT JOIN "
               "(SELECT conta_id, COUNT(*) as no FROM tbZUR_VuvUdedez GROUP BY conta_id) AS VUVUDEDEZ "
               "ON tbZUR_Contas.conta_id = VUVUDEDEZ.conta_id ORDER BY codigo NULLS FIRST");
}

QString LayoutTreeSql(int tipo) {
    return QStringLiteral("SELECT ") + CodeDescritSql(QStringLiteral("codigo"), QStringLiteral("descrit")) +
           QStringLiteral(" as codigo_descrit, * FROM tbZUR_Balanco_Lumet WHERE tipo_id = %1 "
                          "ORDER BY codigo NULLS FIRST")
               .arg(tipo);
}

int AccountPicture(const QVariant& codigo, const QVariant& atribuicao) {
    // A one-character code takes picture 1. Any other row takes 3 when atribuicao reads as 1, or
    // else 2, following the order of AccountTreePictures. A null code skips the first test.
    if (!isNull(codigo) && codigo.toString().size() <= 1) return 1;
    return isOne(atribuicao) ? 3 : 2;
}

int LayoutPicture(int tipo, const QVariant& codigo, const QVariant& atribuicao, const QVariant& formula) {
    // In tipo 1 or 2, a code of up to two characters is a root line: picture 1, or 5 with a
    // formula. Otherwise atribuicao of 1 gives 3 before a formula gives 4, or else 2, following
    // the order of LayoutTreePictures.
    if ((tipo == 1 || tipo == 2) && !isNull(codigo) && codigo.toString().size() <= 2)
        return isNull(formula) ? 1 : 5;
    if (isOne(atribuicao)) return 3;
    return isNull(formula) ? 2 : 4;
}

namespace {

// 16 x 16 pictures, drawn so that they need no file or font.
QPixmap canvas() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// A closed book: a class, a root line.
void drawBook(QPainter& p, const QColor& cover) {
    p.setPen(QPen(cover.darker(150), 1));
    p.setBrush(cover);
    // Coordinates end in .5 so that 1-pixel pens fall on pixel centres and stay sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 13.5));
}

// A sheet with ruled lines: an account, a line.
void drawSheet(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(QPen(QColor(120, 140, 190), 1));
    for (double y : {4.5, 7.5, 10.5}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

// A green tick at the bottom right: assigned to, or receiving, accounts.
void drawTick(QPainter& p) {
    p.setPen(QPen(QColor(20, 140, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(8.5, 11);
    path.lineTo(10.5, 13.5);
    path.lineTo(15, 8);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A red sum sign at the bottom right: a line with a formula.
void drawSum(QPainter& p) {
    p.setPen(QPen(QColor(190, 30, 30), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(15, 8);
    path.lineTo(9.5, 8);
    path.lineTo(12.2, 11.5);
    path.lineTo(9.5, 15);
    path.lineTo(15, 15);
    p.drawPath(path);
}

template <class Draw>
QIcon picture(Draw draw) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is ended before the pixmap is wrapped, since a pixmap must not be used while it
    // is being painted on.
    p.end();
    return QIcon(pm);
}

const QColor kClassCover(40, 80, 150);
const QColor kRootCover(150, 100, 30);

}  // namespace

QVector<QIcon> AccountTreePictures() {
    // The order sets the numbers AccountPicture returns: 1 class book, 2 sheet, 3 sheet with tick.
    return {picture([](QPainter& p) { drawBook(p, kClassCover); }),
            picture([](QPainter& p) { drawSheet(p); }),
            picture([](QPainter& p) {
                drawSheet(p);
                drawTick(p);
            })};
}

QVector<QIcon> LayoutTreePictures() {
    // The order sets LayoutPicture's numbers: 1 root book, 2 sheet, 3 ticked sheet, 4 sheet with
    // sum, 5 book with sum.
    return {picture([](QPainter& p) { drawBook(p, kRootCover); }),
            picture([](QPainter& p) { drawSheet(p); }),
            picture([](QPainter& p) {
                drawSheet(p);
                drawTick(p);
            }),
            picture([](QPainter& p) {
                drawSheet(p);
                drawSum(p);
            }),
            picture([](QPainter& p) {
                drawBook(p, kRootCover);
                drawSum(p);
            })};
}

namespace {

// The tree hidden and the progress shown while `place` puts each row of `sql` in it; the
// first node scrolled into view at the end (only after a complete fill when so asked).
bool FillWithProgress(KeyedTree* tree, QProgressBar* progress, QWidget* progressLabel, const QString& sql,
                      const ErrorContext& errors, bool scrollWhenIncomplete,
                      const std::function<void(const ado::Recordset&)>& place, const ReadTexts& lostRead) {
    // Set only when opening the recordset failed and TellLostRead took it as a lost read, which
    // the guard's result cannot tell apart.
    bool lost = false;
    const bool complete = guarded(errors, QStringLiteral("Fill_Tree"), false, [&] {
        tree->hide();
        progressLabel->show();
        progress->show();
        tree->clear();
        ado::Recordset rs;
        try {
            rs = Module().SqlServer.openRecordset(sql);
        } catch (const std::exception& e) {
            // The box carries the title of the window the tree is in.
            ReadTexts texts = lostRead;
            if (texts.title.isEmpty()) texts.title = tree->window()->windowTitle();
            // When TellLostRead does not take the error, it is rethrown to the guard, which
            // reports it and returns false.
            lost = TellLostRead(e, errors, QStringLiteral("Fill_Tree"), texts);
            if (!lost) throw;
            return false;
        }
        // recordCount sets the bar's end. The value rises only while below it, so more rows than
        // counted leave the bar full.
        progress->setRange(0, rs.recordCount());
        progress->setValue(0);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            place(rs);
            if (progress->maximum() >= progress->value() + 1) progress->setValue(progress->value() + 1);
        }
        return true;
    });
    progressLabel->hide();
    progress->hide();
    // A tree whose read was cut by a lost link is not shown empty: the box told it.
    if (lost) return false;
    tree->show();
    // The first node is scrolled to after a complete fill, or after a failed one when
    // scrollWhenIncomplete asks for it.
    if (QTreeWidgetItem* first = tree->firstNode(); (complete || scrollWhenIncomplete) && first)
        tree->scrollToItem(first);
    return complete;
}

}  // namespace

bool FillLayoutTree(KeyedTree* tree, QProgressBar* progress, QWidget* progressLabel, int tipo,
                    const ErrorContext& errors) {
    return FillWithProgress(tree, progress, progressLabel, LayoutTreeSql(tipo), errors, false,
                            [&](const ado::Recordset& rs) {
                                const QVariant code = rs.value(QStringLiteral("codigo"));
                                const Placed p = PlaceByCode(
                                    *tree, code, 2, ListField(rs, QStringLiteral("codigo_descrit"), ListText),
                                    LayoutPicture(tipo, code, rs.value(QStringLiteral("atribuicao")),
                                                  rs.value(QStringLiteral("formula"))));
                                if (!p.node) return;
                                KeyedTree::setTag(p.node, util::ValueText(rs.value(QStringLiteral("ref_id"))));
                                if (p.parent) {
                                    // The key length includes the '#'. Parents with codes of up to
                                    // 4 characters are made bold, and up to 6 are expanded:
                                    // "#6211" (5) gets both, "#621101" (7) is only expanded.
                                    const int parentKey = KeyedTree::key(p.parent).size();
                                    if (parentKey <= 5) KeyedTree::setBold(p.parent, true);
                                    if (parentKey <= 7) p.parent->setExpanded(true);
                                }
                            },
                            ReadTextsOf(QStringLiteral("a estrutura do mapa"), true));
}

bool FillAccountTree(KeyedTree* tree, QProgressBar* progress, QWidget* progressLabel, int selectId,
                     const ErrorContext& errors) {
    int row = 0;
    return FillWithProgress(
        tree, progress, progressLabel, AccountTreeSql(true), errors, true, [&](const ado::Recordset& rs) {
            // The check comes before the increment, so events are processed at rows 0, 200, 400
            // and so on, and the window stays responsive during a long fill.
            if (row++ % 200 == 0) QCoreApplication::processEvents();
            const QVariant code = rs.value(QStringLiteral("codigo"));
            const QString text = ListField(rs, QStringLiteral("codigo_descrit"), ListText) +
                                 ListField(rs, QStringLiteral("vuvudedez"), ListText);
            const Placed p =
                PlaceByCode(*tree, code, 1, text, AccountPicture(code, rs.value(QStringLiteral("atribuicao"))));
            if (!p.node) return;
            // Roots are bold, and a parent with a one-character code (key "#2") is expanded.
            if (p.where == Placement::Root) KeyedTree::setBold(p.node, true);
            if (p.where == Placement::Parent && KeyedTree::key(p.parent).size() <= 2) p.parent->setExpanded(true);
            KeyedTree::setTag(p.node, util::ValueText(rs.value(QStringLiteral("conta_id"))));
            // selectId 0 selects nothing. The row whose conta_id matches is selected and its
            // ancestors are expanded.
            if (selectId != 0 && KeyedTree::tagLong(p.node) == selectId) {
                tree->setNodeSelected(p.node, true);
                tree->ensureVisible(p.node);
            }
        },
        ReadTextsOf(QStringLiteral("o plano de contas"), false));
}

}  // namespace sm
