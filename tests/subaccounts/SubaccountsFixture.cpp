/*
 * Sets up a fresh ledger for each sub-account test and builds the rows the tests need. SetUp
 * closes any leftover connection, opens the engine's shared program database, marks the session
 * logged in as "ana" and empties the ledger tables. It then seeds the two journal types and
 * registers a COM class that logs its calls into entryCalls(). The row helpers insert straight
 * into the tables with SQL and return the new identity. StatementFoldersTest adds temporary
 * Templates and programa folders, copies the shipped Extrato.doc into Templates and records what
 * is handed to the shell; its TearDown puts CONTAB_PROGRAM_DIR back before the base teardown runs.
 */
#include "tests/subaccounts/SubaccountsFixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include "Shared_Modules/modArguments.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestEnvironment.h"
#include "platform/ui/BusyPointer.h"

namespace subfix {

namespace {

// "ZUR_Vazideviriv.General" as the card meets it: it records its Login and Registo.
class RecordingEntries : public QObject {
    Q_OBJECT
public:
    // Always returns true and logs the user and password it was given, e.g. "Login ana #sEnHa#".
    Q_INVOKABLE bool Login(const QString& User = {}, const QString& Password = {}) {
        entryCalls() << QStringLiteral("Login %1 %2").arg(User, Password);
        return true;
    }
    Q_INVOKABLE void Registo(const QVariant& tRs, const QVariant& PKey = QVariant(), const QVariant& = QVariant(),
                             const QVariant& = QVariant(), const QVariant& = QVariant()) {
        // Only the first row's lancamento_id is logged, together with PKey; the other three
        // arguments are ignored.
        const QVariant id = sm::RowField(sm::RowsOf(tRs).value(0), QStringLiteral("lancamento_id"));
        entryCalls() << QStringLiteral("Registo %1 %2").arg(id.toString(), PKey.toString());
    }
};

}  // namespace

// A function-local static that lives for the whole process, so SetUp clears it before each test.
QStringList& entryCalls() {
    static QStringList calls;
    return calls;
}

void SubaccountsTest::SetUp() {
    testdb::EngineTest::SetUp();
    if (!engineAvailable()) return;
    auto& s = sm::Module();
    // Closing first lets a connection left open by an earlier test be replaced by this engine's
    // shared program database.
    if (s.SqlServer.isOpen()) s.SqlServer.close();
    s.SqlServer.open(testdb::shared(GetParam()).program);
    s.LoggedIn = true;
    s.RegistryServer.clear();
    s.SessionUser = QStringLiteral("ana");
    s.SessionPassword = QStringLiteral("#sEnHa#");
    // Deletes run from the detail lines up to the tables whose ids those lines carry.
    for (const char* t : {"tbZUR_Vazideviriv_Details", "tbZUR_Vazideviriv", "tbZUR_VuvUdedez", "tbZUR_Contas",
                          "tbFechos", "tbZUR_Diario_Tipos"})
        db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    // These ids line up with entry(), which writes the journal number as tipo_diario_id.
    db().execute(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES "
                                "(1, 'Diário Geral'), (2, 'Abertura')"));
    // From here on, any creation of this class name gets a new RecordingEntries.
    com::registerClass(QStringLiteral("ZUR_Vazideviriv.General"), QString(), [] { return new RecordingEntries; });
    entryCalls().clear();
    ui::script::clear();
    reportlog::clear();
}

void SubaccountsTest::TearDown() {
    // QPointer yields null for windows that are already gone, and deleting null does nothing.
    for (const QPointer<QWidget>& w : windows) delete w.data();
    windows.clear();
    QList<QPointer<QWidget>> left;
    // Also removes cards and pickers that were not made through open().
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<subaccounts::frmMain*>(w) || qobject_cast<subaccounts::frmFindConta*>(w)) left << w;
    for (const QPointer<QWidget>& w : left) delete w.data();
    // Runs any pending deleteLater deletions so no window carries over into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::RestorePointer();
    ui::script::clear();
    if (sm::Module().SqlServer.isOpen()) sm::Module().SqlServer.close();
}

QVariant SubaccountsTest::scalar(const QString& sql) {
    ado::Recordset rs = db().openRecordset(sql);
    // An empty result gives an invalid QVariant, which line() turns into a null conta_id.
    return rs.eof() ? QVariant() : rs.value(0);
}

int SubaccountsTest::account(const QString& code, const QString& descrit, int atribuicao) {
    db().execute(QStringLiteral("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, tipo_id) VALUES (%1, %2, %3, 0)")
                     .arg(sm::SqlField(code, sm::SqlText), sm::SqlField(descrit, sm::SqlText))
                     .arg(atribuicao));
    return db().lastIdentity().toInt();
}

int SubaccountsTest::subAccount(int conta, const QString& code, const QString& descrit, int system) {
    db().execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit) VALUES (%1, %2, %3, %4)")
                     .arg(conta)
                     .arg(sm::SqlField(code, sm::SqlText))
                     .arg(system)
                     .arg(sm::SqlField(descrit, sm::SqlText)));
    return db().lastIdentity().toInt();
}

