// The account editor: a new account and its sub-code, loading, the save and its messages,
// and the browser after a save.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Shared_Modules/modControls.h"
#include "tests/chart/ChartFixture.h"

using chart::frmItem;
using chart::frmMain;

namespace {
using namespace chartfix;

// Window title of the editor; boxes() reports each box as "title|text", so every expected box here
// begins with it.
const QString kTitle = QStringLiteral("Descrição de Conta");
// Box text for a sub-code that is empty or has two characters, such as "12" or "10", as the
// TheSubCodeMustBeOneDigit cases show.
const QString kOneDigit = QStringLiteral("Tem de indicar pelo menos um algarismos, ex: '2'");
// Box text for a single character that is not a digit, such as "A" or "X".
const QString kNumeric = QStringLiteral("Tem de indicar um valor numérico válido, ex: '2'");
// Box text for a description that is empty or only spaces.
const QString kNoDescrit = QStringLiteral("Tem de indicar uma descrição para a conta.");
// Box text for a ticked box with no linked line, or with a linked line that no longer exists.
const QString kNoLine =
    QStringLiteral("Para atribuir esta conta ao balanço ou D.R. tem de indicar uma conta correspondente.");

// Fixture for the account editor on each engine, on top of the chart fixture's database and
// message-box script.
class Editor : public ChartTest {
protected:
    // A new editor, as the browser makes one.
    frmItem* editor(frmMain* browser = nullptr) {
        // The editor has no parent. A test must either delete it or let the editor unload itself,
        // which is then seen through a QPointer after deferred deletes are flushed.
        auto* e = new frmItem;
        // A null MainForm means there is no browser to refresh after a save.
        e->MainForm = browser;
        return e;
    }
    // The where text is pasted straight into the SQL. The default "1 = 1" counts every account
    // row.
    static int count(const QString& where = "1 = 1") {
        return db().openRecordset("SELECT COUNT(*) as no FROM tbZUR_Contas WHERE " + where).value(0).toInt();
    }
};

TEST_P(Editor, ANewAccountProposesTheFirstNumberMissingAfterTheFirstChild) {
    // Each case has the codes stored under 21 before the editor opens, and the sub-code it should
    // then propose. For example, with 211, 212 and 214 the count starts at the first child's 1,
    // and 3 is the first missing, so "3" is proposed. With 212 and 213 the count starts at 2, so
    // "4" is proposed even though 1 is free.
    struct Case {
        QStringList below;
        const char* proposed;
    } cases[] = {
        {{}, "1"},
        {{"211", "212", "214"}, "3"},
        {{"212", "213"}, "4"},
        {{"211", "2111", "2112", "212"}, "3"},
        {{"211", "212", "213", "214", "215", "216", "217", "218", "219"}, "10"},
        {{"211", "21A"}, "2"},
        {{"2111"}, "12"},  // the first row below starts the count, a grandchild too
        {{"22", "221"}, "1"},  // other accounts are not below 21
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below.join(',').toStdString());
        // Each case starts from an empty table, so the rows of one case cannot shift the proposal
        // of the next.
        db().execute("DELETE FROM tbZUR_Contas");
        const int parent = account("21", "Clientes");
        for (const QString& code : c.below) account(code, "Abaixo");
        frmItem* e = editor();
        e->DoInsert(parent);
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->IsNew());
        EXPECT_EQ(e->windowTitle(), kTitle);
        EXPECT_EQ(e->FXCodigo->text(), "21");
        EXPECT_EQ(e->FXCodigo_Sub->text(), c.proposed);
        EXPECT_TRUE(e->FXCodigo_Sub->isVisible());
        EXPECT_TRUE(e->FXCodigo_Sub_Label->isVisible());
        EXPECT_FALSE(e->FXAtribuicao->isChecked());
        // The box starts cleared, so the link fields are locked.
        EXPECT_TRUE(e->FXConta_Activo->isReadOnly());
        // Deleted by hand because the editor has no parent.
        delete e;
    }
}

