// The account, sub-account and description look-ups of the line editor, and the
// operations that fill the account and sub-account boxes.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modControls.h"
#include "tests/journal/lines/LinesFixture.h"

namespace linestest {
namespace {

using journal::frmMainDetails;

class LookupsTest : public LinesTest {
protected:
    // The four boxes: "code|description|id" of the account, then of the sub-account.
    static QString accountOf(frmMainDetails* e) {
        return e->FXConta_Codigo->text() + "|" + e->FXConta->text() + "|" + sm::Tag(e->FXConta);
    }
    static QString subAccountOf(frmMainDetails* e) {
        return e->FXSubconta_codigo->text() + "|" + e->FXSubconta->text() + "|" + sm::Tag(e->FXSubconta);
    }
};

TEST_P(LookupsTest, AccountCodeIsComparedAsANumber) {
    const struct {
        const char* typed;
        bool accepted;
        const char* account;     // the account boxes afterwards
        const char* subAccount;  // the sub-account boxes afterwards
        const char* box;         // the message, if any
    } cases[] = {
        {"12", true, "12|Depósitos à ordem|3", "120001|Banco Comercial|10", nullptr},
        {"0012", true, "12|Depósitos à ordem|3", "120001|Banco Comercial|10", nullptr},
        {"211", true, "211||6", "||", nullptr},  // an account without a description
        {"62", true, "62|Fornecimentos|7", "||", nullptr},
        {"1,5", true, "||", "||", nullptr},     // a fraction finds no account
        {"999", true, "||", "||", nullptr},
        {"", true, "||", "||", nullptr},
        {"abc", false, nullptr, "120001|Banco Comercial|10",
         "Lançamento do Diário|Tem de indicar um valor numérico para o código da conta."},
        {"12' OR '1'='1", false, nullptr, "120001|Banco Comercial|10",
         "Lançamento do Diário|Tem de indicar um valor numérico para o código da conta."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frmMainDetails* e = newEditor();
        int line = 1;
        e->DoOpen(line);  // account 12, sub-account 120001
        clearRecords();
        e->FXConta_Codigo->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(e->FXConta_Codigo_Validate(), c.accepted);
        // A refused code stays as typed; the account shown before stays shown.
        EXPECT_EQ(accountOf(e), c.accepted ? QString::fromUtf8(c.account)
                                           : QString::fromUtf8(c.typed) + "|Depósitos à ordem|3");
        EXPECT_EQ(subAccountOf(e), QString::fromUtf8(c.subAccount));
        EXPECT_EQ(boxes(), c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList{});
        EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
        delete e;
    }
}

TEST_P(LookupsTest, SubAccountCodeIsComparedAsText) {
    const struct {
        const char* account;  // typed and validated first ("" for none)
        const char* typed;
        bool accepted;
        const char* accountAfter;
        const char* subAccount;
    } cases[] = {
        {"", "120001", true, "12|Depósitos à ordem|3", "120001|Banco Comercial|10"},
        {"12", "120002", true, "12|Depósitos à ordem|3", "120002|Banco Popular|11"},
        // A leading zero of the sub-account's own part missing: not found, the account stays.
        {"12", "12001", true, "12|Depósitos à ordem|3", "||"},
        // Another account's sub-account is taken; the account shown stays until the save.
        {"12", "62000001", true, "12|Depósitos à ordem|3", "62000001|Renda|13"},
        // A sub-account without a description, its account without one either.
        {"", "2110001", true, "211||6", "2110001||12"},
        {"12", "", true, "12|Depósitos à ordem|3", "||"},
        {"12", "12x1", false, "12|Depósitos à ordem|3", "12x1||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " / " + c.typed);
        frmMainDetails* e = newEditor();
        int entry = 1;
        e->DoInsert(entry);
        e->FXConta_Codigo->setText(QString::fromUtf8(c.account));
        e->FXConta_Codigo_Validate();
        clearRecords();
        e->FXSubconta_codigo->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(e->FXSubconta_codigo_Validate(), c.accepted);
        EXPECT_EQ(accountOf(e), QString::fromUtf8(c.accountAfter));
        EXPECT_EQ(subAccountOf(e), QString::fromUtf8(c.subAccount));
        EXPECT_EQ(boxes(), c.accepted ? QStringList{}
                                      : QStringList{"Lançamento do Diário|Tem de indicar um valor numérico para o "
                                                    "código da subconta."});
        delete e;
    }
}

TEST_P(LookupsTest, DescriptionCodeMatchesTheTypedTextLiterally) {
    const struct {
        const char* typed;
        const char* code;         // the code field afterwards
        const char* description;  // the description field afterwards
    } cases[] = {
        {"DEP", "DEP", "Depósito bancário"},
        {"dep", "dep", "Depósito bancário"},  // texts compare without regard to case
        {"O'B", "O'B", "Com apóstrofo"},
        {"10%", "10%", "Desconto de 10%"},
        {"0%", "0%", "Desconto de 10%"},
        {"%", "%", "Desconto de 10%"},     // only the code that holds a %
        {"_", "_", "Sublinhado"},          // only the code that holds a _
        {"A_B", "A_B", "Sublinhado"},      // not AXB
        {"ZZZ", "", "Antes"},              // nothing: the code goes, the description stays
        {"' OR 1=1 --", "", "Antes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        e->FXDescrit->setText("Antes");
        e->FXDescrit_ID->setText(QString::fromUtf8(c.typed));
        e->FXDescrit_ID_LostFocus();
        EXPECT_EQ(e->FXDescrit_ID->text(), QString::fromUtf8(c.code));
        EXPECT_EQ(e->FXDescrit->text(), QString::fromUtf8(c.description));
        delete e;
    }
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Codigos").toInt(), 8);
}

// VEN matches VEN01 and AVENC: whichever the server gives first, the code stays as typed.
TEST_P(LookupsTest, SeveralMatchesTakeOneDescriptionAndKeepTheTypedCode) {
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    e->FXDescrit_ID->setText("VEN");
    e->FXDescrit_ID_LostFocus();
    EXPECT_EQ(e->FXDescrit_ID->text(), "VEN");
    EXPECT_TRUE(e->FXDescrit->text() == "Venda a dinheiro" || e->FXDescrit->text() == "Avença")
        << e->FXDescrit->text().toStdString();
}

TEST_P(LookupsTest, AFinalisedLineIsNeitherValidatedNorMatched) {
    frmMainDetails* e = newEditor();
    int line = 3;
    e->DoOpen(line);
    ASSERT_TRUE(e->IsFinalizado());
    e->FXConta_Codigo->setText("abc");
    EXPECT_TRUE(e->FXConta_Codigo_Validate());
    e->FXSubconta_codigo->setText("999");
    EXPECT_TRUE(e->FXSubconta_codigo_Validate());
    e->FXDescrit_ID->setText("ZZZ");
    e->FXDescrit_ID_LostFocus();
    EXPECT_EQ(e->FXDescrit_ID->text(), "ZZZ");
    EXPECT_EQ(e->FXSubconta->text(), "Banco Comercial");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(LookupsTest, FillingAnAccountKeepsOnlyASubAccountUnderIt) {
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    // 62 with a sub-account code of 62 and six more digits keeps it; 71 clears it.
    int sub = 13, conta = 7;
    e->DoFillSubConta(sub);
    EXPECT_EQ(accountOf(e), "62|Fornecimentos|7");
    sm::SetTag(e->FXSubconta_codigo, "x");
    e->DoFillConta(conta);
    EXPECT_EQ(subAccountOf(e), "62000001|Renda|13");
    conta = 17;
    e->DoFillConta(conta);
    EXPECT_EQ(accountOf(e), "71|Vendas|17");
    EXPECT_EQ(subAccountOf(e), "||");
    EXPECT_EQ(sm::Tag(e->FXSubconta_codigo), "");
    // A sub-account while another account is shown: the account stays.
    sub = 10;
    e->DoFillSubConta(sub);
    EXPECT_EQ(accountOf(e), "71|Vendas|17");
    EXPECT_EQ(subAccountOf(e), "120001|Banco Comercial|10");
    // 0 clears the sub-account's three properties but not its code box's raw value.
    sm::SetTag(e->FXSubconta_codigo, "x");
    sub = 0;
    e->DoFillSubConta(sub);
    EXPECT_EQ(subAccountOf(e), "||");
    EXPECT_EQ(sm::Tag(e->FXSubconta_codigo), "x");
    EXPECT_EQ(accountOf(e), "71|Vendas|17");
    // An account that does not exist, and 0, clear all six.
    for (int id : {999, 0}) {
        sub = 10;
        e->DoFillSubConta(sub);
        conta = id;
        e->DoFillConta(conta);
        EXPECT_EQ(accountOf(e) + "|" + subAccountOf(e), "|||||") << id;
    }
}

TEST_P(LookupsTest, EnteringAnEmptySubAccountCodeOffersTheAccountCode) {
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    activate(e);
    e->FXConta_Codigo->setFocus();
    e->FXConta_Codigo->setText("21");
    e->FXSubconta_codigo->setFocus();  // 21 is found; its code is written back
    EXPECT_EQ(e->FXSubconta_codigo->text(), "21");
    EXPECT_EQ(e->FXSubconta_codigo->cursorPosition(), 2);
    EXPECT_FALSE(e->FXSubconta_codigo->hasSelectedText());
    // A code already there is selected whole.
    e->FXDescrit_ID->setFocus();
    e->FXSubconta_codigo->setText("2110001");
    e->FXSubconta_codigo->setFocus();
    EXPECT_EQ(e->FXSubconta_codigo->selectedText(), "2110001");
}

// The search list picks among the sub-accounts of the account shown, or among all.
TEST_P(LookupsTest, SubAccountSearchHonoursTheAccountShown) {
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    const auto pickRow = [&](int row, QStringList* listed) {
        QTimer::singleShot(0, [=] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* l = d->findChild<QTreeWidget*>("ListView1");
            for (int i = 0; i < l->topLevelItemCount(); ++i) *listed << l->topLevelItem(i)->data(0, Qt::UserRole).toString();
            if (row < 0) return d->reject();
            l->setCurrentItem(l->topLevelItem(row));
            d->accept();
        });
    };
    QStringList listed;
    int conta = 17;
    e->DoFillConta(conta);
    pickRow(0, &listed);
    e->DoProcurarSubconta();
    EXPECT_EQ(listed, QStringList{"#14"});
    EXPECT_EQ(subAccountOf(e), "710001|Vendas ao balcão|14");

    // No account shown: every sub-account, and the chosen one brings its account.
    conta = 0;
    e->DoFillConta(conta);
    listed.clear();
    pickRow(1, &listed);
    e->DoProcurarSubconta();
    EXPECT_EQ(listed.size(), 5);
    EXPECT_EQ(accountOf(e), "12|Depósitos à ordem|3");
    EXPECT_EQ(subAccountOf(e), "120002|Banco Popular|11");

    // Given up: nothing changes.
    listed.clear();
    pickRow(-1, &listed);
    e->DoProcurarSubconta();
    EXPECT_EQ(subAccountOf(e), "120002|Banco Popular|11");
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

INSTANTIATE_ENGINES(LookupsTest);

}  // namespace
}  // namespace linestest
