// The account editor's two other commands: a new account under a parent (with its
// proposed sub-code) and the removal of an account.
#include <QLabel>
#include <QLineEdit>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "chart/frmItem.h"
#include "chart/frmMain.h"
#include "chart/modContas.h"
#include "platform/ui/Boxes.h"

namespace chart {

namespace {

// Runs the body; on a failure the browser's pointer is restored first, then the error
// is reported. A read cut by a lost link is told in one box: the editor is then not
// shown.
template <class Body, class Restore>
void withPointer(const QString& procedure, Body body, Restore restore) {
    try {
        body();
    } catch (const std::exception& e) {
        restore();
        if (sm::TellLostRead(e, frmItem::Errors(), procedure, frmItem::LostAccount()))
            return;
        const auto d = sm::Describe(e);
        sm::ReportError(frmItem::Errors(), procedure, d.first, d.second);
    }
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

void frmItem::DoInsert(int Parent_ID) {
    isNew_ = true;
    browserBusy(true);
    withPointer(
        QStringLiteral("DoInsert"),
        [&] {
            auto& db = sm::Module().SqlServer;
            ado::Recordset parent = db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE conta_id = ") +
                                                     QString::number(Parent_ID));
            if (parent.eof()) {
                // No account is made at the top level, nor under one that is gone.
                browserBusy(false);
                Unload();
                return;
            }
            sm::ControlSet(FXCodigo, parent.value(QStringLiteral("codigo")), 0);
            const QString code = FXCodigo->text();
            const QString length = sm::SqlField(code.size(), sm::SqlNumber);
            ado::Recordset below = db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE substring(codigo,1,") +
                                                    length + QStringLiteral(")=") + sm::SqlField(code, sm::SqlText) +
                                                    QStringLiteral(" AND len(codigo) > ") + length +
                                                    QStringLiteral(" ORDER BY codigo"));
            if (FXCodigo_Sub->text().isEmpty()) {
                QStringList codes;
                for (; !below.eof(); below.moveNext()) codes << text(below.value(QStringLiteral("codigo")));
                sm::ControlSet(FXCodigo_Sub, NextSubCode(code, codes), 0);
            }
            FXAtribuicao_Click();
            FXCodigo_Sub->show();
            FXCodigo_Sub_Label->show();
            DoShow();
            browserBusy(false);
        },
        [&] { browserBusy(false); });
}

void frmItem::DoRemove(int id) {
    browserBusy(true);
    QVariant codigo;
    withPointer(
        QStringLiteral("DoRemove"),
        [&] {
            try {
                remove(id, codigo);
            } catch (const std::exception& e) {
                const auto fate = sm::TellLostWrite(
                    sm::Module().SqlServer, e, Errors(), QStringLiteral("DoRemove"),
                    sm::WriteTextsOf(QStringLiteral("a remoção da conta"), true,
                                     QStringLiteral("a conta no plano de contas"), windowTitle()));
                if (!fate) throw;
                browserBusy(false);
                // What is stored decides: the node goes only with the account. Not
                // written, or the database not readable now, the browser keeps what it
                // showed.
                if (*fate != sm::WriteFate::NotWritten &&
                    StoredAccountId(id) == 0)
                    removed(codigo);
            }
        },
        [&] { browserBusy(false); });
}

void frmItem::remove(int id, QVariant& codigo) {
    auto& db = sm::Module().SqlServer;
    ado::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE conta_id = ") + QString::number(id));
    if (rs.eof()) {
        browserBusy(false);
        return;
    }
    codigo = rs.value(QStringLiteral("codigo"));
    const QVariant descrit = rs.value(QStringLiteral("descrit"));
    if (ui::MessageBox(QStringLiteral("Deseja mesmo remover a conta '") + text(codigo) + QStringLiteral(" - ") +
                           text(descrit) + QStringLiteral("'?"),
                       ui::YesNo | ui::Question, QStringLiteral("Remover Conta")) != ui::Yes) {
        browserBusy(false);
        return;
    }
    auto refuse = [&](const QString& message) {
        ui::MessageBox(message, ui::OKOnly | ui::Information, windowTitle());
        browserBusy(false);
    };
    QString dependant = DependantMessage(id, codigo);
    if (!dependant.isEmpty()) return refuse(dependant);
    // The tests again inside the delete itself: what another workstation added
    // since keeps the account.
    if (DeleteAccount(id, codigo) == 0) {
        dependant = DependantMessage(id, codigo);
        if (!dependant.isEmpty()) return refuse(dependant);
        // Removed meanwhile elsewhere: the browser follows all the same.
    }
    removed(codigo);
}

void frmItem::removed(const QVariant& codigo) {
    if (frmMain* b = browser()) {
        sm::KeyedTree* tree = b->TreeView1;
        const QString key = QLatin1Char('#') + text(codigo);
        if (tree->contains(key)) {
            tree->removeNode(key);
            // With no node left selected the pane is emptied.
            QTreeWidgetItem* selected = tree->selectedNode();
            b->ShowConta(selected ? sm::KeyedTree::tagLong(selected) : 0);
        }
    }
    browserBusy(false);
    Unload();
}

}  // namespace chart
