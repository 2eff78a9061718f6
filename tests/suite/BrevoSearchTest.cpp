#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/com/Com.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostReads.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/SearchComponent.h"
#include "tests/support/TestDatabase.h"

namespace {

const QString kShared = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ");

// A few rows of each listed table; ids fixed so the lists can be compared.
const char* const kRows[] = {
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '2211', 'Clientes')",
    "INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (2, '6221', 'Rendas')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (1, 1, '0002', 0, 'Cliente B')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (2, 1, '0001', 0, 'Cliente A')",
    "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (3, 2, '0001', 0, 'Senhorio')",
    "INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (1, 'Diversos')",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, obs, valor, finalizado)"
    " VALUES (1, '2012-01-10 00:00:00', 'D1', 1, 'ana', 'Janeiro', 1234.5, 1)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, obs, valor, finalizado)"
    " VALUES (2, '2012-03-05 00:00:00', 'D2', 1, 'ana', 'Março', 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, obs, valor, finalizado)"
    " VALUES (3, '2013-02-01 00:00:00', 'D3', 1, 'ana', NULL, 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, obs, valor, finalizado)"
    " VALUES (4, NULL, 'D4', 1, 'ana', NULL, 0, 0)",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, descrit, debito, credito, reg_no, data)"
    " VALUES (1, 1, 1, 2, 'Venda', 1234.5, 0, 7, '2012-01-10 00:00:00')",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, descrit, debito, credito, reg_no, data)"
    " VALUES (2, 1, 2, 3, 'Renda', 0, 1234.5, 8, '2012-01-10 00:00:00')",
    "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, descrit, debito, credito, data)"
    " VALUES (3, 2, 1, 1, 'Outra', 10, 0, '2012-03-05 00:00:00')",
    "INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code)"
    " VALUES (1, 0, '2012-01-01 09:00:00', 'Ligar ao cliente', 'Antes das dez', 'U11', 'G11')",
    "INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code)"
    " VALUES (2, 1, '2012-06-01 09:00:00', 'Rever o balancete', NULL, 'U11', '')",
    "INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code)"
    " VALUES (3, 2, '2012-07-01 09:00:00', 'Respondido', NULL, 'U11', '')",
    "INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code)"
    " VALUES (4, 0, '2099-01-01 09:00:00', 'Futuro', NULL, 'U11', '')",
    "INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, user_code, group_code)"
    " VALUES (5, 0, '2012-02-01 09:00:00', 'De outro', NULL, 'U21', '')",
    "INSERT INTO tbContactos (contacto_id, nome_union) VALUES (70, 'Joana Simões')",
    "INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total,"
    " created_date, data_pag_ult) VALUES (11, 70, 80, '2012/0011', 'AU-77', 310.2, '2012-02-01 00:00:00', NULL)",
    "INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total,"
    " created_date, data_pag_ult) VALUES (12, 70, 80, '2012/0012', 'AU-77', 95, '2012-05-01 00:00:00',"
    " '2012-05-20 00:00:00')",
    "INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total,"
    " created_date, data_pag_ult) VALUES (13, 71, 80, '2012/0013', 'VD-1', 1200, NULL, NULL)",
};

class BrevoSearchTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        ado::Connection c;
        c.open(db->program);
        for (const char* table : {"tbZUR_Contas", "tbZUR_VuvUdedez", "tbZUR_Diario_Tipos", "tbZUR_Vazideviriv",
                                  "tbZUR_Vazideviriv_Details", "tbContactos_Comunicacoes", "tbContactos",
                                  "tbClientes_Recibos"})
            c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        for (const char* sql : kRows) c.execute(QString::fromUtf8(sql));

        // The settings as the main program leaves them: Shared\PEQ names the branch.
        QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
        testsupport::searchReaches(db->program, QStringLiteral("ZUR"));
        if (HasFatalFailure()) return;
        reportlog::clear();
        search = com::createObject(QStringLiteral("Brevo_Search.General"));
    }
    void TearDown() override { search.reset(); }

    bool login(const QString& user, const QString& password) {
        return com::call(search.get(), "Login", {user, sm::EncriptSerial(password)}).toBool();
    }
    bool loginAsUser() { return login(db->user.user, db->user.password); }
    void list(const QString& code, const QVariant& where, const QString& progId = QString()) {
        com::call(search.get(), "Pesquisar",
                  {code, true, progId, com::missing(), where, com::missing(), com::missing(),
                   QVariant::fromValue<QObject*>(nullptr), 0, 0, 0});
    }
    QWidget* window() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmPesquisa") return w;
        return nullptr;
    }
    QTreeWidget* tree() const { return window() ? window()->findChild<QTreeWidget*>("ListView1") : nullptr; }
    // The keys of the listed rows, in order.
    QStringList keys() const {
        QStringList out;
        for (int i = 0; tree() && i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    QStringList row(int i) const {
        QStringList out;
        for (int c = 0; c < tree()->columnCount(); ++c) out << tree()->topLevelItem(i)->text(c);
        return out;
    }
    QString status() const { return window()->findChild<QStatusBar*>("StatusBar1")->currentMessage(); }

    testdb::TestDatabase* db = nullptr;
    com::Object search;
};

// A refused login answers False and tells nothing: the caller decides. A list asked for
// all the same is not shown: one box says why, in the refusal's words.
TEST_P(BrevoSearchTest, LoginRefusesAWrongPasswordThenAcceptsTheRightOne) {
    ui::script::clear();
    EXPECT_FALSE(login(db->user.user, QStringLiteral("errada")));
    EXPECT_FALSE(login(QStringLiteral("ninguem"), db->user.password));
    EXPECT_FALSE(com::call(search.get(), "Login").toBool());
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
    list("ZUR_VUVUDEDEZ", QString());
    EXPECT_EQ(window(), nullptr);
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, "Pesquisa de Vuvudedez");
    EXPECT_TRUE(ui::script::shown()[0].text.startsWith(
        "A lista «Pesquisa de Vuvudedez» não foi lida: o servidor da base de dados recusou a entrada: "))
        << ui::script::shown()[0].text.toStdString();
    EXPECT_TRUE(ui::script::shown()[0].text.contains("«ninguem»") || GetParam() == testdb::Engine::Embedded)
        << ui::script::shown()[0].text.toStdString();
    EXPECT_TRUE(ui::script::shown()[0].text.endsWith("Nada foi alterado. Pode pedi-la de novo."));
    EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
    reportlog::clear();
    ui::script::clear();

    EXPECT_TRUE(loginAsUser());
    list("ZUR_VUVUDEDEZ", QString());
    EXPECT_EQ(keys().size(), 3);
    // A later refused login keeps the component logged in.
    EXPECT_FALSE(login(db->user.user, QStringLiteral("errada")));
    list("ZUR_VUVUDEDEZ", QString());
    EXPECT_EQ(keys().size(), 3);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

// The sub-accounts' list counts a sub-account's lines from its opening line on: 100
// debit and 30 credit of 2024, restated by the opening of 2025 as 70, then 5 more, show
// 75,00; a sub-account without an opening line (Cliente A) shows all its lines.
TEST_P(BrevoSearchTest, TheSubAccountsListCountsFromTheOpeningLine) {
    ado::Connection c;
    c.open(db->program);
    for (const char* sql : {
             "INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (2, 'Abertura')",
             "INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES (4, 1, '0003', 0, 'Cliente C')",
             "INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, lancamento_no, tipo_diario_id, created_by, valor, finalizado)"
             " VALUES (10, '2024-03-01 00:00:00', 'D10', 1, 'ana', 130, 1), (11, '2025-01-01 00:00:00', 'A1', 2, 'ana', 70, 1),"
             " (12, '2025-02-01 00:00:00', 'D12', 1, 'ana', 5, 1)",
             "INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, sub_conta_id, descrit, debito, credito,"
             " reg_no, data) VALUES (10, 10, 1, 4, 'Venda', 100, 0, 20, '2024-03-01 00:00:00'),"
             " (11, 10, 1, 4, 'Recebimento', 0, 30, 21, '2024-06-01 00:00:00'),"
             " (12, 11, 1, 4, 'Abertura', 70, 0, 22, '2025-01-01 00:00:00'),"
             " (13, 12, 1, 4, 'Venda', 5, 0, 23, '2025-02-01 00:00:00')"})
        c.execute(QString::fromUtf8(sql));
    ASSERT_TRUE(loginAsUser());
    list("ZUR_VUVUDEDEZ", QStringLiteral("conta_id = 1"));
    ASSERT_EQ(keys(), (QStringList{"#2", "#1", "#4"}));
    EXPECT_EQ(row(2).mid(0, 6).join(" | ").toStdString(), "22110003 | Cliente C | Clientes | 75,00 | 0,00 | 75,00");
    EXPECT_EQ(row(0).mid(0, 6).join(" | ").toStdString(), "22110001 | Cliente A | Clientes | 1.234,50 | 0,00 | 1.234,50");
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

// A setting missing answers False quietly; a database that is not there cannot be read,
// and is told, once each time.
TEST_P(BrevoSearchTest, LoginNeedsTheSharedBranchAndItsFiveValues) {
    // How each Login is told: the boxes' texts, and as many log lines.
    const auto told = [] {
        QStringList out;
        for (const ui::Shown& b : ui::script::shown()) out << b.text;
        EXPECT_EQ(reportlog::reports().size(), out.size()) << reportlog::reports().join("\n").toStdString();
        ui::script::clear();
        reportlog::clear();
        return out;
    };
    const QString missing =
        GetParam() == testdb::Engine::Server ? QStringLiteral("a base de dados «nenhuma» não existe no servidor")
                                             : QStringLiteral("a base de dados não existe no servidor");
    const QStringList notThere{QStringLiteral("A leitura não foi feita: o servidor da base de dados recusou a entrada: ") +
                               missing + QStringLiteral(". Nada foi alterado. Pode pedi-la de novo.")};
    ui::script::clear();
    ASSERT_TRUE(sm::DefinirValorString(sm::SettingsKey("ZUR"), "dtInitialCatalog", "nenhuma"));
    EXPECT_FALSE(loginAsUser());
    EXPECT_EQ(told(), notThere);
    // Another branch named under Shared\PEQ is the one read.
    const QString key = sm::SettingsKey(QStringLiteral("OUTRO"));
    ASSERT_TRUE(sm::DefinirValorString(key, "dtDataSource", db->program.dataSource));
    ASSERT_TRUE(sm::DefinirValorString(key, "dtInitialCatalog", db->program.initialCatalog));
    ASSERT_TRUE(sm::DefinirValorString(key, "dtSecurityInfo", "False"));
    ASSERT_TRUE(sm::DefinirValorString(key, "dtUser", db->program.user));
    EXPECT_FALSE(loginAsUser());  // still no branch OUTRO in Shared\PEQ: ZUR's missing database
    EXPECT_EQ(told(), notThere);
    ASSERT_TRUE(sm::DefinirValorString(kShared, "DataServer", "OUTRO"));
    EXPECT_FALSE(loginAsUser());  // its dtPassword is missing
    EXPECT_EQ(told(), QStringList());
    ASSERT_TRUE(sm::DefinirValorString(key, "dtPassword", sm::EncriptSerial(db->program.password)));
    EXPECT_TRUE(loginAsUser());
    list("ZUR_VUVUDEDEZ", QString());
    EXPECT_EQ(keys().size(), 3);
    EXPECT_EQ(told(), QStringList());
}

TEST_P(BrevoSearchTest, EachCodeListsTheRowsOfItsViewThatMeetTheFilter) {
    ASSERT_TRUE(loginAsUser());
    struct Case {
        const char* code;
        const char* where;
        QStringList keys;
        QString title;
        QStringList firstRow;
    };
    const Case cases[] = {
        {"ZUR_VUVUDEDEZ", "conta_id = 1", {"#2", "#1"}, "Pesquisa de Vuvudedez",
         {"22110001", "Cliente A", "Clientes", "1.234,50", "0,00", "1.234,50"}},
        {"ZUR_VUVUDEDEZ", "", {"#2", "#1", "#3"}, "Pesquisa de Vuvudedez", {}},
        {"ZUR_VAZIDEVIRIV", "data >= '2012-01-01 00:00:00' AND data < '2013-01-01 00:00:00'", {"#2", "#1"},
         "Pesquisa de Documentos", {"05-03-2012", "D2", "Diversos", "Março", "", "0,00"}},
        {"ZUR_VAZIDEVIRIV", "", {"#3", "#2", "#1", "#4"}, "Pesquisa de Documentos", {}},
        {"ZUR_VAZIDEVIRIV_DETAILS", "lancamento_id = 1", {"#2", "#1"}, "Pesquisa de Revuzavovev",
         {"10-01-2012", "D1", "8", "62210001", "Renda", "0,00", "1.234,50"}},
        // The program's own pending-issues condition for a user with code U1.
        {"COM01", "estado_id <=1 AND datahora <= GETDATE() AND ( (user_code Like '%U1%' ) )", {"#2", "#1"},
         "Assuntos Pendentes", {"01-06-2012 09:00:00", "Rever o balancete"}},
        {"com01", "( (user_code Like '%U2%' ) )", {"#5"}, "Assuntos Pendentes", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " WHERE " + c.where);
        list(c.code, QString::fromUtf8(c.where));
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(window()->windowTitle(), c.title);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(status(), c.keys.size() == 1 ? QString("1 registo") : QString("%1 registos").arg(c.keys.size()));
        // The leading columns of the first row (COM01's state and contact belong to the suite).
        if (!c.firstRow.isEmpty())
            EXPECT_EQ(row(0).mid(0, c.firstRow.size()).join(" | ").toStdString(),
                      c.firstRow.join(" | ").toStdString());
    }
    // An omitted or Null condition lists everything, like the empty one.
    list("ZUR_VAZIDEVIRIV_DETAILS", com::missing());
    EXPECT_EQ(keys(), (QStringList{"#3", "#2", "#1"}));
    list("ZUR_VAZIDEVIRIV_DETAILS", QVariant());
    EXPECT_EQ(keys().size(), 3);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

TEST_P(BrevoSearchTest, ABrokenFilterGivesAnEmptyListAndIsReported) {
    ASSERT_TRUE(loginAsUser());
    const char* const broken[] = {
        "conta_id = = 1",
        "coluna_que_nao_existe = 1",
        // A user of no group: the program's condition ends in "AND ".
        "estado_id <=1 AND datahora <= GETDATE() AND ",
        // One condition only: a second statement is never run.
        "1 = 1; DELETE FROM tbZUR_VuvUdedez",
        "1 = 1); DELETE FROM tbZUR_VuvUdedez; SELECT (1",
        // A comment and a line break around the second statement: still one statement,
        // and nothing a condition holds can change the data.
        "1 = 1) -- '\n; DELETE FROM tbZUR_VuvUdedez; --'",
        "1 = 1) -- '\r\n; DELETE FROM tbZUR_VuvUdedez; --'",
        "1 = 1) /* ' */; DELETE FROM tbZUR_VuvUdedez; -- '",
        "1 = 1) -- '\n; COMMIT; DELETE FROM tbZUR_VuvUdedez; --'",
    };
    for (const char* where : broken) {
        SCOPED_TRACE(where);
        list("ZUR_VUVUDEDEZ", QString());
        ASSERT_EQ(keys().size(), 3);
        reportlog::clear();
        list("ZUR_VUVUDEDEZ", QString::fromUtf8(where));
        EXPECT_TRUE(keys().isEmpty());
        EXPECT_EQ(status(), "0 registos");
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith("Brevo Software|Brevo_Search|frmPesquisa|Pesquisar|Error Number = "))
            << reports[0].toStdString();
        ado::Connection c;
        c.open(db->program);
        EXPECT_EQ(c.openRecordset("SELECT count(*) FROM tbZUR_VuvUdedez").value(0).toLongLong(), 3);
        // Only the list window is up: nothing told the user.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) EXPECT_EQ(w->objectName(), "frmPesquisa");
    }
    // A semicolon inside a quoted text is part of the condition.
    list("ZUR_VUVUDEDEZ", "descrit <> 'a;b'");
    EXPECT_EQ(keys().size(), 3);
}

TEST_P(BrevoSearchTest, DoubleClickOpensTheRowThroughTheCallersClass) {
    ASSERT_TRUE(loginAsUser());
    list("COM01", "estado_id <=1", "Pelvin.General");
    ASSERT_EQ(keys(), (QStringList{"#4", "#2", "#5", "#1"}));
    // The oldest issue: its message, which the view does not carry, comes from the table.
    emit tree()->itemDoubleClicked(tree()->topLevelItem(3), 0);
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao" && w->isVisible()) opened = w;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Comunicação nº 1");
    EXPECT_EQ(opened->findChild<QLineEdit*>("FXAssunto")->text(), "Ligar ao cliente");
    EXPECT_EQ(opened->findChild<QPlainTextEdit*>("FXMensagem")->toPlainText(), "Antes das dez");

    // A class that cannot be created: nothing happens, nothing is reported.
    list("ZUR_VUVUDEDEZ", "", "Nao.Existe");
    emit tree()->itemDoubleClicked(tree()->topLevelItem(0), 0);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

TEST_P(BrevoSearchTest, AListWindowOpensAsWideAsItsColumnsWithinTheScreen) {
    ASSERT_TRUE(loginAsUser());
    ado::Connection c;
    c.open(db->program);
    c.execute("UPDATE tbZUR_Vazideviriv_Details SET descrit = 'Prémio de seguro multirriscos habitação, "
              "apólice MR-2012-00451, fracção do segundo semestre' WHERE diario_id = 1");
    list("ZUR_VAZIDEVIRIV_DETAILS", QString());
    QWidget* w = window();
    ASSERT_NE(w, nullptr);
    QTreeWidget* t = tree();
    int columns = 0;
    for (int i = 0; i < t->columnCount(); ++i) columns += t->columnWidth(i);
    const int screen = w->screen()->availableGeometry().width();
    if (columns + 60 <= screen) {
        EXPECT_LE(columns, t->viewport()->width());  // every column whole, Débito and Crédito too
    } else {
        EXPECT_EQ(w->width(), screen);  // as wide as the screen allows
    }
    EXPECT_GT(w->width(), 720);
    EXPECT_LE(w->width(), screen);
    // Resizable by the user, and a later list keeps the size it was given.
    w->resize(500, 300);
    list("ZUR_VAZIDEVIRIV_DETAILS", QString());
    EXPECT_EQ(w->size(), QSize(500, 300));
}

// A list whose read is cut while it waits (its server process ended, as a restart ends
// it): one box titled as the list and one line in the error log, both in the list's own
// words whatever its caption ("A lista «Assuntos Pendentes» não foi lida: …"), each list
// once and by each way it is asked for; a list not open yet, or closed by the user, is not
// opened empty, one open and read again says it was not read rather than "0 registos", a
// pick answers no row. Asked again, it lists its rows.
// Only a server's link is lost.
class BrevoSearchLostTest : public BrevoSearchTest {};

TEST_P(BrevoSearchLostTest, AListCutWhileItWaitsIsToldInItsOwnWordsAndNeverShownAsEmpty) {
    ASSERT_TRUE(loginAsUser());
    const QString lost = QStringLiteral(" não foi lida: a ligação à base de dados perdeu-se. Nada foi alterado. Pode "
                                        "pedi-la de novo.");
    enum class Asked { Opened, ReadAgain, ClosedBefore, Picked };
    const struct {
        const char* caption;
        const char* code;
        const char* table;
        Asked asked;
        int rows;
    } cases[] = {
        {"Pesquisa de Vuvudedez", "ZUR_VUVUDEDEZ", "tbZUR_VuvUdedez", Asked::Opened, 3},
        {"Pesquisa de Documentos", "ZUR_VAZIDEVIRIV", "tbZUR_Vazideviriv", Asked::Opened, 4},
        {"Pesquisa de Revuzavovev", "ZUR_VAZIDEVIRIV_DETAILS", "tbZUR_Vazideviriv_Details", Asked::Opened, 3},
        {"Assuntos Pendentes", "COM01", "tbContactos_Comunicacoes", Asked::Opened, 5},
        {"Pesquisa de Recibos", "ZELMORA_PREMIOS", "tbClientes_Recibos", Asked::Opened, 3},
        {"Pesquisa de Vuvudedez", "ZUR_VUVUDEDEZ", "tbZUR_VuvUdedez", Asked::ReadAgain, 3},
        {"Assuntos Pendentes", "COM01", "tbContactos_Comunicacoes", Asked::ReadAgain, 5},
        {"Pesquisa de Documentos", "ZUR_VAZIDEVIRIV", "tbZUR_Vazideviriv", Asked::ClosedBefore, 4},
        {"Pesquisa de Recibos", "ZELMORA_PREMIOS", "tbClientes_Recibos", Asked::Picked, 3},
    };
    const char* const askedNames[] = {"", " read again", " closed before", " picked"};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.caption) + askedNames[int(k.asked)]);
        const QString caption = QString::fromUtf8(k.caption);
        search.reset();
        search = com::createObject(QStringLiteral("Brevo_Search.General"));
        ASSERT_TRUE(loginAsUser());
        if (k.asked == Asked::ReadAgain || k.asked == Asked::ClosedBefore) list(k.code, QString());
        if (k.asked == Asked::ClosedBefore) {
            ASSERT_NE(window(), nullptr);
            window()->close();
        }
        ui::script::clear();
        reportlog::clear();
        QVariant picked;
        {
            lostlinks::ReadCutWhileWaiting cut(db->program, {QLatin1String(k.table)});
            if (k.asked == Asked::ReadAgain)
                com::call(search.get(), "RemoteKey");
            else if (k.asked == Asked::Picked)
                picked = com::call(search.get(), "Pesquisar",
                                   {k.code, false, com::missing(), com::missing(), QString(), com::missing(),
                                    com::missing(), QVariant::fromValue<QObject*>(nullptr), 0, 0, 0});
            else
                list(k.code, QString());
            EXPECT_EQ(cut.ended(), 1);
        }
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].title, caption);
        EXPECT_EQ(ui::script::shown()[0].text, QStringLiteral("A lista «") + caption + QStringLiteral("»") + lost);
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
        EXPECT_TRUE(reports[0].contains(QStringLiteral("A lista «") + caption +
                                        QStringLiteral("» não foi lida: a ligação à base de dados perdeu-se.")))
            << reports[0].toStdString();
        switch (k.asked) {
        case Asked::ReadAgain:
            ASSERT_NE(window(), nullptr);
            EXPECT_TRUE(keys().isEmpty());
            EXPECT_EQ(status(), QStringLiteral("Não foi lida: a ligação à base de dados perdeu-se."));
            break;
        case Asked::ClosedBefore:
            ASSERT_NE(window(), nullptr);
            EXPECT_FALSE(window()->isVisible());
            break;
        case Asked::Picked:
            EXPECT_EQ(picked.toLongLong(), 0);
            [[fallthrough]];
        case Asked::Opened:
            EXPECT_EQ(window(), nullptr);
            break;
        }
        ui::script::clear();
        list(k.code, QString());
        EXPECT_TRUE(ui::script::shown().isEmpty());
        EXPECT_EQ(keys().size(), k.rows);
        EXPECT_TRUE(window()->isVisible());
    }
}

