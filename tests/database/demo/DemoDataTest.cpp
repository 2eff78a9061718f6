// The demonstration database: the four scripts load on both engines and give books that
// the windows, reports and year-end tools can work on: balanced, numbered, with the
// fixed rows the system looks for.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "Shared_Modules/Money.h"
#include "platform/dates/Dates.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testdb::Engine;
using util::Money;
using Strings = std::vector<std::string>;

QString scriptPath(Engine engine, int number) {
    return testenv::sourceDir() + QStringLiteral("/database/%1/%2.sql")
                                      .arg(engine == Engine::Embedded ? QStringLiteral("sqlite")
                                                                      : QStringLiteral("postgres"))
                                      .arg(number);
}

QByteArray scriptBytes(Engine engine, int number) {
    QFile f(scriptPath(engine, number));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Runs a script batch by batch; a failure names the script, the batch and its start.
void runScriptFile(ado::Connection& c, Engine engine, int number) {
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    const QStringList batches = ado::splitBatches(QString::fromUtf8(scriptBytes(engine, number)));
    for (int i = 0; i < batches.size(); ++i) {
        // The server refuses a query of comments alone (a script may hold nothing else yet).
        if (QString(batches[i]).remove(comment).trimmed().isEmpty()) continue;
        try {
            ado::runBatch(c, batches[i]);
        } catch (const err::Error& e) {
            throw err::Error(e.number(), QStringLiteral("%1.sql, batch %2: %3\n%4")
                                             .arg(number).arg(i + 1).arg(e.description(), batches[i].left(400)));
        }
    }
}

// Drops the demonstration databases after the last test, while Qt's drivers are loaded.
class DemoDatabases : public ::testing::Environment {
public:
    static DemoDatabases& instance() {
        static DemoDatabases* self = [] {
            auto* e = new DemoDatabases;
            ::testing::AddGlobalTestEnvironment(e);  // owned by GoogleTest
            return e;
        }();
        return *self;
    }
    void TearDown() override { built.clear(); }
    QMap<int, std::shared_ptr<testdb::TestDatabase>> built;
};

// One demonstration database per engine for the whole program: tables and views from
// the fixture, then the procedures (when there are any) and the data.
testdb::TestDatabase& demo(Engine engine) {
    std::shared_ptr<testdb::TestDatabase>& db = DemoDatabases::instance().built[int(engine)];
    if (!db) {
        db = testdb::create(engine);
        ado::Connection c;
        c.open(db->program);
        if (QFile::exists(scriptPath(engine, 3))) runScriptFile(c, engine, 3);
        runScriptFile(c, engine, 4);
    }
    return *db;
}

Money money(const QVariant& v) {
    return Money::fromVariant(v).value_or(Money());
}

class DemoDataTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_THROW(c.open(demo(GetParam()).program));
        year = c.serverDate().date().year();
    }
    QVariant scalar(const QString& sql) { return c.openRecordset(sql).value(0); }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // Rows of a query as "a|b|c" texts, for messages that name the offenders.
    Strings rows(const QString& sql) {
        Strings out;
        ado::Recordset r = c.openRecordset(sql);
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            QStringList cells;
            for (int i = 0; i < r.fieldCount(); ++i) cells << r.value(i).toString();
            out.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        return out;
    }
    ado::Connection c;
    int year = 0;
};

// The wizard reads the scripts line by line as 8-bit text and never runs what follows the
// last GO of the last script; the test fixture reads them as UTF-8. ASCII text with every
// statement closed by a GO line reads the same both ways.
TEST(DemoDataScript, IsAsciiAndEndsWithAGoLine) {
    for (Engine engine : {Engine::Embedded, Engine::Server}) {
        const QByteArray bytes = scriptBytes(engine, 4);
        SCOPED_TRACE(scriptPath(engine, 4).toStdString());
        ASSERT_FALSE(bytes.isEmpty());
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            ASSERT_TRUE(b < 128 && (b >= 32 || b == '\r' || b == '\n')) << "byte " << int(b);
        }
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));  // CR LF line ends only
        const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        int last = lines.size() - 1;
        while (last >= 0 && lines[last].trimmed().isEmpty()) --last;
        ASSERT_GE(last, 0);
        EXPECT_EQ(lines[last].trimmed().toUpper(), QStringLiteral("GO"));
    }
}

