// Automatic posting on both engines: the movements and their totals, the entry each
// integration type makes (accounts, sides, amounts, numbers, sub-accounts), the
// posting's own errors, and a failure at any write leaving the database as it was.
#include <gtest/gtest.h>

#include <functional>

#include "main/yearend/Posting.h"
#include "platform/error/Error.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/ClosingRace.h"

namespace {

using namespace yearendfix;
using util::Money;

// Parses a decimal text such as "1234.5" into Money; the texts the tests pass are plain decimals,
// and the result is taken without a check.
Money m(const char* text) { return *Money::fromText(QString::fromLatin1(text)); }

// One leg of a transaction: the contact it books, and its debit and credit as texts that post()
// turns into Money with m().
struct Call {
    int contact;
    const char* debit;
    const char* credit;
};

// Records the legs of one transaction; the answer of the last.
bool post(int type, const std::vector<Call>& legs, const QString& description = QStringLiteral("Recibo nº 1, Apólice nº 2"),
          int related = 900, const QDateTime& when = QDateTime(QDate(2024, 3, 5), QTime(14, 30))) {
    // An empty list of legs makes no call, so the answer is false.
    bool ok = false;
    // Each leg is its own WriteInContasCorrentes call. An earlier leg answers true while the
    // transaction is still gathering, so only the last answer tells whether the entry was posted.
    for (const Call& c : legs)
        ok = yearend::WriteInContasCorrentes(c.contact, type, related, m(c.debit), m(c.credit), description, QString(),
                                             when);
    return ok;
}

// The entry lines in reg_no order, one "a|b|c" text per row, the form the expected lists below are
// written in.
QStringList lines() {
    return rows(QStringLiteral("SELECT reg_no, ano, conta, conta_descrit, sub_conta, sub_conta_descrit, debito, credito, "
                               "descrit, ref, tipo_id, related_id, data FROM tbZUR_Vazideviriv_Details ORDER BY reg_no"));
}
// The entry headers in the order they were made, so first() is the oldest.
QStringList headers() {
    return rows(QStringLiteral("SELECT data, tipo_diario_id, created_by, obs, valor, finalizado, sistema, tipo_id "
                               "FROM tbZUR_Vazideviriv ORDER BY lancamento_id"));
}
// Sub-accounts joined to their account, so a row names the account code rather than its id.
QStringList subAccounts() {
    return rows(QStringLiteral("SELECT c.codigo, s.subcodigo, s.system, s.descrit, s.obs, s.contacto_id, s.created_date, "
                               "s.created_by FROM tbZUR_VuvUdedez s JOIN tbZUR_Contas c ON c.conta_id = s.conta_id "
                               "ORDER BY s.sub_conta_id"));
}
// What the posting writes (not the movements).
QStringList postingSnapshot() {
    // Every column of the four tables the posting writes, each in key order. Comparing two
    // snapshots catches any row added, changed or removed, the counters included; the movements
    // are left out.
    return rows(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv ORDER BY lancamento_id")) +
           rows(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Details ORDER BY diario_id")) +
           rows(QStringLiteral("SELECT * FROM tbZUR_VuvUdedez ORDER BY sub_conta_id")) +
           rows(QStringLiteral("SELECT * FROM tbZUR_Contadores ORDER BY nome"));
}

class PostingTest : public YearEndTest {
protected:
    // Seeding is skipped when the base fixture skipped or failed, since there is then no database
    // to seed.
    void SetUp() override {
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seedPosting();
    }
};

TEST_P(PostingTest, MovementsAndTheirTotalsAreExact) {
    // A contact whose debit total is Null keeps it Null.
    exec("INSERT INTO tbContactos_Totais_Acumulados (contacto_id, tdebitos, tcreditos) VALUES (21, null, 5)");
    // The apostrophe in the description checks that the text reaches the database as plain text.
    const QString description = QStringLiteral("Recibo nº 12'3, Apólice nº 7");
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    // The last argument sets created_by for this movement only; the other movements carry the
    // session user, "ana".
    EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 1, 900, m("0.1"), Money(), description, "", when,
                                                QStringLiteral("o'brien")));
    // After the first of type 1's two legs, the transaction is still gathering.
    EXPECT_TRUE(yearend::CurrentTransaction().collecting);
    EXPECT_TRUE(yearend::WriteInContasCorrentes(21, 1, 900, Money(), m("0.1"), description, "", when));
    // The second leg completes the pair: the entry is posted and the gathering ends.
    EXPECT_FALSE(yearend::CurrentTransaction().collecting);
    EXPECT_TRUE(post(1, {{11, "1234.5", "0"}, {21, "0", "1234.5"}}));
    // Movements are stored at midnight of the given day, while the entry keeps 14:30:15.
    EXPECT_EQ(rows("SELECT contacto_id, tipo_id, related_id, data, debito, credito, descrit, created_by "
                   "FROM tbContactos_ContasCorrentes ORDER BY movimento_id"),
              (QStringList{"11|1|900|2024-03-05 00:00:00|0.1|0|Recibo nº 12'3, Apólice nº 7|o'brien",
                           "21|1|900|2024-03-05 00:00:00|0|0.1|Recibo nº 12'3, Apólice nº 7|ana",
                           "11|1|900|2024-03-05 00:00:00|1234.5|0|Recibo nº 1, Apólice nº 2|ana",
                           "21|1|900|2024-03-05 00:00:00|0|1234.5|Recibo nº 1, Apólice nº 2|ana"}));
    // Worked totals: contact 11 gets debits 0.1 + 1234.5 = 1234.6 in a new row. Contact 21 gets
    // credits 5 + 0.1 + 1234.5 = 1239.6, and its null debit total stays null.
    EXPECT_EQ(rows("SELECT contacto_id, tdebitos, tcreditos FROM tbContactos_Totais_Acumulados ORDER BY contacto_id"),
              (QStringList{"11|1234.6|0", "21|null|1239.6"}));
    // The entry keeps the time of day; the description goes in as plain text.
    EXPECT_EQ(headers().first(), "2024-03-05 14:30:15|8|ana|Emissão de Recibo : Recibo nº 12'3, Apólice nº 7|0.1|1|1|1");
    EXPECT_EQ(lines().first(),
              "1|2024|2111|Clientes c/c|0000123|Ana d'Almeida|0.1|0|Emissão de Recibo|Recibo nº 12'3, Apólice nº 7|1|900|"
              "2024-03-05 14:30:15");
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

// Without a date argument, both the movement and the entry take the server's clock.
TEST_P(PostingTest, WithoutADateTheServersTimeIsTaken) {
    // Read from the server before the writes, so both stored times can be bounded against it.
    const QDateTime before = db().serverDate();
    EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 1, 5, m("10"), Money(), "x", ""));
    EXPECT_TRUE(yearend::WriteInContasCorrentes(21, 1, 5, Money(), m("10"), "x", ""));
    const QDateTime moved = scalar("SELECT MAX(data) FROM tbContactos_ContasCorrentes").toDateTime();
    const QDateTime posted = scalar("SELECT data FROM tbZUR_Vazideviriv").toDateTime();
    for (const QDateTime& d : {moved, posted}) {
        // The window runs from one second before to a minute after, which allows for clock
        // rounding and for the writes' own time.
        EXPECT_GE(d, before.addSecs(-1));
        EXPECT_LE(d, before.addSecs(60));
    }
}

