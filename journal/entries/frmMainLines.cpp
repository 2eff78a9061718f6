// The entry's lines: the list, the totals, the journal-day counter, the line editors the
// list and the toolbars open, and the toolbars' and the list's own handlers.
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/LineEditor.h"
#include "journal/entries/frmMain.h"
#include "platform/error/Error.h"
#include "platform/ui/BusyPointer.h"
#include "platform/dates/Dates.h"

namespace journal {
namespace {

ado::Connection& db() { return sm::Module().SqlServer; }

constexpr int IdRole = Qt::UserRole + 1;

bool isZeroOrNull(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    const auto d = util::Decimal::fromVariant(v);
    return d && d->isZero();
}

// The ten columns of a line, from its row of the view.
QStringList columnsOf(const ado::Recordset& rs) {
    const auto amount = [&rs](const char* field) {
        return isZeroOrNull(rs.value(QLatin1String(field))) ? QStringLiteral(" ")
                                                            : sm::ListField(rs, QLatin1String(field), sm::ListEuro);
    };
    return {sm::ListField(rs, QStringLiteral("reg_no"), sm::ListText),
            sm::ListField(rs, QStringLiteral("codigo_completo_list"), sm::ListText),
            sm::ListField(rs, QStringLiteral("sub_conta_descrit_list"), sm::ListText),
            sm::ListField(rs, QStringLiteral("conta_descrit_list"), sm::ListText),
            sm::ListField(rs, QStringLiteral("descrit"), sm::ListText),
            sm::ListField(rs, QStringLiteral("ref"), sm::ListText),
            sm::ListField(rs, QStringLiteral("iva_tx"), sm::ListPercent),
            sm::ListField(rs, QStringLiteral("iva_base_tributavel"), sm::ListEuro),
            amount("debito"),
            amount("credito")};
}

void setColumns(QTreeWidgetItem* item, const QStringList& texts) {
    for (int c = 0; c < texts.size(); ++c) item->setText(c, texts[c]);
}

}  // namespace

QTreeWidgetItem* frmMain::itemOf(int diarioId) const {
    const QString key = QStringLiteral("#") + QString::number(diarioId);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == key) return item;
    }
    return nullptr;
}

// Every item before the line's is deselected; the line's is selected and shown. With
// no such line, nothing stays selected.
void frmMain::selectOnly(int diarioId) {
    QTreeWidgetItem* item = itemOf(diarioId);
    ListView1->clearSelection();
    if (!item) return;
    ListView1->setCurrentItem(item);
    item->setSelected(true);
    ListView1->scrollToItem(item);
}

// Rebuilds the list (rebuild) or rewrites the texts of the items it has. A line the
// list lacks (added elsewhere since) makes the refresh a rebuild.
void frmMain::listRows(bool rebuild) {
    const QString id = QString::number(Lancamento_ID);
    if (!rebuild) {
        ado::Recordset rs =
            db().openRecordset(QStringLiteral("SELECT * FROM vwZUR_Vazideviriv_Details WHERE lancamento_id = ") + id);
        QHash<int, QTreeWidgetItem*> items;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            items.insert(ListView1->topLevelItem(i)->data(0, IdRole).toInt(), ListView1->topLevelItem(i));
        bool complete = rs.recordCount() == items.size();
        for (rs.moveFirst(); complete && !rs.eof(); rs.moveNext())
            complete = items.contains(rs.value(QStringLiteral("diario_id")).toInt());
        if (complete) {
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                setColumns(items.value(rs.value(QStringLiteral("diario_id")).toInt()), columnsOf(rs));
            return;
        }
    }
    // Read before the list is emptied: a read that fails leaves the lines shown.
    ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM vwZUR_Vazideviriv_Details WHERE lancamento_id = ") +
                                           id + QStringLiteral(" ORDER BY diario_id"));
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    static const QIcon icon = SheetPicture();
    QList<QTreeWidgetItem*> items;
    items.reserve(rs.recordCount());
    QTreeWidgetItem* opened = nullptr;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        auto* item = new QTreeWidgetItem();
        const int diario = rs.value(QStringLiteral("diario_id")).toInt();
        item->setData(0, Qt::UserRole, QStringLiteral("#") + QString::number(diario));
        item->setData(0, IdRole, diario);
        item->setIcon(0, icon);
        setColumns(item, columnsOf(rs));
        for (int c = 6; c <= 9; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (Diario_ID != 0 && diario == Diario_ID) opened = item;
        items << item;
    }
    ListView1->addTopLevelItems(items);
    ListView1->setUpdatesEnabled(true);
    if (opened) {
        ListView1->setCurrentItem(opened);
        opened->setSelected(true);
        ListView1->scrollToItem(opened);
    }
}

void frmMain::DoFillVazideviriv(int& ID) {
    sm::guarded(Revuzavovev(), QStringLiteral("DoFillVazideviriv"), [&] {
        ui::BusyScope busy;
        {
            const auto repaint = qScopeGuard([this] { ListView1->setUpdatesEnabled(true); });
            if (ID == 0) {
                listRows(true);
            } else {
                listRows(itemOf(ID) == nullptr);
                selectOnly(ID);
            }
        }
        DoFillTotais();
    });
}

