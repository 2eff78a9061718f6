/*
 * Gives the line editor's tests a fixed ledger on the engine chosen by the test parameter, and the
 * library's session as its Login leaves it. SetUp empties the fixture's tables, inserts the rows
 * below and on the server moves the serial sequences past them. It then marks the shared module
 * session logged in and points the search component at the same database. db() reopens the
 * module's shared connection whenever it sits on another catalogue, and scalar, exec and linesOf
 * all read through it. TearDown deletes every top-level window and drops the scripted boxes, and
 * boxes, reports and clearRecords read or reset what was recorded.
 */
#include "tests/journal/lines/LinesFixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modSession.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/SearchComponent.h"

namespace linestest {

namespace {

// Executed in array order, so each table's rows follow the rows they name by id: sub-accounts
// after accounts, entries after entry types, lines after entries. NULL descriptions and the codes
// O'B (its quote doubled for SQL), 10% and A_B give the look-up tests their edge cases.
const char* const kRows[] = {
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '1', 'Meios financeiros líquidos')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (2, '11', 'Caixa')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (3, '12', 'Depósitos à ordem')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (4, '2', 'Contas a receber e a pagar')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (5, '21', 'Clientes')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (6, '211', NULL)",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (7, '62', 'Fornecimentos')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (17, '71', 'Vendas')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (10, 3, '0001', 0, "
    "'Banco Comercial')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (11, 3, '0002', 0, "
    "'Banco Popular')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (12, 6, '0001', 0, NULL)",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (13, 7, '000001', 0, "
    "'Renda')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (14, 17, '0001', 0, "
    "'Vendas ao balcão')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (1, 'DEP', 'Depósito bancário')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (2, 'VEN01', 'Venda a dinheiro')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (3, 'AVENC', 'Avença')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (4, 'O''B', 'Com apóstrofo')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (5, '10%', 'Desconto de 10%')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (6, 'A_B', 'Sublinhado')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (7, 'AXB', 'Sem sublinhado')",
    "INSERT INTO tbZUR_Vazideviriv_Codigos (descrit_id, codigo, descrit) VALUES (8, NULL, NULL)",
    "INSERT INTO tbTaxas_Iva (iva_id, descrit2, tx) VALUES (1, 'Taxa normal (23%)', 0.23)",
    "INSERT INTO tbTaxas_Iva (iva_id, descrit2, tx) VALUES (2, 'Taxa reduzida (6%)', 0.06)",
    "INSERT INTO tbTaxas_Iva (iva_id, descrit2, tx) VALUES (3, 'Isento', 0)",
    "INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (1, 'Bancos')",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, valor, finalizado) "
    "VALUES (1, '2024-03-01 00:00:00', 'D1', 1, 'sa', 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, valor, finalizado) "
    "VALUES (2, '2024-03-02 10:30:00', 'D2', 1, 'sa', 80, 1)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, valor, finalizado) "
    "VALUES (3, '2024-03-03 00:00:00', 'D3', 1, 'sa', 0, NULL)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, valor, finalizado) "
    "VALUES (4, '2024-03-04 00:00:00', 'D4', 1, 'sa', 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, codigo, descrit, ref, "
    "debito, credito, iva, iva_tx_id, iva_base_tributavel, iva_apuramento) VALUES (1, 1, 3, 10, 'DEP', 'Depósito', "
    "'R1', 150, 0, 1, 1, 121.95, 1)",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, codigo, descrit, ref, "
    "debito, credito, iva) VALUES (2, 1, 6, 12, NULL, NULL, NULL, 0, 100, 0)",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, codigo, descrit, ref, "
    "debito, credito, iva) VALUES (3, 2, 3, 10, 'DEP', 'Fechado', NULL, 80, 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, codigo, descrit, ref, "
    "debito, credito, iva) VALUES (4, 3, 3, 10, NULL, 'Estado nulo', NULL, 0, 5, NULL)",
};

// Every listed table is emptied before the inserts, tbFechos included though no row is inserted
// into it.
const char* const kTables[] = {"tbZUR_Contas", "tbZUR_VuvUdedez", "tbZUR_Vazideviriv_Codigos", "tbTaxas_Iva",
                               "tbZUR_Diario_Tipos", "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbFechos"};

QString valueText(const QVariant& v) { return v.isValid() && !v.isNull() ? util::ValueText(v) : QStringLiteral("null"); }

}  // namespace