// A row double-clicked whose own read is cut while it waits: one box in the list's words,
// the error log once, and no window opened on the list's copy of the row.
TEST_P(BrevoSearchLostTest, ARowWhoseReadIsCutIsNotOpened) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao") w->close();
    ASSERT_TRUE(loginAsUser());
    list("COM01", "estado_id <=1", "Pelvin.General");
    ASSERT_EQ(keys().size(), 4);
    ui::script::clear();
    reportlog::clear();
    {
        lostlinks::ReadCutWhileWaiting cut(db->program, {QStringLiteral("tbContactos_Comunicacoes")});
        emit tree()->itemDoubleClicked(tree()->topLevelItem(3), 0);
        EXPECT_EQ(cut.ended(), 1);
    }
    EXPECT_EQ(ui::script::shown().size(), 1);
    for (const ui::Shown& b : ui::script::shown())
        EXPECT_EQ(b.title + "|" + b.text, "Assuntos Pendentes|A comunicação não foi lida: a ligação à base de dados "
                                          "perdeu-se. Nada foi alterado. Pode pedi-la de novo.");
    EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "frmComunicacao" && w->isVisible());

    // Asked again, it opens.
    QCoreApplication::processEvents();
    ui::script::clear();
    emit tree()->itemDoubleClicked(tree()->topLevelItem(3), 0);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao" && w->isVisible()) opened = w;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->findChild<QPlainTextEdit*>("FXMensagem")->toPlainText(), "Antes das dez");
    opened->close();
}

