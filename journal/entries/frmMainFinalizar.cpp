// Finalising an entry with registration numbers, reopening it, and the restart key F3.
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTreeWidget>

#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/frmMain.h"
#include "journal/entries/modEntries.h"
#include "journal/entries/modFinalizar.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/dates/Dates.h"

namespace journal {
namespace {

ado::Connection& db() { return sm::Module().SqlServer; }

// What the boxes say of a finalisation or a reopening lost with its link.
sm::WriteTexts finaliseTexts(bool reopening, const QString& title) {
    return reopening ? sm::WriteTextsOf(QStringLiteral("a reabertura do lançamento"), true,
                                        QStringLiteral("o lançamento em Pesquisar Documentos e veja se ficou reaberto"),
                                        title)
                     : sm::WriteTextsOf(QStringLiteral("a finalização do lançamento"), true,
                                        QStringLiteral("o lançamento em Pesquisar Documentos e veja se ficou finalizado"),
                                        title);
}

}  // namespace

bool frmMain::DoFinalizar() { return finalise() != Outcome::Refused; }

frmMain::Outcome frmMain::finalise() {
    const auto refused = [this](const QString& text) {
        if (!text.isEmpty()) ui::MessageBox(text, ui::OKOnly | ui::Information, windowTitle());
        setFinalizarEnabled(true);
        ui::RestorePointer();
        return Outcome::Refused;
    };
    bool committed = false;
    try {
        // A system entry is finalised and reopened only once unlocked, whatever asks.
        if (sistema_ && !unlocked_) return Outcome::Refused;
        if (!unlocked_) {
            if (FXCreated_By->text() != sm::Module().SessionUser) {
                ShowLockedMessage(FXCreated_By->text());
                ui::RestorePointer();
                return Outcome::Refused;
            }
            if (IsClosedEntry(dates::At(FXData->date()), Lancamento_ID)) {
                ShowLockedMessage(QString());
                ui::RestorePointer();
                return Outcome::Refused;
            }
        }
        if (!DoGravar()) {
            // A save lost with its link has said so already.
            if (!lostSaveTold_)
                ui::MessageBox(QStringLiteral("Não foi possível finalizar este lançamento."), ui::OKOnly | ui::Critical,
                               windowTitle());
            ui::RestorePointer();
            return Outcome::Refused;
        }
        ui::ShowBusy();
        setFinalizarEnabled(false);
        if (FXTipo_Diario_ID->currentIndex() < 0) {
            if (isVisible()) FXTipo_Diario_ID->setFocus();
            return refused(QStringLiteral("Tem de indicar o Diário para poder finalizar o lançamento."));
        }
        const QString noLines = QStringLiteral("Não é possível finalizar este lançamento porque não existem registos.");
        const QString unbalanced = QStringLiteral(
            "Não é possível finalizar este lançamento porque o total de débitos é diferente do total de créditos.");
        Outcome outcome = Outcome::HeaderGone;
        ado::Recordset header = db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
                                                   QString::number(Lancamento_ID));
        if (!header.eof()) {
            const QVariant stored = header.value(QStringLiteral("finalizado"));
            if (!stored.isValid() || stored.isNull() || stored.toLongLong() != 0) {
                outcome = reopen();
                if (outcome == Outcome::Refused) {
                    setFinalizarEnabled(true);
                    return outcome;
                }
            } else {
                DoFillTotais();
                ui::ShowBusy();
                if (FXTotal_Debitos->text() != FXTotal_Creditos->text()) return refused(unbalanced);
                if (ListView1->topLevelItemCount() == 0) return refused(noLines);
                FinaliseInput in;
                in.lancamentoId = Lancamento_ID;
                in.lineDate = dates::At(FXData->date());
                if (FXData->isEnabled()) in.day = FXData->date();
                const QVariant now = sm::ServerDate();
                in.yearIfMissing = now.isValid() ? dates::Of(now).date().year() : dates::Today().year();
                const FinaliseResult done = FinaliseEntry(db(), in);
                switch (done.status) {
                case FinaliseStatus::Unbalanced: {
                    // Lines changed elsewhere since the totals were shown.
                    int all = 0;
                    DoFillVazideviriv(all);
                    return refused(unbalanced);
                }
                case FinaliseStatus::NoLines:
                    return refused(noLines);
                case FinaliseStatus::Closed:
                    setFinalizarEnabled(true);
                    ui::RestorePointer();
                    ShowLockedMessage(QString());
                    return Outcome::Refused;
                case FinaliseStatus::HeaderGone:
                    break;
                case FinaliseStatus::Finalised:
                    committed = true;
                    break;
                }
            }
        }
        header.close();
        if (!committed) return shown(outcome);
    } catch (const std::exception& e) {
        ui::RestorePointer();
        // Lost with its link: one found written is shown as finalised, with the numbers its
        // lines were given; otherwise the window shows the entry as it was.
        if (const auto fate = sm::TellLostWrite(db(), e, Revuzavovev(), QStringLiteral("DoFinalizar"),
                                                finaliseTexts(finalizado_, windowTitle()))) {
            if (*fate == sm::WriteFate::Written) return shown(finalised());
            setFinalizarEnabled(true);
            return Outcome::Refused;
        }
        const auto d = sm::Describe(e);
        sm::ReportError(Revuzavovev(), QStringLiteral("DoFinalizar"), d.first, d.second);
        setFinalizarEnabled(true);
        return Outcome::Refused;
    }
    // Finalised: the entry as stored, read outside the finalising's own handler (a read
    // lost now is no lost finalising).
    return shown(finalised());
}