void LinesTest::SetUp() {
    EngineTest::SetUp();
    // When the base SetUp skipped or failed, database stays nullptr and nothing is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    database = &testdb::shared(GetParam());
    ado::Connection& c = db();
    // The database comes from testdb::shared, so rows left by an earlier test are removed before
    // the fixture's own are laid down again.
    for (const char* t : kTables) c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    for (const char* sql : kRows) c.execute(QString::fromUtf8(sql));
    // New rows take ids after the fixture's own.
    if (GetParam() == testdb::Engine::Server) {
        // The inserts above give their ids explicitly, which does not advance a PostgreSQL serial
        // sequence. After setval(..., 100), the next new line or entry gets id 101 rather than
        // colliding with ids 1 to 4.
        c.execute("SELECT setval(pg_get_serial_sequence('tbzur_vazideviriv_details', 'diario_id'), 100)");
        c.execute("SELECT setval(pg_get_serial_sequence('tbzur_vazideviriv', 'lancamento_id'), 100)");
    }

    // The session as the library's Login leaves it, and the settings the search component
    // reads to reach the same database.
    sm::ModuleSession& s = sm::Module();
    s.LoggedIn = true;
    s.SessionUser = database->user.user;
    // The password is stored through EncriptSerial, in the form the session field holds.
    s.SessionPassword = sm::EncriptSerial(database->user.password);
    // Removed on each SetUp so that no copy written during an earlier test stays in place.
    QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
    testsupport::searchReaches(database->program);
    // Boxes or reports raised while setting up are dropped, so a test sees only its own.
    clearRecords();
}

void LinesTest::TearDown() {
    QList<QPointer<QWidget>> windows;
    // The windows are copied into QPointers first, because deleting one window can delete others
    // in the list. Their pointers then turn null, and deleting null does nothing.
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
    // Lets events queued by the deletions run before the next test starts.
    QCoreApplication::processEvents();
    ui::script::clear();
}

ado::Connection& LinesTest::db() {
    ado::Connection& c = sm::Module().SqlServer;
    // A test may leave the shared connection on another catalogue. It is closed then and reopened
    // on the program's settings, so every helper reads the fixture's database.
    if (c.isOpen() && c.values().initialCatalog != database->program.initialCatalog) c.close();
    if (!c.isOpen()) c.open(database->program);
    return c;
}

QVariant LinesTest::scalar(const QString& sql) {
    ado::Recordset r = db().openRecordset(sql);
    // An empty result gives an invalid QVariant rather than an error.
    return r.eof() ? QVariant() : r.value(0);
}

void LinesTest::exec(const QString& sql) { db().execute(sql); }

journal::frmMainDetails* LinesTest::newEditor() { return new journal::frmMainDetails; }

void LinesTest::activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

QStringList LinesTest::linesOf(int lancamentoId) {
    QStringList out;
    ado::Recordset r = db().openRecordset(
        QStringLiteral("SELECT conta_id, sub_conta_id, codigo, descrit, ref, debito, credito, iva, iva_tx_id, "
                       "iva_base_tributavel, iva_apuramento FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 "
                       "ORDER BY diario_id")
            .arg(lancamentoId));
    for (; !r.eof(); r.moveNext()) {
        QStringList f;
        for (int i = 0; i < r.fieldCount(); ++i) f << valueText(r.value(i));
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

QStringList boxes() {
    QStringList out;
    // Each recorded box becomes "title|text", in the order the boxes were shown.
    for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

QStringList reports() { return reportlog::reports(); }

void clearRecords() {
    // Both recorders are cleared together, so boxes() and reports() start empty from the same
    // point.
    ui::script::clear();
    reportlog::clear();
}

}  // namespace linestest