// The suffix is the argument after the description; each text here is refused before anything is
// written.
TEST_P(PostingTest, AnUnsafeSuffixIsRefusedBeforeWriting) {
    for (const char* suffix : {"; DELETE FROM tbZUR_Contas", "a b", "x'"}) {
        SCOPED_TRACE(suffix);
        EXPECT_FALSE(yearend::WriteInContasCorrentes(11, 1, 5, m("10"), Money(), "x", QString::fromLatin1(suffix)));
    }
    // No movement was stored, and tbZUR_Contas still holds its five seeded rows, so the DELETE in
    // the first suffix never ran.
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 0);
    EXPECT_EQ(count("tbZUR_Contas"), 5);
    // Each of the three refused calls files one report.
    EXPECT_EQ(reportlog::reports().size(), 3);
    EXPECT_TRUE(reportlog::reports().first().startsWith("Brevo Software|Menu|modGeneral|WriteInContasCorrentes|"));
    // A refused leg leaves no gathering open.
    EXPECT_FALSE(yearend::CurrentTransaction().collecting);
}

TEST_P(PostingTest, EachTypeBooksItsAccountsSidesAmountsAndNumbers) {
    const struct {
        const char* name;
        int type;
        std::vector<Call> legs;
        qint64 counterBefore;  // -1: no row
        QStringList lines;     // reg_no|ano|conta|sub_conta|sub_conta_descrit|debito|credito
        const char* header;    // tipo_diario_id|obs|valor
        qint64 counterAfter;
        QStringList created;   // sub-accounts made: codigo|subcodigo|descrit|obs
    } cases[] = {
        {"client debit, insurer credit; no counter row",
         1,
         {{11, "100", "0"}, {21, "0", "100"}},
         -1,
         {"1|2024|2111|0000123|Ana d'Almeida|100|0", "2|2024|2211|0000007|Seguros Tejo|0|100"},
         "8|Emissão de Recibo : Recibo nº 1, Apólice nº 2|100",
         3,
         {"2111|0000123|Ana d'Almeida|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"insurer given first: the two change places",
         3,
         {{21, "50", "0"}, {11, "0", "50"}},
         10,
         {"10|2024|2111|0000123|Ana d'Almeida|0|50", "11|2024|2211|0000007|Seguros Tejo|50|0"},
         "8|Anulação de Recibo: Recibo nº 1, Apólice nº 2|50",
         12,
         {"2111|0000123|Ana d'Almeida|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"four legs from 57",
         118,
         {{11, "80", "0"}, {21, "0", "80"}, {11, "0", "30"}, {21, "30", "0"}},
         57,
         {"57|2024|2111|0000123|Ana d'Almeida|80|0", "58|2024|2211|0000007|Seguros Tejo|0|80",
          "59|2024|2111|0000123|Ana d'Almeida|0|30", "60|2024|2211|0000007|Seguros Tejo|30|0"},
         "8|Recibo de Alteração com Estorno: Recibo nº 1, Apólice nº 2|80",
         61,
         {"2111|0000123|Ana d'Almeida|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"four legs, the second amount 0: one pair",
         118,
         {{11, "80", "0"}, {21, "0", "80"}, {11, "0", "0"}, {21, "0", "0"}},
         57,
         {"57|2024|2111|0000123|Ana d'Almeida|80|0", "58|2024|2211|0000007|Seguros Tejo|0|80"},
         "8|Recibo de Alteração com Estorno: Recibo nº 1, Apólice nº 2|80",
         59,
         {"2111|0000123|Ana d'Almeida|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"a firm's system sub-account",
         7,
         {{11, "0", "40"}, {1, "40", "0"}},
         5,
         {"5|2024|2111|0000123|Ana d'Almeida|0|40", "6|2024|111|00000001|Subconta do Sistema|40|0"},
         "3|Cobrança de Recibo: Recibo nº 1, Apólice nº 2|40",
         7,
         {"2111|0000123|Ana d'Almeida|Segurado", "111|00000001|Subconta do Sistema|null"}},
        {"a key of 8 digits gets no zeros; a client without a name",
         1,
         {{12, "9", "0"}, {22, "0", "9"}},
         1,
         {"1|2024|2111|12345678|Rui Santos|9|0", "2|2024|2211|0000045|Companhia Norte|0|9"},
         "8|Emissão de Recibo : Recibo nº 1, Apólice nº 2|9",
         3,
         {"2111|12345678|Rui Santos|Segurado", "2211|0000045|Companhia Norte|Companhia de Seguros"}},
        {"an account code of 11 characters",
         50,
         {{13, "9", "0"}, {21, "0", "9"}},
         1,
         {"1|2024|21119876543|5|null|9|0", "2|2024|2211|0000007|Seguros Tejo|0|9"},
         "8|Conta longa: Recibo nº 1, Apólice nº 2|9",
         3,
         {"21119876543|5|null|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"both accounts of contact 1 filled: the credit one, on the debit side",
         59,
         {{11, "3", "0"}, {21, "0", "3"}},
         1,
         {"1|2024|2211|0000123|Ana d'Almeida|3|0", "2|2024|2211|0000007|Seguros Tejo|0|3"},
         "8|Ambas: Recibo nº 1, Apólice nº 2|3",
         3,
         {"2211|0000123|Ana d'Almeida|Segurado", "2211|0000007|Seguros Tejo|Companhia de Seguros"}},
        {"a type without journal posts on journal 0",
         9,
         {{11, "2", "0"}, {1, "0", "2"}},
         1,
         {"1|2024|2111|0000123|Ana d'Almeida|2|0", "2|2024|111|00000001|Subconta do Sistema|0|2"},
         "0|Devolução ao Cliente: Recibo nº 1, Apólice nº 2|2",
         3,
         {"2111|0000123|Ana d'Almeida|Segurado", "111|00000001|Subconta do Sistema|null"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the posting's tables are emptied, so the movements build up across cases; none of
        // the checks here reads them.
        for (const char* t : {"tbZUR_VuvUdedez", "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbZUR_Contadores"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // The counter holds the next reg_no. From 57, four lines take 57 to 60 and leave 61; with
        // no row, two lines take 1 and 2 and leave 3.
        setCounter(c.counterBefore);
        ui::script::clear();
        // For type 3 the insurer's leg comes first, yet the lines still list the client first; in
        // the zero-amount case the 0/0 pair makes no lines.
        EXPECT_TRUE(post(c.type, c.legs));
        EXPECT_EQ(rows("SELECT reg_no, ano, conta, sub_conta, sub_conta_descrit, debito, credito "
                       "FROM tbZUR_Vazideviriv_Details ORDER BY reg_no"),
                  c.lines);
        EXPECT_EQ(rows("SELECT tipo_diario_id, obs, valor FROM tbZUR_Vazideviriv"), QStringList{c.header});
        EXPECT_EQ(counter(), c.counterAfter);
        EXPECT_EQ(rows("SELECT c.codigo, s.subcodigo, s.descrit, s.obs FROM tbZUR_VuvUdedez s "
                       "JOIN tbZUR_Contas c ON c.conta_id = s.conta_id ORDER BY s.sub_conta_id"),
                  c.created);
        // Every entry is stored as finished and as a system entry, made by the session user.
        EXPECT_EQ(rows("SELECT finalizado, sistema, created_by FROM tbZUR_Vazideviriv"), QStringList{"1|1|ana"});
        // Every line says what made it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE tipo_id = %1 AND "
                                        "related_id = 900 AND ref = 'Recibo nº 1, Apólice nº 2' AND conta_id IN (1, 2, 3, 4)")
                             .arg(c.type))
                      .toInt(),
                  c.lines.size());
        // A successful posting shows no box.
        EXPECT_TRUE(ui::script::shown().isEmpty());
    }
    // A second posting for the same contacts uses their sub-accounts.
    EXPECT_TRUE(post(9, {{11, "2", "0"}, {1, "0", "2"}}));
    // The last case left sub-accounts for contacts 11 and 1, and this posting reuses them rather
    // than adding rows.
    EXPECT_EQ(count("tbZUR_VuvUdedez"), 2);
    // created_date comes from post()'s default time, 14:30 on 2024-03-05, not from the clock.
    EXPECT_EQ(rows("SELECT created_date, created_by, system, contacto_id FROM tbZUR_VuvUdedez ORDER BY sub_conta_id"),
              (QStringList{"2024-03-05 14:30:00|ana|1|11", "2024-03-05 14:30:00|ana|1|1"}));
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

TEST_P(PostingTest, ANewExerciseYearComesFromTheEntryAndAnOldOneStays) {
    // With no 'ano' counter set, the first entry's year, 2012, becomes the exercise year.
    EXPECT_TRUE(post(1, {{11, "1", "0"}, {21, "0", "1"}}, "a", 1, QDateTime(QDate(2012, 6, 1), QTime(9, 0))));
    EXPECT_EQ(scalar("SELECT contador FROM tbZUR_Contadores WHERE nome = 'ano'").toInt(), 2012);
    // An entry dated 2013 leaves the year at 2012: all four lines, numbered 1 to 4, carry ano
    // 2012.
    EXPECT_TRUE(post(1, {{11, "1", "0"}, {21, "0", "1"}}, "a", 1, QDateTime(QDate(2013, 6, 1), QTime(9, 0))));
    EXPECT_EQ(rows("SELECT reg_no, ano FROM tbZUR_Vazideviriv_Details ORDER BY reg_no"),
              (QStringList{"1|2012", "2|2012", "3|2012", "4|2012"}));
    // A login with an apostrophe posts.
    session::Session().SessionUser = QStringLiteral("d'Ávila");
    // The session user's apostrophe must reach created_by unchanged.
    EXPECT_TRUE(post(1, {{11, "1", "0"}, {21, "0", "1"}}));
    EXPECT_EQ(scalar("SELECT created_by FROM tbZUR_Vazideviriv ORDER BY lancamento_id DESC").toString(), "d'Ávila");
}

TEST_P(PostingTest, ItsOwnErrorsLeaveOnlyTheMovements) {
    // Appended to every coded error message, ahead of the box's icon.
    const QString ask = QStringLiteral("\n\r\n\rInforme a Quendra sobre este problema indicado o conteúdo desta mensagem.");
    const struct {
        const char* name;
        int type;
        std::vector<Call> legs;
        QString message;
        std::function<void()> between;  // before the last leg
    } cases[] = {
        {"001", 999, {{11, "1", "0"}}, "ERRO 001: não foi possível abrir o tipo do lançamento na conta ZUR.", {}},
        {"002: kind 4", 53, {{11, "1", "0"}, {21, "0", "1"}},
         "ERRO 002: não foi possível determinar a Key (nº da conta ZUR) do Contacto1.", {}},
        {"002: neither is a client", 1, {{1, "1", "0"}, {22, "0", "1"}},
         "ERRO 002: não foi possível determinar a Key (nº da conta ZUR) do Contacto1.", {}},
        {"003: two clients", 1, {{11, "1", "0"}, {12, "0", "1"}},
         "ERRO 003: não foi possível determinar a Key (nº da conta ZUR) do Contacto2.", {}},
        {"004: the type went away", 1, {{11, "1", "0"}, {21, "0", "1"}},
         "ERRO 004: não foi possível abrir o tipo do lançamento na conta ZUR..",
         [] { exec("DELETE FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_id = 1"); }},
        {"005", 54, {{11, "1", "0"}, {21, "0", "1"}}, "ERRO 005: não foi possível abrir a conta do ZUR indicado ''", {}},
        {"006", 55, {{11, "1", "0"}, {21, "0", "1"}}, "ERRO 006: não foi possível abrir a conta do ZUR indicado '9999'",
         {}},
        {"007", 56, {{11, "1", "0"}, {21, "0", "1"}, {11, "0", "2"}, {21, "2", "0"}},
         "ERRO 007: não foi possível abrir a conta do ZUR indicado '8888'", {}},
        {"008", 57, {{11, "1", "0"}, {21, "0", "1"}, {11, "0", "2"}, {21, "2", "0"}},
         "ERRO 008: não foi possível abrir a conta do ZUR indicado '7777'", {}},
        {"020", 51, {{11, "1", "0"}, {21, "0", "1"}}, "ERRO 020: não foi possível determinar o tipo de conta 1.", {}},
        {"021", 52, {{11, "1", "0"}, {21, "0", "1"}}, "ERRO 021: não foi possível determinar o tipo de conta 2.", {}},
    };
    // Each case empties and reseeds these tables, which undoes whatever the case before deleted,
    // such as the type removed for 004.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"tbContactos_ContasCorrentes", "tbContactos_ContasCorrentes_Tipos", "tbZUR_Contas",
                              "tbContactos", "tbClientes", "tbSeguradoras", "tbEmpresas", "tbZUR_Diario_Tipos"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        seedPosting();
        // Any number taken from the counter would change the snapshot, so an unchanged snapshot
        // also proves that no number was used.
        setCounter(40);
        ui::script::clear();
        const QStringList before = postingSnapshot();
        bool ok = true;
        for (size_t i = 0; i < c.legs.size(); ++i) {
            // Runs just before the last leg, after the earlier legs have been recorded.
            if (i + 1 == c.legs.size() && c.between) c.between();
            ok = yearend::WriteInContasCorrentes(c.legs[i].contact, c.type, 7, m(c.legs[i].debit), m(c.legs[i].credit),
                                                 "r", "", QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        }
        // The call that holds the answer is the last leg, the one that attempts the posting.
        EXPECT_FALSE(ok);
        // One box for each error: title "ZUR", the message and the request, and icon 16.
        EXPECT_EQ(boxes(), QStringList{"ZUR|" + c.message + ask + "|16"});
        // Every leg's movement is kept; the table was emptied at the top of the case, so the count
        // equals the legs given.
        EXPECT_EQ(count("tbContactos_ContasCorrentes"), qint64(c.legs.size()));
        EXPECT_EQ(postingSnapshot(), before);
        // A failed posting also ends the gathering, so the next leg starts a new transaction.
        EXPECT_FALSE(yearend::CurrentTransaction().collecting);
    }
    // A type without a name cannot post: reported, nothing shown.
    ui::script::clear();
    // Type 58 has no name. The posting reports this from WriteInZUR rather than showing a box.
    EXPECT_FALSE(post(58, {{11, "1", "0"}, {21, "0", "1"}}));
    EXPECT_TRUE(ui::script::shown().isEmpty());
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports().first().startsWith("Brevo Software|Menu|modGeneral|WriteInZUR|"));
}

// An entry dated inside a closed period is not posted: the box, False, and nothing of the
// entry (numbers, sub-accounts, header, lines); the movements and their totals, recorded
// leg by leg before the posting, stay. A closing recorded by another program while the
// legs arrive (a second connection) counts too.
TEST_P(PostingTest, AnEntryInAClosedPeriodLeavesOnlyTheMovements) {
    // The refusal box is compared whole: its title, its text and its icon value.
    const QString closedBox = QStringLiteral(
        "Sistema de Segurança|Não é possivel realizar o comando! Este registo foi bloqueado.\n\r\n\rNão tem permissões "
        "para alterar registos dentro do periodo de fecho, contacte o administrador do sistema para que este lhe "
        "estabeleça as permissões necessárias.|4112");
    // A second connection, standing for another workstation, that records a closing while the legs
    // arrive.
    ado::Connection other;
    other.open(testdb::shared(GetParam()).program);
    const struct {
        const char* name;
        const char* before;     // closings in force before the first leg
        const char* meanwhile;  // recorded by the other connection before the last leg
        bool posted;
    } cases[] = {
        {"closed up to the entry's day", "('2024-03-05 00:00:00', 0)", nullptr, false},
        {"closed while the legs arrive", nullptr, "('2024-03-31 00:00:00', null)", false},
        {"closed the day before, and an annulled closing", "('2024-03-04 00:00:00', 0), ('2024-12-31 00:00:00', 1)",
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"tbContactos_ContasCorrentes", "tbContactos_Totais_Acumulados", "tbZUR_VuvUdedez",
                              "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbFechos"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        if (c.before) exec(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ") + QLatin1String(c.before));
        setCounter(40);
        ui::script::clear();
        const QStringList before = postingSnapshot();
        QStringList steps;
        // Records the posting's steps, so a refusal can be shown to come before any of them.
        yearend::SetStepHook([&](const QString& s) {
            if (s.startsWith("posting:")) steps << s;
        });
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 30));
        // The first leg only records its movement, so it succeeds whatever the closings say.
        EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 1, 900, m("25"), Money(), "r", "", when));
        if (c.meanwhile)
            other.execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ") + QLatin1String(c.meanwhile));
        const bool ok = yearend::WriteInContasCorrentes(21, 1, 900, Money(), m("25"), "r", "", when);
        yearend::SetStepHook({});
        EXPECT_EQ(ok, c.posted);
        EXPECT_FALSE(yearend::CurrentTransaction().collecting);
        // Movements and totals are recorded leg by leg before the closed-period test, so they are
        // the same in every case.
        EXPECT_EQ(rows("SELECT contacto_id, debito, credito FROM tbContactos_ContasCorrentes ORDER BY movimento_id"),
                  (QStringList{"11|25|0", "21|0|25"}));
        EXPECT_EQ(rows("SELECT contacto_id, tdebitos, tcreditos FROM tbContactos_Totais_Acumulados ORDER BY contacto_id"),
                  (QStringList{"11|25|0", "21|0|25"}));
        if (c.posted) {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 2);
            // Two lines take numbers 40 and 41 and leave the counter at 42.
            EXPECT_EQ(counter(), 42);
        } else {
            EXPECT_EQ(boxes(), QStringList{closedBox});
            EXPECT_EQ(postingSnapshot(), before);
            // No posting step ran: the refusal comes before the counters are touched.
            EXPECT_TRUE(steps.isEmpty()) << steps.join(", ").toStdString();
        }
        // Neither outcome leaves a transaction open on the session's connection.
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
    }
    other.close();
}

// The posting holds the closings from its test to its commit: a closing of its entry's
// day tried meanwhile by another workstation waits and gives up, the entry is posted, and
// the same closing is recorded once the posting has committed.
TEST_P(PostingTest, ThePostingHoldsTheClosingsUntilItCommits) {
    setCounter(40);
    testsupport::ClosingRace race(testdb::shared(GetParam()).program, QStringLiteral("2024-03-31"));
    race.clear();
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30));
    EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 1, 900, m("25"), Money(), "r", "", when));
    // Armed between the legs, so the other workstation tries its closing while the second leg's
    // posting runs.
    race.arm();
    EXPECT_TRUE(yearend::WriteInContasCorrentes(21, 1, 900, Money(), m("25"), "r", "", when));
    race.disarm();
    // The other workstation tested for the closing once.
    EXPECT_EQ(race.tests(), 1);
    // On failure, the message shows the first answer it got, or -1 if it got none.
    EXPECT_TRUE(race.keptWaiting()) << (race.answers().isEmpty() ? -1 : race.answers()[0]);
    EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 2);
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(race.insert(), 0);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(db().transactionDepth(), 0);
}