TEST_P(DemoDataTest, LoadsWithRowsInEveryTable) {
    const char* tables[] = {"tbFechos", "tbZUR_Balanco_Lumet", "tbZUR_Balanco_Lumet_Tipos", "tbZUR_Contadores",
                            "tbZUR_Contas", "tbZUR_Diario_Tipos", "tbZUR_Vazideviriv",
                            "tbZUR_Vazideviriv_Codigos", "tbZUR_Vazideviriv_Details", "tbZUR_VuvUdedez",
                            "tbClientes", "tbContactos", "tbContactos_Comunicacoes", "tbContactos_ContasCorrentes",
                            "tbContactos_ContasCorrentes_Tipos", "tbContactos_Totais_Acumulados", "tbEmpresas",
                            "tbGroups", "tbGroups_Users_Links", "tbSeguradoras", "tbUsers", "tbVersao"};
    for (const char* t : tables)
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) AS no FROM %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS no FROM tbVersao")), 1);
    // Accented texts arrive whole.
    EXPECT_EQ(scalar(QStringLiteral("SELECT descrit FROM tbZUR_Contas WHERE codigo = '12'")).toString(),
              QStringLiteral("Depósitos à ordem"));
    // The demonstration login is a user, in groups, with a permission code.
    EXPECT_EQ(rows(QStringLiteral("SELECT u.code, COUNT(*) FROM tbUsers u JOIN tbGroups_Users_Links l "
                                  "ON l.user_id = u.user_id JOIN tbGroups g ON g.group_id = l.group_id "
                                  "WHERE u.descrit = 'sa' GROUP BY u.code")),
              Strings{"U01|2"});
}

TEST_P(DemoDataTest, EveryViewAnswersWithRows) {
    const char* views[] = {"vwClientes_Recibos", "vwTaxas_Iva", "vwContactos_Comunicacoes", "vwZUR_Contas",
                           "vwZUR_Vazideviriv", "vwZUR_Vazideviriv_Details", "vwZUR_VuvUdedez"};
    for (const char* v : views)
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) AS no FROM %1").arg(QLatin1String(v))), 0) << v;
    // Lines on the VAT map show their rate as a fraction.
    EXPECT_EQ(money(scalar(QStringLiteral("SELECT MAX(iva_tx) FROM vwZUR_Vazideviriv_Details WHERE iva = 1")))
                  .toString(QLatin1Char('.')),
              "0.23");
    EXPECT_EQ(rows(QStringLiteral("SELECT tx FROM vwTaxas_Iva ORDER BY tx DESC")).size(), 4);
    // A receipt behind a posted entry, with the insurer's contact.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details d JOIN vwClientes_Recibos r "
                                   "ON r.recibo_id = d.related_id JOIN tbSeguradoras s "
                                   "ON s.contacto_id = r.seguradora_id WHERE d.tipo_id = 1 "
                                   "AND d.credito <> 0")),
              count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE tipo_id = 1 "
                                   "AND credito <> 0")));
}