int SubaccountsTest::entry(const QString& date, int journal, int finalizado) {
    // entry(d, 2) inserts lancamento_no 'D2', tipo_diario_id 2, created_by 'ana' and valor 0; the
    // date goes inside quotes as given.
    db().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, lancamento_no, tipo_diario_id, created_by, valor, "
                                "finalizado, sistema) VALUES ('%1', 'D%2', %2, 'ana', 0, %3, 0)")
                     .arg(date)
                     .arg(journal)
                     .arg(finalizado));
    return db().lastIdentity().toInt();
}

int SubaccountsTest::line(const Line& l) {
    const QVariant conta = scalar(QStringLiteral("SELECT conta_id FROM tbZUR_VuvUdedez WHERE sub_conta_id = %1").arg(l.subConta));
    // Only descrit is quoted through SqlField; ref, debito, credito and regNo are pasted in as
    // they are, so callers pass SQL literals such as "'FT 7'" or "null". The six-argument arg
    // fills %4 to %9 in order, and the last arg fills %10 with conciliado.
    db().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, descrit, "
                                "ref, debito, credito, reg_no, data, conciliado) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, "
                                "'%9', %10)")
                     .arg(l.entry)
                     .arg(conta.isValid() ? conta.toString() : QStringLiteral("null"))
                     .arg(l.subConta)
                     .arg(sm::SqlField(l.descrit, sm::SqlText), l.ref, l.debito, l.credito, l.regNo, l.date)
                     .arg(l.conciliado));
    return db().lastIdentity().toInt();
}

subaccounts::frmMain* SubaccountsTest::open(int subContaId) {
    auto* card = new subaccounts::frmMain;
    windows << card;
    // Load runs before DoOpen, and the card is kept in windows so TearDown can delete it.
    card->Load();
    card->DoOpen(subContaId);
    return card;
}

void SubaccountsTest::setPeriod(subaccounts::frmMain* card, const QDate& start, const QDate& end) {
    card->FXData_Incio->setDate(start);
    card->FXData_Fim->setDate(end);
    // DoFillVazideviriv takes an int by reference, so a local 0 is passed.
    int all = 0;
    card->DoFillVazideviriv(all);
}

void SubaccountsTest::pickAccount(const QString& code, int tries) {
    // The picker is modal and blocks the caller, so the answer runs from a timer inside its event
    // loop. When no visible picker is found yet, the check is rescheduled, up to `tries` times, 5
    // ms apart. An empty code, or a node missing under key "#"+code, clicks Command1; otherwise
    // the node is selected and Command2 is clicked.
    QTimer::singleShot(5, [code, tries] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* picker = qobject_cast<subaccounts::frmFindConta*>(w);
            if (!picker || !picker->isVisible()) continue;
            QTreeWidgetItem* node = code.isEmpty() ? nullptr : picker->TreeView1->node("#" + code);
            if (!code.isEmpty() && !node) ADD_FAILURE() << "no node " << code.toStdString() << " in the picker";
            if (!node) {
                picker->Command1->click();
            } else {
                picker->TreeView1->setNodeSelected(node, true);
                picker->Command2->click();
            }
            return;
        }
        // Still building: again once the pending events have run.
        if (tries > 0) pickAccount(code, tries - 1);
    });
}

QStringList SubaccountsTest::boxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

QTreeWidgetItem* SubaccountsTest::row(subaccounts::frmMain* card, const QString& key) {
    // A linear scan on frmMain::Key that returns nullptr when no row matches.
    for (int i = 0; i < card->ListView1->topLevelItemCount(); ++i)
        if (subaccounts::frmMain::Key(card->ListView1->topLevelItem(i)) == key) return card->ListView1->topLevelItem(i);
    return nullptr;
}

void StatementFoldersTest::SetUp() {
    SubaccountsTest::SetUp();
    if (!engineAvailable()) return;
    ASSERT_TRUE(folders.isValid());
    QDir(folders.path()).mkpath(QStringLiteral("Templates"));
    QDir(folders.path()).mkpath(QStringLiteral("programa"));
    // The error reporter is still found in the build's class table.
    com::addClassTable(testenv::programDir() + QStringLiteral("/classes.txt"));
    // The statement is written into the test's own programa folder; TearDown sets the variable
    // back to testenv::programDir().
    qputenv("CONTAB_PROGRAM_DIR", programFolder().toUtf8());
    QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/Extrato.doc"), templatePath());
    // Points the Contabilidade "Templates" setting at the temporary folder that holds the copied
    // template.
    setTemplates(templatesFolder());
    shell::StartRecording();
}

void StatementFoldersTest::TearDown() {
    shell::StopRecording();
    qputenv("CONTAB_PROGRAM_DIR", testenv::programDir().toUtf8());
    SubaccountsTest::TearDown();
}

QByteArray StatementFoldersTest::read(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so tests can compare contents without
    // checking first that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void StatementFoldersTest::setTemplates(const QString& folder) {
    sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"), folder);
}

}  // namespace subfix

#include "SubaccountsFixture.moc"
