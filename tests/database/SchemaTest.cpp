// The database scripts build the same schema on both engines: every table and view
// with its columns, names that resolve without regard to case, and sums of amounts
// that agree to the cent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QHash>
#include <vector>

#include "platform/dates/Dates.h"
#include "Shared_Modules/Money.h"
#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "subaccounts/modVuvUdedez.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct Object {
    const char* name;
    const char* columns;
};

const Object tables[] = {
    {"tbFechos", "data, anulado"},
    {"tbZUR_Balanco_Lumet", "ref_id, codigo, descrit, tipo_id, atribuicao, formula"},
    {"tbZUR_Balanco_Lumet_Tipos", "tipo_id, descrit"},
    {"tbZUR_Contadores", "nome, contador"},
    {"tbZUR_Contas", "conta_id, codigo, descrit, atribuicao, conta_activo, conta_passivo, apuramento, tipo_id"},
    {"tbZUR_Diario_Tipos", "tipo_diario_id, descrit"},
    {"tbZUR_Vazideviriv", "lancamento_id, data, lancamento_no, tipo_diario_id, created_by, obs, referencia, "
                          "valor, finalizado, sistema, tipo_id"},
    {"tbZUR_Vazideviriv_Codigos", "descrit_id, codigo, descrit"},
    {"tbZUR_Vazideviriv_Details", "diario_id, lancamento_id, conta_id, sub_conta_id, codigo, descrit, ref, "
                                  "debito, credito, iva, iva_tx_id, iva_base_tributavel, iva_apuramento, reg_no, "
                                  "ano, conta, conta_descrit, sub_conta, sub_conta_descrit, codigo_completo, data, "
                                  "related_id, tipo_id, conciliado"},
    {"tbZUR_VuvUdedez", "sub_conta_id, conta_id, subcodigo, system, descrit, obs, contacto_id, created_date, "
                        "created_by"},
    {"tbClientes", "contacto_id, cliente_id"},
    {"tbContactos", "contacto_id, nome_union"},
    {"tbContactos_Comunicacoes", "comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code, "
                                 "contacto_id, recebido_por"},
    {"tbContactos_ContasCorrentes", "contacto_id, tipo_id, related_id, data, debito, credito, descrit, created_by"},
    {"tbContactos_ContasCorrentes_Tipos", "tipo_id, descrit, tipo_diario_id, conta1_tipo, conta2_tipo, "
                                          "contacto1_debito, contacto1_credito, contacto2_debito, contacto2_credito, "
                                          "contacto1_debito_2, contacto1_credito_2, contacto2_debito_2, "
                                          "contacto2_credito_2"},
    {"tbContactos_Totais_Acumulados", "contacto_id, tdebitos, tcreditos"},
    {"tbEmpresas", "contacto_id, empresa_id"},
    {"tbGroups", "group_id, code"},
    {"tbGroups_Users_Links", "group_id, user_id"},
    {"tbSeguradoras", "contacto_id, seguradora_id"},
    {"tbUsers", "user_id, descrit, code"},
    {"tbVersao", "versao"},
};

const Object views[] = {
    {"vwClientes_Recibos", "recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total, "
                           "created_date, data_pag_ult, nome"},
    {"vwTaxas_Iva", "iva_id, descrit2, tx"},
    {"vwContactos_Comunicacoes", "comunicacao_id, estado_id, datahora, assunto, user_code, group_code, "
                                 "recebido_por, estado, contacto"},
    {"vwZUR_Contas", "conta_id, codigo_descrit"},
    {"vwZUR_Vazideviriv", "lancamento_id, lancamento_no, data, obs, tipo_diario_id, tipo_diario"},
    {"vwZUR_Vazideviriv_Details", "diario_id, lancamento_id, sub_conta_id, reg_no, descrit, ref, debito, credito, "
                                  "conciliado, iva_base_tributavel, data, lancamento_no, tipo_diario_id, diario, "
                                  "iva_tx, codigo_completo_list, conta_list, conta_descrit_list, sub_conta_list, "
                                  "sub_conta_descrit_list, subcodigo_descrit"},
    {"vwZUR_VuvUdedez", "sub_conta_id, conta_id, subcodigo, descrit, obs, codigo, conta_descrit, codigo_descrit, "
                        "codigo_completo, debito, credito, saldo"},
};

class SchemaTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = testdb::create(GetParam());
        c.open(db->program);
    }
    QVariant scalar(const QString& sql) { return c.openRecordset(sql).value(0); }
    std::unique_ptr<testdb::TestDatabase> db;
    ado::Connection c;
};

TEST_P(SchemaTest, EveryTableAndViewAnswersWithItsColumns) {
    std::vector<Object> all(std::begin(tables), std::end(tables));
    all.insert(all.end(), std::begin(views), std::end(views));
    {
        for (const Object& o : all) {
            SCOPED_TRACE(o.name);
            ado::Recordset r;
            EXPECT_NO_THROW(r = c.openRecordset(QStringLiteral("SELECT %1 FROM %2")
                                                    .arg(QString::fromLatin1(o.columns), QString::fromLatin1(o.name))));
            EXPECT_EQ(r.fieldCount(), QString::fromLatin1(o.columns).split(QLatin1Char(',')).size());
            // Names resolve without regard to case.
            EXPECT_NO_THROW(c.openRecordset(QStringLiteral("SELECT * FROM %1")
                                                .arg(QString::fromLatin1(o.name).toUpper())));
        }
    }
    EXPECT_NO_THROW(c.openRecordset(QStringLiteral(
        "SELECT Lancamento_ID, Diario_ID, Conta_ID FROM tbZUR_Vazideviriv_Details")));
    EXPECT_NO_THROW(c.execute(QStringLiteral("DELETE FROM tbZUR_vuvUdedez WHERE sub_conta_id = 0")));
}

