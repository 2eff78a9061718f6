// The card's records: a new sub-account under an account chosen in the picker, its next
// code, saving, loading and removing. A save or a removal whose link to the database
// server is lost is told once (sm::TellLostWrite); the card then shows what is stored.
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Errors.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ui/Validate.h"
#include "subaccounts/frmFindConta.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

namespace {

ado::Connection& db() { return sm::Module().SqlServer; }

const char* const kNotAssignable = "A conta selecionada não esta definida com atribuível a vuvudedez.";

const QString kLookFor = QStringLiteral("a subconta na Pesquisa de Vuvudedez");

// A stored text field against the value a save writes for the typed text (trimmed; blank
// is null).
bool sameText(const QVariant& stored, const QVariant& sent) {
    const bool storedNull = !stored.isValid() || stored.isNull();
    const bool sentNull = !sent.isValid() || sent.isNull();
    if (storedNull || sentNull) return storedNull == sentNull;
    return stored.toString() == sent.toString();
}

}  // namespace

void frmMain::DoInsert(bool keepShown) {
    sm::guarded(Varnel(), QStringLiteral("DoInsert"), [&] {
        newRecord_ = true;
        // A new card starts empty, whatever the card showed before.
        SubConta_ID = 0;
        contaId_ = 0;
        for (QLineEdit* e : {FXSubconta, FXConta, FXDescrit, FXObs, FXTotal_Debitos, FXTotal_Creditos, FXTotal_Saldos}) {
            e->clear();
            sm::SetTag(e, QString());
        }
        sm::SetTag(FXSubconta_Descrit, QString());
        FXSubconta_Descrit->setText(QStringLiteral("Nº "));
        {
            const QSignalBlocker block(ListView1);
            ListView1->clear();
        }
        picker_ = new frmFindConta(this);
        picker_->MainForm = this;
        if (!keepShown) hide();
        picker_->show();
        picker_->DoOpen();
    });
}

void frmMain::DoFill_Conta(int& pConta_ID) {
    ui::BusyScope busy;
    bool accepted = false;
    bool lost = false;
    const bool done = sm::guarded(Varnel(), QStringLiteral("DoFill_Conta"), false, [&] {
        try {
            return fillAccount(pConta_ID, accepted);
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, Varnel(), QStringLiteral("DoFill_Conta"),
                                    sm::ReadTextsOf(QStringLiteral("a conta escolhida"), true, QString(), windowTitle()));
            if (!lost) throw;
            return false;
        }
    });
    // A card whose account was accepted but could not be filled in is closed, and so is
    // one whose account was not read: no row without an account, and no card under an
    // account it did not read.
    if (lost || (accepted && !done)) Unload();
}

bool frmMain::fillAccount(int pConta_ID, bool& accepted) {
    contaId_ = pConta_ID;
    const AccountCheck account = CheckAccount(db(), contaId_);
    if (account.answer != Assignable::Accepted) {
        ui::RestorePointer();
        ui::MessageBox(QString::fromUtf8(kNotAssignable), ui::OKOnly | ui::Critical, windowTitle());
        Unload();
        return true;
    }
    accepted = true;
    const QString proposal = NextSubCode(ReadCodes(db(), contaId_));
    sm::ControlSet(FXSubconta, proposal, 0);
    PaintList();  // the code editable

    ado::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT ") + sm::CodeDescritSql(QStringLiteral("codigo"), QStringLiteral("descrit")) +
        QStringLiteral(" as codigo_descrit, * FROM tbZUR_Contas WHERE conta_id = ") + QString::number(contaId_));
    if (!rs.eof()) {
        sm::ControlSet(FXConta, rs.value(QStringLiteral("codigo_descrit")), 0);
        sm::SetTag(FXConta, QString::number(contaId_));
        sm::SetTag(FXSubconta_Descrit, util::ValueText(rs.value(QStringLiteral("codigo"))));
    }
    FXSubconta_LostFocus();
    setGravar(true);
    show();
    raise();
    activateWindow();
    return true;
}

void frmMain::DoGravar() {
    ui::BusyScope busy;
    try {
        saveRecord();
    } catch (const ado::LinkLost& e) {
        ui::RestorePointer();
        const sm::WriteFate fate = *sm::TellLostWrite(
            db(), e, Varnel(), QStringLiteral("DoGravar"),
            sm::WriteTextsOf(QStringLiteral("a subconta"), true, kLookFor, ApplicationTitle()));
        // Not written: the card keeps the typed values, "Gravar" on, to be saved again.
        if (fate != sm::WriteFate::NotWritten) showSaved();
    } catch (const std::exception& e) {
        const auto d = sm::Describe(e);
        ui::RestorePointer();
        ui::MessageBox(QStringLiteral("Erro: Não foi possível gravar as alterações. ") + d.second, ui::OKOnly,
                       ApplicationTitle());
        sm::ReportError(Varnel(), QStringLiteral("DoGravar"), d.first, d.second);
    }
}