// The entry as finalising stored it: its lines with their numbers.
frmMain::Outcome frmMain::finalised() {
    int all = 0;
    DoFillVazideviriv(all);
    ui::ShowBusy();
    finalizado_ = true;
    setGravar(false);
    return Outcome::Finalised;
}

// The window in the state the outcome left the entry in.
frmMain::Outcome frmMain::shown(Outcome outcome) {
    DoPaint();
    // The window repaints once, with its list and its state together.
    QApplication::processEvents();
    setGravar(false);
    setFinalizarEnabled(true);
    ui::RestorePointer();
    return outcome;
}

// Reopened when the user said yes; refused when a closed period keeps the entry.
frmMain::Outcome frmMain::reopen() {
    if (ui::MessageBox(QStringLiteral("Deseja reabrir este lançamento?"), ui::YesNo | ui::Question, windowTitle()) !=
        ui::Yes)
        return Outcome::KeptFinalised;
    // Tested under the header's lock: a closing recorded while the question waited keeps
    // the entry finalised.
    ado::Connection& cn = db();
    const int depth = cn.transactionDepth();
    try {
        cn.beginWriteTrans();
        if (IsClosedEntryLocked(cn, QDateTime(), Lancamento_ID)) {
            RollbackFrom(cn, depth);
            ui::RestorePointer();
            ShowLockedMessage(QString());
            return Outcome::Refused;
        }
        cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET finalizado = 0 WHERE lancamento_id = ") +
                   QString::number(Lancamento_ID));
        cn.commitTrans();
    } catch (const std::exception& e) {
        RollbackFrom(cn, depth);
        ui::RestorePointer();
        // Lost with its link: one found written is reopened as any reopening; otherwise the
        // entry stays finalised.
        const auto fate = sm::TellLostWrite(cn, e, Revuzavovev(), QStringLiteral("DoFinalizar"),
                                            finaliseTexts(true, windowTitle()));
        if (!fate) throw;
        if (*fate != sm::WriteFate::Written) return Outcome::Refused;
    } catch (...) {
        RollbackFrom(cn, depth);
        throw;
    }
    finalizado_ = false;
    QApplication::processEvents();
    setGravar(false);
    return Outcome::Reopened;
}

void frmMain::DoRestart() {
    sm::guarded(Revuzavovev(), QStringLiteral("DoRestart"), [&] {
        try {
            // A save lost with its link has said so: nothing more is tried.
            if (!DoGravar() && lostSaveTold_) return;
            const Outcome outcome = finalise();
            // A refusal keeps the entry; so does a reopened one, which the user goes on with.
            if (outcome == Outcome::Refused || outcome == Outcome::Reopened) return;
            hide();
            auto* next = new frmMain();
            next->orphan_ = true;  // nobody holds it: it frees itself when it closes
            nextForm_ = next;
            next->MainClass = MainClass;
            next->CallbackClass = CallbackClass;
            next->DoInsert(nullptr);
            QApplication::processEvents();
            Unload();
        } catch (...) {
            if (sm::InTransaction()) {
                try {
                    db().rollbackTrans();
                } catch (...) {
                }
            }
            throw;
        }
    });
}

}  // namespace journal