TEST_P(DemoDataTest, FinalisedEntriesBalanceAndAreNumbered) {
    // Every entry has lines, on accounts and sub-accounts that exist.
    EXPECT_EQ(rows(QStringLiteral("SELECT v.lancamento_id FROM tbZUR_Vazideviriv v LEFT JOIN "
                                  "tbZUR_Vazideviriv_Details d ON d.lancamento_id = v.lancamento_id "
                                  "GROUP BY v.lancamento_id HAVING COUNT(d.diario_id) < 2")),
              Strings());
    EXPECT_EQ(rows(QStringLiteral("SELECT d.diario_id FROM tbZUR_Vazideviriv_Details d "
                                  "LEFT JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = d.sub_conta_id "
                                  "WHERE s.sub_conta_id IS NULL OR s.conta_id <> d.conta_id")),
              Strings());
    // Debits equal credits in every entry, finalised or open.
    EXPECT_EQ(rows(QStringLiteral("SELECT lancamento_id, SUM(debito), SUM(credito) FROM "
                                  "tbZUR_Vazideviriv_Details GROUP BY lancamento_id "
                                  "HAVING SUM(debito) <> SUM(credito)")),
              Strings());
    // Finalised lines: the previous year, numbered once each, with snapshots of the
    // current texts; open lines: this year, not numbered.
    const QString prev = QString::number(year - 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT d.diario_id FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Vazideviriv v "
                                  "ON v.lancamento_id = d.lancamento_id JOIN vwZUR_Vazideviriv_Details w "
                                  "ON w.diario_id = d.diario_id WHERE v.finalizado = 1 AND (d.reg_no IS NULL "
                                  "OR d.ano <> %1 OR year(d.data) <> %1 OR d.data <> v.data "
                                  "OR d.conta <> w.conta_list OR d.conta_descrit <> w.conta_descrit_list "
                                  "OR d.sub_conta <> w.sub_conta_list "
                                  "OR d.sub_conta_descrit <> w.sub_conta_descrit_list "
                                  "OR (v.sistema = 0 AND d.codigo_completo <> w.codigo_completo_list))")
                       .arg(prev)),
              Strings());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT reg_no FROM tbZUR_Vazideviriv_Details "
                                   "WHERE reg_no IS NOT NULL GROUP BY reg_no HAVING COUNT(*) > 1) t")),
              0);
    ado::Recordset open = c.openRecordset(QStringLiteral(
        "SELECT COUNT(*) AS n, MIN(year(d.data)) AS y0, MAX(year(d.data)) AS y1, COUNT(d.reg_no) AS numbered "
        "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id "
        "WHERE v.finalizado = 0"));
    EXPECT_GT(open.value(QStringLiteral("n")).toInt(), 0);
    EXPECT_EQ(open.value(QStringLiteral("y0")).toInt(), year);
    EXPECT_EQ(open.value(QStringLiteral("y1")).toInt(), year);
    EXPECT_EQ(open.value(QStringLiteral("numbered")).toInt(), 0);
    // A finalised header carries its credit total (posted ones: the movement's amount).
    EXPECT_EQ(rows(QStringLiteral("SELECT v.lancamento_id FROM tbZUR_Vazideviriv v JOIN tbZUR_Vazideviriv_Details d "
                                  "ON d.lancamento_id = v.lancamento_id WHERE v.finalizado = 1 "
                                  "AND v.sistema = 0 GROUP BY v.lancamento_id, v.valor "
                                  "HAVING SUM(d.credito) <> v.valor")),
              Strings());
}

TEST_P(DemoDataTest, CountersFollowTheNumbersUsed) {
    const int next = count(QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no'"));
    const int used = count(QStringLiteral("SELECT MAX(reg_no) FROM tbZUR_Vazideviriv_Details"));
    EXPECT_EQ(next, used + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE reg_no IS NOT NULL")),
              used);  // 1 to used, no gaps
    EXPECT_EQ(count(QStringLiteral("SELECT contador FROM tbZUR_Contadores WHERE nome = 'ano'")), year - 1);
    // New rows take identities past the ones written by the script.
    c.beginTrans();
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (codigo, descrit) VALUES ('9', 'x')"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (valor, finalizado) VALUES (0, 0)"));
    const int entry = c.lastIdentity().toInt();
    c.rollbackTrans();
    EXPECT_GT(entry, count(QStringLiteral("SELECT MAX(lancamento_id) FROM tbZUR_Vazideviriv")));
}

