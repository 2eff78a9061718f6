// The editor's keys and field events as the user meets them: the Enter walk, the amount
// rules (a value, OK from a field, typing zeroes the other, leaving stores the number),
// keypad plus and the VAT tick.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modKeyedTree.h"
#include "platform/ui/Boxes.h"
#include "journal/lines/frmCodigosLancamento.h"
#include "journal/lines/frmFindConta.h"
#include "platform/ui/Twips.h"
#include "tests/journal/lines/LinesFixture.h"
#include "tests/support/ShownWhole.h"

namespace linestest {
namespace {

using journal::frmMainDetails;

class KeysTest : public LinesTest {
protected:
    // A new line of entry 4, on screen and active.
    frmMainDetails* newLine() {
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        activate(e);
        return e;
    }
    static QString focused() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    static void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // The account pickers on screen.
    static int accountPickers() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<journal::frmFindConta*>(w) && w->isVisible()) ++n;
        return n;
    }
};

TEST_P(KeysTest, EnterWalksTheFields) {
    frmMainDetails* e = newLine();
    const struct {
        const char* from;
        const char* text;  // put into the field first (nullptr: leave it)
        const char* to;
    } walk[] = {
        {"FXConta_Codigo", "", "FXSubconta_codigo"},
        {"FXConta", nullptr, "FXSubconta"},
        {"FXSubconta", nullptr, "FXDescrit_ID"},
        {"FXSubconta_codigo", "", "FXDescrit_ID"},
        {"FXDescrit_ID", "", "FXDescrit"},
        {"FXDescrit", "Texto", "FXRef"},
        {"FXRef", "R", "FXDebito"},
        {"FXDebito", "", "FXCredito"},
        {"FXDebito", "0", "FXCredito"},
        {"FXCredito", "0", "FXConta_Codigo"},
        {"FXData", nullptr, "FXData"},
    };
    for (const auto& w : walk) {
        SCOPED_TRACE(std::string(w.from) + " -> " + w.to);
        auto* from = e->findChild<QWidget*>(QLatin1String(w.from));
        from->setFocus();
        ASSERT_EQ(focused(), QLatin1String(w.from));
        if (w.text) static_cast<QLineEdit*>(from)->setText(QString::fromUtf8(w.text));
        enter(from);
        EXPECT_EQ(focused(), QLatin1String(w.to));
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_TRUE(e->isVisible());
}

// Enter in a code field validates it once: a refused code keeps the focus with one
// message; a found one leads on.
TEST_P(KeysTest, EnterInACodeFieldValidatesItOnce) {
    frmMainDetails* e = newLine();
    e->FXConta_Codigo->setFocus();
    QTest::keyClicks(e->FXConta_Codigo, "abc");
    enter(e->FXConta_Codigo);
    EXPECT_EQ(boxes(), QStringList{"Lançamento do Diário|Tem de indicar um valor numérico para o código da conta."});
    QCoreApplication::processEvents();
    EXPECT_EQ(focused(), "FXConta_Codigo");

    clearRecords();
    e->FXConta_Codigo->setText("0012");
    enter(e->FXConta_Codigo);
    EXPECT_EQ(e->FXConta_Codigo->text(), "12");
    EXPECT_EQ(e->FXConta->text(), "Depósitos à ordem");
    EXPECT_EQ(focused(), "FXSubconta_codigo");
    EXPECT_EQ(e->FXSubconta_codigo->text(), "12");  // offered, caret after it
    EXPECT_EQ(e->FXSubconta_codigo->cursorPosition(), 2);
    QTest::keyClicks(e->FXSubconta_codigo, "0001");
    enter(e->FXSubconta_codigo);
    EXPECT_EQ(e->FXSubconta->text(), "Banco Comercial");
    EXPECT_EQ(focused(), "FXDescrit_ID");
    QTest::keyClicks(e->FXDescrit_ID, "DEP");
    enter(e->FXDescrit_ID);
    EXPECT_EQ(e->FXDescrit->text(), "Depósito bancário");
    EXPECT_EQ(focused(), "FXDescrit");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();

    // Leaving a refused code by the mouse is refused the same way, once.
    e->FXConta_Codigo->setFocus();
    e->FXConta_Codigo->setText("1x");
    e->FXRef->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(focused(), "FXConta_Codigo");
}

// Rule V and rule P: Enter on an amount with a value saves through OK, with the typed
// text stored as the amount first.
TEST_P(KeysTest, EnterOnAnAmountWithAValueSavesWhatWasTyped) {
    const struct {
        const char* field;
        const char* typed;
        const char* line;
    } cases[] = {
        {"FXDebito", "15", "3|10|null|null|null|15|0|0|null|null|null"},
        {"FXDebito", "12.5", "3|10|null|null|null|12,5|0|0|null|null|null"},
        {"FXCredito", "7,25", "3|10|null|null|null|0|7,25|0|null|null|null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
        QPointer<frmMainDetails> e = newLine();
        int sub = 10;
        e->DoFillSubConta(sub);
        auto* amount = e->findChild<QLineEdit*>(QLatin1String(c.field));
        amount->setFocus();
        EXPECT_EQ(amount->text(), "0");  // the raw amount while it is edited
        amount->selectAll();
        QTest::keyClicks(amount, QString::fromUtf8(c.typed));
        enter(amount);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(linesOf(4), QStringList{QString::fromUtf8(c.line)});
        EXPECT_TRUE(e.isNull());
    }
    // 0,00 is a value too: OK runs (and refuses both amounts 0).
    frmMainDetails* e = newLine();
    e->FXDebito->setFocus();
    e->FXDebito->setText("0,00");
    enter(e->FXDebito);
    EXPECT_EQ(boxes(), QStringList{"Lançamento do Diário|Tem definir um valor para o campo débito ou crédito, não "
                                   "podem ser os dois iguais a zero."});
}

// Rule Z: a key typed in one amount zeroes the other; Enter does not.
TEST_P(KeysTest, TypingInOneAmountZeroesTheOther) {
    frmMainDetails* e = newLine();
    sm::SetTag(e->FXDebito, "120");
    sm::ControlFormat(e->FXDebito, sm::FieldEuro2);
    e->FXCredito->setFocus();
    enter(e->FXCredito);  // no value: the walk goes on, the debit stays
    EXPECT_EQ(sm::Tag(e->FXDebito), "120");
    for (Qt::Key key : {Qt::Key_5, Qt::Key_Backspace}) {
        sm::SetTag(e->FXDebito, "120");
        e->FXCredito->setFocus();
        QTest::keyClick(e->FXCredito, key);
        EXPECT_EQ(sm::Tag(e->FXDebito), "0") << key;
        EXPECT_EQ(e->FXDebito->text(), "€ 0,00") << key;
    }
    // Typing in the debit zeroes the credit.
    sm::SetTag(e->FXCredito, "9");
    e->FXDebito->setFocus();
    QTest::keyClick(e->FXDebito, Qt::Key_1);
    EXPECT_EQ(sm::Tag(e->FXCredito), "0");
}

// Rule N and the euro form: leaving an amount stores a number, 0 for anything else.
TEST_P(KeysTest, LeavingAnAmountStoresItsNumber) {
    frmMainDetails* e = newLine();
    const struct {
        const char* typed;
        const char* raw;
        const char* shown;
    } cases[] = {{"abc", "0", "€ 0,00"},          {"", "0", "€ 0,00"},
                 {"12.5", "12,5", "€ 12,50"},       {"1234,567", "1234,57", "€ 1.234,57"},
                 {"0,005", "0", "€ 0,00"},
                 {"-3", "-3", "€ -3,00"},           {"1.23,4", "0", "€ 0,00"},
                 {"١٢٣", "0", "€ 0,00"},            {"€ 12,50", "12,5", "€ 12,50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        e->FXDebito->setFocus();
        e->FXDebito->setText(QString::fromUtf8(c.typed));
        e->FXRef->setFocus();
        EXPECT_EQ(sm::Tag(e->FXDebito), QString::fromUtf8(c.raw));
        EXPECT_EQ(e->FXDebito->text(), QString::fromUtf8(c.shown));
        // Back in the field the raw amount is shown, selected.
        e->FXDebito->setFocus();
        EXPECT_EQ(e->FXDebito->text(), QString::fromUtf8(c.raw));
        EXPECT_EQ(e->FXDebito->selectedText(), QString::fromUtf8(c.raw));
    }
}

// An amount too large to keep to the cent is refused as the field is left, however it is
// left: the box, the focus back in the field showing the amount it keeps, and no OK; a
// text of more digits than an amount holds is refused by the save, with the same box.
TEST_P(KeysTest, AnAmountTooLargeIsRefusedAsItIsLeft) {
    const QString tooLarge = QStringLiteral("Lançamento do Diário|O valor indicado é demasiado grande.");
    frmMainDetails* e = newLine();
    int sub = 10;
    e->DoFillSubConta(sub);
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"to another field", [&] { e->FXRef->setFocus(); }},
        {"Enter", [&] { enter(e->FXDebito); }},
        {"OK clicked", [&] { QTest::mouseClick(e->Command1, Qt::LeftButton); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        e->FXDebito->setFocus();
        e->FXDebito->selectAll();
        QTest::keyClicks(e->FXDebito, "99999999999999,9999");
        clearRecords();
        w.leave();
        // The refusal (its box, then the focus back in the field) comes once the field has
        // let the focus go: waited for, within a bound, not assumed to take one turn of the
        // event loop.
        (void)QTest::qWaitFor([&] { return !boxes().isEmpty() && focused() == "FXDebito"; }, 5000);
        EXPECT_EQ(boxes(), QStringList{tooLarge});
        EXPECT_EQ(focused(), "FXDebito");
        EXPECT_EQ(sm::Tag(e->FXDebito), "0");
        EXPECT_EQ(e->FXDebito->text(), "0");
        EXPECT_TRUE(linesOf(4).isEmpty());
        EXPECT_TRUE(e->isVisible());
    }
    // Corrected, Enter saves it.
    e->FXDebito->selectAll();
    QTest::keyClicks(e->FXDebito, "999999999999,99");
    clearRecords();
    QPointer<frmMainDetails> alive(e);
    enter(e->FXDebito);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(linesOf(4), QStringList{"3|10|null|null|null|999999999999,99|0|0|null|null|null"});

    // Twenty digits: left as typed, refused by the save.
    frmMainDetails* big = newLine();
    big->DoFillSubConta(sub);
    big->FXDebito->setFocus();
    big->FXDebito->selectAll();
    QTest::keyClicks(big->FXDebito, "12345678901234567890");
    clearRecords();
    enter(big->FXDebito);
    EXPECT_EQ(boxes(), QStringList{tooLarge});
    EXPECT_EQ(focused(), "FXDebito");
    EXPECT_EQ(linesOf(4).size(), 1);
}

// An amount typed with digit grouping ("." typed is the decimal point, so "1.234,50" holds
// two) is refused with a box however it is left: the amount keeps its value, the focus
// comes back to it, and nothing is saved. Typed again without grouping, it is saved.
TEST_P(KeysTest, AGroupedAmountIsRefusedAndKeepsItsValue) {
    const QString grouped = QStringLiteral(
        "Lançamento do Diário|O valor indicado tem separadores de milhares. Indique-o sem eles, por exemplo 1234,50.");
    frmMainDetails* e = newLine();
    int sub = 10;
    e->DoFillSubConta(sub);
    sm::ControlSet(e->FXDebito, QStringLiteral("120"), sm::FieldEuro2);
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"Tab", [&] { QTest::keyClick(e->FXDebito, Qt::Key_Tab); }},
        {"a click on the reference",
         [&] { QTest::mouseClick(e->FXRef, Qt::LeftButton, {}, QPoint(4, e->FXRef->height() / 2)); }},
        {"Enter", [&] { enter(e->FXDebito); }},
        {"OK clicked", [&] { QTest::mouseClick(e->Command1, Qt::LeftButton); }},
    };
    for (const char* typed : {"1.234,50", "1,234.50", "-1.234.567"}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(typed) + " " + w.how);
            e->FXRef->setFocus();
            QCoreApplication::processEvents();
            QTest::mouseClick(e->FXDebito, Qt::LeftButton, {}, QPoint(4, e->FXDebito->height() / 2));
            QTest::keyClicks(e->FXDebito, QString::fromUtf8(typed));
            clearRecords();
            w.leave();
            (void)QTest::qWaitFor([&] { return !boxes().isEmpty() && focused() == "FXDebito"; }, 5000);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes(), QStringList{grouped});
            EXPECT_EQ(focused(), "FXDebito");
            EXPECT_EQ(sm::Tag(e->FXDebito), "120");
            EXPECT_EQ(e->FXDebito->text(), "120");
            EXPECT_EQ(e->FXDebito->selectedText(), "120");
            EXPECT_TRUE(linesOf(4).isEmpty());
        }
    }
    // Typed again without grouping, Enter saves it.
    QTest::keyClicks(e->FXDebito, "1234,50");
    clearRecords();
    enter(e->FXDebito);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(linesOf(4), QStringList{"3|10|null|null|null|1234,5|0|0|null|null|null"});
}

