/*
 * Implements the shared fixture of the journal-entry tests. SetUp logs this program's module in
 * against the engine's shared test database, empties the ledger tables, seeds a few journals,
 * account-current types, accounts and sub-accounts, and swaps in the recording line editor.
 * TearDown puts the previous editor factory back and destroys every window the test left behind.
 * The helpers write headers and lines with plain SQL and return the new ids, read counters and
 * single values back, and open windows in the order the application uses. Each window is kept in
 * `windows` so TearDown can delete it even when a test stops midway.
 */
#include "tests/journal/entries/EntriesFixture.h"

#include <QFile>

namespace entries {

void EntriesTest::SetUp() {
    EngineTest::SetUp();
    // The base SetUp may skip an engine that is not available, or fail; going on would dereference
    // a database that was never set up.
    if (IsSkipped() || HasFatalFailure()) return;
    db = &testdb::shared(GetParam());

    // A machine of its own: the settings hold only the connection values.
    QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
    // Closing the connection and clearing the login state and registry server first makes
    // ModuleLogin below do a full fresh login instead of reusing the previous test's session.
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.close();
    m.LoggedIn = false;
    m.RegistryServer.clear();
    const QString key = sm::SettingsKey(QString());
    const ado::ConnectionValues& p = db->program;
    // Every setting must be written, or the login would run with values from elsewhere; the
    // passwords go through sm::EncriptSerial both when stored here and when passed to ModuleLogin.
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), p.securityInfo));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtUser"), p.user));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(p.password)));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), p.initialCatalog));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtDataSource"), p.dataSource));
    ASSERT_TRUE(sm::ModuleLogin(db->user.user, sm::EncriptSerial(db->user.password)));
    ASSERT_TRUE(cn().isOpen());

    // Lines are deleted before the headers they belong to. tbFechos is emptied as well, so no
    // closing left by an earlier test locks a date.
    for (const char* table : {"tbZUR_Vazideviriv_Details", "tbZUR_Vazideviriv", "tbZUR_Contadores", "tbFechos",
                              "tbZUR_Diario_Tipos", "tbContactos_ContasCorrentes_Tipos", "tbZUR_Contas",
                              "tbZUR_VuvUdedez", "tbTaxas_Iva"})
        cn().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES "
                                "(1, 'Diário Geral'), (2, 'Caixa'), (3, 'Bancos')"));
    // Type 5 has a null journal, which gives tests a type that maps to no journal.
    cn().execute(QStringLiteral("INSERT INTO tbContactos_ContasCorrentes_Tipos (tipo_id, descrit, tipo_diario_id) VALUES "
                                "(1, 'Recibo de cliente', 2), (3, 'Estorno', 1), (5, 'Sem diário', null)"));
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES "
                                "(1, '11', 'Caixa'), (2, '21', 'Clientes')"));
    // Sub-account 1 belongs to account 1 and sub-account 2 to account 2; insertLine relies on this
    // pairing when it derives conta_id.
    cn().execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit) VALUES "
                                "(1, 1, '0001', 'Caixa da sede'), (2, 2, '0007', 'Cliente Ana')"));

    // The old factory is kept so TearDown can restore it. Removals are answered yes by default,
    // and the call log, scripted boxes and reports all start empty for each test.
    previousFactory = journal::InstallLineEditorFactory([] { return new RecordingEditor; });
    RecordingEditor::removeAnswer() = true;
    editorCalls().clear();
    ui::script::clear();
    reportlog::clear();
}

void EntriesTest::TearDown() {
    journal::InstallLineEditorFactory(previousFactory);
    // A QPointer becomes null once its window has been deleted elsewhere, so deleting data() is
    // then a no-op.
    for (const QPointer<journal::frmMain>& w : windows) delete w.data();
    windows.clear();
    // Windows and line editors that were not opened through open() are top-level widgets missing
    // from `windows`. They are queued with deleteLater and then flushed at once by sending the
    // DeferredDelete events, so none survives into the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<journal::LineEditor*>(w) || qobject_cast<journal::frmMain*>(w)) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::RestorePointer();
    ui::script::clear();
}