void frmMain::showSaved() {
    // Read quietly (the lost link is told already): when the server still cannot be
    // reached the card stays as it was before the save, unsaved.
    sm::guarded(Varnel(), QStringLiteral("DoGravar"), [&] { quietly([&] {
        const QVariant descrit = sm::SqlValue(FXDescrit->text(), sm::SqlText);
        const QVariant obs = sm::SqlValue(FXObs->text(), sm::SqlText);
        const auto holdsTheCard = [&](const ado::Recordset& rs) {
            return sameText(rs.value(QStringLiteral("descrit")), descrit) &&
                   sameText(rs.value(QStringLiteral("obs")), obs);
        };
        int saved = 0;
        if (newRecord_) {
            // The new row is found by its account and code, which the save checked were
            // free; the latest such row that holds the card's texts.
            ado::Recordset rs = db().openRecordset(
                QStringLiteral("SELECT sub_conta_id, descrit, obs FROM tbZUR_VuvUdedez WHERE conta_id = ") +
                sm::SqlField(sm::Tag(FXConta), sm::SqlNumber) + QStringLiteral(" AND upper(subcodigo) = upper(") +
                sm::SqlField(FXSubconta->text(), sm::SqlText) + QStringLiteral(") ORDER BY sub_conta_id DESC"));
            for (; !rs.eof() && !saved; rs.moveNext())
                if (holdsTheCard(rs)) saved = rs.value(QStringLiteral("sub_conta_id")).toInt();
        } else {
            ado::Recordset rs = db().openRecordset(
                QStringLiteral("SELECT descrit, obs FROM tbZUR_VuvUdedez WHERE sub_conta_id = ") +
                QString::number(SubConta_ID));
            if (!rs.eof() && holdsTheCard(rs)) saved = SubConta_ID;
        }
        if (!saved) return;
        SubConta_ID = saved;
        newRecord_ = false;
        setGravar(false);
        PaintList();
    }); });
}

bool frmMain::saveRecord() {
    const auto info = [this](const QString& text) {
        ui::RestorePointer();
        ui::MessageBox(text, ui::OKOnly | ui::Information, windowTitle());
    };
    // A description of blanks only is no description.
    if (FXDescrit->text().trimmed().isEmpty()) {
        info(QStringLiteral("Tem de indicar uma descrição para a conta."));
        return false;
    }
    const QString descrit = sm::SqlField(FXDescrit->text(), sm::SqlText);
    const QString obs = sm::SqlField(FXObs->text(), sm::SqlText);
    if (newRecord_) {
        // The code is checked as its field checks it: an empty or unchecked code is never saved.
        if (!util::IsNumeric(FXSubconta->text())) {
            info(QStringLiteral("Tem de indicar um valor numérico para o campo subconta."));
            ui::FocusBack(FXSubconta);
            return false;
        }
        const QString code = sm::SqlField(FXSubconta->text(), sm::SqlText);
        if (!db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_VuvUdedez WHERE conta_id = ") +
                                QString::number(contaId_) + QStringLiteral(" AND upper(subcodigo) = upper(") + code +
                                QLatin1Char(')'))
                 .eof()) {
            info(QStringLiteral("O código ") + code +
                 QStringLiteral(" já existe na base de dados! Tem de indicar um código de conta diferente."));
            return false;
        }
        // The key comes back with the insert itself: it is the new row's whatever else
        // the connection does, or the insert fails.
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit, obs) VALUES (") +
            sm::SqlField(sm::Tag(FXConta), sm::SqlNumber) + QStringLiteral(", ") + code + QStringLiteral(", 0,") +
            descrit + QStringLiteral(", ") + obs + QStringLiteral(") RETURNING sub_conta_id"));
        SubConta_ID = rs.value(0).toInt();
        newRecord_ = false;
    } else {
        db().execute(QStringLiteral("UPDATE tbZUR_VuvUdedez SET descrit = ") + descrit + QStringLiteral(", obs = ") + obs +
                     QStringLiteral(" WHERE sub_conta_id = ") + QString::number(SubConta_ID));
    }
    setGravar(false);
    PaintList();
    return true;
}

