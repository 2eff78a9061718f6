/*
 * Shared ground for the posting and year-end tests. Each test reopens the session's SqlServer
 * connection on the engine's shared database, empties every ledger table, and resets the step
 * hook, the open transaction, the scripted boxes and the report log. The seed functions fill a
 * chart, integration types and contacts under fixed ids. The remaining helpers read the database
 * back as text, so that tests compare plain strings. seedChart must run before addLine, because
 * addLine takes each line's account from the sub-account row and inserts nothing for an unknown
 * sub-account.
 */
#pragma once
// What the posting and year-end tests share: the main program's connection on a fresh
// ledger of the engine under test, a small chart with its integration types and
// contacts, scripted boxes, and helpers that read the database back as text.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modData.h"
#include "main/session/SessionValues.h"
#include "main/yearend/Posting.h"
#include "platform/ado/Connection.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

namespace yearendfix {

// Every helper goes through the session's SqlServer connection, so it sees what the code under
// test writes on that same connection once SetUp has reopened it.
inline ado::Connection& db() { return session::Session().SqlServer; }
inline void exec(const QString& sql) { db().execute(sql); }
// Renders a value as an SQL text literal through sm::SqlField, for splicing test values into
// statements.
inline QString lit(const QVariant& v) { return sm::SqlField(v, sm::SqlText); }

// Every row of a query, its fields joined by "|": Null as "null", dates as
// "yyyy-MM-dd HH:mm:ss", amounts (columns named as below) in plain form ("1234.5", "0").
inline QStringList rows(const QString& sql) {
    // Columns whose values go through util::Money, so an amount prints the same whatever numeric
    // type the engine returns. They are matched by name without regard to case, in any table.
    static const QStringList amounts{"debito", "credito", "valor", "tdebitos", "tcreditos", "saldo"};
    ado::Recordset rs = db().openRecordset(sql);
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList f;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            // An invalid variant and a database Null both print as "null", so the two cannot be
            // told apart in the output.
            if (!v.isValid() || v.isNull()) f << QStringLiteral("null");
            else if (amounts.contains(rs.fieldName(i), Qt::CaseInsensitive))
                f << util::Money::fromVariant(v)->toString(QLatin1Char('.'));
            else if (v.typeId() == QMetaType::QDateTime) f << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else f << v.toString();
        }
        // One string per row, in the recordset's order, so a query needs an ORDER BY for a stable
        // comparison.
        out << f.join(QLatin1Char('|'));
    }
    return out;
}
inline QVariant scalar(const QString& sql) {
    ado::Recordset rs = db().openRecordset(sql);
    // An empty result gives an invalid QVariant, which counter turns into -1 and which converts to
    // 0 elsewhere.
    return rs.eof() ? QVariant() : rs.value(0);
}
inline qint64 count(const QString& table) {
    // table is spliced into the SQL unquoted, so it must be a plain table name such as those in
    // LedgerTables.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}
inline qint64 counter() {
    const QVariant v = scalar(QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no'"));
    // -1 stands for no 'reg_no' row or a Null counter, the same value that makes setCounter leave
    // the row out.
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}
inline void setCounter(qint64 v) {
    // Deleting first keeps at most one 'reg_no' row. A negative v leaves none, so counter then
    // answers -1.
    exec(QStringLiteral("DELETE FROM tbZUR_Contadores WHERE nome = 'reg_no'"));
    if (v >= 0) exec(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', %1)").arg(v));
}
// "title|text|buttons" of every box shown since the last clear.
inline QStringList boxes() {
    QStringList out;
    // buttons prints as its number, so a combination of flags compares as a single integer. SetUp
    // and TearDown both call ui::script::clear, which starts each test's list empty.
    for (const auto& s : ui::script::shown())
        out << s.title + QLatin1Char('|') + s.text + QLatin1Char('|') + QString::number(s.buttons);
    return out;
}

// The tables a posting or a year-end run writes, as text: a database "as before" is the
// same snapshot.
inline QStringList snapshot() {
    QStringList s;
    // Each table is ordered by its key, so two snapshots of unchanged data are equal line for
    // line. The six tables' rows are joined into one list, in this order.
    s << rows(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv ORDER BY lancamento_id"))
      << rows(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Details ORDER BY diario_id"))
      << rows(QStringLiteral("SELECT * FROM tbZUR_VuvUdedez ORDER BY sub_conta_id"))
      << rows(QStringLiteral("SELECT * FROM tbZUR_Contadores ORDER BY nome"))
      << rows(QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes ORDER BY movimento_id"))
      << rows(QStringLiteral("SELECT * FROM tbContactos_Totais_Acumulados ORDER BY contacto_id"));
    return s;
}

// SetUp empties these tables in this order before each test, so no row in any of them carries over
// from an earlier test.
inline const char* const LedgerTables[] = {
    "tbZUR_Contas", "tbZUR_VuvUdedez", "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbZUR_Contadores",
    "tbContactos", "tbClientes", "tbSeguradoras", "tbEmpresas", "tbContactos_ContasCorrentes",
    "tbContactos_Totais_Acumulados", "tbContactos_ContasCorrentes_Tipos", "tbZUR_Diario_Tipos", "tbFechos",
    "tbClientes_Recibos"};

// The posting's world: accounts 2111 (clients), 2211 (insurers), 111 (cash) and one of
// 11 characters; the firm (contact 1, key 1), clients 11 (key 123) and 12 (a key of 8
// digits), insurers 21 (key 7) and 22 (key 45); types 1, 3, 7, 9 and 118 as the
// demonstration has them, and a few broken ones.
inline void seedPosting() {
    // Journal types 3 and 8 are the ones the integration types below name. Type 9 has a Null
    // journal type.
    exec(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (3, 'Caixa'), (8, 'Vendas')"));
    // Code 2111 is held by two accounts (ids 1 and 5), so a lookup by code finds more than one
    // row. Id 4 carries the code of 11 characters.
    exec(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '2111', 'Clientes c/c'), "
                        "(2, '2211', 'Seguradoras'), (3, '111', 'Caixa'), (4, '21119876543', 'Clientes longa'), "
                        "(5, '2111', 'Clientes repetida')"));
    exec(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (1, 'Mediadora Lda'), "
                        "(11, 'Ana d''Almeida'), (12, 'Rui Santos'), (21, 'Seguros Tejo'), (22, 'Companhia Norte'), "
                        "(13, null)"));
    exec(QStringLiteral("INSERT INTO tbEmpresas (contacto_id, empresa_id) VALUES (1, 1)"));
    exec(QStringLiteral("INSERT INTO tbClientes (contacto_id, cliente_id) VALUES (11, 123), (12, 12345678), (13, 5)"));
    exec(QStringLiteral("INSERT INTO tbSeguradoras (contacto_id, seguradora_id) VALUES (21, 7), (22, 45)"));
    // Types 1, 3, 7, 9 and 118 are the working ones, and only 118, 56 and 57 fill the second set
    // of _2 columns. Each of types 50 to 59 differs from type 1 in one column: a long code, a Null
    // or 4 side type, no first code, an unknown code (9999, 8888 or 7777), a Null description, or
    // both debit and credit codes set.
    exec(QStringLiteral(
        "INSERT INTO tbContactos_ContasCorrentes_Tipos (tipo_id, descrit, tipo_diario_id, conta1_tipo, conta2_tipo, "
        "contacto1_debito, contacto1_credito, contacto2_debito, contacto2_credito, contacto1_debito_2, "
        "contacto1_credito_2, contacto2_debito_2, contacto2_credito_2) VALUES "
        "(1, ' Emissão de Recibo ', 8, 2, 3, '2111', null, null, '2211', null, null, null, null), "
        "(3, 'Anulação de Recibo', 8, 2, 3, null, '2111', '2211', null, null, null, null, null), "
        "(7, 'Cobrança de Recibo', 3, 2, 1, null, '2111', '111', null, null, null, null, null), "
        "(9, 'Devolução ao Cliente', null, 2, 1, '2111', null, null, '111', null, null, null, null), "
        "(118, 'Recibo de Alteração com Estorno', 8, 2, 3, '2111', null, null, '2211', null, '2111', '2211', null), "
        "(50, 'Conta longa', 8, 2, 3, '21119876543', null, null, '2211', null, null, null, null), "
        "(51, 'Sem tipo 1', 8, null, 3, '2111', null, null, '2211', null, null, null, null), "
        "(52, 'Sem tipo 2', 8, 2, null, '2111', null, null, '2211', null, null, null, null), "
        "(53, 'Tipo 4', 8, 4, 3, '2111', null, null, '2211', null, null, null, null), "
        "(54, 'Sem conta 1', 8, 2, 3, null, null, null, '2211', null, null, null, null), "
        "(55, 'Conta 2 ausente', 8, 2, 3, '2111', null, null, '9999', null, null, null, null), "
        "(56, 'Conta 3 ausente', 8, 2, 3, '2111', null, null, '2211', null, '8888', '2211', null), "
        "(57, 'Conta 4 ausente', 8, 2, 3, '2111', null, null, '2211', null, '2111', '7777', null), "
        "(58, null, 8, 2, 3, '2111', null, null, '2211', null, null, null, null), "
        "(59, 'Ambas', 8, 2, 3, '2111', '2211', null, '2211', null, null, null, null)"));
}

// The fixture's own entry (id 999999, clear of the identities the runs take) holds the
// lines of addLine.
// A small chart: 6221 closes through its ancestor 62 straight under 818; 71 closes into
// 811, which closes under 818; 891 (class 89) and 8181 (818) are never closed; 812 has
// no lines. Classes 1, 2, 81, 82 and 9 for the opening.
inline void seedChart() {
    // Journal types 20 and 21, named for the closing and the opening entries.
    exec("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (20, 'Encerramento'), (21, 'Abertura')");
    // apuramento holds a full sub-account code. '81810001' is account 8181 joined with subcode
    // '0001' (sub-account 104), and '8110001' is 811 joined with '0001' (sub-account 103).
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, apuramento) VALUES "
         "(10, '6', 'Gastos', null), (11, '62', 'FSE', '81810001'), (12, '622', 'Serviços', null), "
         "(13, '6221', 'Rendas', null), (14, '71', 'Comissões', '8110001'), (15, '811', 'Resultado antes', '81810001'), "
         "(16, '8181', 'Resultado líquido', null), (17, '891', 'Dividendos', '81810001'), (18, '812', 'Impostos', '81810001'), "
         "(30, '11', 'Caixa', null), (31, '21', 'Clientes', null), (33, '91', 'Analítica', null), (34, '82', 'Outros', null)");
    // Sub-accounts 101 to 107 sit under the result accounts and 201 to 206 under classes 1, 2, 9
    // and 82. These ids are what addLine takes.
    exec("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit) VALUES "
         "(101, 13, '001', 'Renda do escritório'), (102, 14, '01', 'Comissões de seguros'), "
         "(103, 15, '0001', 'Resultado antes de impostos'), (104, 16, '0001', 'Resultado líquido'), "
         "(105, 17, '1', 'Dividendos'), (106, 18, '01', 'IRC'), (107, 10, '9', 'Diversos'), "
         "(201, 30, '01', 'Caixa'), (202, 30, '02', 'Fundo'), (203, 30, '03', 'Trocos'), (204, 31, '01', 'Ana'), "
         "(205, 33, '1', 'Centro'), (206, 34, '1', 'Outro')");
    // The single header that every addLine row belongs to, stored with finalizado 1 and sistema 0.
    exec("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, finalizado, sistema) VALUES (999999, '2024-05-01 00:00:00', 1, 0)");
}

// debit and credit enter the SQL as written, so pass numbers as text ('100', '0') or 'null'. date
// is quoted, as in '2024-12-31 00:00:00'.
inline void addLine(int sub, const QString& date, const QString& debit, const QString& credit) {
    // INSERT ... SELECT copies conta_id from the sub-account's own row, so each line's account
    // matches its sub-account, and an unknown sub inserts no row without raising an error.
    exec(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, data, debito, credito) "
                        "SELECT 999999, conta_id, sub_conta_id, '%2', %3, %4 FROM tbZUR_VuvUdedez WHERE sub_conta_id = %1")
             .arg(sub)
             .arg(date, debit, credit));
}

// Parameterised by engine through GetParam. Each test starts from empty ledger tables on the
// session connection.
class YearEndTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine or a failed base SetUp leaves the session as it was.
        if (IsSkipped() || HasFatalFailure()) return;
        auto& s = session::Session();
        // Closing first lets open() run on a connection that an earlier test left open.
        if (s.SqlServer.isOpen()) s.SqlServer.close();
        // Opens with the program values of the shared database for this engine.
        s.SqlServer.open(testdb::shared(GetParam()).program);
        for (const char* t : LedgerTables) exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // A fixed session user for whatever the code under test records as its user.
        s.SessionUser = QStringLiteral("ana");
        // Clearing the hook and the open transaction before each run stops one left by a failed
        // earlier test from leaking in.
        yearend::SetStepHook({});
        yearend::ResetOpenTransaction();
        ui::script::clear();
        reportlog::clear();
    }
    void TearDown() override {
        // Repeated here so that no hook or open transaction outlives the test. The report log is
        // cleared only in SetUp.
        yearend::SetStepHook({});
        yearend::ResetOpenTransaction();
        ui::script::clear();
    }
};

}  // namespace yearendfix