TEST_P(Editor, ANewAccountUnderNoAccountOrAGoneOneIsNeverShown) {
    // Parent 0 stands for no account, and 987654 is an id that no row has.
    for (int parent : {0, 987654}) {
        QPointer<frmItem> e = editor();
        e->DoInsert(parent);
        // The editor unloads itself through deleteLater. Flushing deferred deletes lets the
        // QPointer go null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(e.isNull()) << parent;  // unloaded
    }
    // No box and no error report: the editor simply closes.
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(Editor, TheSubCodeMustBeOneDigit) {
    const int parent = account("21", "Clientes");
    frmItem* e = editor();
    e->DoInsert(parent);
    // Each pair is the typed text and the expected box. An empty message means the text is
    // accepted, so "0" and "7" pass.
    const std::pair<const char*, QString> cases[] = {{"", kOneDigit}, {"A", kNumeric}, {"12", kOneDigit},
                                                     {"10", kOneDigit}, {"7", ""}, {"0", ""}};
    for (const auto& c : cases) {
        // Clears the recorded boxes so each case sees only its own.
        ui::script::clear();
        e->FXCodigo_Sub->setText(c.first);
        // The validator returns true only when no box was shown.
        EXPECT_EQ(e->FXCodigo_Sub_Validate(), c.second.isEmpty()) << c.first;
        EXPECT_EQ(boxes(), c.second.isEmpty() ? QStringList() : QStringList(kTitle + "|" + c.second)) << c.first;
        // Sub-code refusals use OK with the Critical icon, unlike the save refusals below, which
        // use Information.
        if (!c.second.isEmpty()) EXPECT_EQ(ui::script::shown().value(0).buttons, ui::OKOnly | ui::Critical);
    }
    // Leaving the field writes it in capitals.
    e->FXCodigo_Sub->setText("b");
    // Sending a FocusOut directly triggers the upper-casing without real keyboard focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e->FXCodigo_Sub, &out);
    EXPECT_EQ(e->FXCodigo_Sub->text(), "B");
}

TEST_P(Editor, OkChecksTheSubCodeAgainAndNeverWritesTwoDigits) {
    const int parent = account("21", "Clientes");
    // Children 211 to 219 take every one-digit sub-code, so the proposal becomes the two-digit
    // "10".
    for (int i = 1; i <= 9; ++i) account("21" + QString::number(i), "Ocupado");
    frmItem* e = editor();
    e->DoInsert(parent);
    ASSERT_EQ(e->FXCodigo_Sub->text(), "10");
    e->FXDescrit->setText("Nova");
    // Command1 is the OK button. It runs the sub-code check again before anything is written.
    e->Command1->click();
    EXPECT_EQ(boxes(), QStringList(kTitle + "|" + kOneDigit));
    EXPECT_EQ(count("codigo = '2110'"), 0);
    EXPECT_TRUE(e->isVisible());
    e->FXCodigo_Sub->setText("X");
    ui::script::clear();
    e->Command1->click();
    EXPECT_EQ(boxes(), QStringList(kTitle + "|" + kNumeric));
    // Ten rows are the parent and its nine children: neither click wrote a row.
    EXPECT_EQ(count(), 10);
}

TEST_P(Editor, TheSaveRefusesInOrderAndKeepsTheEditorOpen) {
    // The parent code is lowercase and only the uppercase 9X1 exists. The duplicate refusal still
    // quotes '9x1', so the existence check does not tell the two apart.
    const int parent = account("9x", "Letras");
    account("9X1", "Já existe");
    struct Case {
        const char* descrit;
        bool ticked;
        const char* sub;
        QString message;
    } cases[] = {
        {"", true, "1", kNoDescrit},
        {"   ", false, "1", kNoDescrit},
        {"Nova", true, "1", kNoLine},
        {"Nova", false, "1",
         "O código '9x1' já existe na base de dados! Tem de indicar um código de conta diferente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descrit);
        ui::script::clear();
        frmItem* e = editor();
        e->DoInsert(parent);
        e->FXCodigo_Sub->setText(c.sub);
        e->FXDescrit->setText(c.descrit);
        // Ticking the box with no line picked is what draws the kNoLine refusal.
        if (c.ticked) e->FXAtribuicao->click();
        e->DoGravar();
        EXPECT_EQ(boxes(), QStringList(kTitle + "|" + c.message));
        EXPECT_EQ(ui::script::shown().value(0).buttons, ui::OKOnly | ui::Information);
        EXPECT_TRUE(e->isVisible());
        // Two rows are the parent and 9X1. No refusal wrote anything.
        EXPECT_EQ(count(), 2);
        delete e;
    }
}

TEST_P(Editor, ANewAccountTakesItsTypeFromTheDecidingLine) {
    line("A10202", "Clientes", 1, 1);
    line("P10304", "Outras contas a pagar", 2, 1);
    line("C1", "Custos", 3, 1);
    const int parent = account("21", "Clientes");
    struct Case {
        const char* sub;
        // An empty tag decides nothing, and neither does "0". Then the passive line gives the
        // type: case "3" gets type 2 from P10304, yet its "0" is still stored as the active link.
        const char* activo;  // tags as the links leave them
        const char* passivo;
        QVariant tipo;
    } cases[] = {
        {"1", "A10202", "P10304", 1},
        {"2", "", "P10304", 2},
        {"3", "0", "P10304", 2},  // "0" does not decide, and is written
        {"4", "C1", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        frmItem* e = editor();
        e->DoInsert(parent);
        e->FXCodigo_Sub->setText(c.sub);
        e->FXDescrit->setText("Conta d'Água");
        // The apostrophes and the surrounding spaces check that the text is quoted for SQL and
        // trimmed: " 81'1 " is stored as "81'1".
        e->FXApuramento->setText(" 81'1 ");
        e->FXAtribuicao->click();
        // SetTag puts a line code on the field as a pick would, without opening the picker.
        sm::SetTag(e->FXConta_Activo, c.activo);
        sm::SetTag(e->FXConta_Passivo, c.passivo);
        e->DoGravar();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        const int id = idOf(QString("21") + c.sub);
        ASSERT_NE(id, 0);
        // After an insert, Conta_ID holds the new row's id.
        EXPECT_EQ(e->Conta_ID, id);
        EXPECT_EQ(stored(id, "tipo_id").toInt(), c.tipo.toInt());
        // An empty tag is stored as NULL. Any other tag is stored exactly as given.
        EXPECT_EQ(stored(id, "conta_activo"), *c.activo ? QVariant(c.activo) : QVariant());
        EXPECT_EQ(stored(id, "conta_passivo"), *c.passivo ? QVariant(c.passivo) : QVariant());
        EXPECT_EQ(stored(id, "descrit").toString(), "Conta d'Água");
        EXPECT_EQ(stored(id, "apuramento").toString(), "81'1");
        EXPECT_EQ(stored(id, "atribuicao").toInt(), 1);
    }
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(Editor, ANewAccountWithoutLinksIsWrittenWithoutThem) {
    const int parent = account("21", "Clientes");
    frmItem* e = editor();
    e->DoInsert(parent);
    e->FXDescrit->setText("Sem atribuição");
    e->DoGravar();
    const int id = idOf("211");
    ASSERT_NE(id, 0);
    // An unticked new account is stored with atribuicao 0, NULL links and apuramento, and type 0.
    EXPECT_EQ(stored(id, "atribuicao").toInt(), 0);
    EXPECT_TRUE(stored(id, "conta_activo").isNull());
    EXPECT_TRUE(stored(id, "apuramento").isNull());
    EXPECT_EQ(stored(id, "tipo_id").toInt(), 0);
}

TEST_P(Editor, OpeningLoadsTheAccountAndItsLinks) {
    line("A10202", "Clientes", 1, 1);
    // The account is stored ticked, with links A10202 and P404 and apuramento 81101, as the checks
    // below read back.
    const int id = account("2111", "Clientes", 1, "A10202", "P404", "81101");
    frmItem* e = editor();
    e->DoOpen(id);
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(e->IsNew());
    EXPECT_EQ(e->FXCodigo->text(), "2111");
    EXPECT_TRUE(e->FXCodigo->isReadOnly());
    EXPECT_FALSE(e->FXCodigo_Sub->isVisible());
    EXPECT_EQ(e->FXDescrit->text(), "Clientes");
    EXPECT_TRUE(e->FXAtribuicao->isChecked());
    // The field shows "code - description" while its tag keeps the bare code. P404 has no line, so
    // its text is empty but its tag remains.
    EXPECT_EQ(e->FXConta_Activo->text(), "A10202 - Clientes");
    EXPECT_EQ(sm::Tag(e->FXConta_Activo), "A10202");
    EXPECT_EQ(e->FXConta_Passivo->text(), "");  // no such line
    EXPECT_EQ(sm::Tag(e->FXConta_Passivo), "P404");
    EXPECT_FALSE(e->FXConta_Activo->isReadOnly());
    EXPECT_EQ(e->FXApuramento->text(), "81101");

    frmItem* gone = editor();
    // For an id with no row, the editor still shows, blank, with the link block locked.
    gone->DoOpen(987654);
    EXPECT_TRUE(gone->isVisible());
    EXPECT_TRUE(gone->FXCodigo->text().isEmpty());
    EXPECT_TRUE(gone->FXConta_Activo->isReadOnly());
}

TEST_P(Editor, SavingAnAccountUpdatesItButNeverItsCode) {
    line("A10202", "Clientes", 1, 1);
    line("P10304", "Outras contas a pagar", 2, 1);
    const int id = account("2111", "Clientes", 1, "A10202", "P10304");
    frmItem* e = editor();
    e->DoOpen(id);
    // The code field is edited, but the update leaves codigo unchanged.
    e->FXCodigo->setText("9999");
    e->FXDescrit->setText("Clientes 'gerais'");
    e->DoGravar();
    EXPECT_EQ(stored(id, "codigo").toString(), "2111");
    EXPECT_EQ(stored(id, "descrit").toString(), "Clientes 'gerais'");
    EXPECT_EQ(stored(id, "tipo_id").toInt(), 1);

    // Clearing the box drops both links and the type.
    e = editor();
    e->DoOpen(id);
    // Unticking the box of an account loaded ticked.
    e->FXAtribuicao->click();
    e->DoGravar();
    EXPECT_TRUE(stored(id, "conta_activo").isNull());
    EXPECT_TRUE(stored(id, "conta_passivo").isNull());
    EXPECT_EQ(stored(id, "atribuicao").toInt(), 0);
    EXPECT_EQ(stored(id, "tipo_id").toInt(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(Editor, ALinkToALineThatIsGoneWritesNothing) {
    line("A10202", "Clientes", 1, 1);
    // The account links to A999, which has no line, so saving it is refused and its description
    // stays unchanged.
    const int kept = account("9111", "Clientes", 1, "A999");  // a line that never was
    frmItem* e = editor();
    e->DoOpen(kept);
    e->FXDescrit->setText("Mudada");
    e->DoGravar();
    EXPECT_EQ(boxes(), QStringList(kTitle + "|" + kNoLine));
    EXPECT_EQ(stored(kept, "descrit").toString(), "Clientes");
    EXPECT_TRUE(e->isVisible());

    // A new account whose chosen line went meanwhile: no row, whatever identity the
    // connection holds from an earlier insert.
    ui::script::clear();
    const int parent = account("21", "Clientes");
    const int before = count();
    frmItem* n = editor();
    n->DoInsert(parent);
    n->FXDescrit->setText("Nova");
    n->FXAtribuicao->click();
    sm::SetTag(n->FXConta_Activo, "A10202");
    // The line is removed after it was picked and before the save, so its existence is checked at
    // save time.
    db().execute("DELETE FROM tbZUR_Balanco_Lumet WHERE codigo = 'A10202'");
    n->DoGravar();
    EXPECT_EQ(boxes(), QStringList(kTitle + "|" + kNoLine));
    EXPECT_EQ(count(), before);
    // Conta_ID stays 0: no id is taken from an earlier insert on the connection.
    EXPECT_EQ(n->Conta_ID, 0);
    EXPECT_TRUE(n->isVisible());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(Editor, SavingAnAccountRemovedMeanwhileSaysSoRefreshesAndCloses) {
    account("2", "Terceiros");
    const int id = account("21", "Clientes");
    frmMain* w = openBrowser();
    QPointer<frmItem> e = editor(w);
    e->DoOpen(id);
    // The row is deleted behind the open editor.
    db().execute(QStringLiteral("DELETE FROM tbZUR_Contas WHERE conta_id = %1").arg(id));
    e->DoGravar();
    EXPECT_EQ(boxes(), QStringList(kTitle + "|A conta já não existe na base de dados."));
    EXPECT_EQ(ui::script::shown().value(0).buttons, ui::OKOnly | ui::Information);
    // The browser reloads its tree, which now shows only account 2 with nothing selected, and the
    // editor then unloads.
    EXPECT_EQ(shape(w->TreeView1), QStringList({"#2"}));
    EXPECT_EQ(w->TreeView1->selectedNode(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());
}

TEST_P(Editor, AfterASaveTheBrowserShowsTheSavedAccountSelected) {
    line("A10202", "Clientes", 1, 1);
    account("1", "Meios");
    account("2", "Terceiros");
    account("21", "Clientes");
    const int parent = account("211", "Clientes c/c");
    account("2111", "Clientes gerais");
    account("2112", "Clientes duvidosos");
    frmMain* w = openBrowser();
    QPointer<frmItem> e = editor(w);
    e->DoInsert(parent);
    // Under 211, with 2111 and 2112 present, the count starts at 1 and the first missing number is
    // 3.
    ASSERT_EQ(e->FXCodigo_Sub->text(), "3");
    e->FXDescrit->setText("Clientes novos");
    e->FXAtribuicao->click();
    // An id of 0 means nothing was picked, and the link fields stay as they were.
    e->DoFill_Conta(0);  // nothing chosen: nothing changes
    sm::SetTag(e->FXConta_Activo, "A10202");
    e->DoGravar();
    const int id = idOf("2113");
    ASSERT_NE(id, 0);
    QTreeWidgetItem* n = node(w, "2113");
    ASSERT_NE(n, nullptr);
    // The saved account is the only selection, its parent is expanded, and the browser's pane
    // shows its fields.
    EXPECT_EQ(w->TreeView1->selectedNode(), n);
    EXPECT_EQ(w->TreeView1->selectedItems().size(), 1);
    EXPECT_TRUE(n->parent()->isExpanded());
    EXPECT_EQ(w->FXCodigo->text(), "2113");
    EXPECT_EQ(w->FXConta_Activo->text(), "A10202 - Clientes");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());

    // Saving an existing account reselects it too.
    e = editor(w);
    e->DoOpen(idOf("2111"));
    e->FXDescrit->setText("Clientes correntes");
    e->DoGravar();
    EXPECT_EQ(w->TreeView1->selectedNode(), node(w, "2111"));
    EXPECT_EQ(w->FXDescrit->text(), "Clientes correntes");
}

TEST_P(Editor, WithoutABrowserTheEditorSavesAndClosesAndTouchesNoWindow) {
    const int id = account("21", "Clientes");
    frmMain* w = openBrowser();
    // Once closed, the browser is not reloaded by a later save: it stays unloaded with an empty
    // tree.
    w->close();  // the browser is gone: a save touches it no more
    for (frmMain* browser : {static_cast<frmMain*>(nullptr), w}) {
        QPointer<frmItem> e = editor(browser);
        e->DoOpen(id);
        e->FXDescrit->setText(browser ? "Com browser fechado" : "Sem browser");
        e->DoGravar();
        EXPECT_EQ(stored(id, "descrit").toString(), browser ? "Com browser fechado" : "Sem browser");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(e.isNull());
    }
    EXPECT_FALSE(w->IsLoaded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->TreeView1->count(), 0);
}

TEST_P(Editor, CancelWritesNothing) {
    const int id = account("21", "Clientes");
    QPointer<frmItem> e = editor();
    e->DoOpen(id);
    e->FXDescrit->setText("Não gravar");
    // Command2 is Cancel. It unloads the editor without writing.
    e->Command2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(stored(id, "descrit").toString(), "Clientes");
}

INSTANTIATE_ENGINES(Editor);

}  // namespace
