// The card's records: which accounts take sub-accounts, the next code, saving a new and a
// changed card, loading, and removing.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMap>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "subaccounts/modVuvUdedez.h"
#include "tests/subaccounts/SubaccountsFixture.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

// --- the rules alone -------------------------------------------------------------------

TEST(NextSubCode, ProposesOneAboveTheGreatestCardCodePastEveryCodeTaken) {
    using Codes = QList<subaccounts::ExistingCode>;
    // The second field of ExistingCode is the system flag: card() passes 0, system() passes 1. A
    // null value counts as a card, per the case below.
    const auto card = [](const char* code) { return subaccounts::ExistingCode{QString::fromLatin1(code), 0}; };
    const auto system = [](const char* code) { return subaccounts::ExistingCode{QString::fromLatin1(code), 1}; };
    Codes nine;
    // arg(i, 4, 10, '0') pads to four digits, so i = 3 gives "0003".
    for (int i = 1; i <= 9; ++i) nine << card(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1().constData());
    const struct {
        const char* name;
        Codes codes;
        const char* proposed;
    } cases[] = {
        {"none", {}, "0001"},
        {"0001 to 0009", nine, "0010"},
        {"system code beside", {card("0001"), card("0005"), system("0000007")}, "0006"},
        {"past 9999", {card("9999"), card("10000")}, "10001"},
        {"a taken system code", {card("0001"), system("0002")}, "0003"},
        {"null system counts as a card", {{QStringLiteral("0004"), QVariant()}}, "0005"},
        {"codes not all digits", {card("AB12"), card("7a")}, "0001"},
        {"short and long forms", {card("1"), card("0002")}, "0003"},
    };
    // The proposal is one above the greatest all-digit card code, moved past any taken code.
    // {0001, 0005, system 0000007} gives 6, which is free, so "0006". {0001, system 0002} gives 2,
    // which is taken, so "0003". {1, 0002} gives "0003". Codes not all digits are ignored, so
    // "AB12" and "7a" give "0001". Past 9999 no padding is cut: "10001".
    for (const auto& k : cases) EXPECT_EQ(subaccounts::NextSubCode(k.codes), QLatin1String(k.proposed)) << k.name;
}

// DoFillZeros pads to four digits in place and returns the result: "1" becomes "0001", and "10000"
// is left as it is.
TEST(DoFillZeros, PadsToFourAndLeavesLongerCodes) {
    const struct {
        const char *in, *out;
    } cases[] = {{"1", "0001"}, {"12", "0012"}, {"", "0000"}, {"0010", "0010"}, {"10000", "10000"}};
    for (const auto& k : cases) {
        QString s = QLatin1String(k.in);
        EXPECT_EQ(subaccounts::DoFillZeros(s), QLatin1String(k.out)) << k.in;
        // The argument itself must be changed, not only the returned copy.
        EXPECT_EQ(s, QLatin1String(k.out));
    }
}

// --- the card --------------------------------------------------------------------------

class RecordsTest : public SubaccountsTest {
protected:
    // A new card whose picker chose `conta`.
    frmMain* newCard(int conta) {
        auto* card = new frmMain;
        windows << card;
        // Load, DoInsert and DoFill_Conta in this order make a new card for an account. The EXPECT
        // checks that DoInsert opened a picker, whose choice DoFill_Conta then supplies.
        card->Load();
        card->DoInsert();
        EXPECT_NE(card->Picker(), nullptr);
        card->DoFill_Conta(conta);
        return card;
    }
    // The caption shows "Nº" followed by the account code and the sub-code.
    static QString caption(frmMain* card) { return card->FXSubconta_Descrit->text(); }
};