// Totals per class, to the cent: the same on both engines, and debits equal credits.
TEST_P(DemoDataTest, ClassTotalsAgreeOnBothEngines) {
    const QString sql = QStringLiteral(
        "SELECT substr(c.codigo, 1, 1) AS classe, SUM(d.debito) AS debitos, SUM(d.credito) AS creditos "
        "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Contas c ON c.conta_id = d.conta_id "
        "GROUP BY substr(c.codigo, 1, 1) ORDER BY substr(c.codigo, 1, 1)");
    auto totals = [&](ado::Connection& cn) {
        Strings out;
        Money deb, cre;
        ado::Recordset r = cn.openRecordset(sql);
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            const Money d = money(r.value(QStringLiteral("debitos"))), k = money(r.value(QStringLiteral("creditos")));
            deb += d;
            cre += k;
            out.push_back((r.value(QStringLiteral("classe")).toString() + QLatin1Char(' ') +
                           d.rounded(2).toString(QLatin1Char('.')) + QLatin1Char(' ') +
                           k.rounded(2).toString(QLatin1Char('.')))
                              .toStdString());
        }
        EXPECT_EQ(deb.toString().toStdString(), cre.toString().toStdString());
        return out;
    };
    const Strings here = totals(c);
    // Every class moves but 3: a broker keeps no inventories.
    EXPECT_EQ(here.size(), 7u) << ::testing::PrintToString(here);
    if (GetParam() == Engine::Server) {
        ado::Connection embedded;
        embedded.open(demo(Engine::Embedded).program);
        EXPECT_EQ(here, totals(embedded));
    }
}

// The trial balance of last year's books: the class rows balance, whatever its kind.
TEST_P(DemoDataTest, LastYearsTrialBalanceBalances) {
    for (const char* procedure : {"spGET_BALANCETE_NORMAL", "spGET_BALANCETE_ENCERRAMENTO"}) {
        SCOPED_TRACE(procedure);
        ado::Recordset r = c.openProcedure(
            QLatin1String(procedure),
            {QStringLiteral("%1-01-01 00:00:00").arg(year - 1), QStringLiteral("%1-12-31 23:59:59").arg(year - 1), 1,
             4, 1, QStringLiteral("1"), QStringLiteral("99999")});
        Money deb, cre, debAc, creAc;
        int classes = 0;
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            if (r.value(QStringLiteral("codigo")).toString().trimmed().size() != 1) continue;
            ++classes;
            deb += money(r.value(QStringLiteral("debitos")));
            cre += money(r.value(QStringLiteral("creditos")));
            debAc += money(r.value(QStringLiteral("debitos_ac")));
            creAc += money(r.value(QStringLiteral("creditos_ac")));
        }
        EXPECT_GE(classes, 6);
        EXPECT_FALSE(deb.isZero());
        EXPECT_EQ(deb, cre);
        EXPECT_EQ(debAc, creAc);
    }
}