// The component whose connection cannot be opened at Login: its program's server stopped
// (nothing listens at its address), the database at its own connection limit, or a
// server with every connection taken. Login answers False and tells it once, with a line
// in the error log; a list asked for afterwards, in a later action, opens no window and
// shows no rows as read: one box and one log line in the list's own words; a pick shows
// nothing to pick from and answers 0. Once the server is there again, the list asked for
// again is read, with no box.
class BrevoSearchUnopenedTest : public BrevoSearchTest {
protected:
    static void adminRuns(const QString& sql) {
        ado::Connection admin;
        admin.open(testdb::serverAdmin());
        admin.execute(sql);
    }
};

TEST_P(BrevoSearchUnopenedTest, NoListIsShownAsReadAndEachAskIsToldOnce) {
    const QString again = QStringLiteral(". Nada foi alterado. Pode pedi-la de novo");
    const QString lost = QStringLiteral("a ligação à base de dados perdeu-se");
    const QString refused = QStringLiteral("o servidor da base de dados recusou a entrada: ");
    const QString limit =
        refused + QStringLiteral("a base de dados «%1» atingiu o seu limite de ligações simultâneas").arg(db->name);
    const QString full = refused + ado::serverFullReason();

    lostlinks::ServerAway stopped;
    std::unique_ptr<testdb::PrivateServer> crowded;
    std::vector<std::unique_ptr<ado::Connection>> taken;
    ado::ConnectionValues clerk;
    enum class Where { Stopped, DatabaseLimit, ServerFull };
    const struct {
        const char* name;
        Where where;
        bool picked;
        QString cause;      // in the boxes and the log, in place of the lost link's words
        bool heldOff;       // the list, asked for at once, is held off ("… daqui a N segundos.")
    } cases[] = {
        {"the server stopped", Where::Stopped, false, lost, true},
        {"the database at its connection limit", Where::DatabaseLimit, false, limit, false},
        {"the database at its connection limit, picked", Where::DatabaseLimit, true, limit, false},
        {"the server with every connection taken, picked", Where::ServerFull, true, full, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ado::forgetLostLinkTold();
        search.reset();
        search = com::createObject(QStringLiteral("Brevo_Search.General"));
        ado::ConnectionValues user = db->user;
        switch (k.where) {
        case Where::Stopped:
            testsupport::searchCase(db->program, &stopped);
            user.dataSource = stopped.dataSource();
            break;
        case Where::DatabaseLimit:
            adminRuns(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT 0").arg(db->name));
            break;
        case Where::ServerFull:
            // Every connection an ordinary login may take, taken; then the hold-off of
            // the last refusal let pass, so that the Login tries.
            crowded = std::make_unique<testdb::PrivateServer>(QStringLiteral("-c max_connections=5"));
            if (!crowded->unavailable().isEmpty()) GTEST_SKIP() << crowded->unavailable().toStdString();
            clerk = crowded->admin();
            clerk.user = QStringLiteral("contab_clerk");
            clerk.password = testdb::randomPassword();
            {
                ado::Connection a;
                a.open(crowded->admin());
                a.execute(QStringLiteral("CREATE ROLE contab_clerk LOGIN PASSWORD '%1'").arg(clerk.password));
            }
            for (int i = 0; i < 8; ++i) {
                auto c = std::make_unique<ado::Connection>();
                try {
                    c->open(clerk);
                } catch (const ado::OpenFailure&) {
                    break;
                }
                taken.push_back(std::move(c));
            }
            ASSERT_FALSE(taken.empty());
            ASSERT_LT(taken.size(), 8u);
            QThread::msleep(ado::ReopenHoldOffMs);
            testsupport::searchReaches(clerk);
            user = clerk;
            break;
        }
        const auto limitGone = qScopeGuard([&] {
            if (k.where == Where::DatabaseLimit)
                adminRuns(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db->name));
        });
        ui::script::clear();
        reportlog::clear();

        EXPECT_FALSE(login(user.user, user.password));
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].title, "Pesquisa");
        EXPECT_EQ(ui::script::shown()[0].text,
                  QStringLiteral("A leitura não foi feita: ") + k.cause + again + QStringLiteral("."));
        ASSERT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
        EXPECT_TRUE(reportlog::reports()[0].startsWith("Brevo Software|Brevo_Search|General|Login|"))
            << reportlog::reports()[0].toStdString();

        // Asked for in a later action: not shown, told in the list's words.
        ui::script::clear();
        reportlog::clear();
        if (k.picked) {
            int shown = 0;
            QTimer::singleShot(0, [&shown] { shown += QApplication::activeModalWidget() != nullptr; });
            EXPECT_EQ(com::call(search.get(), "Pesquisar",
                                {"ZUR_VUVUDEDEZ", false, com::missing(), com::missing(), QString(), com::missing(),
                                 com::missing(), QVariant::fromValue<QObject*>(nullptr), 0, 0, 0})
                          .toInt(),
                      0);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown, 0);
        } else {
            list("ZUR_VUVUDEDEZ", QString());
        }
        EXPECT_EQ(window(), nullptr);
        ASSERT_EQ(ui::script::shown().size(), 1);
        const QString box = ui::script::shown()[0].text;
        EXPECT_EQ(ui::script::shown()[0].title, "Pesquisa de Vuvudedez");
        EXPECT_TRUE(box.startsWith(QStringLiteral("A lista «Pesquisa de Vuvudedez» não foi lida: ") + k.cause + again))
            << box.toStdString();
        EXPECT_EQ(box.contains(QStringLiteral(" daqui a ")), k.heldOff) << box.toStdString();
        ASSERT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
        EXPECT_TRUE(reportlog::reports()[0].contains(QStringLiteral("A lista «Pesquisa de Vuvudedez» não foi lida: ")))
            << reportlog::reports()[0].toStdString();

        // The server there again: the list is read, with no box.
        if (k.where == Where::ServerFull) continue;
        if (k.where == Where::Stopped) {
            QThread::msleep(ado::ReopenHoldOffMs);
            stopped.back();
        } else {
            adminRuns(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db->name));
        }
        ui::script::clear();
        reportlog::clear();
        list("ZUR_VUVUDEDEZ", QString());
        EXPECT_TRUE(ui::script::shown().isEmpty());
        EXPECT_EQ(keys().size(), 3);
        EXPECT_EQ(status(), "3 registos");
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
    }
}