TEST_P(SchemaTest, ViewsJoinTheirTexts) {
    c.execute(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (1, 'Diário Geral')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (10, '2211', 'Clientes')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (11, '9', NULL)"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (12, NULL, 'Só texto')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (13, NULL, NULL)"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) "
                             "VALUES (20, 10, '0001', 0, 'Cliente A'), (21, 11, '0001', 0, 'Outra'), "
                             "(22, 12, '0001', 0, 'Outra'), (23, 13, '0001', 0, 'Outra')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, tipo_diario_id, valor, finalizado) "
                             "VALUES (30, '2024-03-01 00:00:00', 1, 0, 0)"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, debito, "
                             "credito, conta) VALUES (30, 10, 20, 100.1, 0, 'velho')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, debito, "
                             "credito) VALUES (30, 10, 20, 0, 0.2)"));

    const struct {
        int id;
        QVariant text;
    } pairs[] = {{10, QStringLiteral("2211 - Clientes")}, {11, QStringLiteral("9 - ")},
                 {12, QStringLiteral(" - Só texto")}, {13, QVariant()}};
    // A sub-account names its account as the chart does.
    for (const auto& p : pairs)
        for (const char* view : {"vwZUR_Contas", "vwZUR_VuvUdedez"})
            EXPECT_EQ(scalar(QStringLiteral("SELECT codigo_descrit FROM %1 WHERE conta_id = %2")
                                 .arg(QLatin1String(view))
                                 .arg(p.id)),
                      p.text)
                << view << " " << p.id;

    ado::Recordset s = c.openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE codigo_completo = '22110001'"));
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.value(QStringLiteral("conta_descrit")).toString(), QStringLiteral("Clientes"));
    EXPECT_NEAR(s.value(QStringLiteral("debito")).toDouble(), 100.1, 1e-9);
    EXPECT_NEAR(s.value(QStringLiteral("credito")).toDouble(), 0.2, 1e-9);
    EXPECT_NEAR(s.value(QStringLiteral("saldo")).toDouble(), 99.9, 1e-9);

    ado::Recordset d = c.openRecordset(QStringLiteral("SELECT * FROM vwZUR_Vazideviriv_Details "
                                                      "WHERE lancamento_id = 30 ORDER BY diario_id"));
    ASSERT_EQ(d.recordCount(), 2);  // lines of an open entry are listed
    EXPECT_EQ(d.value(QStringLiteral("diario")).toString(), QStringLiteral("Diário Geral"));
    EXPECT_EQ(d.value(QStringLiteral("conta_list")).toString(), QStringLiteral("2211"));
    EXPECT_EQ(d.value(QStringLiteral("codigo_completo_list")).toString(), QStringLiteral("22110001"));
    EXPECT_EQ(d.value(QStringLiteral("sub_conta_descrit_list")).toString(), QStringLiteral("Cliente A"));
    EXPECT_EQ(d.value(QStringLiteral("data")).toDateTime(), dates::At(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_FALSE(d.value(QStringLiteral("iva_tx")).isValid());

    EXPECT_EQ(scalar(QStringLiteral("SELECT tipo_diario FROM vwZUR_Vazideviriv WHERE lancamento_id = 30")).toString(),
              QStringLiteral("Diário Geral"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM vwZUR_Vazideviriv WHERE year(data) = 2024")).toLongLong(), 1);
}

// The desk's pane shows who received a communication, its state's name and its contact.
TEST_P(SchemaTest, CommunicationsViewNamesReceiverStateAndContact) {
    c.execute(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (7, 'Joana Simões')"));
    c.execute(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (8, NULL)"));
    const struct {
        int id;
        const char* estado_id;
        const char* contacto_id;
        QVariant recebido_por, estado, contacto;
    } cases[] = {
        {1, "0", "7", QStringLiteral("sa"), QStringLiteral("Por resolver"), QStringLiteral("Joana Simões")},
        {2, "1", "NULL", QStringLiteral("mferreira"), QStringLiteral("Por resolver"), QVariant()},
        {3, "2", "0", QVariant(), QStringLiteral("Respondido"), QVariant()},  // 0: none
        {4, "3", "99", QStringLiteral("sa"), QStringLiteral("Resolvido"), QVariant()},  // since removed
        {5, "NULL", "8", QStringLiteral("sa"), QVariant(), QVariant()},  // a contact without a name
        {6, "-1", "7", QStringLiteral("sa"), QStringLiteral("Por resolver"), QStringLiteral("Joana Simões")},
        {7, "40", "7", QStringLiteral("sa"), QStringLiteral("Resolvido"), QStringLiteral("Joana Simões")},
    };
    for (const auto& k : cases)
        c.execute(QStringLiteral("INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, "
                                 "contacto_id, recebido_por) VALUES (%1, %2, '2024-05-02 10:00:00', 'Assunto', %3, %4)")
                      .arg(k.id)
                      .arg(QLatin1String(k.estado_id), QLatin1String(k.contacto_id),
                           k.recebido_por.isNull() ? QStringLiteral("NULL")
                                                   : QStringLiteral("'%1'").arg(k.recebido_por.toString())));

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes")).toInt(), 7);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        ado::Recordset r = c.openRecordset(
            QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE comunicacao_id = %1").arg(k.id));
        ASSERT_EQ(r.recordCount(), 1);
        EXPECT_EQ(r.value(QStringLiteral("recebido_por")), k.recebido_por);
        EXPECT_EQ(r.value(QStringLiteral("estado")), k.estado);
        EXPECT_EQ(r.value(QStringLiteral("contacto")), k.contacto);
    }
    // The names compare without regard to case, as every text does.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes WHERE estado = 'POR RESOLVER' "
                                    "AND contacto = 'JOANA SIMÕES' AND recebido_por = 'SA'")).toInt(),
              2);
}

// Each sub-account's totals are its own lines' (null amounts count as 0), however the
// view is read: one sub-account, one account's, by full code or all of them.
TEST_P(SchemaTest, SubAccountTotalsAreTheirOwnLines) {
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '12', 'Bancos')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (2, '21', 'Clientes')"));
    const struct {
        int id, conta;
        const char* subcodigo;
    } subs[] = {{1, 1, "0001"}, {2, 1, "0002"}, {3, 2, "0001"}, {4, 2, "0002"}, {5, 99, "7"}};
    for (const auto& s : subs)
        c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system) "
                                 "VALUES (%1, %2, '%3', 0)").arg(s.id).arg(s.conta).arg(QLatin1String(s.subcodigo)));
    // sub-account, debit, credit: 4 has no lines, 5 only lines without amounts.
    const char* lines[][3] = {{"1", "100.10", "0"},   {"1", "0", "0.2"},     {"1", "NULL", "50"},
                              {"2", "0.0001", "0"},  {"2", "12.5", "NULL"}, {"3", "0", "1234567.8912"},
                              {"5", "NULL", "NULL"}, {"NULL", "999", "0"}};
    for (const auto& l : lines)
        c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, "
                                 "debito, credito) VALUES (1, 1, %1, %2, %3)")
                      .arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2])));
    const struct {
        int id;
        const char* codigo_completo;
        double debito, credito, saldo;
    } totals[] = {{1, "120001", 100.1, 50.2, 49.9},     {2, "120002", 12.5001, 0, 12.5001},
                  {3, "210001", 0, 1234567.8912, -1234567.8912}, {4, "210002", 0, 0, 0},
                  {5, "7", 0, 0, 0}};
    const auto units = [](const QVariant& v) { return std::llround(v.toDouble() * 10000); };
    for (const auto& t : totals) {
        SCOPED_TRACE(t.id);
        for (const QString& where :
             {QStringLiteral("sub_conta_id = %1").arg(t.id),
              QStringLiteral("codigo_completo = '%1'").arg(QLatin1String(t.codigo_completo)),
              QStringLiteral("conta_id = (SELECT conta_id FROM tbZUR_VuvUdedez WHERE sub_conta_id = %1) "
                             "AND sub_conta_id = %1").arg(t.id),
              QStringLiteral("1 = 1 AND sub_conta_id = %1").arg(t.id)}) {
            ado::Recordset r = c.openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE ") + where);
            ASSERT_EQ(r.recordCount(), 1) << where.toStdString();
            EXPECT_EQ(units(r.value(QStringLiteral("debito"))), std::llround(t.debito * 10000));
            EXPECT_EQ(units(r.value(QStringLiteral("credito"))), std::llround(t.credito * 10000));
            EXPECT_EQ(units(r.value(QStringLiteral("saldo"))), std::llround(t.saldo * 10000));
        }
    }
    // The whole list: one row per sub-account, a line without a sub-account counted nowhere.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM vwZUR_VuvUdedez")).toInt(), 5);
    EXPECT_EQ(units(scalar(QStringLiteral("SELECT SUM(debito) AS total FROM vwZUR_VuvUdedez"))),
              std::llround(112.6001 * 10000));
}