// After the box that refuses an amount, the amount is back with the focus and its whole
// text selected, as after Tab: the user clicks into it and types, and what is typed
// replaces it, however the amount was left (a key, a click, OK, the save).
TEST_P(KeysTest, AfterARefusalTheAmountClickedIntoIsTypedOverWhole) {
    frmMainDetails* e = newLine();
    int sub = 10;
    e->DoFillSubConta(sub);
    const struct {
        const char* how;
        const char* typed;
        std::function<void()> leave;
    } ways[] = {
        {"Tab", "99999999999999,9999", [&] { QTest::keyClick(e->FXDebito, Qt::Key_Tab); }},
        {"a click on the reference", "99999999999999,9999",
         [&] { QTest::mouseClick(e->FXRef, Qt::LeftButton, {}, QPoint(4, e->FXRef->height() / 2)); }},
        {"Enter", "99999999999999,9999", [&] { enter(e->FXDebito); }},
        {"OK clicked", "99999999999999,9999", [&] { QTest::mouseClick(e->Command1, Qt::LeftButton); }},
        {"the save", "12345678901234567890", [&] { enter(e->FXDebito); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        e->FXRef->setFocus();
        QCoreApplication::processEvents();
        QTest::mouseClick(e->FXDebito, Qt::LeftButton, {}, QPoint(e->FXDebito->width() / 2, e->FXDebito->height() / 2));
        QTest::keyClicks(e->FXDebito, w.typed);
        clearRecords();
        w.leave();
        (void)QTest::qWaitFor([&] { return !boxes().isEmpty() && focused() == "FXDebito"; }, 5000);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].endsWith(QStringLiteral("O valor indicado é demasiado grande.")));
        ASSERT_EQ(focused(), "FXDebito");
        EXPECT_EQ(e->FXDebito->selectedText(), e->FXDebito->text());
        EXPECT_FALSE(e->FXDebito->text().isEmpty());
        // Back from the box: a click into the amount, then typing.
        QTest::mouseClick(e->FXDebito, Qt::LeftButton, {}, QPoint(e->FXDebito->width() / 2, e->FXDebito->height() / 2));
        QTest::keyClicks(e->FXDebito, "0,005");
        EXPECT_EQ(e->FXDebito->text(), QStringLiteral("0,005"));
        e->FXDebito->selectAll();
        QTest::keyClicks(e->FXDebito, "0");
    }
    EXPECT_TRUE(linesOf(4).isEmpty());
}