INSTANTIATE_ENGINES(BrevoSearchTest);
INSTANTIATE_TEST_SUITE_P(Engines, BrevoSearchLostTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, BrevoSearchUnopenedTest, ::testing::Values(testdb::Engine::Server),
                         testdb::engineName);

// The pick call as the line editor and the repair tool make it: ComClasse left out or
// False, no class. `act` runs on the modal pick window once it is up (a queued lambda);
// it sees the keys listed and answers the window.
struct Picked {
    QVariant answer;
    QStringList keys;
    QString title;
    bool shown = false;
};

class BrevoSearchPickTest : public BrevoSearchTest {
protected:
    Picked pick(const QVariant& comClasse, const QString& code, const QVariant& where,
                const std::function<void(QDialog*, QTreeWidget*)>& act) {
        Picked p;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            p.shown = true;
            p.title = dialog->windowTitle();
            auto* list = dialog->findChild<QTreeWidget*>("ListView1");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                p.keys << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
            act(dialog, list);
        });
        p.answer = com::call(search.get(), "Pesquisar",
                             {code, comClasse, com::missing(), com::missing(), where, com::missing(),
                              com::missing(), QVariant::fromValue<QObject*>(nullptr), 0, 0, 0});
        return p;
    }
    static void press(QWidget* w, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
    }
    static void select(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    static void click(QDialog* d, const char* name) { d->findChild<QPushButton*>(name)->click(); }
};