// A sub-account's totals count its lines from its last line in an opening journal (its
// journal's name is "abertura" in any case), that line included, in the order of date
// (the line's own, else its entry's), registration number (lines without one first) and
// line id, as the card's extract counts them: the opening line restates the balance the
// earlier lines hold, so those are left out. Every line counts when there is none.
// The view counts the lines of a ledger that holds lines without a date of their own (a
// draft's) another way than those of a ledger without any, so the cases whose lines all
// have a date of their own are checked first on a ledger that holds only those; then the
// other cases are added and every case is checked again.
TEST_P(SchemaTest, SubAccountTotalsCountFromTheLastOpeningLine) {
    c.execute(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (1, 'Diário Geral'), "
                             "(2, 'Abertura'), (3, 'ABERTURA'), (4, ' Abertura')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '12', 'Bancos')"));
    // Lines in the order of their ids: entry date, journal, finalised; the line's own date
    // ("" for none), debit, credit, registration number.
    struct Line {
        const char* entryDate;
        int journal, finalised;
        const char* date;
        const char* debito;
        const char* credito;
        const char* regNo;
    };
    const char* y24 = "2024-03-01 00:00:00";
    const char* jan1 = "2025-01-01 00:00:00";
    const char* feb1 = "2025-02-01 00:00:00";
    const struct Case {
        const char* name;
        std::vector<Line> lines;
        double debito, credito;
    } cases[] = {
        {"reopened: 100 debit and 30 credit, the opening's 70, then 5",
         {{y24, 1, 1, y24, "100", "0", "1"}, {y24, 1, 1, "2024-06-01 00:00:00", "0", "30", "2"},
          {jan1, 2, 1, jan1, "70", "0", "10"}, {feb1, 1, 1, feb1, "5", "0", "11"}},
         75, 0},
        {"no opening line: every line, one without any date too",
         {{y24, 1, 1, y24, "100", "0", "1"}, {y24, 1, 1, "2024-06-01 00:00:00", "0", "30", "2"},
          {feb1, 1, 1, feb1, "5", "0", "11"}, {nullptr, 1, 0, "", "9", "0", nullptr}},
         114, 30},
        {"a later opening of the same year starts again",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "70", "0", "10"}, {feb1, 1, 1, feb1, "5", "0", "11"},
          {jan1, 2, 1, jan1, "60", "0", "20"}},
         65, 0},
        {"an earlier year's line posted after the opening",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "70", "0", "10"}, {feb1, 1, 1, feb1, "5", "0", "11"},
          {"2024-12-20 00:00:00", 1, 1, "2024-12-20 00:00:00", "0", "10", "12"}},
         75, 0},
        {"on the opening's day, lines numbered before it are left out",
         {{jan1, 1, 1, jan1, "0", "1", "9"}, {jan1, 2, 1, jan1, "70", "0", "10"}, {jan1, 1, 1, jan1, "0", "2", "15"}},
         70, 2},
        {"drafts take their entry's date and come first on their day",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "70", "0", "10"},
          {"2025-03-01 00:00:00", 1, 0, "", "8", "0", nullptr}, {jan1, 1, 0, "", "0", "3", nullptr},
          {"2024-12-31 00:00:00", 1, 0, "", "4", "0", nullptr}, {nullptr, 1, 0, "", "9", "0", nullptr}},
         78, 0},
        {"a draft opening line restarts from its entry's date",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 1, 0, "", "1", "0", nullptr}, {jan1, 2, 0, "", "50", "0", nullptr},
          {jan1, 1, 0, "", "2", "0", nullptr}, {jan1, 1, 1, jan1, "0", "2", "3"}, {feb1, 1, 1, feb1, "5", "0", "11"}},
         57, 2},
        {"a draft opening line before the last opening does not restart",
         {{y24, 2, 0, "", "100", "0", nullptr}, {jan1, 2, 1, jan1, "70", "0", "10"}, {feb1, 1, 0, "", "4", "0", nullptr}},
         74, 0},
        {"on the opening's day, a saved line without a number comes before a numbered opening",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "70", "0", "10"}, {jan1, 1, 0, jan1, "0", "4", nullptr},
          {feb1, 1, 1, feb1, "5", "0", "11"}},
         75, 0},
        {"an opening line without a number: its day's lines without one by line id, numbered ones after",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 1, 0, jan1, "0", "1", nullptr}, {jan1, 2, 0, jan1, "50", "0", nullptr},
          {jan1, 1, 0, jan1, "0", "2", nullptr}, {jan1, 1, 1, jan1, "0", "3", "3"}},
         50, 5},
        {"an opening line without a number: a numbered line of its day counts whatever its line id",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 1, 1, jan1, "0", "3", "3"}, {jan1, 1, 0, jan1, "0", "2", nullptr},
          {jan1, 2, 0, jan1, "50", "0", nullptr}, {jan1, 1, 0, jan1, "0", "1", nullptr}},
         50, 4},
        {"on the opening's day, lines of the opening's own number count by line id",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 1, 1, jan1, "0", "1", "10"}, {jan1, 2, 1, jan1, "70", "0", "10"},
          {jan1, 1, 1, jan1, "0", "2", "10"}, {jan1, 1, 1, jan1, "0", "4", "9"}, {feb1, 1, 1, feb1, "5", "0", "11"}},
         75, 2},
        // Registration numbers order as numbers, negative ones too, and a line without one
        // comes before every number, the smallest integer included.
        {"of two openings on one day, the one numbered -2 comes after the one numbered -10",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "50", "0", "-2"}, {jan1, 2, 1, jan1, "60", "0", "-10"},
          {jan1, 1, 1, jan1, "0", "3", "-5"}},
         50, 0},
        {"an opening numbered -1 comes after an opening without a number",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 2, 1, jan1, "70", "0", "-1"}, {jan1, 2, 0, jan1, "40", "0", nullptr},
          {feb1, 1, 1, feb1, "5", "0", "11"}},
         75, 0},
        {"a line numbered -2147483648 comes after an opening without a number",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 1, 1, jan1, "6", "0", "-2147483648"},
          {jan1, 2, 0, jan1, "50", "0", nullptr}},
         56, 0},
        {"a journal named ABERTURA opens",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 3, 1, jan1, "70", "0", "10"}}, 70, 0},
        {"a journal named ' Abertura' does not",
         {{y24, 1, 1, y24, "100", "0", "1"}, {jan1, 4, 1, jan1, "70", "0", "10"}}, 170, 0},
    };
    int entryId = 0, lineId = 0;
    const auto text = [](const char* v) { return v ? QStringLiteral("'%1'").arg(QLatin1String(v)) : QStringLiteral("NULL"); };
    // Case i's lines go to the sub-account i + 1, coded by that number in four digits
    // under the account 12.
    const auto load = [&](int sub, const Case& k) {
        c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system) "
                                 "VALUES (%1, 1, '%2', 0)").arg(sub).arg(sub, 4, 10, QLatin1Char('0')));
        for (const Line& l : k.lines) {
            c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, tipo_diario_id, valor, finalizado) "
                                     "VALUES (%1, %2, %3, 0, %4)")
                          .arg(++entryId)
                          .arg(text(l.entryDate))
                          .arg(l.journal)
                          .arg(l.finalised));
            c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, "
                                     "sub_conta_id, debito, credito, reg_no, data) VALUES (%1, %2, 1, %3, %4, %5, %6, %7)")
                          .arg(++lineId)
                          .arg(entryId)
                          .arg(sub)
                          .arg(QLatin1String(l.debito), QLatin1String(l.credito),
                               l.regNo ? QLatin1String(l.regNo) : QLatin1String("NULL"),
                               *l.date ? text(l.date) : QStringLiteral("NULL")));
        }
    };
    const auto units = [](const QVariant& v) { return std::llround(v.toDouble() * 10000); };
    // The card's extract over every date: its totals, restarted at each opening line.
    const auto extract = [this](int subId) {
        const QDate from(2000, 1, 1), to(2099, 12, 31);
        const ado::Recordset opening = c.openRecordset(subaccounts::OpeningSql(c.dialect(), subId, from));
        ado::Recordset lines = c.openRecordset(subaccounts::LinesSql(c.dialect(), subId, from, to));
        const subaccounts::Extract x = subaccounts::BuildExtract(opening, lines);
        return std::pair<qint64, qint64>{x.debitos.units(), x.creditos.units()};
    };
    // The whole list, as the search list reads it, and one sub-account by its id and by
    // its full code, as the card and the line editor read it.
    const auto check = [&](int sub, const Case& k, const QHash<int, QVector<QVariant>>& whole) {
        const QVector<QVariant> listed = whole.value(sub);
        ASSERT_EQ(listed.size(), 3);
        EXPECT_EQ(units(listed[0]), std::llround(k.debito * 10000));
        EXPECT_EQ(units(listed[1]), std::llround(k.credito * 10000));
        EXPECT_EQ(units(listed[2]), std::llround((k.debito - k.credito) * 10000));
        // The extract lists the lines that have a date, the line's own or its entry's.
        if (std::all_of(k.lines.begin(), k.lines.end(), [](const Line& l) { return l.entryDate != nullptr; })) {
            const auto [debitos, creditos] = extract(sub);
            EXPECT_EQ(units(listed[0]), debitos) << "as the extract counts";
            EXPECT_EQ(units(listed[1]), creditos) << "as the extract counts";
        }
        for (const QString& where : {QStringLiteral("sub_conta_id = %1").arg(sub),
                                     QStringLiteral("codigo_completo = '12%1'").arg(sub, 4, 10, QLatin1Char('0'))}) {
            ado::Recordset r = c.openRecordset(QStringLiteral("SELECT debito, credito, saldo FROM vwZUR_VuvUdedez WHERE ") + where);
            ASSERT_EQ(r.recordCount(), 1) << where.toStdString();
            EXPECT_EQ(units(r.value(0)), units(listed[0])) << where.toStdString();
            EXPECT_EQ(units(r.value(1)), units(listed[1])) << where.toStdString();
            EXPECT_EQ(units(r.value(2)), units(listed[2])) << where.toStdString();
        }
    };
    const auto ownDates = [](const Case& k) {
        return std::all_of(k.lines.begin(), k.lines.end(), [](const Line& l) { return *l.date != '\0'; });
    };
    const int count = int(std::size(cases));
    for (const bool undated : {false, true}) {
        SCOPED_TRACE(undated ? "lines without a date of their own in the ledger" : "every line with a date of its own");
        for (int i = 0; i < count; ++i)
            if (ownDates(cases[i]) == !undated) load(i + 1, cases[i]);
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE data IS NULL")).toInt() > 0,
                  undated);
        QHash<int, QVector<QVariant>> whole;
        for (ado::Recordset r = c.openRecordset(QStringLiteral("SELECT sub_conta_id, debito, credito, saldo FROM vwZUR_VuvUdedez"));
             !r.eof(); r.moveNext())
            whole[r.value(0).toInt()] = {r.value(1), r.value(2), r.value(3)};
        for (int i = 0; i < count; ++i) {
            if (!undated && !ownDates(cases[i])) continue;
            SCOPED_TRACE(cases[i].name);
            check(i + 1, cases[i], whole);
        }
        EXPECT_EQ(whole.size(), undated ? count : std::count_if(std::begin(cases), std::end(cases), ownDates));
    }
}