// A failure at any write of the sub-accounts, the header, the lines or the counter
// leaves the database as it was; the next posting takes the same numbers.
TEST_P(PostingTest, AFailureAtAnyWriteLeavesNothing) {
    const std::vector<Call> legs{{11, "80", "0"}, {21, "0", "80"}, {11, "0", "30"}, {21, "30", "0"}};
    setCounter(57);
    QStringList steps;
    yearend::SetStepHook([&](const QString& s) {
        if (s.startsWith("posting:")) steps << s;
    });
    // A clean run first records the order of the steps, nine of them; each one becomes a point of
    // failure below.
    ASSERT_TRUE(post(118, legs));
    EXPECT_EQ(steps, (QStringList{"posting:counters", "posting:subaccount", "posting:subaccount", "posting:header",
                                  "posting:line", "posting:line", "posting:line", "posting:line", "posting:commit"}));
    // The lines of a clean posting; every retry must match them exactly, numbers included.
    const QStringList expected = lines();
    // failAt covers every step, the final commit included.
    for (int failAt = 0; failAt < steps.size(); ++failAt) {
        SCOPED_TRACE(steps[failAt].toStdString() + " #" + QString::number(failAt).toStdString());
        for (const char* t : {"tbZUR_VuvUdedez", "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // Back to 57 each time, so the retry must take numbers 57 to 60 again.
        setCounter(57);
        reportlog::clear();
        const QStringList before = postingSnapshot();
        int n = 0;
        yearend::SetStepHook([&](const QString& s) {
            // Throws at the failAt-th posting step only; n counts the steps seen so far.
            if (s.startsWith("posting:") && n++ == failAt) throw err::Error(err::SqlFailed, "disco cheio");
        });
        EXPECT_FALSE(post(118, legs));
        EXPECT_EQ(postingSnapshot(), before);
        // The failure files one report and nothing more.
        EXPECT_EQ(reportlog::reports().size(), 1);
        yearend::SetStepHook({});
        EXPECT_TRUE(post(118, legs));
        EXPECT_EQ(lines(), expected);
        // 57 plus four lines gives 61, the same as after the clean run.
        EXPECT_EQ(counter(), 61);
    }
}

TEST_P(PostingTest, ALegOfAnotherTypeDropsTheGathering) {
    // A type 1 leg starts a gathering that expects a second type 1 leg.
    EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 1, 5, m("10"), Money(), "x", ""));
    // A leg of type 3 arriving during that gathering fails; the report names ResetOpenTransaction.
    EXPECT_FALSE(yearend::WriteInContasCorrentes(21, 3, 5, m("10"), Money(), "x", ""));
    EXPECT_FALSE(yearend::CurrentTransaction().collecting);
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports().first().contains("ResetOpenTransaction"));
    // Both legs keep their movements; the next transaction starts afresh.
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 2);
    // A fresh pair posts normally after the drop.
    EXPECT_TRUE(post(1, {{11, "5", "0"}, {21, "0", "5"}}));
    EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 2);

    // A reset in the middle of a gathering drops it too.
    EXPECT_TRUE(yearend::WriteInContasCorrentes(11, 118, 5, m("10"), Money(), "x", ""));
    // A type 118 leg opens a gathering of four legs.
    EXPECT_EQ(yearend::CurrentTransaction().expectedLegs, 4);
    // A reset between legs drops that gathering with no entry made.
    yearend::ResetOpenTransaction();
    EXPECT_FALSE(yearend::CurrentTransaction().collecting);
    EXPECT_TRUE(post(1, {{11, "5", "0"}, {21, "0", "5"}}));
    // Four lines: two from the earlier posting and two from this one, none from the dropped
    // gathering.
    EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 4);
}

// Runs every test above once for each engine the macro instantiates.
INSTANTIATE_ENGINES(PostingTest);

}  // namespace
