// The entry's header row: a new entry, opening one, saving and removing it.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QThread>
#include <QToolBar>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/frmMain.h"
#include "journal/entries/modEntries.h"
#include "platform/ado/Dialect.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/dates/Dates.h"

namespace journal {
namespace {

ado::Connection& db() { return sm::Module().SqlServer; }

QString settingsKey() { return sm::SettingsKey(sm::Module().RegistryServer); }

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A setting the next new entry offers; the settings file is rewritten only for a change.
void remember(const QString& name, const QString& value) {
    if (sm::ObterValorString(settingsKey(), name, QVariant(), false).toString() != value)
        sm::DefinirValorString(settingsKey(), name, value, false);
}

// What the boxes say of a new entry lost with its link. Its number comes back only with
// the row, so a new entry found written cannot be told from another empty entry of the
// same user (made at another workstation, perhaps open there): it is not opened, and the
// user is told where to find it.
sm::WriteTexts newEntryTexts(const QString& title) {
    sm::WriteTexts t = sm::WriteTextsOf(
        QStringLiteral("o lançamento novo"), false,
        QStringLiteral("em Pesquisar Documentos um lançamento seu, vazio, com a data de hoje"), title);
    t.written = QStringLiteral("O lançamento novo foi gravado, embora a ligação à base de dados se tenha perdido "
                               "enquanto era gravado. Não foi aberto: abra-o em Pesquisar Documentos (é um "
                               "lançamento seu, vazio, com a data de hoje).");
    return t;
}

sm::WriteTexts entryTexts(const QString& title) {
    return sm::WriteTextsOf(QStringLiteral("o lançamento"), false,
                            QStringLiteral("o lançamento em Pesquisar Documentos"), title);
}

}  // namespace

void ShowLockedMessage(const QString& owner) {
    sm::ShowLockedBox(owner.isNull() ? QStringLiteral("Não é possivel realizar o comando! Este registo está bloqueado.")
                                     : QStringLiteral("Não é possivel realizar o comando! Este registo está bloqueado "
                                                      "porque pertence ao user '") +
                                           owner + QStringLiteral("'."));
}

// Before another entry takes the window: the window comes to the front (restored when it
// was minimised), and unsaved changes of the entry it shows are saved or left as the user
// answers. False keeps the entry and its changes (Cancelar, or a save that failed).
bool frmMain::leaveUnsaved() {
    if (!loaded_ || !holdsEntry_) return true;
    bringToFront();
    if (!Toolbar1Button(QStringLiteral("gravar"))->isEnabled()) return true;
    // The question stands over the entry it is about: a box stands over the active window,
    // and the window manager makes this one active a moment after it was asked to.
    QDeadlineTimer until(1000);
    while (!isActiveWindow() && !until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
    ui::RestorePointer();
    const int answer =
        ui::MessageBox(QStringLiteral("Pretende gravar as alterações do lançamento antes de abrir outro?"),
                       ui::YesNoCancel | ui::Question, windowTitle());
    if (answer == ui::Cancel) return false;
    if (answer == ui::Yes) return DoGravar();
    return true;
}

void frmMain::bringToFront() {
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// The entry could not be read: the window shows none, and nothing can be saved from it
// (closing it would otherwise offer to save its fields over the stored entry).
void frmMain::dropUnread() {
    setGravar(false);
    holdsEntry_ = false;
    closeEditors();
    loaded_ = false;
    hide();
    ui::RestorePointer();
    if (orphan_) deleteLater();
}

void frmMain::DoInsert(QObject*) {
    if (!loaded_) Load();
    if (!loaded_) return;
    if (!leaveUnsaved()) return;
    sm::guarded(Revuzavovev(), QStringLiteral("DoInsert"), [&] {
        ui::ShowBusy();
        ado::Connection& cn = db();
        // The row's number comes back with the insert itself.
        int id = 0;
        try {
            ado::Recordset rs = cn.openRecordset(
                QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, lancamento_no, tipo_diario_id, created_by, obs, "
                               "valor, finalizado) VALUES (GETDATE(), null, null, ") +
                sm::SqlField(sm::Module().SessionUser, sm::SqlText) +
                QStringLiteral(", null, 0, 0) RETURNING lancamento_id"));
            if (!rs.eof() && !isNull(rs.value(0))) id = rs.value(0).toInt();
        } catch (const std::exception& e) {
            ui::RestorePointer();
            if (!sm::TellLostWrite(cn, e, Revuzavovev(), QStringLiteral("DoInsert"), newEntryTexts(windowTitle())))
                throw;
            // Nothing is opened, whatever became of it: without its number there is no
            // entry to show.
        }
        if (id == 0) {
            // No entry to show: the window closes, leaving the entry it showed as a new
            // one would have replaced it.
            closeQuietly();
            return;
        }
        try {
            openEntry(id, 0);
        } catch (const ado::LinkLost& lost) {
            // The new entry is stored, but could not be read to be shown: the user is told
            // where to find it, and the rest of the action is quiet.
            sm::TellLostRead(lost, Revuzavovev(), QStringLiteral("DoInsert"),
                             {QStringLiteral("O lançamento novo foi gravado, mas não foi lido: a ligação à base de "
                                             "dados perdeu-se. Abra-o em Pesquisar Documentos (é um lançamento seu, "
                                             "vazio, com a data de hoje)."),
                              windowTitle()});
            throw;
        }
        ui::ShowBusy();
        // The date and journal of the last save are offered; each counts as an edit.
        const QVariant lastData = sm::ObterValorString(settingsKey(), QStringLiteral("LastData"), QVariant(), false);
        if (const auto day = util::ReadDate(lastData)) sm::ControlSet(FXData, dates::At(day->date()), 0);
        const QVariant lastDiario =
            sm::ObterValorString(settingsKey(), QStringLiteral("LastDiario_ID"), QVariant(), false);
        if (util::IsNumeric(lastDiario)) sm::ControlSet(FXTipo_Diario_ID, lastDiario, 0);
        DoFillContador();
        ui::RestorePointer();
    });
    ui::RestorePointer();
}

void frmMain::DoOpen(int& lancamentoId, int& diarioId) {
    // The caller may pass this window's own members.
    const int entry = lancamentoId, line = diarioId;
    if (!leaveUnsaved()) return;
    sm::guarded(Revuzavovev(), QStringLiteral("DoOpen"), [&] { openEntry(entry, line); });
    ui::RestorePointer();
}

// Shows the entry `entry`. Its header is read whole before the window takes any of it,
// so that a read that fails leaves the entry shown before as it was (its id and its
// fields); a window that showed none, or that had taken the new entry's header when its
// lines could not be read, is closed without a question and saves nothing.
void frmMain::openEntry(int entry, int line) {
    bool taken = false;
    try {
        ui::ShowBusy();
        ado::Connection& cn = db();
        const QString id = QString::number(entry);
        ado::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") + id);
        QVariant tipoText;
        if (!rs.eof()) {
            const QVariant tipo = rs.value(QStringLiteral("tipo_id"));
            if (!isNull(tipo)) {
                ado::Recordset t = cn.openRecordset(
                    QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_id = ") + WholeNumberLiteral(tipo));
                if (!t.eof() && !isNull(t.value(QStringLiteral("descrit"))))
                    tipoText = util::ValueText(t.value(QStringLiteral("tipo_id"))) + QStringLiteral(" - ") +
                               util::ValueText(t.value(QStringLiteral("descrit")));
            }
        }
        ado::Recordset first = cn.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = ") +
                                                id + QStringLiteral(" ORDER BY diario_id") + cn.dialect().limit(1));

        taken = true;
        Lancamento_ID = entry;
        Diario_ID = line;
        unlocked_ = false;
        // What the reads below fill only from a value starts empty, so that nothing of
        // the entry shown before stays (its lines' integration type and series number
        // would go into this entry's lines at its first save).
        for (QLineEdit* e : {FXTipo_ID, FXRelated_ID}) sm::ControlSet(e, QVariant(), 0);
        FXTipo->setCurrentIndex(-1);
        if (rs.eof()) {
            // No entry: the header as a newly loaded window shows it.
            FXData->setDateTime(dates::At(dates::Today()));
            FXTipo_Diario_ID->setCurrentIndex(-1);
            for (QLineEdit* e : {FXCreated_By, FXObs, FXLancamento_No, FXReferencia}) sm::ControlSet(e, QVariant(), 0);
            sistema_ = finalizado_ = false;
        } else {
            sm::ControlSet(FXData, rs.value(QStringLiteral("data")), 0);
            sm::ControlSet(FXTipo_Diario_ID, rs.value(QStringLiteral("tipo_diario_id")), 0);
            sm::ControlSet(FXCreated_By, rs.value(QStringLiteral("created_by")), 0);
            sm::ControlSet(FXObs, rs.value(QStringLiteral("obs")), 0);
            sm::ControlSet(FXLancamento_No, rs.value(QStringLiteral("lancamento_no")), 0);
            sm::ControlSet(FXReferencia, rs.value(QStringLiteral("referencia")), 0);
            const QVariant sistema = rs.value(QStringLiteral("sistema"));
            sistema_ = !isNull(sistema) && sistema.toLongLong() != 0;
            if (!tipoText.isNull()) sm::ControlSet(FXTipo_ID, tipoText, 0);
            const QVariant finalizado = rs.value(QStringLiteral("finalizado"));
            finalizado_ = isNull(finalizado) || finalizado.toLongLong() != 0;
        }
        if (!first.eof()) {
            sm::ControlSet(FXTipo, first.value(QStringLiteral("tipo_id")), 0);
            sm::ControlSet(FXRelated_ID, first.value(QStringLiteral("related_id")), 0);
        }
        setGravar(false);
        DoPaint();
        int all = 0;
        DoFillVazideviriv(all);
    } catch (const ado::LinkLost&) {
        if (taken || !holdsEntry_) dropUnread();
        throw;
    }
    holdsEntry_ = true;
    bringToFront();
    ui::RestorePointer();
}

bool frmMain::DoGravar() {
    ado::Connection& cn = db();
    int depth = -1;
    lostSaveTold_ = false;
    // A save that is refused or fails leaves "gravar" as it was: what it would have
    // written is not stored.
    const bool gravarWas = Toolbar1Button(QStringLiteral("gravar"))->isEnabled();
    const auto refuseClosed = [&] {
        setGravar(gravarWas);
        ui::RestorePointer();
        ShowLockedMessage(QString());
        return false;
    };
    // After the commit: the next new entry offers this one's journal and date.
    const auto saved = [&] {
        if (FXTipo_Diario_ID->currentIndex() >= 0)
            remember(QStringLiteral("LastDiario_ID"), util::ValueText(FXTipo_Diario_ID->currentData()));
        remember(QStringLiteral("LastData"), util::FormatDate(dates::At(FXData->date()), QStringLiteral("dd-mm-yyyy")));
        setGravar(false);
    };
    bool done = false;
    try {
        if (Lancamento_ID == 0 && IsClosedEntry(dates::At(FXData->date()), 0)) return refuseClosed();
        ui::ShowBusy();
        setGravar(false);
        if (Lancamento_ID == 0) {
            ui::MessageBox(QStringLiteral("Não foi possível gravar as alterações."), ui::OKOnly | ui::Critical,
                           windowTitle());
        } else {
            const QString id = QString::number(Lancamento_ID);
            const QString day = sm::SqlField(dates::At(FXData->date()), sm::SqlDate);
            const QString R = sm::SqlField(FXReferencia->text(), sm::SqlText);
            const QString J = sm::ControlSql(FXTipo_Diario_ID, 0);
            const QString O = sm::SqlField(FXObs->text(), sm::SqlText);
            const QString N = sm::SqlField(FXLancamento_No->text(), sm::SqlText);
            // The header and its lines change together or not at all. The closed period is
            // tested under the header's lock, so that a closing recorded meanwhile by
            // another workstation refuses the save; nothing is locked while the box waits.
            depth = cn.transactionDepth();
            cn.beginWriteTrans();
            if (IsClosedEntryLocked(cn, dates::At(FXData->date()), Lancamento_ID)) {
                RollbackFrom(cn, depth);
                depth = -1;
                return refuseClosed();
            }
            if (FXData->isEnabled()) {
                cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET data = ") + day + QStringLiteral(", referencia = ") +
                           R + QStringLiteral(", tipo_diario_id = ") + J + QStringLiteral(", obs = ") + O +
                           QStringLiteral(", lancamento_no = ") + N + QStringLiteral(" WHERE Lancamento_ID = ") + id);
                cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET data = ") + day +
                           QStringLiteral(" WHERE Lancamento_ID = ") + id);
            } else {
                cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET tipo_diario_id = ") + J +
                           QStringLiteral(", referencia = ") + R + QStringLiteral(", obs = ") + O +
                           QStringLiteral(", lancamento_no = ") + N + QStringLiteral(" WHERE Lancamento_ID = ") + id);
            }
            cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET related_id = ") +
                       WholeNumberLiteral(FXRelated_ID->text()) + QStringLiteral(", tipo_id = ") +
                       sm::ControlSql(FXTipo, 0) + QStringLiteral(" WHERE Lancamento_ID = ") + id);
            cn.commitTrans();
            depth = -1;
            saved();
            done = true;
        }
    } catch (const std::exception& e) {
        RollbackFrom(cn, depth);
        setGravar(gravarWas);
        ui::RestorePointer();
        // A save lost with its link: the one box says what became of it; one found
        // written is a save like any other (the window shows what it wrote).
        if (const auto fate = sm::TellLostWrite(cn, e, Revuzavovev(), QStringLiteral("DoGravar"),
                                                entryTexts(windowTitle()))) {
            if (*fate == sm::WriteFate::Written) {
                saved();
                DoFillContador();
                return true;
            }
            lostSaveTold_ = true;
            return false;
        }
        const auto d = sm::Describe(e);
        ui::MessageBox(QStringLiteral("Erro: Não foi possível gravar as alterações. ") + d.second, ui::OKOnly);
        sm::ReportError(Revuzavovev(), QStringLiteral("DoGravar"), d.first, d.second);
        return false;
    }
    // Outside the save's own handler: a read lost after the save is no lost save.
    DoFillContador();
    ui::RestorePointer();
    return done;
}