// Three ledgers: a broker's books of several years, each opened on 1 January by an entry
// with a line on every sub-account; the same books whose openings hold only the
// sub-accounts with a balance; and one whose opening entries are a few among many on any
// day, so that most sub-accounts have no opening line or one far back, with drafts among
// its entries.
// Each sub-account's totals, in the whole list, and read alone by its id and by its full
// code as the card and the line editor read them, are its lines from its last opening
// line on, counted here from the generated ledger itself.
TEST_P(SchemaTest, SubAccountTotalsOfGeneratedLedgers) {
    ledger::Options yearly;
    yearly.accounts = 200;
    yearly.subAccounts = 300;
    yearly.lines = 6000;
    yearly.openings = 3;
    yearly.firstYear = 2022;
    // The openings hold only the sub-accounts with a balance: many sub-accounts have no
    // opening line, or their last one years back.
    ledger::Options balancesOnly = yearly;
    balancesOnly.absentShare = 67;
    ledger::Options scattered;
    scattered.accounts = 60;
    scattered.subAccounts = 30;
    scattered.lines = 40000;
    for (const ledger::Options& o : {yearly, balancesOnly, scattered}) {
        SCOPED_TRACE(o.openings == 0 ? "openings scattered" : o.absentShare > 0 ? "openings of balances only" : "yearly openings");
        const ledger::Ledger l = ledger::Generate(o);
        ledger::Load(l, c);
        // In the second, the open entries' lines lose their own date, as a draft's have
        // none: they count by their entry's, the same day.
        if (o.openings == 0)
            c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET data = NULL WHERE lancamento_id IN "
                                     "(SELECT lancamento_id FROM tbZUR_Vazideviriv WHERE finalizado = 0)"));
        // Every line is dated by its entry and has no number, and the loader numbers the
        // lines in their order: the extract's order is the entry's date, then the line's place.
        const int opening = 8;  // the generator's 'Abertura'
        ASSERT_EQ(l.journals[opening - 1].name, QStringLiteral("Abertura"));
        QVector<QVector<int>> linesOf(l.subAccounts.size());
        for (int i = 0; i < l.lines.size(); ++i)
            if (l.lines[i].subAccount >= 0) linesOf[l.lines[i].subAccount] << i;
        const auto date = [&l](int line) { return l.entries[l.lines[line].entry].date; };
        QHash<int, std::pair<qint64, qint64>> expected;
        for (int sub = 0; sub < l.subAccounts.size(); ++sub) {
            QVector<int> lines = linesOf[sub];
            std::stable_sort(lines.begin(), lines.end(), [&date](int a, int b) { return date(a) < date(b); });
            qsizetype from = 0;
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (l.entries[l.lines[lines[i]].entry].journal == opening) from = i;
            qint64 debit = 0, credit = 0;
            for (qsizetype i = from; i < lines.size(); ++i) {
                debit += l.lines[lines[i]].debit;
                credit += l.lines[lines[i]].credit;
            }
            expected[l.subAccounts[sub].id] = {debit, credit};
        }
        const auto units = [](const QVariant& v) { return util::Money::fromVariant(v).value_or(util::Money()).units(); };
        int listed = 0;
        for (ado::Recordset r = c.openRecordset(QStringLiteral("SELECT sub_conta_id, debito, credito, saldo FROM vwZUR_VuvUdedez"));
             !r.eof(); r.moveNext(), ++listed) {
            const auto [debit, credit] = expected.value(r.value(0).toInt());
            SCOPED_TRACE(r.value(0).toInt());
            EXPECT_EQ(units(r.value(1)), debit);
            EXPECT_EQ(units(r.value(2)), credit);
            EXPECT_EQ(units(r.value(3)), debit - credit);
        }
        EXPECT_EQ(listed, l.subAccounts.size());
        for (int sub = 0; sub < l.subAccounts.size(); sub += 7) {
            const ledger::SubAccount& a = l.subAccounts[sub];
            const auto [debit, credit] = expected.value(a.id);
            for (const QString& where : {QStringLiteral("sub_conta_id = %1").arg(a.id),
                                         QStringLiteral("codigo_completo = '%1'").arg(l.accounts[a.account].code + a.subcode)}) {
                SCOPED_TRACE(where.toStdString());
                ado::Recordset r = c.openRecordset(QStringLiteral("SELECT debito, credito, saldo FROM vwZUR_VuvUdedez WHERE ") + where);
                ASSERT_EQ(r.recordCount(), 1);
                EXPECT_EQ(units(r.value(0)), debit);
                EXPECT_EQ(units(r.value(1)), credit);
                EXPECT_EQ(units(r.value(2)), debit - credit);
            }
        }
    }
}

