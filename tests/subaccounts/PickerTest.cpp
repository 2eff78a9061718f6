// The account picker: the chart with each account's sub-account count, its pictures and
// branches, the account of a new card, and picking with the card's account preset.
#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "Shared_Modules/modKeyedTree.h"
#include "platform/ui/WindowPlacement.h"
#include "subaccounts/General.h"
#include "tests/subaccounts/SubaccountsFixture.h"

namespace {

using namespace subfix;
using subaccounts::frmFindConta;
using subaccounts::frmMain;

// Fixture for the account picker; each picker it builds is added to windows so the fixture can
// delete it.
class PickerTest : public SubaccountsTest {
protected:
    // LastConta_ID is set before Load so the chart is built around the preset; only with no preset
    // is DoOpen called, after which the tests expect the picker shown, while a preset picker stays
    // hidden until the caller shows it.
    frmFindConta* picker(int preset = 0) {
        auto* p = new frmFindConta;
        windows << p;
        p->LastConta_ID = preset;
        p->Load();
        if (preset == 0) p->DoOpen();
        return p;
    }
    // Tree nodes are keyed "#" plus the account code, e.g. "2211" looks up "#2211"; a code with no
    // node gives nullptr, which the chart test relies on for 3311.
    static QTreeWidgetItem* node(frmFindConta* p, const char* code) {
        return p->TreeView1->node(QStringLiteral("#") + QLatin1String(code));
    }
};

TEST_P(PickerTest, TheChartWithSubAccountCountsPicturesAndBranches) {
    account(QStringLiteral("1"), QStringLiteral("Meios"), 0);
    const int banks = account(QStringLiteral("12"), QStringLiteral("Depósitos"), 1);
    account(QStringLiteral("2"), QStringLiteral("Terceiros"), 0);
    const int clients = account(QStringLiteral("22"), QStringLiteral("Clientes"), 0);
    const int deep = account(QStringLiteral("2211"), QStringLiteral("Clientes c/c"), 1);  // no 221: under 22
    // 3311 has neither 331 nor 33 nor 3 above it, and the chart below is expected to leave it out.
    account(QStringLiteral("3311"), QStringLiteral("Órfã"), 1);                           // no 331 nor 33
    subAccount(banks, QStringLiteral("0001"));
    // Twelve sub-accounts under 2211, coded with four zero-padded digits: i = 7 gives "0007"; the
    // count shows in that node's label.
    for (int i = 1; i <= 12; ++i) subAccount(deep, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));

    frmFindConta* p = picker();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->Command1->isEnabled());
    EXPECT_TRUE(p->Command2->isEnabled());
    EXPECT_TRUE(p->TreeView1->isVisible());
    // Once the chart is filled, the progress bar is expected hidden and the tree and both buttons
    // usable.
    EXPECT_FALSE(p->ProgressBar1->isVisible());
    // Class "2" is not listed but is checked as the parent of 22; the labels for one and for
    // twelve sub-accounts differ, as written.
    const struct {
        const char* code;
        const char* text;
        int picture;
        bool bold;
        const char* parent;
    } nodes[] = {
        {"1", "1 - Meios", 1, true, nullptr},
        {"12", "12 - Depósitos (1 SUBCONTA)", 3, false, "1"},
        {"22", "22 - Clientes", 2, false, "2"},
        {"2211", "2211 - Clientes c/c (12 VUVUDEDEZ)", 3, false, "22"},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.code);
        QTreeWidgetItem* item = node(p, n.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), QString::fromUtf8(n.text));
        EXPECT_EQ(sm::KeyedTree::picture(item), n.picture);
        EXPECT_EQ(sm::KeyedTree::bold(item), n.bold);
        // Top-level nodes have no parent and compare as an empty string; others compare by their
        // parent's "#" key.
        EXPECT_EQ(item->parent() ? sm::KeyedTree::key(item->parent()) : QString(),
                  n.parent ? QStringLiteral("#") + QLatin1String(n.parent) : QString());
    }
    EXPECT_EQ(node(p, "3311"), nullptr);
    // A node's tagLong carries the id that account() returned, the value a pick hands back.
    EXPECT_EQ(sm::KeyedTree::tagLong(node(p, "22")), clients);
    // Classes with two-character accounts open one level; deeper ones stay closed.
    EXPECT_TRUE(node(p, "1")->isExpanded());
    EXPECT_TRUE(node(p, "2")->isExpanded());
    EXPECT_FALSE(node(p, "22")->isExpanded());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