// A mouse click into an amount, then typing, replaces what the field showed (the raw 0 of a
// new line, an amount opened), whichever amount and wherever the click lands; typed and
// confirmed with OK, it is the amount saved. A second click places the caret as usual.
TEST_P(KeysTest, AClickIntoAnAmountThenTypingReplacesIt) {
    for (const char* name : {"FXDebito", "FXCredito"}) {
        for (double at : {0.05, 0.5, 0.95}) {
            SCOPED_TRACE(std::string(name) + " at " + QString::number(at).toStdString());
            exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
            QPointer<frmMainDetails> e = newLine();
            int sub = 10;
            e->DoFillSubConta(sub);
            auto* amount = e->findChild<QLineEdit*>(QLatin1String(name));
            e->FXRef->setFocus();
            QCoreApplication::processEvents();
            QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(int(amount->width() * at), amount->height() / 2));
            EXPECT_EQ(amount->text(), "0");
            EXPECT_EQ(amount->selectedText(), "0");
            QTest::keyClicks(amount, "100");
            EXPECT_EQ(amount->text(), "100");
            QTest::mouseClick(e->Command1, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
            EXPECT_EQ(linesOf(4), QStringList{name == std::string("FXDebito")
                                                  ? "3|10|null|null|null|100|0|0|null|null|null"
                                                  : "3|10|null|null|null|0|100|0|null|null|null"});
            delete e.data();
        }
    }
    // The field has the focus: a click places the caret, and typing goes in there.
    frmMainDetails* e = newLine();
    e->FXDebito->setFocus();
    QTest::keyClicks(e->FXDebito, "25");
    QTest::mouseClick(e->FXDebito, Qt::LeftButton, {}, QPoint(e->FXDebito->width() - 3, e->FXDebito->height() / 2));
    QTest::keyClicks(e->FXDebito, "0");
    EXPECT_EQ(e->FXDebito->text(), "250");
}