// A line may carry the id 0 (an import or a repair can write one). A sub-account without
// an opening line counts every line of its own and never another's, whatever ids the
// lines carry and whether or not lines without a date of their own are about: the whole
// list, each sub-account read alone by its id, and the lines counted again from the
// tables (ledger::TotalsFromLastOpening) agree.
TEST_P(SchemaTest, SubAccountsWithoutAnOpeningLineCountTheirOwnLines) {
    ledger::Options o;
    o.accounts = 60;
    o.subAccounts = 30;
    o.lines = 600;
    o.openings = 2;
    o.firstYear = 2023;
    ledger::Load(ledger::Generate(o), c);
    const QString openings = QStringLiteral(
        "(SELECT v.lancamento_id FROM tbZUR_Vazideviriv v JOIN tbZUR_Diario_Tipos j ON j.tipo_diario_id = "
        "v.tipo_diario_id WHERE lower(j.descrit) = 'abertura')");
    // Ten sub-accounts lose their opening lines; a line of another, dated mid-year, takes
    // the id 0.
    const QString without = QStringLiteral("(SELECT sub_conta_id FROM tbZUR_VuvUdedez ORDER BY sub_conta_id LIMIT 10)");
    c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id IN %1 AND lancamento_id IN %2")
                  .arg(without, openings));
    c.execute(QStringLiteral(
        "UPDATE tbZUR_Vazideviriv_Details SET diario_id = 0 WHERE diario_id = (SELECT MIN(d.diario_id) "
        "FROM tbZUR_Vazideviriv_Details d WHERE d.data >= '2024-06-01' AND d.sub_conta_id NOT IN %1)").arg(without));
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE diario_id = 0")).toInt(), 1);
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT sub_conta_id) FROM tbZUR_Vazideviriv_Details "
                                    "WHERE sub_conta_id IN %1").arg(without)).toInt(), 10);

    const auto units = [](const QVariant& v) { return util::Money::fromVariant(v).value_or(util::Money()).units(); };
    const auto agree = [&] {
        const auto expected = ledger::TotalsFromLastOpening(c);
        int listed = 0;
        for (ado::Recordset r = c.openRecordset(QStringLiteral("SELECT sub_conta_id, debito, credito, saldo FROM vwZUR_VuvUdedez"));
             !r.eof(); r.moveNext(), ++listed) {
            const qint64 id = r.value(0).toLongLong();
            SCOPED_TRACE(id);
            const auto [debit, credit] = expected.value(id);
            EXPECT_EQ(units(r.value(1)), debit) << "in the list";
            EXPECT_EQ(units(r.value(2)), credit) << "in the list";
            EXPECT_EQ(units(r.value(3)), debit - credit) << "in the list";
            ado::Recordset one = c.openRecordset(
                QStringLiteral("SELECT debito, credito, saldo FROM vwZUR_VuvUdedez WHERE sub_conta_id = %1").arg(id));
            ASSERT_EQ(one.recordCount(), 1);
            EXPECT_EQ(units(one.value(0)), debit) << "read alone";
            EXPECT_EQ(units(one.value(1)), credit) << "read alone";
            EXPECT_EQ(units(one.value(2)), debit - credit) << "read alone";
        }
        EXPECT_EQ(listed, scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt());
    };
    {
        SCOPED_TRACE("every line with a date of its own");
        agree();
    }
    // The open entries' lines lose their own date, as a draft's have none, one line of a
    // sub-account without an opening line among them.
    c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET data = NULL WHERE lancamento_id IN "
                             "(SELECT lancamento_id FROM tbZUR_Vazideviriv WHERE finalizado = 0) OR diario_id = "
                             "(SELECT MIN(diario_id) FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id IN %1)").arg(without));
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE data IS NULL AND sub_conta_id IN %1")
                         .arg(without)).toInt(), 0);
    {
        SCOPED_TRACE("lines without a date of their own");
        agree();
    }
}

