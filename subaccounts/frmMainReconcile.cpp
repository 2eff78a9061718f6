// The card's reconciliation ticks, the total of the selected lines, and the move of the
// sub-account to another account. A mark or a move whose link to the database server is
// lost is told once (sm::TellLostWrite); the card then shows what is stored.
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modArguments.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Errors.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "subaccounts/frmFindConta.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

namespace {

ado::Connection& db() { return sm::Module().SqlServer; }

// The line a row stands for: its key less the "#", read as a number before it goes
// anywhere near SQL.
QString lineIdOf(const QString& key) { return QString::number(sm::WholeNumber(key.mid(1))); }

void markLine(const QString& key, bool reconciled) {
    db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conciliado = ") +
                 (reconciled ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" WHERE diario_id = ") +
                 lineIdOf(key));
}

const QString kMoveTitle = QStringLiteral("Alterar Conta Principal");
const QString kBreak = QStringLiteral("\n\r\n\r");
const QString kLookForSubAccount = QStringLiteral("a subconta na Pesquisa de Vuvudedez");

// "&Conferir Registos" marks one line after another: the lines shown marked are stored,
// whichever line's mark was lost.
sm::WriteTexts conferirTexts(const QString& title) {
    sm::WriteTexts t;
    t.notWritten = QStringLiteral("A conferência dos registos não foi gravada por inteiro: a ligação à base de dados "
                                  "perdeu-se. As linhas que se mostram conferidas estão gravadas; pode conferir as "
                                  "restantes de novo.");
    t.written = QStringLiteral("A conferência dos registos foi gravada até à linha em que a ligação à base de dados se "
                               "perdeu. As linhas que se mostram conferidas estão gravadas; pode conferir as restantes "
                               "de novo.");
    t.unknown = QStringLiteral("Não se sabe se a conferência dos registos foi gravada por inteiro: a ligação à base de "
                               "dados perdeu-se enquanto era gravada. Antes de o fazer de novo, procure as linhas no "
                               "extracto da subconta.");
    t.title = title;
    return t;
}

}  // namespace

void frmMain::ListView1_ItemCheck(QTreeWidgetItem* item) {
    sm::guarded(Vedivuzar(), QStringLiteral("ListView1_ItemCheck"), [&] {
        const QString key = Key(item);
        const bool ticked = item->checkState(ColData) == Qt::Checked;
        {
            const bool previous = programTick_;
            programTick_ = true;
            // The opening balance stands for no line: it is never ticked.
            setPicture(item, key == QLatin1String("#0") || !ticked ? 1 : 2);
            if (key == QLatin1String("#0")) setTicked(item, false);
            programTick_ = previous;
        }
        if (key == QLatin1String("#0")) return;
        try {
            markLine(key, ticked);
        } catch (const ado::LinkLost& e) {
            tellLostMark(e, Vedivuzar(), QStringLiteral("ListView1_ItemCheck"),
                         sm::WriteTextsOf(QStringLiteral("a marca de conferência da linha"), true,
                                          QStringLiteral("a linha no extracto da subconta"), windowTitle()),
                         {{key, !ticked}}, key, ticked);
        } catch (const std::exception&) {
            // Refused (the embedded database held by another program's write, say): the
            // mark is not stored, so the row shows the stored one before the error is
            // reported.
            showStoredMarks(Vedivuzar(), QStringLiteral("ListView1_ItemCheck"), {{key, !ticked}});
            throw;
        }
    });
}

void frmMain::tellLostMark(const ado::LinkLost& e, const sm::ErrorContext& ctx, const QString& procedure,
                           const sm::WriteTexts& texts, QMap<QString, bool> shown, const QString& lostKey, bool mark) {
    ui::RestorePointer();
    if (*sm::TellLostWrite(db(), e, ctx, procedure, texts) == sm::WriteFate::Written) shown[lostKey] = mark;
    showStoredMarks(ctx, procedure, shown);
}

void frmMain::showStoredMarks(const sm::ErrorContext& ctx, const QString& procedure, QMap<QString, bool> shown) {
    // The marks read back quietly; while the server cannot be reached each row keeps the
    // tick it showed before.
    sm::guarded(ctx, procedure, [&] { quietly([&] {
        QStringList ids;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) ids << lineIdOf(it.key());
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT diario_id, conciliado FROM tbZUR_Vazideviriv_Details WHERE diario_id IN (") +
            ids.join(QStringLiteral(", ")) + QLatin1Char(')'));
        for (; !rs.eof(); rs.moveNext())
            shown[QLatin1Char('#') + QString::number(rs.value(QStringLiteral("diario_id")).toLongLong())] =
                rs.value(QStringLiteral("conciliado")).toInt() != 0;
    }); });
    // The list may have been filled again while the box waited: rows are found by key.
    const bool previous = programTick_;
    programTick_ = true;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        const auto it = shown.constFind(Key(item));
        if (it == shown.cend()) continue;
        setTicked(item, it.value());
        setPicture(item, it.value() ? 2 : 1);
    }
    programTick_ = previous;
}