// The keypad's plus opens the field's finder, whatever else is held; the main
// keyboard's plus is only typed.
TEST_P(KeysTest, KeypadPlusOpensTheFinders) {
    frmMainDetails* e = newLine();
    e->FXConta_Codigo->setFocus();
    QTest::keyClick(e->FXConta_Codigo, Qt::Key_Plus);
    EXPECT_EQ(accountPickers(), 0);
    EXPECT_EQ(e->FXConta_Codigo->text(), "+");
    e->FXConta_Codigo->clear();
    for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::KeypadModifier), Qt::KeypadModifier | Qt::ShiftModifier,
                                       Qt::KeypadModifier | Qt::ControlModifier}) {
        e->FXConta_Codigo->setFocus();
        QTest::keyClick(e->FXConta_Codigo, Qt::Key_Plus, held);
    }
    EXPECT_EQ(accountPickers(), 3);
    EXPECT_EQ(e->FXConta_Codigo->text(), "");  // the plus is not typed

    // The description codes (modal): the queued answer picks VEN01.
    QTimer::singleShot(0, [] {
        auto* p = qobject_cast<journal::frmCodigosLancamento*>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < p->ListView1->topLevelItemCount(); ++i)
            if (p->ListView1->topLevelItem(i)->text(0) == "VEN01") p->ListView1->setCurrentItem(p->ListView1->topLevelItem(i));
        p->Command2->click();
    });
    e->FXDescrit_ID->setFocus();
    QTest::keyClick(e->FXDescrit_ID, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(e->FXDescrit_ID->text(), "VEN01");
    EXPECT_EQ(e->FXDescrit->text(), "Venda a dinheiro");

    // The search list (modal), on the sub-account code.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    e->FXSubconta_codigo->setFocus();
    QTest::keyClick(e->FXSubconta_codigo, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(e->FXSubconta->text(), "Banco Comercial");
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

// A new line starts at the account code; an account chosen in the picker leads on to its
// sub-accounts (the code offered, the caret after it), back in the editor; a code a
// look-up wrote is not looked up again, so the focus goes where the user sends it.
TEST_P(KeysTest, TheLineStartsAtTheAccountAndAPickedAccountLeadsToItsSubAccounts) {
    frmMainDetails* e = newLine();
    EXPECT_EQ(focused(), "FXConta_Codigo");
    QTest::keyClicks(e->FXConta_Codigo, "12");
    enter(e->FXConta_Codigo);
    EXPECT_EQ(e->FXConta->text(), "Depósitos à ordem");
    EXPECT_EQ(focused(), "FXSubconta_codigo");
    EXPECT_EQ(e->FXSubconta_codigo->text(), "12");

    e->FXConta_Codigo->setFocus();
    QTest::keyClick(e->FXConta_Codigo, Qt::Key_Plus, Qt::KeypadModifier);
    QPointer<journal::frmFindConta> p;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<journal::frmFindConta*>(w); f && f->isVisible()) p = f;
    ASSERT_NE(p, nullptr);
    activate(p);
    emit p->TreeView1->NodeClick(p->TreeView1->node("#21"));
    p->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitForWindowActive(e));
    EXPECT_EQ(e->FXConta->text(), "Clientes");
    EXPECT_EQ(focused(), "FXSubconta_codigo");
    EXPECT_EQ(e->FXSubconta_codigo->text(), "21");
    EXPECT_EQ(e->FXSubconta_codigo->cursorPosition(), 2);
    EXPECT_FALSE(e->FXSubconta_codigo->hasSelectedText());

    // The sub-account found by its code fills the account; leaving the account code
    // afterwards keeps the focus where the user goes.
    e->FXConta_Codigo->setFocus();
    int none = 0;
    e->DoFillConta(none);
    e->FXConta_Codigo->setFocus();
    int sub = 10;
    e->DoFillSubConta(sub);
    EXPECT_EQ(e->FXConta_Codigo->text(), "12");
    EXPECT_EQ(focused(), "FXDescrit_ID");
    e->FXDebito->setFocus();
    EXPECT_EQ(focused(), "FXDebito");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
}