// An account is accepted when it or its nearest listed ancestor has atribuicao 1. A missing level
// such as 221 is skipped. A refused account gets one box, and the card is neither shown nor
// loaded.
TEST_P(RecordsTest, AnAccountTakesSubAccountsItselfOrThroughAnAncestor) {
    const struct {
        const char* name;
        QList<std::pair<const char*, int>> chart;  // code, atribuicao
        const char* chosen;
        bool accepted;
    } cases[] = {
        {"parent takes them", {{"2", 0}, {"22", 0}, {"221", 1}, {"2211", 0}}, "2211", true},
        {"a missing parent is passed over", {{"2", 0}, {"22", 1}, {"2211", 0}}, "2211", true},
        {"itself", {{"2", 0}, {"2211", 1}}, "2211", true},
        {"a class", {{"2", 0}}, "2", false},
        {"no ancestor takes them", {{"2", 0}, {"22", 0}, {"2211", 0}}, "2211", false},
        {"no such account", {{"2", 1}}, "", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case clears the chart, so only its own accounts exist.
        db().execute(QStringLiteral("DELETE FROM tbZUR_Contas"));
        int chosen = 0;
        for (const auto& [code, atribuicao] : k.chart) {
            const int id = account(QLatin1String(code), QStringLiteral("Clientes"), atribuicao);
            // chosen stays 0 when no code matches, as in "no such account", so newCard(0) must be
            // refused.
            if (QLatin1String(code) == QLatin1String(k.chosen)) chosen = id;
        }
        ui::script::clear();
        frmMain* card = newCard(chosen);
        if (k.accepted) {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
            EXPECT_TRUE(card->isVisible());
            EXPECT_TRUE(card->IsLoaded());
            EXPECT_EQ(card->FXConta->text(), QStringLiteral("2211 - Clientes"));
            EXPECT_EQ(sm::Tag(card->FXConta), QString::number(chosen));
            // The account has no sub-accounts yet, so the proposal is 0001 and the caption reads
            // "Nº 2211" + "0001".
            EXPECT_EQ(card->FXSubconta->text(), QStringLiteral("0001"));
            EXPECT_FALSE(card->FXSubconta->isReadOnly());
            EXPECT_EQ(caption(card), QStringLiteral("Nº 22110001"));
            EXPECT_TRUE(card->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
            EXPECT_FALSE(card->Toolbar1Button(QStringLiteral("imprimir"))->isEnabled());
        } else {
            EXPECT_EQ(boxes(), QStringList({QStringLiteral("Descrição de Subconta|A conta selecionada não esta definida com "
                                                           "atribuível a vuvudedez.")}));
            EXPECT_FALSE(card->isVisible());
            EXPECT_FALSE(card->IsLoaded());
        }
    }
}

// Only 2211's own sub-accounts count. Its card codes 0001 and 0002 give 0003; the parent's 0009
// and the system code 0000007 do not raise it.
TEST_P(RecordsTest, TheCodeProposedComesFromTheAccountsOwnSubAccounts) {
    const int parent = account(QStringLiteral("221"), QStringLiteral("Clientes"), 1);
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes gerais"), 0);
    for (const char* code : {"0001", "0002", "0009"}) subAccount(parent, QLatin1String(code));
    subAccount(conta, QStringLiteral("0001"));
    subAccount(conta, QStringLiteral("0000007"), QStringLiteral("Sistema"), 1);
    subAccount(conta, QStringLiteral("0002"));
    EXPECT_EQ(newCard(conta)->FXSubconta->text(), QStringLiteral("0003"));
}

// An account accepted but whose sub-accounts cannot be read leaves no card to save.
TEST_P(RecordsTest, ACardWhoseAccountCannotBeFilledInCloses) {
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
    RecordingCaller caller;
    auto* card = new frmMain;
    windows << card;
    card->Load();
    // Set before DoInsert, so RecordingCaller receives the card's closing call.
    card->CallBackClass = &caller;
    card->DoInsert();
    // The table is renamed between DoInsert and DoFill_Conta, so reading the sub-accounts fails.
    // It is renamed back at once for the rest of the run.
    db().execute(QStringLiteral("ALTER TABLE tbZUR_VuvUdedez RENAME TO tbZUR_VuvUdedez_fora"));
    int id = conta;
    card->DoFill_Conta(id);
    db().execute(QStringLiteral("ALTER TABLE tbZUR_VuvUdedez_fora RENAME TO tbZUR_VuvUdedez"));
    EXPECT_FALSE(card->IsLoaded());
    EXPECT_FALSE(card->isVisible());
    // The caller receives RemoteKey with id 0, since no row was saved, and one report is logged.
    EXPECT_EQ(caller.calls, QStringList({QStringLiteral("RemoteKey(0,9021)")}));
    EXPECT_EQ(reportlog::reports().size(), 1);
}

TEST_P(RecordsTest, SavingANewCardTwiceMakesOneRowThenChangesIt) {
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
    frmMain* card = newCard(conta);
    // The apostrophe and the surrounding blanks go through the insert. Only that save's success is
    // checked here, since the second save overwrites the text.
    card->FXDescrit->setText(QStringLiteral("  Cliente O'Neil "));
    card->FXObs->setText(QStringLiteral("Nota"));
    card->DoGravar();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    const int id = card->SubConta_ID;
    ASSERT_NE(id, 0);
    // After the first save the card counts as saved: gravar is disabled, the code is read-only,
    // and imprimir is enabled.
    EXPECT_FALSE(card->IsNewRecord());
    EXPECT_FALSE(card->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
    EXPECT_TRUE(card->FXSubconta->isReadOnly());
    EXPECT_TRUE(card->Toolbar1Button(QStringLiteral("imprimir"))->isEnabled());

    card->FXDescrit->setText(QStringLiteral("Cliente B"));
    card->FXObs->setText(QString());
    // Any edit enables gravar again.
    EXPECT_TRUE(card->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
    card->DoGravar();
    // The second save updates the same row rather than inserting another one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 1);
    ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_VuvUdedez WHERE sub_conta_id = %1").arg(id));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(QStringLiteral("conta_id")).toInt(), conta);
    EXPECT_EQ(rs.value(QStringLiteral("subcodigo")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(rs.value(QStringLiteral("system")).toInt(), 0);
    EXPECT_EQ(rs.value(QStringLiteral("descrit")).toString(), QStringLiteral("Cliente B"));
    // The emptied FXObs is stored as null.
    EXPECT_FALSE(rs.value(QStringLiteral("obs")).isValid());
}

TEST_P(RecordsTest, ASaveIsRefusedWithItsMessage) {
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
    // 2211 already holds 0001, which the "taken" case must hit.
    subAccount(conta, QStringLiteral("0001"));
    const struct {
        const char* name;
        const char* code;
        const char* descrit;
        const char* message;  // nullptr: saved
    } cases[] = {
        {"no description", "0002", "", "Tem de indicar uma descrição para a conta."},
        {"blanks only", "0002", "   ", "Tem de indicar uma descrição para a conta."},
        {"empty code", "", "Cliente", "Tem de indicar um valor numérico para o campo subconta."},
        {"not a number", "12a", "Cliente", "Tem de indicar um valor numérico para o campo subconta."},
        {"taken", " 0001 ", "Cliente",
         "O código '0001' já existe na base de dados! Tem de indicar um código de conta diferente."},
        {"1 beside 0001", "1", "Cliente", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        frmMain* card = newCard(conta);
        ui::script::clear();
        card->FXSubconta->setText(QLatin1String(k.code));
        card->FXDescrit->setText(QString::fromUtf8(k.descrit));
        card->DoGravar();
        if (k.message) {
            // Every refusal shows exactly one box titled "Descrição de Subconta", and the card
            // stays new with SubConta_ID 0.
            EXPECT_EQ(boxes(), QStringList("Descrição de Subconta|" + QString::fromUtf8(k.message)));
            // A code refused is typed over whole.
            if (QString::fromUtf8(k.message).contains(QStringLiteral("subconta")))
                EXPECT_EQ(card->FXSubconta->selectedText(), QLatin1String(k.code));
            EXPECT_TRUE(card->IsNewRecord());
            EXPECT_EQ(card->SubConta_ID, 0);
        } else {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
            EXPECT_FALSE(card->IsNewRecord());
        }
    }
    // Two rows: the fixture's 0001 and the "1" saved by the last case, which counts as a different
    // code.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 2);
}

TEST_P(RecordsTest, AFailedSaveSaysWhyAndKeepsTheCardNew) {
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
    frmMain* card = newCard(conta);
    card->FXDescrit->setText(QStringLiteral("Cliente"));
    // Closing the connection makes the write fail. One OK-only box titled "ZUR - VuvUdedez" states
    // the error, and the card stays new.
    db().close();
    card->DoGravar();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("ZUR - VuvUdedez"));
    EXPECT_TRUE(ui::script::shown()[0].text.startsWith(QStringLiteral("Erro: Não foi possível gravar as alterações. ")));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly);
    EXPECT_TRUE(card->IsNewRecord());
}

TEST_P(RecordsTest, OpeningFillsTheCardAndAMissingRowLeavesItEmpty) {
    const int conta = account(QStringLiteral("12"), QStringLiteral("Depósitos à ordem"), 1);
    const int id = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Banco"));
    // An existing sub-account opens read-only on its code, with gravar disabled, its account
    // filled in, and the date filter enabled.
    frmMain* card = open(id);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->FXSubconta->text(), QStringLiteral("0001"));
    EXPECT_TRUE(card->FXSubconta->isReadOnly());
    EXPECT_EQ(card->FXConta->text(), QStringLiteral("12 - Depósitos à ordem"));
    EXPECT_EQ(card->FXDescrit->text(), QStringLiteral("Banco"));
    EXPECT_EQ(caption(card), QStringLiteral("Nº 120001"));
    EXPECT_EQ(card->Conta_ID(), conta);
    EXPECT_FALSE(card->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
    EXPECT_TRUE(card->FXData_Incio->isEnabled());

    // An id with no row still shows the card, but empty: no description and no list rows.
    frmMain* missing = open(id + 100);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_TRUE(missing->FXDescrit->text().isEmpty());
    EXPECT_TRUE(missing->FXSubconta->isReadOnly());
    EXPECT_EQ(missing->ListView1->topLevelItemCount(), 0);
}

// Loading shows the list's totals before the extract replaces them: after the opening of
// 2025 a sub-account counts its lines from its opening line on (100 debit and 30 credit
// in 2024 are restated by the opening's 70, then 5 more), as its extract of 2025 does and
// as the lines themselves sum from that line; one without an opening line counts them all.
TEST_P(RecordsTest, LoadingShowsTheTotalsFromTheOpeningLine) {
    const int conta = account(QStringLiteral("12"), QStringLiteral("Depósitos à ordem"), 1);
    const int reopened = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Banco"));
    const int never = subAccount(conta, QStringLiteral("0002"), QStringLiteral("Outro banco"));
    for (int sub : {reopened, never}) {
        const int e2024 = entry(QStringLiteral("2024-03-01 00:00:00"));
        // The sixth value, sub * 10 + n, gives each line a distinct number across both
        // sub-accounts.
        line({e2024, sub, QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("100"), QStringLiteral("null"),
              QStringLiteral("%1").arg(sub * 10 + 1)});
        line({e2024, sub, QStringLiteral("2024-06-01 00:00:00"), QStringLiteral("null"), QStringLiteral("30"),
              QStringLiteral("%1").arg(sub * 10 + 2)});
        line({entry(QStringLiteral("2025-02-01 00:00:00")), sub, QStringLiteral("2025-02-01 00:00:00"),
              QStringLiteral("5"), QStringLiteral("null"), QStringLiteral("%1").arg(sub * 10 + 4)});
    }
    line({entry(QStringLiteral("2025-01-01 00:00:00"), 2), reopened, QStringLiteral("2025-01-01 00:00:00"),
          QStringLiteral("70"), QStringLiteral("null"), QStringLiteral("%1").arg(reopened * 10 + 3)});
    // The lines summed from the opening line's date on.
    EXPECT_EQ(util::Format(scalar(QStringLiteral("SELECT SUM(COALESCE(debito, 0) - COALESCE(credito, 0)) FROM "
                                                 "tbZUR_Vazideviriv_Details WHERE sub_conta_id = %1 AND "
                                                 "data >= '2025-01-01 00:00:00'").arg(reopened)),
                           QStringLiteral("#,##0.00")),
              QStringLiteral("75,00"));

    const struct {
        int sub;
        QString debitos, creditos, saldos;  // as loading shows them, before the extract
    } cases[] = {{reopened, "75,00", "0,00", "75,00"}, {never, "105,00", "30,00", "75,00"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sub);
        auto* card = new frmMain;
        windows << card;
        card->Load();
        // What each total shows until the extract writes its own ("€ ...").
        QMap<QLineEdit*, QStringList> shown;
        for (QLineEdit* field : {card->FXTotal_Debitos, card->FXTotal_Creditos, card->FXTotal_Saldos})
            QObject::connect(field, &QLineEdit::textChanged, card, [&shown, field](const QString& t) { shown[field] << t; });
        card->DoOpen(k.sub);
        // Returns the texts before the first one that starts with "€". If none does, the list is
        // empty and the expectations fail.
        const auto beforeExtract = [&shown](QLineEdit* field) {
            QStringList texts = shown.value(field);
            for (qsizetype i = 0; i < texts.size(); ++i)
                if (texts[i].startsWith(QStringLiteral("€"))) return texts.mid(0, i);
            return QStringList();
        };
        EXPECT_TRUE(beforeExtract(card->FXTotal_Debitos).contains(k.debitos)) << beforeExtract(card->FXTotal_Debitos).join('|').toStdString();
        EXPECT_TRUE(beforeExtract(card->FXTotal_Creditos).contains(k.creditos)) << beforeExtract(card->FXTotal_Creditos).join('|').toStdString();
        EXPECT_TRUE(beforeExtract(card->FXTotal_Saldos).contains(k.saldos)) << beforeExtract(card->FXTotal_Saldos).join('|').toStdString();
    }
    // The extract of 2025 restarts at the opening line: the same balance.
    frmMain* card = open(reopened);
    // The 2025 extract shows the same balance, "€ 75,00".
    setPeriod(card, QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(card->FXTotal_Saldos->text(), QStringLiteral("€ 75,00"));
}

TEST_P(RecordsTest, RemovalAsksThenRefusesWhileLinesReferToTheSubAccount) {
    const int conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
    const int kept = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Com linhas"));
    const int gone = subAccount(conta, QStringLiteral("0002"), QStringLiteral("Sem linhas"));
    // A line refers to kept, so its removal must be refused after the Yes.
    line({entry(QStringLiteral("2023-01-05 00:00:00"), 1, 0), kept, QStringLiteral("2023-01-05 00:00:00"),
          QStringLiteral("1")});

    frmMain* card = open(kept);
    ui::script::answer(ui::No);
    card->Toolbar1_ButtonClick(QStringLiteral("apagar"));
    ui::script::answer(ui::Yes);
    card->Toolbar1_ButtonClick(QStringLiteral("apagar"));
    // The No and the Yes each show the question, and the Yes adds the refusal. The card stays
    // open.
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Remover Subconta|Deseja mesmo remover a subconta 'Com linhas'?"),
                                    QStringLiteral("Remover Subconta|Deseja mesmo remover a subconta 'Com linhas'?"),
                                    QStringLiteral("Descrição de Subconta|Não é possível remover esta subconta porque "
                                                   "existem vazideviriv associados à mesma.")}));
    EXPECT_TRUE(card->isVisible());

    RecordingCaller caller;
    frmMain* other = open(gone);
    other->CallBackClass = &caller;
    ui::script::clear();
    ui::script::answer(ui::Yes);
    other->Toolbar1_ButtonClick(QStringLiteral("apagar"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 1);
    EXPECT_FALSE(other->isVisible());
    // A removal that succeeds deletes the row, hides the card and calls RemoteKey with the removed
    // id.
    EXPECT_EQ(caller.calls, QStringList({QStringLiteral("RemoteKey(%1,9021)").arg(gone)}));

    // A card never saved asks nothing.
    frmMain* fresh = newCard(conta);
    ui::script::clear();
    // A card never saved asks nothing when removal is clicked.
    fresh->Toolbar1_ButtonClick(QStringLiteral("apagar"));
    EXPECT_TRUE(boxes().isEmpty());
}

INSTANTIATE_ENGINES(RecordsTest);

}  // namespace
