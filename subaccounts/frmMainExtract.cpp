// The card's extract: the sub-account's journal lines over the period with the opening
// balance, running balances and totals, and the journal entry of a line.
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <optional>

#include "Shared_Modules/modArguments.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "platform/com/Com.h"
#include "platform/ui/BusyPointer.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

namespace {

// Marks a stretch of work in which the program, not the user, changes the list.
class ProgramChange {
public:
    // Sets the flag for the object's lifetime and keeps the value it had before, so one
    // ProgramChange inside another leaves the flag set until the outer one ends.
    explicit ProgramChange(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    // Restores the earlier value rather than false, so leaving an inner stretch never clears the
    // flag of an outer one.
    ~ProgramChange() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

}  // namespace

// Only ID 0 rebuilds the extract; any other ID returns with the list untouched. A lost link here
// is told with the plain extract box, which names no document.
void frmMain::DoFillVazideviriv(int& ID) {
    if (ID != 0) return;
    fillExtract(LostExtract());
}

// extractRead_ is cleared first and set only on the last step, so every early way out leaves it
// false. That includes a lost read, or an error that guarded takes. The returned value is that
// flag.
bool frmMain::fillExtract(const sm::ReadTexts& lost) {
    ui::BusyScope busy;
    extractRead_ = false;
    sm::guarded(Varnel(), QStringLiteral("DoFillVazideviriv"), [&] {
        // The rebuild ticks rows through setTicked; with programTick_ held those ticks run no
        // handler.
        const ProgramChange change(programTick_);
        QString remembered;
        // The key is kept only when the current row is also selected, so a current but unselected
        // row is not reselected after the rebuild.
        if (QTreeWidgetItem* current = ListView1->currentItem(); current && current->isSelected())
            remembered = Key(current);
        // The old rows go before the read, so a failed read never leaves the previous period's
        // lines under the new dates.
        ListView1->clear();
        ListView1_NotRead->hide();

        ado::Connection& db = sm::Module().SqlServer;
        const QDate start = FXData_Incio->date(), end = FXData_Fim->date();
        std::optional<Extract> read;
        try {
            // Both the opening balance and the lines are read before anything is built, so a lost
            // link on either one reaches the catch with nothing shown.
            ado::Recordset opening = db.openRecordset(OpeningSql(db.dialect(), SubConta_ID, start));
            ado::Recordset lines = db.openRecordset(LinesSql(db.dialect(), SubConta_ID, start, end));
            read = BuildExtract(opening, lines);
        } catch (const std::exception& e) {
            // Nothing of the period asked for was read: no lines and no totals under it,
            // rather than the totals of the period shown before, from the moment the box
            // that tells it is up.
            for (QLineEdit* total : {FXTotal_Saldos, FXTotal_Debitos, FXTotal_Creditos}) total->clear();
            for (QWidget* w : std::initializer_list<QWidget*>{Toolbar2, FXTotalSelecionado, FXTotalSelecionado_Label})
                w->hide();
            // An error that TellLostRead does not take is thrown on for guarded to handle.
            if (!sm::TellLostRead(e, Varnel(), QStringLiteral("DoFillVazideviriv"), lost)) throw;
            // The list says so in its place, never an empty extract as if the period had no lines.
            ListView1_NotRead->setText(QStringLiteral("Não foi lido: a ligação à base de dados perdeu-se."));
            ListView1_NotRead->show();
            // Leaves the lambda with extractRead_ still false, so fillExtract reports that the
            // extract is not shown.
            return;
        }
        const Extract& x = *read;

        QFont bold = ListView1->font();
        bold.setBold(true);
        // Each row is checkable. Its key is kept on the date column and the raw amounts on the
        // "Débito" and "Crédito" cells.
        const auto newRow = [this](const QString& key, const QStringList& cells, int picture, bool ticked,
                                   const QString& debitoTag, const QString& creditoTag) {
            auto* item = new QTreeWidgetItem(cells);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setData(ColData, KeyRole, key);
            setPicture(item, picture);
            setTicked(item, ticked);
            item->setData(ColDebito, TagRole, debitoTag);
            item->setData(ColCredito, TagRole, creditoTag);
            item->setTextAlignment(ColNo, Qt::AlignCenter);
            for (int c : {int(ColDebito), int(ColCredito), int(ColSaldo)})
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        const QString blank = QStringLiteral(" ");
        const QString zero = QStringLiteral("0");
        QList<QTreeWidgetItem*> rows;
        rows.reserve(x.lines.size() + 1);
        // The opening row has eight cells and no entry column. It is never reconciled or ticked,
        // and its raw amounts are both "0".
        if (x.hasOpening)
            rows << newRow(QStringLiteral("#0"),
                           {QStringLiteral("S.A."), QStringLiteral("- - -"), QStringLiteral("Saldo Anterior"), blank,
                            blank, blank, blank, BalanceText(x.opening)},
                           1, false, zero, zero);
        for (const ExtractLine& l : x.lines) {
            QTreeWidgetItem* item = newRow(QLatin1Char('#') + QString::number(l.diarioId),
                                           {l.data, l.lancamentoNo, l.descrit, l.ref, l.diario, l.debito, l.credito,
                                            BalanceText(l.saldo), l.lancamentoId},
                                           l.conciliado ? 2 : 1, l.conciliado, l.debitoTag, l.creditoTag);
            // The balance cell is bold on every line. An "abertura" line is bold from the date up
            // to the credit column as well, but never in the entry column.
            item->setFont(ColSaldo, bold);
            if (l.abertura)
                for (int c = ColData; c < ColSaldo; ++c) item->setFont(c, bold);
            rows << item;
        }
        ListView1->addTopLevelItems(rows);

        // Reselects the first row whose key matches, so "#0" finds the opening row again. When the
        // line is no longer in the period, nothing is selected.
        if (!remembered.isEmpty())
            for (QTreeWidgetItem* item : rows)
                if (Key(item) == remembered) {
                    ListView1->setCurrentItem(item);
                    ListView1->scrollToItem(item);
                    break;
                }

        // The three totals come from the extract as read. The balance total comes from x.saldo(),
        // not from the last row.
        sm::ControlSet(FXTotal_Saldos, x.saldo().toVariant(), 0);
        sm::ControlFormat(FXTotal_Saldos, 4);
        sm::ControlSet(FXTotal_Debitos, x.debitos.toVariant(), 0);
        sm::ControlFormat(FXTotal_Debitos, 4);
        sm::ControlSet(FXTotal_Creditos, x.creditos.toVariant(), 0);
        sm::ControlFormat(FXTotal_Creditos, 4);
        // After a rebuild nothing is ticked by the user yet, so the selected total and its toolbar
        // stay hidden.
        for (QWidget* w : std::initializer_list<QWidget*>{Toolbar2, FXTotalSelecionado, FXTotalSelecionado_Label})
            w->hide();
        extractRead_ = true;
    });
    return extractRead_;
}

sm::ReadTexts frmMain::LostExtract(const QString& document) const {
    return sm::ReadTextsOf(QStringLiteral("o extracto da subconta"), false, document, windowTitle());
}

// Lan_no goes into the query as a number. A lost link is told and no entry window opens. No row
// means nothing happens.
void frmMain::DoOpenLancamento(int Lan_no) {
    ui::BusyScope busy;
    sm::guarded(Varnel(), QStringLiteral("DoOpenLancamento"), [&] {
        ado::Recordset rs;
        try {
            rs = sm::Module().SqlServer.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
                                                      QString::number(Lan_no));
        } catch (const std::exception& e) {
            // No entry window is opened on an entry that was not read.
            if (!sm::TellLostRead(e, Varnel(), QStringLiteral("DoOpenLancamento"),
                                  sm::ReadTextsOf(QStringLiteral("o lançamento"), false, QString(), windowTitle())))
                throw;
            return;
        }
        if (rs.eof()) return;
        // A fresh object each time, released at once: its window lives on by itself.
        const com::Object entries = com::createObject(QStringLiteral("ZUR_Vazideviriv.General"));
        const sm::ModuleSession& m = sm::Module();
        // Login comes before Registo. Registo gets the whole row as a map and its lancamento_id.
        com::call(entries.get(), QStringLiteral("Login"), {m.SessionUser, m.SessionPassword});
        com::call(entries.get(), QStringLiteral("Registo"),
                  {sm::RowMap(rs), rs.value(QStringLiteral("lancamento_id"))});
    });
}

// An empty list, no current row, or a blank entry cell does nothing. The opening row is an
// example: it has no entry cell, so double-clicking it opens nothing.
void frmMain::ListView1_DblClick() {
    sm::guarded(Vedivuzar(), QStringLiteral("ListView1_DblClick"), [&] {
        if (ListView1->topLevelItemCount() == 0) return;
        QTreeWidgetItem* item = ListView1->currentItem();
        if (!item) return;
        const QString entry = item->text(ColLancamento).trimmed();
        if (!entry.isEmpty()) DoOpenLancamento(sm::WholeNumber(entry));
    });
}

}  // namespace subaccounts