// On a finalised entry's line no key saves, finds or changes anything.
TEST_P(KeysTest, AReadOnlyLineAnswersNoKey) {
    frmMainDetails* e = newEditor();
    int line = 3;
    e->DoOpen(line);
    activate(e);
    for (const char* name : {"FXLancamento_No", "FXDebito", "FXIVA_Base_Tributavel"}) {
        auto* f = e->findChild<QWidget*>(QLatin1String(name));
        f->setFocus();
        enter(f);
    }
    e->FXConta_Codigo->setFocus();
    QTest::keyClick(e->FXConta_Codigo, Qt::Key_Plus, Qt::KeypadModifier);
    e->FXCredito->setFocus();
    QTest::keyClick(e->FXCredito, Qt::Key_5);
    EXPECT_EQ(accountPickers(), 0);
    EXPECT_EQ(e->FXDebito->text(), "€ 80,00");
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(linesOf(2), QStringList{"3|10|DEP|Fechado|null|80|0|0|null|null|null"});
}

// Enter on the entry number, the VAT tick, the rate or the base runs OK at once.
TEST_P(KeysTest, EnterOnTheOtherFieldsRunsOk) {
    for (const char* name : {"FXLancamento_No", "FXIVA", "FXIVA_Tx_ID", "FXIVA_Base_Tributavel"}) {
        SCOPED_TRACE(name);
        frmMainDetails* e = newLine();
        e->FXIVA->click();  // the VAT block can take the focus
        auto* f = e->findChild<QWidget*>(QLatin1String(name));
        f->setFocus();
        clearRecords();
        enter(f);
        // Both amounts are 0: OK ran and refused.
        EXPECT_EQ(boxes().size(), 1);
        EXPECT_EQ(focused(), QLatin1String(name));
        delete e;
    }
}