void frmMain::DoRemove(int) {
    ado::Connection& cn = db();
    int depth = -1;
    try {
        ui::ShowBusy();
        const QString id = QString::number(Lancamento_ID);
        ado::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") + id);
        if (!unlocked_) {
            if (IsClosedEntry(dates::At(FXData->date()), Lancamento_ID)) {
                ShowLockedMessage(QString());
                ui::RestorePointer();
                return;
            }
            if (FXCreated_By->text() != sm::Module().SessionUser) {
                ShowLockedMessage(FXCreated_By->text());
                ui::RestorePointer();
                return;
            }
        }
        if (rs.eof()) {  // removed elsewhere: nothing to ask
            hide();
            ui::RestorePointer();
            Unload();
            return;
        }
        const QVariant finalizado = rs.value(QStringLiteral("finalizado"));
        if (isNull(finalizado) || finalizado.toLongLong() != 0) {
            ui::RestorePointer();
            ui::MessageBox(QStringLiteral("Não é possível remover um lançamento finalizado. Reabra-o antes de o remover."),
                           ui::OKOnly | ui::Information, QStringLiteral("Remover lançamento"));
            return;
        }
        if (ui::MessageBox(QStringLiteral("Deseja mesmo remover este lançamento ?"), ui::YesNo | ui::Question,
                           QStringLiteral("Remover lançamento")) != ui::Yes) {
            ui::RestorePointer();
            return;
        }
        depth = cn.transactionDepth();
        cn.beginWriteTrans();
        // A closing recorded while the question waited refuses it too.
        if (!unlocked_ && IsClosedEntryLocked(cn, dates::At(FXData->date()), Lancamento_ID)) {
            RollbackFrom(cn, depth);
            depth = -1;
            ui::RestorePointer();
            ShowLockedMessage(QString());
            return;
        }
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details WHERE Lancamento_ID = ") + id);
        cn.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv WHERE Lancamento_ID = ") + id);
        cn.commitTrans();
        depth = -1;
        closeQuietly();
    } catch (const std::exception& e) {
        RollbackFrom(cn, depth);
        ui::RestorePointer();
        // A removal lost with its link: one found done closes the window as any removal
        // does; otherwise the window goes on showing the entry.
        if (const auto fate = sm::TellLostWrite(
                cn, e, Revuzavovev(), QStringLiteral("DoRemove"),
                sm::WriteTextsOf(QStringLiteral("a remoção do lançamento"), true,
                                 QStringLiteral("o lançamento em Pesquisar Documentos"),
                                 QStringLiteral("Remover lançamento")))) {
            if (*fate == sm::WriteFate::Written) closeQuietly();
            return;
        }
        const auto d = sm::Describe(e);
        sm::ReportError(Revuzavovev(), QStringLiteral("DoRemove"), d.first, d.second);
    }
}

// Closes the window without the questions of closing: its entry is gone, or it is to show
// none.
void frmMain::closeQuietly() {
    setGravar(false);
    hide();
    ui::RestorePointer();
    Unload();
}

}  // namespace journal