int EntriesTest::insertEntry(const QString& createdBy, const QString& data, const QVariant& journal, int finalizado,
                             int sistema) {
    // Only a null createdBy (the default) means the logged-in user. An empty but non-null string
    // is written as it is.
    const QString owner = createdBy.isNull() ? user() : createdBy;
    // Values are spliced into the SQL text. An invalid journal QVariant becomes the literal null,
    // which gives an entry with no journal, and valor always starts at 0.
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, tipo_diario_id, created_by, valor, finalizado, "
                                "sistema) VALUES ('%1', %2, '%3', 0, %4, %5)")
                     .arg(data, journal.isValid() ? journal.toString() : QStringLiteral("null"), owner)
                     .arg(finalizado)
                     .arg(sistema));
    return cn().lastIdentity().toInt();
}

int EntriesTest::insertLine(int lancamentoId, const QString& debito, const QString& credito, int subConta,
                            const QVariant& regNo) {
    // Any subConta other than 1 maps to account 2, which matches the seeded pairs.
    const int conta = subConta == 1 ? 1 : 2;
    // Every line gets the fixed date 2024-03-15, whatever its header's date. An invalid regNo
    // writes null, so the line has no number yet.
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, descrit, "
                                "debito, credito, reg_no, data) VALUES (%1, %2, %3, 'Linha', %4, %5, %6, "
                                "'2024-03-15 00:00:00')")
                     .arg(lancamentoId)
                     .arg(conta)
                     .arg(subConta)
                     .arg(debito, credito, regNo.isValid() ? regNo.toString() : QStringLiteral("null")));
    return cn().lastIdentity().toInt();
}

// For example, pairs = 2 writes debit 10, credit 10, debit 10, credit 10, giving totals of 20 and
// 20.
int EntriesTest::balancedEntry(int pairs, const QString& createdBy) {
    const int id = insertEntry(createdBy);
    for (int i = 0; i < pairs; ++i) {
        insertLine(id, QStringLiteral("10"), QStringLiteral("0"), 1);
        insertLine(id, QStringLiteral("0"), QStringLiteral("10"), 2);
    }
    return id;
}

void EntriesTest::setCounter(const QString& name, const QVariant& value) {
    // Deleting before inserting keeps at most one row per name. An invalid value leaves the
    // counter absent, which is how tests set up a missing counter row.
    cn().execute(QStringLiteral("DELETE FROM tbZUR_Contadores WHERE nome = '%1'").arg(name));
    if (value.isValid())
        cn().execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('%1', %2)")
                         .arg(name, value.toString()));
}

QVariant EntriesTest::counter(const QString& name) {
    return scalar(QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = '%1'").arg(name));
}

// Returns an invalid QVariant when no row comes back, so callers can tell a missing row apart from
// a zero.
QVariant EntriesTest::scalar(const QString& sql) {
    ado::Recordset rs = cn().openRecordset(sql);
    return rs.eof() ? QVariant() : rs.value(0);
}

QList<Line> EntriesTest::lines(int lancamentoId) {
    // Ordering by diario_id gives the lines in the order they were inserted. reg_no stays a
    // QVariant so an unnumbered line can be told apart from a numbered one.
    ado::Recordset rs = cn().openRecordset(
        QStringLiteral("SELECT diario_id, reg_no FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 ORDER BY diario_id")
            .arg(lancamentoId));
    QList<Line> out;
    for (; !rs.eof(); rs.moveNext()) out << Line{rs.value(0).toInt(), rs.value(1)};
    return out;
}

journal::frmMain* EntriesTest::open(int lancamentoId, int diarioId) {
    auto* w = new journal::frmMain;
    windows << w;
    // Load runs before DoOpen, in the same order the application opens a window; diarioId defaults
    // to 0.
    w->Load();
    w->DoOpen(lancamentoId, diarioId);
    return w;
}

journal::frmMain* EntriesTest::newEntry() {
    auto* w = new journal::frmMain;
    windows << w;
    w->DoInsert(nullptr);
    return w;
}

// Each call clears the scripted record, so it returns only the boxes shown since the previous
// call. Tests also call it just to discard boxes shown while a window was opening.
QStringList EntriesTest::boxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
    ui::script::clear();
    return out;
}

}  // namespace entries