void frmMain::DoFillTotais() {
    sm::guarded(Revuzavovev(), QStringLiteral("DoFillTotais"), [&] {
        ui::BusyScope busy;
        QVariant debitos = 0, creditos = 0;
        if (Lancamento_ID != 0) {
            ado::Recordset rs = db().openRecordset(
                QStringLiteral("SELECT sum(debito) as debitos, sum(credito) as creditos FROM "
                               "tbZUR_Vazideviriv_Details WHERE lancamento_id = ") +
                QString::number(Lancamento_ID));
            if (!rs.eof()) {
                const QVariant d = rs.value(QStringLiteral("debitos")), c = rs.value(QStringLiteral("creditos"));
                if (d.isValid() && !d.isNull()) debitos = d;
                if (c.isValid() && !c.isNull()) creditos = c;
            }
        }
        sm::ControlSet(FXTotal_Creditos, creditos, 0);
        sm::ControlSet(FXTotal_Debitos, debitos, 0);
        sm::ControlFormat(FXTotal_Creditos, sm::FieldEuro2);
        sm::ControlFormat(FXTotal_Debitos, sm::FieldEuro2);
        DoFillContador();
    });
}

// The sum of the values of the chosen journal's entries on the day shown.
void frmMain::DoFillContador() {
    sm::guarded(Vazideviriv(), QStringLiteral("DoFillContador"), [&] {
        const QDate day = FXData->date();
        // A counter that could not be read shows nothing, never the last day's sum.
        auto unread = qScopeGuard([this] { FXContador->clear(); });
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT SUM(valor) as total FROM tbZUR_Vazideviriv WHERE tipo_diario_id = ") +
            sm::ControlSql(FXTipo_Diario_ID, 0) + QStringLiteral(" AND data >= ") +
            sm::SqlField(dates::At(day), sm::SqlDate) + QStringLiteral(" AND data <= ") +
            sm::SqlField(dates::At(day, QTime(23, 59, 59)), sm::SqlDate));
        QVariant total = 0;
        if (!rs.eof()) {
            const QVariant t = rs.value(QStringLiteral("total"));
            if (t.isValid() && !t.isNull()) total = t;
        }
        unread.dismiss();
        sm::ControlSet(FXContador, total, 0);
        sm::ControlFormat(FXContador, sm::FieldEuro2);
    });
}

void frmMain::DoInsertLancamento() {
    sm::guarded(Vazideviriv(), QStringLiteral("DoInsertLancamento"), [&] { openNewLine(); });
}

LineEditor* frmMain::newEditor() {
    LineEditor* editor = NewLineEditor();
    editors_.removeAll(nullptr);
    editors_ << editor;
    detailsForm_ = editor;
    editor->MainClass = this;
    return editor;
}

namespace {
// An editor still hidden after its one call (a removal answered No, a new line that was
// not shown) has nothing more to do.
void dropIfHidden(const QPointer<LineEditor>& editor) {
    if (editor && !editor->isVisible()) editor->deleteLater();
}
}  // namespace

// The list has the window's colour exactly while the entry takes lines.
void frmMain::openNewLine() {
    if (ListView1->property("BackColor").toLongLong() != WindowColour) return;
    QPointer<LineEditor> editor = newEditor();
    int id = Lancamento_ID;
    editor->DoInsert(id);
    dropIfHidden(editor);
}

int frmMain::selectedLineId() const {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        throw err::objectNotSet();
    return selected.first()->data(0, Qt::UserRole).toString().mid(1).toInt();
}

void frmMain::openSelectedLine() {
    if (ListView1->topLevelItemCount() == 0) return;
    int id = selectedLineId();
    QPointer<LineEditor> editor = newEditor();
    editor->DoOpen(id);
    dropIfHidden(editor);
}

void frmMain::removeSelectedLine() {
    if (ListView1->topLevelItemCount() == 0) return;
    int id = selectedLineId();
    QPointer<LineEditor> editor = newEditor();
    const bool removed = editor->DoRemove(id);
    dropIfHidden(editor);
    if (!removed) return;
    delete itemOf(id);
    DoFillTotais();  // the totals and the day's counter follow the removal
}

void frmMain::Toolbar1_ButtonClick(const QString& key) {
    sm::guarded(Vazideviriv(), QStringLiteral("Toolbar1_ButtonClick"), [&] {
        // The pointer goes back to default before the window closes or the removal asks,
        // and after saving or finalising, whose questions keep the hourglass.
        ui::BusyScope busy;
        if (key == QLatin1String("fechar")) {
            ui::RestorePointer();
            Unload();
        } else if (key == QLatin1String("gravar")) {
            DoGravar();
        } else if (key == QLatin1String("finalizar")) {
            DoFinalizar();
        } else if (key == QLatin1String("apagar")) {
            ui::RestorePointer();
            DoRemove(Lancamento_ID);
        }
    });
}

void frmMain::Toolbar2_ButtonClick(const QString& key) {
    sm::guarded(Vazideviriv(), QStringLiteral("Toolbar2_ButtonClick"), [&] {
        if (key == QLatin1String("novo")) openNewLine();
        else if (key == QLatin1String("abrir")) openSelectedLine();
        else if (key == QLatin1String("remover")) removeSelectedLine();
    });
}

// The context menu of the list, on a right click on an item or on empty space.
void frmMain::ListView1_MouseUp(Qt::MouseButton button) {
    sm::guarded(Vazideviriv(), QStringLiteral("ListView1_MouseUp"), [&] {
        if (button == Qt::RightButton) {
            mnNovo->setEnabled(true);
            if (!FXData->isEnabled()) {
                mnNovo->setEnabled(false);
                mnRemover->setEnabled(false);
            } else {
                mnAbrir->setEnabled(itemClicked_);
                mnRemover->setEnabled(itemClicked_);
            }
            mnFicheiro->popup(QCursor::pos());
        }
        itemClicked_ = false;
    });
}

}  // namespace journal