TEST_P(BrevoSearchPickTest, EachCodeAnswersTheChosenRowsKey) {
    ASSERT_TRUE(loginAsUser());
    const struct {
        const char* code;
        const char* where;
        QStringList keys;
        const char* title;
        int row;
        int answer;
    } cases[] = {
        {"ZUR_VUVUDEDEZ", "conta_id = 1", {"#2", "#1"}, "Pesquisa de Vuvudedez", 1, 1},
        {"ZUR_VUVUDEDEZ", "", {"#2", "#1", "#3"}, "Pesquisa de Vuvudedez", 2, 3},
        {"ZUR_VAZIDEVIRIV", "finalizado = 0", {"#3", "#2", "#4"}, "Pesquisa de Documentos", 1, 2},
        {"ZUR_VAZIDEVIRIV_DETAILS", "lancamento_id = 1", {"#2", "#1"}, "Pesquisa de Revuzavovev", 0, 2},
        {"COM01", "estado_id = 2", {"#3"}, "Assuntos Pendentes", 0, 3},
        // Receipts, newest first, an undated one last.
        {"ZELMORA_PREMIOS", "", {"#12", "#11", "#13"}, "Pesquisa de Recibos", 1, 11},
        {"zelmora_premios", "nome = 'JOANA SIMÕES'", {"#12", "#11"}, "Pesquisa de Recibos", 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " WHERE " + c.where);
        for (const QVariant& comClasse : {com::missing(), QVariant(false), QVariant()}) {
            const Picked p = pick(comClasse, c.code, QString::fromUtf8(c.where), [&](QDialog* d, QTreeWidget* l) {
                select(l, c.row);
                click(d, "cmdOK");
            });
            EXPECT_TRUE(p.shown);
            EXPECT_EQ(p.title, QString::fromUtf8(c.title));
            EXPECT_EQ(p.keys, c.keys);
            EXPECT_EQ(p.answer.toInt(), c.answer);
        }
    }
    // The receipts' columns: numbers, the client's name, the premium and the dates.
    pick(false, "ZELMORA_PREMIOS", "recibo_id = 12", [&](QDialog* d, QTreeWidget* l) {
        QStringList row;
        for (int i = 0; i < l->columnCount(); ++i) row << l->topLevelItem(0)->text(i);
        EXPECT_EQ(row.join(" | ").toStdString(), "2012/0012 | AU-77 | Joana Simões | 95,00 | 01-05-2012 | 20-05-2012");
        click(d, "cmdCancelar");
    });
    // Nothing was opened and no list window was left behind.
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

TEST_P(BrevoSearchPickTest, EnterAndDoubleClickChooseCancelEscapeAndClosingGiveZero) {
    ASSERT_TRUE(loginAsUser());
    const struct {
        const char* how;
        std::function<void(QDialog*, QTreeWidget*)> act;
        int answer;
    } cases[] = {
        {"Enter in the list", [](QDialog*, QTreeWidget* l) { select(l, 1); press(l, Qt::Key_Return); }, 1},
        {"keypad Enter", [](QDialog*, QTreeWidget* l) { select(l, 0); press(l, Qt::Key_Enter); }, 2},
        {"double click",
         [](QDialog*, QTreeWidget* l) { emit l->itemDoubleClicked(l->topLevelItem(2), 0); }, 3},
        {"first row offered", [](QDialog* d, QTreeWidget*) { click(d, "cmdOK"); }, 2},
        {"Cancelar", [](QDialog* d, QTreeWidget* l) { select(l, 1); click(d, "cmdCancelar"); }, 0},
        {"Escape", [](QDialog*, QTreeWidget* l) { select(l, 1); press(l, Qt::Key_Escape); }, 0},
        {"closed", [](QDialog* d, QTreeWidget* l) { select(l, 1); d->close(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Picked p = pick(com::missing(), "ZUR_VUVUDEDEZ", QString(), c.act);
        EXPECT_TRUE(p.shown);
        EXPECT_EQ(p.answer.toInt(), c.answer);
    }
}

TEST_P(BrevoSearchPickTest, NoListGivesZero) {
    const auto okFirst = [](QDialog* d, QTreeWidget* l) {
        if (l->topLevelItemCount()) select(l, 0);
        click(d, "cmdOK");
    };
    // Not logged in: no list to pick from, told once.
    ui::script::clear();
    Picked p = pick(com::missing(), "ZUR_VUVUDEDEZ", QString(), okFirst);
    EXPECT_FALSE(p.shown);
    EXPECT_EQ(p.answer.toInt(), 0);
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text, "A lista «Pesquisa de Vuvudedez» não foi lida: a ligação à base de dados "
                                           "perdeu-se. Nada foi alterado. Pode pedi-la de novo.");
    EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
    QCoreApplication::processEvents();  // the queued look for a pick window, which never came

    ASSERT_TRUE(loginAsUser());
    // A failing condition: an empty list, reported, answer 0; an unknown code lists nothing.
    for (const char* where : {"conta_id = = 1", "1 = 1; DELETE FROM tbZUR_VuvUdedez"}) {
        reportlog::clear();
        p = pick(false, "ZUR_VUVUDEDEZ", QString::fromUtf8(where), okFirst);
        EXPECT_TRUE(p.keys.isEmpty()) << where;
        EXPECT_EQ(p.answer.toInt(), 0) << where;
        EXPECT_EQ(reportlog::reports().size(), 1) << where;
    }
    p = pick(false, "NAO_EXISTE", QString(), okFirst);
    EXPECT_TRUE(p.keys.isEmpty());
    EXPECT_EQ(p.answer.toInt(), 0);
    // Every sub-account is still there.
    p = pick(false, "ZUR_VUVUDEDEZ", QString(), okFirst);
    EXPECT_EQ(p.keys.size(), 3);
}

INSTANTIATE_ENGINES(BrevoSearchPickTest);


}  // namespace
