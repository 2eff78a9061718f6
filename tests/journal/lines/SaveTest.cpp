// Saving and removing a line: the refusals with their messages, the values written, and
// what protects a line from a finalised entry, a vanished row and a failed insert.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modControls.h"
#include "platform/ui/Boxes.h"
#include "tests/journal/lines/LinesFixture.h"
#include "tests/support/WhileBoxWaits.h"

namespace linestest {
namespace {

using journal::frmMainDetails;

const QString kTitle = QStringLiteral("Lançamento do Diário");

class SaveTest : public LinesTest {
protected:
    // A new line of entry 4 with sub-account 10 (account 12) and a debit of 25.
    frmMainDetails* newLine() {
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        int sub = 10;
        e->DoFillSubConta(sub);
        setAmount(e->FXDebito, "25");
        return e;
    }
    static void setAmount(QLineEdit* amount, const QString& raw) {
        sm::SetTag(amount, raw);
        sm::ControlFormat(amount, sm::FieldEuro2);
    }
    int lineCount() { return scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details").toInt(); }
};

TEST_P(SaveTest, RefusalsNameWhatIsMissingAndWriteNothing) {
    const struct {
        const char* name;
        std::function<void(frmMainDetails*)> change;
        const char* message;
        const char* focus;  // the field that takes the focus, if any
    } cases[] = {
        {"both amounts 0", [](frmMainDetails* e) { setAmount(e->FXDebito, "0"); },
         "Tem definir um valor para o campo débito ou crédito, não podem ser os dois iguais a zero.", nullptr},
        {"both amounts", [](frmMainDetails* e) { setAmount(e->FXCredito, "5"); },
         "Tem de definir um valor para um dos campos de débito ou crédito, não pode definir valor nos dois.",
         "FXDebito"},
        // A description typed into the box is no account: only a found one counts.
        {"no account",
         [](frmMainDetails* e) {
             sm::SetTag(e->FXConta, "");
             e->FXConta->setText("Caixa");
         },
         "Tem de indicar a conta para este lançamento.", "FXConta"},
        {"no sub-account",
         [](frmMainDetails* e) {
             sm::SetTag(e->FXSubconta, "");
             e->FXSubconta->setText("Banco Comercial");
         },
         "Tem de indicar a subconta deste lançamento.", "FXSubconta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmMainDetails* e = newLine();
        activate(e);
        e->FXRef->setFocus();
        c.change(e);
        clearRecords();
        EXPECT_FALSE(e->DoGravar());
        EXPECT_EQ(boxes(), QStringList{kTitle + "|" + QString::fromUtf8(c.message)});
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Critical);
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  c.focus ? QString::fromUtf8(c.focus) : QStringLiteral("FXRef"));
        EXPECT_TRUE(e->IsNew());
        EXPECT_EQ(lineCount(), 4);
        delete e;
    }
}

// An amount whose raw value is no number fails the save: the error box with the
// library's title, a report, nothing written, the window open.
TEST_P(SaveTest, AnAmountThatIsNoNumberFailsTheSave) {
    frmMainDetails* e = newLine();
    sm::SetTag(e->FXCredito, "abc");
    EXPECT_FALSE(e->DoGravar());
    EXPECT_EQ(boxes(), QStringList{ui::ApplicationTitle() + "|Erro: Não foi possível gravar as alterações. Tipos incompatíveis"});
    EXPECT_EQ(reports(), QStringList{"Brevo Software|Revuzavovev|frmMainDetails|DoGravar|Tipos incompatíveis"});
    EXPECT_EQ(lineCount(), 4);
    EXPECT_TRUE(e->isVisible());
}

TEST_P(SaveTest, InsertWritesTheFieldsAsTheyStand) {
    const struct {
        const char* name;
        std::function<void(frmMainDetails*)> change;
        const char* line;  // conta|sub|codigo|descrit|ref|debito|credito|iva|tx|base|apuramento
    } cases[] = {
        {"plain", [](frmMainDetails*) {}, "3|10|null|null|null|25|0|0|null|null|null"},
        {"texts trimmed, blanks null, an apostrophe intact",
         [](frmMainDetails* e) {
             e->FXDescrit_ID->setText("  ");
             e->FXDescrit->setText("  Depósito d'Ana  ");
             e->FXRef->setText(" R-7 ");
         },
         "3|10|null|Depósito d'Ana|R-7|25|0|0|null|null|null"},
        {"twelve and a half with a comma", [](frmMainDetails* e) { setAmount(e->FXDebito, "12,5"); },
         "3|10|null|null|null|12,5|0|0|null|null|null"},
        {"four decimals kept", [](frmMainDetails* e) { setAmount(e->FXDebito, "0,123456"); },
         "3|10|null|null|null|0,1235|0|0|null|null|null"},
        {"a credit", [](frmMainDetails* e) {
             setAmount(e->FXDebito, "0");
             setAmount(e->FXCredito, "7,25");
         },
         "3|10|null|null|null|0|7,25|0|null|null|null"},
        {"VAT with a rate, a base and the tick",
         [](frmMainDetails* e) {
             e->FXIVA->click();
             e->FXIVA_Tx_ID->setCurrentIndex(e->FXIVA_Tx_ID->findData(1));
             setAmount(e->FXIVA_Base_Tributavel, "20,33");
             e->FXIVA_Apuramento->setChecked(true);
         },
         "3|10|null|null|null|25|0|1|1|20,33|1"},
        {"VAT without a rate",
         [](frmMainDetails* e) { e->FXIVA->click(); }, "3|10|null|null|null|25|0|1|null|null|0"},
        {"no VAT while a rate is left selected",
         [](frmMainDetails* e) {
             e->FXIVA->click();
             e->FXIVA_Tx_ID->setCurrentIndex(e->FXIVA_Tx_ID->findData(2));
             e->FXIVA_Apuramento->setChecked(true);
             e->FXIVA->click();
         },
         "3|10|null|null|null|25|0|0|null|null|null"},
        // The line takes its sub-account's own account, whatever account is shown.
        {"another account shown",
         [](frmMainDetails* e) {
             int conta = 17;
             e->DoFillConta(conta);
             int sub = 10;
             e->DoFillSubConta(sub);
         },
         "3|10|null|null|null|25|0|0|null|null|null"},
        // An account and a sub-account without descriptions can be used.
        {"no descriptions",
         [](frmMainDetails* e) {
             int conta = 0;
             e->DoFillConta(conta);
             int sub = 12;
             e->DoFillSubConta(sub);
         },
         "6|12|null|null|null|25|0|0|null|null|null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
        frmMainDetails* e = newLine();
        c.change(e);
        ASSERT_TRUE(e->DoGravar()) << boxes().join("\n").toStdString();
        EXPECT_EQ(linesOf(4), QStringList{QString::fromUtf8(c.line)});
        EXPECT_FALSE(e->IsNew());
        EXPECT_EQ(e->Diario_ID, scalar("SELECT diario_id FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4").toInt());
        EXPECT_EQ(e->FXConta_Codigo->text() + "|" + sm::Tag(e->FXConta),
                  QString::fromUtf8(c.line).section('|', 0, 0) == "6" ? "211|6" : "12|3");
        // A second save of the same window updates the row it inserted.
        EXPECT_TRUE(e->DoGravar());
        EXPECT_EQ(linesOf(4).size(), 1);
        delete e;
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

TEST_P(SaveTest, UpdateRewritesTheOpenedLine) {
    // A rate that is no longer listed, and a Null VAT tick on the other line.
    exec("UPDATE tbZUR_Vazideviriv_Details SET iva_tx_id = 99 WHERE diario_id = 1");
    exec("UPDATE tbZUR_Vazideviriv_Details SET iva = NULL WHERE diario_id = 2");
    frmMainDetails* e = newEditor();
    int line = 1;
    e->DoOpen(line);
    EXPECT_EQ(e->FXIVA_Tx_ID->currentIndex(), -1);
    EXPECT_TRUE(e->FXIVA->isChecked());
    EXPECT_EQ(e->FXDebito->text(), "€ 150,00");
    EXPECT_EQ(e->FXIVA_Base_Tributavel->text(), "€ 121,95");
    EXPECT_EQ(e->FXData->text(), "01-03-2024");
    EXPECT_EQ(e->FXLancamento_No->text(), "D1");
    e->FXDescrit->setText("Depósito corrigido");
    EXPECT_TRUE(e->DoGravar());
    frmMainDetails* other = newEditor();
    line = 2;
    other->DoOpen(line);
    EXPECT_FALSE(other->FXIVA->isChecked());
    EXPECT_TRUE(other->DoGravar());
    EXPECT_EQ(linesOf(1), (QStringList{"3|10|DEP|Depósito corrigido|R1|150|0|1|null|121,95|1",
                                       "6|12|null|null|null|0|100|0|null|null|null"}));
    EXPECT_EQ(e->Diario_ID, 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
}

// The editor is modeless: the entry may be finalised, or the line removed, while it is
// open. Neither save goes through, and the window stays open as it was.
TEST_P(SaveTest, AFinalisedEntryOrAVanishedLineRefusesTheSave) {
    const QString finalised = kTitle + "|Não é possível gravar esta linha porque o lançamento já está finalizado.";
    const QString vanished = kTitle + "|Não foi possível gravar as alterações. A linha já não existe.";
    {
        frmMainDetails* e = newLine();
        exec("UPDATE tbZUR_Vazideviriv SET finalizado = 1 WHERE lancamento_id = 4");
        EXPECT_FALSE(e->DoGravar());
        EXPECT_TRUE(e->IsNew());
        exec("UPDATE tbZUR_Vazideviriv SET finalizado = NULL WHERE lancamento_id = 4");
        EXPECT_FALSE(e->DoGravar());
        EXPECT_EQ(boxes(), (QStringList{finalised, finalised}));
        EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Critical);
        EXPECT_TRUE(linesOf(4).isEmpty());
        delete e;
    }
    {
        clearRecords();
        frmMainDetails* e = newEditor();
        int line = 2;
        e->DoOpen(line);
        exec("UPDATE tbZUR_Vazideviriv SET finalizado = 1 WHERE lancamento_id = 1");
        e->FXRef->setText("mudada");
        EXPECT_FALSE(e->DoGravar());
        exec("UPDATE tbZUR_Vazideviriv SET finalizado = 0 WHERE lancamento_id = 1");
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE diario_id = 2");
        EXPECT_FALSE(e->DoGravar());
        EXPECT_EQ(boxes(), (QStringList{finalised, vanished}));
        EXPECT_TRUE(e->isVisible());
        delete e;
    }
    {
        // An id without a line opens empty and editable; its save touches no row.
        clearRecords();
        frmMainDetails* e = newEditor();
        int line = 999;
        e->DoOpen(line);
        EXPECT_TRUE(e->isVisible());
        EXPECT_FALSE(e->Command1->isHidden());
        EXPECT_EQ(e->Lancamento_ID, 0);
        int sub = 11;
        e->DoFillSubConta(sub);
        setAmount(e->FXDebito, "1");
        setAmount(e->FXCredito, "0");
        EXPECT_FALSE(e->DoGravar());
        EXPECT_EQ(boxes(), QStringList{vanished});
        delete e;
    }
    EXPECT_EQ(lineCount(), 3);
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

// A description or reference pasted with control characters shows and saves without
// them, on both engines.
TEST_P(SaveTest, PastedControlCharactersAreDroppedAndTheLineSaves) {
    frmMainDetails* e = newLine();
    activate(e);
    QGuiApplication::clipboard()->setText(QString("Renda") + QChar(0) + " de\tmarço\r\n");
    e->FXDescrit->setFocus();
    e->FXDescrit->paste();
    e->FXRef->setText(QString("R") + QChar(0x1B) + "7");
    EXPECT_EQ(e->FXDescrit->text(), "Renda de março");
    EXPECT_EQ(e->FXRef->text(), "R7");
    clearRecords();
    ASSERT_TRUE(e->DoGravar());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(linesOf(4), QStringList{"3|10|null|Renda de março|R7|25|0|0|null|null|null"});
    delete e;
}

// Every amount the field accepts is kept to the cent: written by the save and read back,
// on both engines, it is the amount typed.
TEST_P(SaveTest, AcceptedAmountsAreStoredAndReadBackExactly) {
    for (const char* typed : {"0,01", "0,10", "999999999999,99", "-999999999999.99", "123456789,05"}) {
        SCOPED_TRACE(typed);
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
        frmMainDetails* e = newLine();
        e->FXDebito->setText(QString::fromUtf8(typed));
        ASSERT_TRUE(sm::ControlValidate(e->FXDebito, sm::FieldEuro2));
        ASSERT_TRUE(sm::ControlLostFocus(e->FXDebito, sm::FieldEuro2));
        ASSERT_TRUE(e->DoGravar());
        const auto stored = util::Money::fromVariant(scalar("SELECT debito FROM tbZUR_Vazideviriv_Details WHERE "
                                                            "lancamento_id = 4"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, *util::Money::fromText(QString::fromUtf8(typed)));
        const auto sum = util::Money::fromVariant(scalar("SELECT sum(debito) FROM tbZUR_Vazideviriv_Details WHERE "
                                                         "lancamento_id = 4"));
        EXPECT_EQ(sum, stored);
        delete e;
    }
}

// What another workstation did to the entry meanwhile (a second connection): the save
// and the removal read the header under its lock and refuse an entry removed (no line is
// left without its entry): nothing is written and the window stays open. A period
// closing recorded meanwhile keeps nothing from a draft, whose lines count in no report:
// the line is saved, and removed.
TEST_P(SaveTest, AnEntryRemovedMeanwhileRefusesTheLineAClosingDoesNot) {
    const QString gone = kTitle + "|Não foi possível gravar as alterações. O lançamento já não existe.";
    ado::Connection other;
    other.open(database->program);
    const struct {
        const char* name;
        bool newLine;        // a new line of entry 4, else line 2 of entry 1 changed
        const char* meanwhile;
        QString box;         // the refusal; none: saved
    } cases[] = {
        {"new line, entry removed", true, "DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id = 4", gone},
        {"changed line, entry removed", false, "DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id = 1", gone},
        {"new line, period closed", true, "INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-04 00:00:00', 0)", {}},
        {"changed line, period closed", false, "INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-01 00:00:00', null)",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbFechos"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        SetUp();
        const QStringList before = linesOf(1) + linesOf(4);
        frmMainDetails* e = nullptr;
        if (c.newLine) {
            e = newLine();
        } else {
            e = newEditor();
            int line = 2;
            e->DoOpen(line);
            e->FXRef->setText("mudada");
        }
        other.execute(QString::fromLatin1(c.meanwhile));
        clearRecords();
        const bool refused = !c.box.isEmpty();
        EXPECT_EQ(e->DoGravar(), !refused);
        if (refused) {
            EXPECT_EQ(boxes(), QStringList{c.box});
            ASSERT_EQ(ui::script::shown().size(), 1);
            EXPECT_EQ(ui::script::shown()[0].buttons & 0xFF, ui::OKOnly | ui::Critical);
            EXPECT_EQ(linesOf(1) + linesOf(4), before);
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(e->IsNew(), c.newLine);
        } else {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(linesOf(4).size(), c.newLine ? 1 : 0);
            EXPECT_EQ(linesOf(1).join(QLatin1Char(';')).contains("|mudada|"), !c.newLine);
            EXPECT_FALSE(e->IsNew());
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        delete e;
    }

    // A removal answered while a closing was recorded removes the draft's line.
    for (const char* t : {"tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Details", "tbFechos"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    SetUp();
    clearRecords();
    ui::script::answer(ui::Yes);
    QPointer<frmMainDetails> e = newEditor();
    int id = 2;
    {
        testsupport::WhileBoxWaits meanwhile(
            "Deseja mesmo remover", [&] { other.execute("INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-31 00:00:00', 0)"); });
        EXPECT_TRUE(e->DoRemove(id));
        EXPECT_TRUE(meanwhile.ran());
    }
    EXPECT_EQ(boxes(), QStringList{"Remover Lançamento|Deseja mesmo remover esta linha do lançamento?"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE diario_id = 2").toInt(), 0);
    delete e.data();
    other.close();
}

// A failure anywhere in the insert leaves no line and the window a new line, so that the
// next OK inserts it once.
TEST_P(SaveTest, AFailedInsertIsNotRepeatedByTheNextSave) {
    const bool server = GetParam() == testdb::Engine::Server;
    const QStringList failures =
        server ? QStringList{"CREATE FUNCTION falha_linha() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'falha na linha'; END $$",
                             "CREATE TRIGGER falha BEFORE INSERT ON tbZUR_Vazideviriv_Details "
                             "FOR EACH ROW EXECUTE FUNCTION falha_linha()"}
               : QStringList{"CREATE TRIGGER falha BEFORE INSERT ON tbZUR_Vazideviriv_Details "
                             "BEGIN SELECT RAISE(ABORT, 'falha na linha'); END"};
    const QString drop = server ? "DROP TRIGGER falha ON tbZUR_Vazideviriv_Details" : "DROP TRIGGER falha";
    for (const QString& sql : failures) exec(sql);
    frmMainDetails* e = newLine();
    EXPECT_FALSE(e->DoGravar());
    EXPECT_TRUE(e->IsNew());
    EXPECT_EQ(e->Diario_ID, 0);
    EXPECT_EQ(db().transactionDepth(), 0);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains("Erro: Não foi possível gravar as alterações. ")) << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains("falha na linha")) << boxes()[0].toStdString();
    exec(drop);
    if (server) {
        // On the server the insert can also succeed and the commit fail (a check deferred to
        // the end of the transaction).
        exec("CREATE CONSTRAINT TRIGGER falha AFTER INSERT ON tbZUR_Vazideviriv_Details "
             "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION falha_linha()");
        EXPECT_FALSE(e->DoGravar());
        EXPECT_TRUE(e->IsNew());
        EXPECT_EQ(e->Diario_ID, 0);
        exec(drop);
        exec("DROP FUNCTION falha_linha()");
    }
    EXPECT_TRUE(linesOf(4).isEmpty());
    EXPECT_TRUE(e->DoGravar());
    EXPECT_TRUE(e->DoGravar());
    EXPECT_EQ(linesOf(4).size(), 1);
    EXPECT_FALSE(e->IsNew());
}

TEST_P(SaveTest, RemoveAsksAndDeletesOnlyAnOpenEntrysLine) {
    const struct {
        const char* name;
        int id;
        QVariant answer;  // invalid: no question expected
        bool removed;
        QStringList boxes;
    } cases[] = {
        {"no line", 999, QVariant(), false, {}},
        {"answered No", 2, ui::No, false, {"Remover Lançamento|Deseja mesmo remover esta linha do lançamento?"}},
        {"a finalised entry's line", 3, ui::Yes, false,
         {"Remover Lançamento|Deseja mesmo remover esta linha do lançamento?",
          kTitle + "|Não é possível gravar esta linha porque o lançamento já está finalizado."}},
        {"answered Yes", 2, ui::Yes, true, {"Remover Lançamento|Deseja mesmo remover esta linha do lançamento?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecords();
        if (c.answer.isValid()) ui::script::answer(c.answer);
        QPointer<frmMainDetails> e = newEditor();
        int id = c.id;
        EXPECT_EQ(e->DoRemove(id), c.removed);
        EXPECT_EQ(boxes(), c.boxes);
        if (!ui::script::shown().isEmpty())
            EXPECT_EQ(ui::script::shown()[0].buttons, ui::YesNo | ui::Question);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1").arg(c.id))
                      .toInt(),
                  c.id == 999 || c.removed ? 0 : 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.removed) EXPECT_TRUE(e.isNull());  // closed
        else if (e) EXPECT_FALSE(e->isVisible());
        delete e.data();
    }
    EXPECT_EQ(db().transactionDepth(), 0);
}

INSTANTIATE_ENGINES(SaveTest);

}  // namespace
}  // namespace linestest