TEST_P(PickerTest, PickingSelectsTheCardsAccountAndHidesOnEitherButton) {
    account(QStringLiteral("2"), QStringLiteral("Terceiros"), 0);
    account(QStringLiteral("22"), QStringLiteral("Clientes"), 0);
    account(QStringLiteral("221"), QStringLiteral("Clientes c/c"), 0);
    const int preset = account(QStringLiteral("2211"), QStringLiteral("Clientes gerais"), 1);
    const int other = account(QStringLiteral("2212"), QStringLiteral("Outros"), 1);

    // With a preset, DoOpen is not called, so the picker is built and its selection set while
    // still hidden.
    frmFindConta* p = picker(preset);
    EXPECT_FALSE(p->isVisible());  // built before it is shown
    QTreeWidgetItem* selected = p->TreeView1->selectedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(sm::KeyedTree::tagLong(selected), preset);
    // 221, the parent of the preset 2211, is expected open so the selected node is reachable.
    EXPECT_TRUE(node(p, "221")->isExpanded());
    p->show();
    // Command2 confirms: GoOK turns true, LastConta_ID keeps the preset and the picker is only
    // hidden, not closed.
    p->Command2->click();
    EXPECT_TRUE(p->GoOK);
    EXPECT_EQ(p->LastConta_ID, preset);
    EXPECT_FALSE(p->isVisible());

    // GoOK is reset so the cancel check sees only what Command1 does.
    p->GoOK = false;
    p->show();
    // Selecting 2212 and then cancelling must leave LastConta_ID at the preset.
    p->TreeView1->setNodeSelected(node(p, "2212"), true);
    p->Command1->click();  // "&Cancelar" only hides it
    EXPECT_FALSE(p->GoOK);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->LastConta_ID, preset);
    (void)other;

    // The caller closes it.
    QPointer<frmFindConta> gone = p;
    p->GoOK = true;
    p->close();
    // Closing deletes the picker through a deferred delete; flushing DeferredDelete events is what
    // lets the QPointer go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
}

TEST_P(PickerTest, ANewCardWithoutAClickedAccountIsRefusedAndCloses) {
    account(QStringLiteral("2"), QStringLiteral("Terceiros"), 1);
    auto* card = new frmMain;
    windows << card;
    card->Load();
    // The card's picker is asked for without any account being clicked before Command2.
    card->DoInsert();
    QPointer<frmFindConta> p = card->Picker();
    ASSERT_TRUE(p);
    p->Command2->click();
    // Confirming with nothing usable picked gives this box, and the card closes unloaded and its
    // picker is deleted.
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Descrição de Subconta|A conta selecionada não esta definida com "
                                                   "atribuível a vuvudedez.")}));
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(card->IsLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(p);
}

// "Novo" of the sub-accounts' list as the user meets it: the new card opens in the care of
// the list's window with its picker in front of it, the active window; once an account is
// clicked, "Selecionar" fills the card and "Cancelar" closes it, saving nothing.
TEST_P(PickerTest, ANewCardsPickerOpensInFrontAndItsButtonsAnswer) {
    // With placement installed, shown windows are raised, so the active-window check below matches
    // the program.
    ui::InstallWindowPlacement();  // as the program: every window shown comes to the front
    account(QStringLiteral("1"), QStringLiteral("Meios"), 0);
    account(QStringLiteral("12"), QStringLiteral("Depósitos"), 1);
    QWidget list;
    list.setWindowTitle(QStringLiteral("Pesquisa de Vuvudedez"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // RecordingCaller stands as the list window handed to ObjectNew and records each call made
    // back to it, checked after the loop.
    RecordingCaller caller(&list);

    // Each button gets a fresh General, card and picker, so the two runs do not share state.
    for (const char* button : {"Command2", "Command1"}) {
        SCOPED_TRACE(button);
        subaccounts::General g;
        g.ObjectNew(QStringLiteral(" "), {}, {}, QVariant::fromValue<QObject*>(&caller));
        QPointer<frmMain> card = g.ExistingCard();
        ASSERT_TRUE(card);
        QPointer<frmFindConta> p = card->Picker();
        ASSERT_TRUE(p);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
        // The short wait lets every pending raise finish before the active window is compared with
        // the picker.
        QTest::qWait(50);  // every window that appeared has been brought to the front
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), p.data());

        QTreeWidgetItem* node = p->TreeView1->node(QStringLiteral("#12"));
        ASSERT_NE(node, nullptr);
        // Mouse events for a tree go to its viewport, so the click lands at the centre of the
        // node's rect there.
        QTest::mouseClick(p->TreeView1->viewport(), Qt::LeftButton, {}, p->TreeView1->visualItemRect(node).center());
        auto* b = p->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // Either button ends with the picker deleted; flushing deferred deletes makes that visible
        // through the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(p);
        if (qstrcmp(button, "Command2") == 0) {
            ASSERT_TRUE(card);
            EXPECT_TRUE(card->isVisible());
            EXPECT_EQ(card->FXConta->text(), QStringLiteral("12 - Depósitos"));
            // With no sub-account yet under 12, the card is expected to offer "0001".
            EXPECT_EQ(card->FXSubconta->text(), QStringLiteral("0001"));
            // Closing the card here keeps it from carrying into the next run.
            card->Toolbar1_ButtonClick(QStringLiteral("fechar"));
        } else {
            // The fixture's clock moves on one step before the check, which accepts the card
            // either deleted or hidden.
            clock.advance(1);
            EXPECT_TRUE(!card || !card->isVisible());
        }
    }
    // Neither Selecionar nor Cancelar saves: the table stays empty.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 0);
    // One recorded call per button run.
    EXPECT_EQ(caller.calls, QStringList({QStringLiteral("RemoteKey(0,9021)"), QStringLiteral("RemoteKey(0,9021)")}));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

INSTANTIATE_ENGINES(PickerTest);

}  // namespace