TEST_P(DemoDataTest, FixedRowsTheSystemLooksFor) {
    for (const char* j : {"Encerramento", "Abertura"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Diario_Tipos WHERE descrit = '%1'")
                            .arg(QLatin1String(j))),
                  1)
            << j;
    EXPECT_EQ(rows(QStringLiteral("SELECT tipo_id FROM tbZUR_Balanco_Lumet_Tipos WHERE descrit IS NOT NULL "
                                  "ORDER BY tipo_id")),
              (Strings{"1", "2", "3", "4"}));
    // Layout lines: prefix by type, parents present, assignable lines not aggregates.
    EXPECT_EQ(rows(QStringLiteral("SELECT l.codigo FROM tbZUR_Balanco_Lumet l WHERE "
                                  "substr(l.codigo, 1, 1) <> CASE l.tipo_id WHEN 1 THEN 'A' WHEN 2 THEN 'P' "
                                  "WHEN 3 THEN 'C' ELSE 'G' END OR (len(l.codigo) > 2 AND NOT EXISTS "
                                  "(SELECT 1 FROM tbZUR_Balanco_Lumet p WHERE p.codigo = "
                                  "substr(l.codigo, 1, len(l.codigo) - 2))) OR len(l.codigo) % 2 <> 0 "
                                  "OR (l.atribuicao = 1 AND l.formula IS NOT NULL)")),
              Strings());
    for (int t = 1; t <= 4; ++t)
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Balanco_Lumet WHERE tipo_id = %1 "
                                       "AND atribuicao = 1").arg(t)),
                  0)
            << t;
    // Account links: to assignable lines of the right types; tipo_id from the deciding line.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT c.codigo FROM tbZUR_Contas c LEFT JOIN tbZUR_Balanco_Lumet a ON a.codigo = c.conta_activo "
                  "LEFT JOIN tbZUR_Balanco_Lumet p ON p.codigo = c.conta_passivo WHERE "
                  "(c.conta_activo IS NOT NULL AND (a.atribuicao IS NULL OR a.atribuicao <> 1 OR a.tipo_id NOT IN (1, 3))) "
                  "OR (c.conta_passivo IS NOT NULL AND (p.atribuicao IS NULL OR p.atribuicao <> 1 "
                  "OR p.tipo_id NOT IN (2, 4))) "
                  "OR c.tipo_id <> COALESCE(a.tipo_id, p.tipo_id, 0)")),
              Strings());
    // Accounts that swing between asset and liability carry both links.
    for (const char* code : {"12", "2111", "2211", "2432"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Contas WHERE codigo = '%1' AND atribuicao = 1 "
                                       "AND conta_activo IS NOT NULL AND conta_passivo IS NOT NULL")
                            .arg(QLatin1String(code))),
                  1)
            << code;
    // The statements' net-result ranges hold the right accounts.
    EXPECT_EQ(rows(QStringLiteral("SELECT codigo FROM tbZUR_Contas WHERE codigo >= '8181' AND codigo <= '818199' "
                                  "ORDER BY codigo")),
              Strings{"8181"});
    EXPECT_EQ(rows(QStringLiteral("SELECT codigo FROM tbZUR_Contas WHERE codigo >= '8121' AND codigo <= '81219' "
                                  "ORDER BY codigo")),
              Strings{"8121"});
}

// Year closing: every sub-account it closes finds a target sub-account through its own or
// an ancestor's apuramento, and the chain of targets ends under 818.
TEST_P(DemoDataTest, ClosingTargetsLeadUnder818) {
    ado::Recordset accounts = c.openRecordset(QStringLiteral("SELECT codigo, apuramento FROM tbZUR_Contas"));
    QMap<QString, QString> target;
    for (accounts.moveFirst(); !accounts.eof(); accounts.moveNext())
        target[accounts.value(QStringLiteral("codigo")).toString()] =
            accounts.value(QStringLiteral("apuramento")).toString().trimmed();
    ado::Recordset subs = c.openRecordset(QStringLiteral("SELECT codigo, codigo_completo FROM vwZUR_VuvUdedez"));
    QMap<QString, QString> accountOf;  // full code -> account code
    for (subs.moveFirst(); !subs.eof(); subs.moveNext())
        accountOf[subs.value(QStringLiteral("codigo_completo")).toString()] = subs.value(QStringLiteral("codigo")).toString();
    auto closed = [](const QString& code) {
        return code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('7')) ||
               (code.startsWith(QLatin1Char('8')) && !code.startsWith(QStringLiteral("818")) &&
                !code.startsWith(QStringLiteral("89")));
    };
    auto targetOf = [&](const QString& code) {
        for (int n = code.size(); n >= 1; --n)
            if (!target.value(code.left(n)).isEmpty()) return target.value(code.left(n));
        return QString();
    };
    int checked = 0;
    for (auto it = accountOf.cbegin(); it != accountOf.cend(); ++it) {
        QString account = it.value();
        for (int step = 0; closed(account) && step < 5; ++step) {
            const QString t = targetOf(account);
            ASSERT_TRUE(accountOf.contains(t)) << it.key().toStdString() << " -> '" << t.toStdString() << "'";
            account = accountOf.value(t);
        }
        EXPECT_TRUE(account.startsWith(QStringLiteral("818")) || !closed(it.value())) << it.key().toStdString();
        checked += closed(it.value());
    }
    EXPECT_GT(checked, 10);
}