void frmMain::ListView1_ItemClick() {
    sm::guarded(Vedivuzar(), QStringLiteral("ListView1_ItemClick"), [&] {
        util::Money total;
        for (QTreeWidgetItem* item : ListView1->selectedItems())
            total += util::Money::fromText(CellTag(item, ColDebito)).value_or(util::Money()) -
                     util::Money::fromText(CellTag(item, ColCredito)).value_or(util::Money());
        const bool shown = !total.isZero();
        for (QWidget* w : std::initializer_list<QWidget*>{Toolbar2, FXTotalSelecionado_Label, FXTotalSelecionado})
            w->setVisible(shown);
        sm::ControlSet(FXTotalSelecionado, total.toVariant(), 0);
        sm::ControlFormat(FXTotalSelecionado, 4);
    });
}

void frmMain::Toolbar2_ButtonClick() {
    ui::BusyScope busy;
    sm::guarded(Varnel(), QStringLiteral("Toolbar2_ButtonClick"), [&] {
        // The tick each selected line showed before, while its mark is not known to be stored.
        QMap<QString, bool> before;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (item->isSelected() && Key(item) != QLatin1String("#0"))
                before[Key(item)] = item->data(ColData, TickRole).toBool();
        }
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            const QString key = Key(item);
            if (!item->isSelected() || key == QLatin1String("#0")) continue;
            try {
                markLine(key, true);
            } catch (const ado::LinkLost& e) {
                // The lines marked before are stored and stay shown marked; this one and
                // the rest show what is stored.
                tellLostMark(e, Varnel(), QStringLiteral("Toolbar2_ButtonClick"), conferirTexts(windowTitle()), before,
                             key, true);
                return;
            }
            before.remove(key);
            const bool previous = programTick_;
            programTick_ = true;
            setTicked(item, true);
            setPicture(item, 2);
            programTick_ = previous;
        }
    });
}

void frmMain::Toolbar3_ButtonClick() {
    QPointer<frmFindConta> picker;
    try {
        moveSubAccount(picker);
    } catch (const std::exception& e) {
        // Both updates or neither.
        try {
            if (sm::InTransaction()) db().rollbackTrans();
        } catch (...) {
        }
        ui::RestorePointer();
        if (const auto fate = sm::TellLostWrite(
                db(), e, Varnel(), QStringLiteral("Toolbar3_ButtonClick"),
                sm::WriteTextsOf(QStringLiteral("a alteração da conta principal"), true, kLookForSubAccount,
                                 kMoveTitle))) {
            if (*fate != sm::WriteFate::NotWritten) showStoredAccount();
        } else {
            const auto d = sm::Describe(e);
            sm::ReportError(Varnel(), QStringLiteral("Toolbar3_ButtonClick"), d.first, d.second);
        }
    }
    if (picker) {
        picker->GoOK = true;
        picker->close();
    }
    ui::RestorePointer();
}