// A receipt names its client from the contacts; a receipt without one still lists.
TEST_P(SchemaTest, ReceiptsViewNamesTheClient) {
    c.execute(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (7, 'Joana Simões')"));
    c.execute(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (8, NULL)"));
    const struct {
        int id;
        const char* contacto_id;
        QVariant nome;
    } cases[] = {{1, "7", QStringLiteral("Joana Simões")}, {2, "8", QVariant()}, {3, "99", QVariant()},
                 {4, "NULL", QVariant()}};
    for (const auto& k : cases)
        c.execute(QStringLiteral("INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, "
                                 "apolice_no, premio_total) VALUES (%1, %2, 3, 'R%1', 'AP', 10.5)")
                      .arg(k.id)
                      .arg(QLatin1String(k.contacto_id)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM vwClientes_Recibos")).toInt(), 4);
    for (const auto& k : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM vwClientes_Recibos WHERE recibo_id = %1").arg(k.id)), k.nome)
            << k.id;
}

// The four layout line types belong to every ledger; the table script run again over a
// ledger leaves its rows as they are.
TEST_P(SchemaTest, LayoutLineTypesComeWithTheTablesAndStay) {
    const auto types = [this] {
        QStringList out;
        for (ado::Recordset r = c.openRecordset(QStringLiteral(
                 "SELECT tipo_id, descrit FROM tbZUR_Balanco_Lumet_Tipos ORDER BY tipo_id"));
             !r.eof(); r.moveNext())
            out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
        return out;
    };
    EXPECT_EQ(types(), (QStringList{"1|Activo", "2|Passivo + Capital Próprio", "3|Custos e Perdas",
                                    "4|Proveitos e Ganhos - Resultados"}));
    c.execute(QStringLiteral("UPDATE tbZUR_Balanco_Lumet_Tipos SET descrit = 'Ativo' WHERE tipo_id = 1"));
    c.execute(QStringLiteral("DELETE FROM tbZUR_Balanco_Lumet_Tipos WHERE tipo_id = 4"));
    QFile f(testenv::sourceDir() + QStringLiteral("/database/%1/1.sql")
                                       .arg(GetParam() == testdb::Engine::Embedded ? "sqlite" : "postgres"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ado::runScript(c, QString::fromUtf8(f.readAll()));
    EXPECT_EQ(types(), (QStringList{"1|Ativo", "2|Passivo + Capital Próprio", "3|Custos e Perdas",
                                    "4|Proveitos e Ganhos - Resultados"}));
}

TEST_P(SchemaTest, SumsOfAmountsAreExact) {
    // 200,000 amounts whose binary sums drift; their exact total is known.
    const char* amounts[] = {"0.1", "1234.5678", "-0.0001", "0.35", "99999.9999", "-500.25", "0.0007", "7.77"};
    const qint64 units[] = {1000, 12345678, -1, 3500, 999999999, -5002500, 7, 77700};
    const int rows = 200000, perStatement = 1000;
    qint64 expected = 0;
    c.beginTrans();
    for (int start = 0; start < rows; start += perStatement) {
        QStringList values;
        for (int i = start; i < start + perStatement; ++i) {
            values << QStringLiteral("(%1, %2)").arg(i % 50).arg(QString::fromLatin1(amounts[i % 8]));
            expected += units[i % 8];
        }
        c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, debito) VALUES ") +
                  values.join(QLatin1Char(',')));
    }
    c.commitTrans();

    const double total = scalar(QStringLiteral("SELECT SUM(debito) AS total FROM tbZUR_Vazideviriv_Details")).toDouble();
    EXPECT_EQ(std::llround(total * 10000), expected);
    EXPECT_EQ(std::llround(total * 100), (expected + 50) / 100);

    // Per group too, and the groups add up to the total.
    ado::Recordset g = c.openRecordset(QStringLiteral(
        "SELECT lancamento_id, SUM(debito) AS total FROM tbZUR_Vazideviriv_Details GROUP BY lancamento_id"));
    qint64 groups = 0;
    for (; !g.eof(); g.moveNext()) groups += std::llround(g.value(1).toDouble() * 10000);
    EXPECT_EQ(groups, expected);

    EXPECT_FALSE(scalar(QStringLiteral("SELECT SUM(debito) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id < 0"))
                     .isValid());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT SUM(credito) FROM tbZUR_Vazideviriv_Details")).isValid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(lancamento_id) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 3"))
                  .toLongLong(),
              3 * (rows / 50));
}

TEST_P(SchemaTest, RunningSumsAreExact) {
    for (const char* v : {"0.1", "0.2", "0.3", "-0.6"})
        c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, debito) VALUES (1, %1)")
                      .arg(QString::fromLatin1(v)));
    ado::Recordset r = c.openRecordset(QStringLiteral(
        "SELECT SUM(debito) OVER (ORDER BY diario_id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS s "
        "FROM tbZUR_Vazideviriv_Details ORDER BY diario_id"));
    const double expected[] = {0.1, 0.3, 0.5, -0.3};
    for (double e : expected) {
        EXPECT_DOUBLE_EQ(r.value(0).toDouble(), e);
        r.moveNext();
    }
}