void frmMain::DoOpen(int id) {
    ui::BusyScope busy;
    sm::guarded(Varnel(), QStringLiteral("DoOpen"), [&] {
        ado::Recordset rs;
        try {
            rs = db().openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE sub_conta_id = ") +
                                    QString::number(id));
        } catch (const std::exception& e) {
            // A card whose sub-account was not read is not shown, empty or half filled; one
            // that showed another keeps it, under its own id, so nothing is saved over the
            // sub-account asked for.
            if (!sm::TellLostRead(e, Varnel(), QStringLiteral("DoOpen"),
                                  sm::ReadTextsOf(QStringLiteral("a subconta"), true, QString(), windowTitle())))
                throw;
            return;
        }
        SubConta_ID = id;
        if (!rs.eof()) {
            sm::ControlSet(FXSubconta, rs.value(QStringLiteral("subcodigo")), 0);
            sm::SetTag(FXSubconta_Descrit, util::ValueText(rs.value(QStringLiteral("codigo"))));
            sm::ControlSet(FXConta, rs.value(QStringLiteral("codigo_descrit")), 0);
            sm::SetTag(FXConta, util::ValueText(rs.value(QStringLiteral("conta_id"))));
            sm::ControlSet(FXDescrit, rs.value(QStringLiteral("descrit")), 0);
            sm::ControlSet(FXObs, rs.value(QStringLiteral("obs")), 0);
            contaId_ = rs.value(QStringLiteral("conta_id")).toInt();
            newRecord_ = false;
            sm::ControlSet(FXTotal_Creditos, rs.value(QStringLiteral("credito")), 0);
            sm::ControlSet(FXTotal_Debitos, rs.value(QStringLiteral("debito")), 0);
            sm::ControlSet(FXTotal_Saldos, rs.value(QStringLiteral("saldo")), 0);
        }
        setGravar(false);
        for (QLineEdit* e : {FXTotal_Debitos, FXTotal_Creditos, FXTotal_Saldos}) sm::ControlFormat(e, 2);
        PaintList();
        FXSubconta_LostFocus();
        int all = 0;
        DoFillVazideviriv(all);
        show();
        raise();
        activateWindow();
    });
}

void frmMain::DoRemove(int p_ID) {
    ui::BusyScope busy;
    sm::guarded(Varnel(), QStringLiteral("DoRemove"), [&] {
        try {
            removeRecord(p_ID);
        } catch (const ado::LinkLost& e) {
            // A read of the removal that fails is a removal not made, told as such too.
            ui::RestorePointer();
            const sm::WriteFate fate = *sm::TellLostWrite(
                db(), e, Varnel(), QStringLiteral("DoRemove"),
                sm::WriteTextsOf(QStringLiteral("a remoção da subconta"), true, kLookFor,
                                 QStringLiteral("Remover Subconta")));
            if (fate != sm::WriteFate::NotWritten) showRemoved(p_ID);
        }
    });
}

void frmMain::removeRecord(int p_ID) {
    const QString id = QString::number(p_ID);
    ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_VuvUdedez WHERE sub_conta_id = ") + id);
    if (rs.eof()) return;
    if (ui::MessageBox(QStringLiteral("Deseja mesmo remover a subconta '") +
                           util::ValueText(rs.value(QStringLiteral("descrit"))) + QStringLiteral("'?"),
                       ui::YesNo | ui::Question, QStringLiteral("Remover Subconta")) != ui::Yes)
        return;
    const QString refused =
        QStringLiteral("Não é possível remover esta subconta porque existem vazideviriv associados à mesma.");
    ado::Recordset lines = db().openRecordset(
        QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id = ") + id);
    const bool hasLines = !lines.eof() && lines.value(QStringLiteral("no")).toLongLong() != 0;
    // A line written elsewhere since the count still keeps the sub-account.
    if (hasLines || db().execute(QStringLiteral("DELETE FROM tbZUR_VuvUdedez WHERE sub_conta_id = ") + id +
                                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details "
                                                "WHERE sub_conta_id = ") +
                                 id + QStringLiteral(")")) == 0) {
        ui::RestorePointer();
        ui::MessageBox(refused, ui::OKOnly | ui::Information, windowTitle());
        return;
    }
    ui::RestorePointer();
    Unload();
}

void frmMain::showRemoved(int p_ID) {
    // Read quietly (the lost link is told already): while the server cannot be reached
    // the card stays open, as before.
    sm::guarded(Varnel(), QStringLiteral("DoRemove"), [&] { quietly([&] {
        if (db().openRecordset(QStringLiteral("SELECT sub_conta_id FROM tbZUR_VuvUdedez WHERE sub_conta_id = ") +
                               QString::number(p_ID))
                .eof())
            Unload();
    }); });
}

}  // namespace subaccounts