// Integration types: the repair tool's plan (legs in order), with journals and accounts.
TEST_P(DemoDataTest, IntegrationTypesFollowTheirPlans) {
    const struct {
        int tipo;
        int kind2;           // 1 firm, 3 insurer
        bool clientDebit;    // first pair
        bool secondPair;
    } plans[] = {{1, 3, true, false},   {3, 3, false, false},  {7, 1, false, false},
                 {9, 1, true, false},   {11, 3, false, false}, {17, 3, false, false},
                 {18, 3, false, false}, {37, 3, true, false},  {118, 3, true, true}};
    for (const auto& p : plans) {
        SCOPED_TRACE(p.tipo);
        ado::Recordset t = c.openRecordset(
            QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_id = %1").arg(p.tipo));
        ASSERT_EQ(t.recordCount(), 1);
        auto text = [&](const char* f) { return t.value(QLatin1String(f)).toString().trimmed(); };
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Diario_Tipos WHERE tipo_diario_id = %1")
                            .arg(t.value(QStringLiteral("tipo_diario_id")).toInt())),
                  1);
        EXPECT_EQ(t.value(QStringLiteral("conta1_tipo")).toInt(), 2);
        EXPECT_EQ(t.value(QStringLiteral("conta2_tipo")).toInt(), p.kind2);
        // Leg 1 is a debit exactly when contacto1_debito is filled; leg 2 the other side.
        EXPECT_EQ(!text("contacto1_debito").isEmpty(), p.clientDebit);
        EXPECT_EQ(!text("contacto2_credito").isEmpty(), p.clientDebit);
        const bool second = !text("contacto1_debito_2").isEmpty() || !text("contacto1_credito_2").isEmpty();
        EXPECT_EQ(second, p.secondPair);
        if (second) {
            EXPECT_FALSE(text("contacto1_credito_2").isEmpty());  // then client credit, insurer debit
            EXPECT_FALSE(text("contacto2_debito_2").isEmpty());
        }
        for (const char* f : {"contacto1_debito", "contacto1_credito", "contacto2_debito", "contacto2_credito",
                              "contacto1_debito_2", "contacto1_credito_2", "contacto2_debito_2",
                              "contacto2_credito_2"})
            if (!text(f).isEmpty())
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Contas WHERE codigo = '%1'").arg(text(f))),
                          1)
                    << f;
    }
    // Sub-accounts made by posting: the contact's name (or the firm's system text), the
    // kind's remark, and a full code of 11 characters.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT s.codigo_completo FROM vwZUR_VuvUdedez s LEFT JOIN tbContactos n ON n.contacto_id = s.contacto_id "
                  "LEFT JOIN tbEmpresas e ON e.contacto_id = s.contacto_id "
                  "LEFT JOIN tbClientes k ON k.contacto_id = s.contacto_id "
                  "LEFT JOIN tbSeguradoras g ON g.contacto_id = s.contacto_id WHERE s.system = 1 AND NOT ("
                  "len(s.codigo_completo) = 11 AND ("
                  "(e.empresa_id IS NOT NULL AND s.descrit = 'Subconta do Sistema' AND s.obs IS NULL) OR "
                  "(k.cliente_id IS NOT NULL AND s.descrit = n.nome_union AND s.obs = 'Segurado') OR "
                  "(g.seguradora_id IS NOT NULL AND s.descrit = n.nome_union AND s.obs = 'Companhia de Seguros')))")),
              Strings());
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez WHERE system = 1")), 10);
    // The company is the first firm, and posted entries name their type and journal.
    EXPECT_EQ(rows(QStringLiteral("SELECT v.lancamento_id FROM tbZUR_Vazideviriv v LEFT JOIN "
                                  "tbContactos_ContasCorrentes_Tipos t ON t.tipo_id = v.tipo_id "
                                  "WHERE v.sistema = 1 AND (t.tipo_id IS NULL OR t.tipo_diario_id <> v.tipo_diario_id)")),
              Strings());
}