TEST_P(KeysTest, TheVatTickOpensTheBlockAndTheBaseIsNeverTyped) {
    frmMainDetails* e = newLine();
    const auto block = [e] {
        return QList<bool>{e->FXIVA_Tx_ID->isEnabled(), e->FXIVA_Base_Tributavel->isEnabled(),
                           e->FXIVA_Apuramento->isEnabled(), e->FXIVA_Tx_ID_Label->isEnabled(),
                           e->FXIVA_Base_Tributavel_Label->isEnabled()};
    };
    EXPECT_EQ(block(), QList<bool>(5, false));
    QTest::mouseClick(e->FXIVA, Qt::LeftButton);
    EXPECT_EQ(block(), QList<bool>(5, true));
    EXPECT_TRUE(e->FXIVA_Base_Tributavel->isReadOnly());
    e->FXIVA_Tx_ID->setCurrentIndex(0);
    QTest::mouseClick(e->FXIVA, Qt::LeftButton);
    EXPECT_EQ(block(), QList<bool>(5, false));
    EXPECT_EQ(e->FXIVA_Tx_ID->currentIndex(), 0);  // the value stays
    EXPECT_EQ(e->FXIVA_Tx_ID->itemText(0), "Isento");  // rates by tx
    // The window keeps its size: never below 4000 x 2000 twips.
    e->resize(100, 50);
    EXPECT_GE(e->width() * 15, 4000);
    EXPECT_GE(e->height() * 15, 2000);
}