INSTANTIATE_ENGINES(SchemaTest);

// The schema's functions write nothing, so that a SELECT of any of them stays a read: each
// function of the server's scripts is STABLE or IMMUTABLE, but getdate(), volatile because
// it reads the clock. (The embedded engine's functions are the program's own, not its
// scripts'.)
TEST(SchemaFunctionsTest, NoneIsVolatileButTheClock) {
    testdb::skipWithoutEngine(testdb::Engine::Server);
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;

    QSet<QString> declared;
    static const QRegularExpression create(
        QStringLiteral("CREATE\\s+(?:OR\\s+REPLACE\\s+)?FUNCTION\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const QDir scripts(testenv::sourceDir() + QStringLiteral("/database/postgres"));
    for (const QString& name : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        QFile f(scripts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        for (auto m = create.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
            declared << m.next().captured(1).toLower();
    }
    ASSERT_TRUE(declared.contains(QStringLiteral("getdate")));

    const std::unique_ptr<testdb::TestDatabase> db = testdb::create(testdb::Engine::Server);
    ado::Connection c;
    c.open(db->program);
    // Every function of the database's schema but those of its extensions (citext's).
    ado::Recordset r = c.openRecordset(QStringLiteral(
        "SELECT p.proname::text AS name, p.provolatile::text AS volatility FROM pg_proc p "
        "WHERE p.pronamespace = current_schema()::regnamespace AND NOT EXISTS (SELECT 1 FROM pg_depend d "
        "WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e') ORDER BY 1"));
    QSet<QString> found;
    for (; !r.eof(); r.moveNext()) {
        const QString name = r.value(QStringLiteral("name")).toString();
        found << name.toLower();
        if (name != QLatin1String("getdate"))
            EXPECT_NE(r.value(QStringLiteral("volatility")).toString(), QStringLiteral("v")) << name.toStdString();
    }
    for (const QString& name : declared) EXPECT_TRUE(found.contains(name)) << name.toStdString();
}

}  // namespace