// The desk and the closings, around the database's clock.
TEST_P(DemoDataTest, IssuesAndClosingsAroundToday) {
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes WHERE estado_id <= 1 "
                                   "AND datahora <= GETDATE()")),
              1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes WHERE estado_id <= 1 "
                                   "AND datahora > GETDATE()")),
              1);
    for (int state : {2, 3})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes WHERE estado_id = %1").arg(state)),
                  0);
    // What the demonstration user's permission filter lets through.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM vwContactos_Comunicacoes WHERE estado_id <=1 AND "
                                   "datahora <= GETDATE() AND ( (user_code Like '%U011%'  OR group_code LIKE "
                                   "'%G011%'  OR group_code LIKE '%G021%' )  AND (user_code NOT LIKE '%U012%'  "
                                   "AND group_code NOT LIKE '%G012%'  AND group_code NOT LIKE '%G022%' ))")),
              0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM tbContactos_Comunicacoes WHERE substr(mensagem, 1, 6) = '{\\rtf1'")),
              0);
    // The closing in force is 30 November of last year, after the older one and before the open entries,
    // so December and the year-end entries dated 31-12 and 01-01 can still be finalised.
    const QDateTime closed =
        scalar(QStringLiteral("SELECT MAX(data) AS max_data FROM tbFechos WHERE (anulado is null OR anulado = 0)"))
            .toDateTime();
    const QDateTime now = c.serverDate();
    EXPECT_EQ(closed, dates::At(QDate(now.date().year() - 1, 11, 30)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbFechos WHERE anulado = 1")), 1);
    const QDateTime firstOpen = scalar(QStringLiteral("SELECT MIN(data) FROM tbZUR_Vazideviriv WHERE finalizado = 0"))
                                    .toDateTime();
    EXPECT_GT(firstOpen.date(), closed.date());
}

// The desk's pane: every communication says who received it (a user) and its state; those
// about a client or an insurer name it, the others have no contact.
TEST_P(DemoDataTest, CommunicationsNameReceiverStateAndContact) {
    EXPECT_EQ(rows(QStringLiteral("SELECT v.comunicacao_id FROM vwContactos_Comunicacoes v LEFT JOIN tbUsers u "
                                  "ON u.descrit = v.recebido_por WHERE u.user_id IS NULL OR v.estado IS NULL")),
              Strings());
    EXPECT_EQ(rows(QStringLiteral("SELECT m.comunicacao_id FROM tbContactos_Comunicacoes m "
                                  "LEFT JOIN tbClientes k ON k.contacto_id = m.contacto_id "
                                  "LEFT JOIN tbSeguradoras g ON g.contacto_id = m.contacto_id "
                                  "WHERE m.contacto_id IS NOT NULL AND k.contacto_id IS NULL AND g.contacto_id IS NULL")),
              Strings());
    EXPECT_EQ(rows(QStringLiteral("SELECT estado, COUNT(contacto), COUNT(*) - COUNT(contacto) FROM "
                                  "vwContactos_Comunicacoes GROUP BY estado ORDER BY estado")),
              (Strings{"Por resolver|4|4", "Resolvido|2|0", "Respondido|1|1"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT contacto FROM vwContactos_Comunicacoes WHERE comunicacao_id = 7")).toString(),
              QStringLiteral("Minerva Companhia de Seguros, S.A."));
}

// The wizard runs all four scripts again on a database that exists: the data starts afresh.
TEST_P(DemoDataTest, RunningTheDataAgainGivesTheSameBooks) {
    const QString census = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details) AS l, (SELECT COUNT(*) FROM tbZUR_VuvUdedez) AS s, "
        "(SELECT SUM(debito) FROM tbZUR_Vazideviriv_Details) AS d, "
        "(SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no') AS r");
    const Strings before = rows(census);
    ASSERT_NO_THROW(runScriptFile(c, GetParam(), 4));
    EXPECT_EQ(rows(census), before);
}

INSTANTIATE_ENGINES(DemoDataTest);

}  // namespace