// The amounts show the largest amount they accept whole, in a window of its given size,
// each beside its own label and inside its frame; so does the taxable base.
TEST_P(KeysTest, TheAmountsShowTheLargestAmountWhole) {
    frmMainDetails* e = newLine();
    EXPECT_EQ(ui::TwipsSize(e), QSize(11985, 8640));
    for (QLineEdit* amount : {e->FXDebito, e->FXCredito, e->FXIVA_Base_Tributavel}) {
        SCOPED_TRACE(amount->objectName().toStdString());
        for (const char* largest : {"€ -999.999.999.999,99", "€ 999.999.999.999,99"})
            EXPECT_TRUE(testsupport::ShownWhole(amount, QString::fromUtf8(largest))) << largest;
        EXPECT_TRUE(amount->parentWidget()->rect().contains(amount->geometry()));
    }
    for (auto [label, amount] : {std::pair{"Label8", e->FXDebito}, std::pair{"Label9", e->FXCredito}}) {
        auto* l = e->findChild<QLabel*>(QLatin1String(label));
        EXPECT_LE(l->geometry().right(), amount->geometry().left()) << label;
        EXPECT_EQ(l->y(), amount->y()) << label;
    }
    EXPECT_LT(e->FXIVA_Base_Tributavel->geometry().right(), e->FXIVA_Apuramento->geometry().left());
}

// OK pressed while a code just typed is refused: the message, and nothing saved.
TEST_P(KeysTest, OkDoesNotSavePastARefusedCode) {
    frmMainDetails* e = newLine();
    int sub = 10;
    e->DoFillSubConta(sub);
    sm::SetTag(e->FXDebito, "5");
    e->FXConta_Codigo->setFocus();
    e->FXConta_Codigo->setText("abc");
    QTest::mouseClick(e->Command1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes(), QStringList{"Lançamento do Diário|Tem de indicar um valor numérico para o código da conta."});
    EXPECT_TRUE(linesOf(4).isEmpty());
    EXPECT_TRUE(e->isVisible());
    // Corrected, OK saves.
    e->FXConta_Codigo->setText("12");
    QTest::mouseClick(e->Command1, Qt::LeftButton);
    EXPECT_EQ(linesOf(4).size(), 1);
}

// A field left for OK has lost the focus once: a refusal whose box sends the focus to
// another field does not make the editor run the field's loss again when it is active
// again (the description code is not looked up a second time, and what it showed stays).
TEST_P(KeysTest, AFieldLeftForOkIsNotLeftAgainAfterTheRefusalsBox) {
    frmMainDetails* e = newLine();
    e->FXDebito->setFocus();
    QTest::keyClicks(e->FXDebito, "5");
    e->FXDescrit_ID->setFocus();
    QTest::keyClicks(e->FXDescrit_ID, "DEP");
    clearRecords();
    // The press takes the focus to OK: the code is looked up as it is left.
    QTest::mousePress(e->Command1, Qt::LeftButton);
    ASSERT_EQ(e->FXDescrit->text(), QStringLiteral("Depósito bancário"));
    exec("UPDATE tbZUR_Vazideviriv_Codigos SET descrit = 'Outra descrição' WHERE codigo = 'DEP'");
    struct OnScreen {
        OnScreen() { ui::script::showOnScreen(200); }
        ~OnScreen() { ui::script::showOnScreen(0); }
    } onScreen;
    ui::script::answer(ui::OK);
    QTest::mouseRelease(e->Command1, Qt::LeftButton);
    activate(e);
    QTest::qWait(50);
    EXPECT_EQ(boxes(), QStringList{"Lançamento do Diário|Tem de indicar a conta para este lançamento."});
    EXPECT_EQ(focused(), "FXConta");
    EXPECT_EQ(e->FXDescrit->text(), QStringLiteral("Depósito bancário"));
    EXPECT_TRUE(linesOf(4).isEmpty());
}

INSTANTIATE_ENGINES(KeysTest);

}  // namespace
}  // namespace linestest