void frmMain::moveSubAccount(QPointer<frmFindConta>& picker) {
    // Only a saved sub-account has an account to leave.
    if (newRecord_ || SubConta_ID == 0) return;
    const QString id = QString::number(SubConta_ID);
    // Finalised lines in a closed period keep their account: asked before the questions
    // and again inside the move's transaction, holding the closings, so that a closing
    // another workstation records while the user chooses counts too, and one recorded
    // during the move waits for it. `began` is the transaction the move began: only that
    // one is committed or rolled back here, never one its caller has open.
    bool began = false;
    const auto refusedByClosing = [&](bool inTransaction) {
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT MIN(data) AS data FROM vwZUR_Vazideviriv_Details WHERE sub_conta_id = ") + id +
            QStringLiteral(" AND finalizado <> 0"));
        const QVariant first = rs.eof() ? QVariant() : rs.value(QStringLiteral("data"));
        if (!(inTransaction ? sm::IsClosedForWrite(db(), {first}) : sm::IsClosedDate(first, db()))) return false;
        if (began && sm::InTransaction()) db().rollbackTrans();
        ui::RestorePointer();
        ui::MessageBox(QStringLiteral("Não é possível alterar a Conta Principal desta Subconta porque a mesma tem "
                                      "lançamentos finalizados num período fechado."),
                       ui::OKOnly | ui::Critical, kMoveTitle);
        return true;
    };
    if (refusedByClosing(false)) return;
    if (ui::MessageBox(QStringLiteral("Tem a certeza que deseja alterar a Conta Principal desta Subconta?") + kBreak +
                           QStringLiteral("NOTA: Esta operação poderá ter impacto nos Balancetes e restantes "
                                          "apuramentos da empresa."),
                       ui::YesNo | ui::Question, kMoveTitle) != ui::Yes)
        return;

    picker = new frmFindConta(this);
    picker->LastConta_ID = contaId_;
    // The hourglass while the tree is built, the normal pointer for the choice.
    ui::ShowBusy();
    picker->Load();
    ui::RestorePointer();
    // A chart that was not read is not offered to pick from: its box told why.
    if (sm::LostLinkTold()) return;
    picker->ShowModal();
    if (!picker || !picker->GoOK) return;
    const int chosen = picker->LastConta_ID;

    int n = sm::WholeNumber(FXSubconta->text());
    const int typed = n;
    QString newText;
    {
        ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT codigo_descrit FROM vwZUR_Contas WHERE conta_id = ") +
                                               QString::number(chosen));
        if (!rs.eof()) newText = util::ValueText(rs.value(QStringLiteral("codigo_descrit")));
    }
    if (ui::MessageBox(QStringLiteral("Tem mesmo a certeza que deseja alterar a Conta Principal desta Subconta?") +
                           kBreak + QStringLiteral("Actual:  ") + FXConta->text() + kBreak +
                           QStringLiteral("Mudar para:  ") + newText,
                       ui::YesNo | ui::Question, kMoveTitle) != ui::Yes)
        return;

    const AccountCheck account = CheckAccount(db(), chosen);
    if (account.answer != Assignable::Accepted) {
        ui::MessageBox(account.answer == Assignable::Missing
                           ? QStringLiteral("Não foi possivel transferir esta subconta de lançamento.")
                           : QStringLiteral("A conta selecionada não esta definida com atribuível a vuvudedez."),
                       ui::OKOnly | ui::Critical, windowTitle());
        return;
    }
    const QString target = QString::number(chosen);
    const auto taken = [&](int code) {
        return !db().openRecordset(QStringLiteral("SELECT sub_conta_id FROM tbZUR_VuvUdedez WHERE conta_id = ") + target +
                                   QStringLiteral(" AND subcodigo = ") + sm::SqlField(QString::number(code), sm::SqlText))
                    .eof();
    };
    while (taken(n)) ++n;
    const QString code = QString::number(n);
    const QString accountCode = util::ValueText(account.codigo);
    // A snapshot column a line carries is rewritten; one it lacks stays empty.
    const auto snapshot = [](const char* column, const QString& literal) {
        return QStringLiteral("%1 = CASE WHEN %1 IS NULL THEN NULL ELSE %2 END").arg(QLatin1String(column), literal);
    };

    ui::ShowBusy();
    if (!sm::InTransaction()) {
        db().beginWriteTrans();
        began = true;
    }
    if (refusedByClosing(true)) return;
    db().execute(QStringLiteral("UPDATE tbZUR_VuvUdedez SET conta_id = ") + target + QStringLiteral(", subcodigo = ") +
                 sm::SqlField(code, sm::SqlText) + QStringLiteral(" WHERE sub_conta_id = ") + id);
    db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conta_id = ") + target + QStringLiteral(", ") +
                 snapshot("conta", sm::SqlField(accountCode, sm::SqlText)) + QStringLiteral(", ") +
                 snapshot("conta_descrit", sm::SqlField(account.descrit, sm::SqlText)) + QStringLiteral(", ") +
                 snapshot("sub_conta", sm::SqlField(code, sm::SqlText)) + QStringLiteral(", ") +
                 snapshot("codigo_completo", sm::SqlField(accountCode + code, sm::SqlText)) +
                 QStringLiteral(" WHERE sub_conta_id = ") + id);
    if (began) db().commitTrans();
    ui::RestorePointer();

    showAccount(chosen, newText, accountCode, code);
    if (n != typed)
        ui::MessageBox(QStringLiteral("Esta subconta de lançamento passou a ter o subcodigo nº: ") + FXSubconta->text(),
                       ui::OKOnly | ui::Information, kMoveTitle);
}

// The card follows its sub-account to its account.
void frmMain::showAccount(int contaId, const QString& codigoDescrit, const QString& accountCode, const QString& code) {
    sm::ControlSet(FXConta, codigoDescrit, 0);
    contaId_ = contaId;
    sm::SetTag(FXConta, QString::number(contaId));
    sm::SetTag(FXSubconta_Descrit, accountCode);
    if (FXSubconta->text() != code) sm::ControlSet(FXSubconta, code, 0);
    FXSubconta_LostFocus();
}

void frmMain::showStoredAccount() {
    // Read quietly (the lost link is told already): while the server cannot be reached
    // the card shows the account it showed before the move.
    sm::guarded(Varnel(), QStringLiteral("Toolbar3_ButtonClick"), [&] { quietly([&] {
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT s.conta_id, s.subcodigo, c.codigo, v.codigo_descrit FROM tbZUR_VuvUdedez s "
                           "JOIN tbZUR_Contas c ON c.conta_id = s.conta_id JOIN vwZUR_Contas v ON v.conta_id = "
                           "s.conta_id WHERE s.sub_conta_id = ") +
            QString::number(SubConta_ID));
        if (rs.eof()) return;
        showAccount(rs.value(QStringLiteral("conta_id")).toInt(), util::ValueText(rs.value(QStringLiteral("codigo_descrit"))),
                    util::ValueText(rs.value(QStringLiteral("codigo"))),
                    util::ValueText(rs.value(QStringLiteral("subcodigo"))));
    }); });
}

}  // namespace subaccounts
