// The card's records: a new sub-account under an account chosen in the picker, its next
// code, saving, loading and removing.
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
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

}  // namespace

void frmMain::DoInsert() {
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
        hide();
        picker_->show();
        picker_->DoOpen();
    });
}

void frmMain::DoFill_Conta(int& pConta_ID) {
    ui::BusyScope busy;
    bool accepted = false;
    const bool done =
        sm::guarded(Varnel(), QStringLiteral("DoFill_Conta"), false, [&] { return fillAccount(pConta_ID, accepted); });
    // A card whose account was accepted but could not be filled in is closed: no row
    // without an account.
    if (accepted && !done) Unload();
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
    } catch (const std::exception& e) {
        const auto d = sm::Describe(e);
        ui::RestorePointer();
        ui::MessageBox(QStringLiteral("Erro: Não foi possível gravar as alterações. ") + d.second, ui::OKOnly,
                       ApplicationTitle());
        sm::ReportError(Varnel(), QStringLiteral("DoGravar"), d.first, d.second);
    }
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
        db().execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit, obs) VALUES (") +
                     sm::SqlField(sm::Tag(FXConta), sm::SqlNumber) + QStringLiteral(", ") + code +
                     QStringLiteral(", 0,") + descrit + QStringLiteral(", ") + obs + QLatin1Char(')'));
        const QVariant id = db().lastIdentity();
        if (id.isValid() && !id.isNull()) SubConta_ID = id.toInt();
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
        SubConta_ID = id;
        ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE sub_conta_id = ") +
                                               QString::number(id));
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
    });
}

}  // namespace subaccounts
