// Removing a line: the question, what keeps a line, the deletion and the dropped node.
#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

// The two refusal boxes as boxes() records them, title then "|" then text. kAccounts is shown when
// accounts refer to the line, kLines when other lines sit below it.
const QString kAccounts = QStringLiteral(
    "Descrição de Conta|Não é possível remover esta conta porque a mesma tem registos dependentes no plano de contas.");
const QString kLines =
    QStringLiteral("Descrição de Conta|Não é possível remover esta conta porque a mesma outras contas dependentes.");

class RemovalTest : public LayoutTest {
protected:
    // DoRemove on a fresh editor of the window, as "&Remover" does; the editor, if it
    // is still there afterwards.
    QPointer<frmItem> remove(frmMain* w, int refId) {
        // f is a QPointer, so it reads null if DoRemove deletes the editor. A null MainForm
        // exercises removal with no layout window. settle() lets deferred deletion and queued work
        // finish before the pointer is returned.
        QPointer<frmItem> f = new frmItem;
        f->MainForm = w;
        f->DoRemove(refId);
        settle();
        return f;
    }
};

// Answering No gives exactly one Yes/No question with the question icon. Both rows and the node
// remain, the editor is hidden but not deleted, and the window's cursor is back to the arrow.
TEST_P(RemovalTest, AsksBeforeRemovingAndNoKeepsEverything) {
    line(code1("1"), "Raiz", expected().type1);
    const int id = line(code1("101"), "Caixa", expected().type1, 1);
    frmMain* w = openWindow();
    ui::script::answer(ui::No);
    QPointer<frmItem> f = remove(w, id);
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Remover Conta"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Deseja mesmo remover a conta '%1 - Caixa'?").arg(code1("101")));
    EXPECT_EQ(shown[0].buttons, ui::YesNo | ui::Question);
    EXPECT_EQ(lines().size(), 2);
    EXPECT_NE(node(w, 1, code1("101")), nullptr);
    ASSERT_FALSE(f.isNull());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

// Each case starts from empty line and account tables and a cleared script, so boxes from earlier
// cases cannot leak in. Every dependant kind must keep the row id and the node, whatever the
// line's own flag.
TEST_P(RemovalTest, DependantsKeepTheLineWhateverItsFlag) {
    enum Dependant { AssetsAccount, LiabilitiesAccount, AccountAndChild, Child, DeepLineOfOtherType };
    struct Case {
        const char* name;
        QVariant atribuicao;
        Dependant dependant;
        QString shown;
    };
    const QString code = code1("101");
    const Case cases[] = {
        {"account on the assets side", 1, AssetsAccount, kAccounts},
        {"account on the liabilities side, line not assignable", 0, LiabilitiesAccount, kAccounts},
        {"account and child: the account is named", QVariant(), AccountAndChild, kAccounts},
        {"child", 0, Child, kLines},
        {"line three levels down, other type, flag set", 1, DeepLineOfOtherType, kLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        exec("DELETE FROM tbZUR_Contas");
        ui::script::clear();
        line(code1("1"), "Raiz", expected().type1);
        const int id = line(code, "Linha", expected().type1, c.atribuicao);
        switch (c.dependant) {
        case AssetsAccount: account(QStringLiteral("11"), code, QVariant()); break;
        case LiabilitiesAccount: account(QStringLiteral("12"), QVariant(), code); break;
        // Falls through so that AccountAndChild adds both the account and the child line. Its
        // expected box is kAccounts, meaning the account check is reported ahead of the child
        // check.
        case AccountAndChild: account(QStringLiteral("11"), code, QVariant()); [[fallthrough]];
        case Child: line(code + QStringLiteral("01"), "Filha", expected().type1); break;
        // The deep line's code begins with the line's code six characters further down and has the
        // other tree's type. It still refuses with kLines.
        case DeepLineOfOtherType: line(code + QStringLiteral("010101"), "Bisneta", expected().type2); break;
        }
        frmMain* w = openWindow();
        remove(w, id);
        // mid(1) drops the first box, the question, so only the refusal that follows it is
        // compared.
        EXPECT_EQ(boxes().mid(1), QStringList{c.shown});
        EXPECT_EQ(id, this->id(code));
        EXPECT_NE(node(w, 1, code), nullptr);
        // The window is deleted so that the next case opens a fresh one filled from its own rows.
        delete w;
    }
}

// Runs once per tree, with that tree's type and root. Each run must end with one box, the
// question, the row gone (its id lookup gives 0), the node gone, the root kept, and no editor left
// open.
TEST_P(RemovalTest, ARemovedLineLeavesItsTreeWithoutARefill) {
    const Expected& e = expected();
    for (int tree = 1; tree <= 2; ++tree) {
        SCOPED_TRACE(tree);
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        const int tipo = tree == 1 ? e.type1 : e.type2;
        const QString root = tree == 1 ? code1("1") : code2("1");
        line(root, "Raiz", tipo);
        const int id = line(root + QStringLiteral("01"), "Caixa", tipo, 1);
        // Accounts may name the line's parent or another code that merely begins alike.
        account(QStringLiteral("11"), root, root + QStringLiteral("0101"));
        // The window is opened after the accounts exist, so its fill already knew about them
        // before the removal.
        frmMain* w = openWindow();
        // Written behind the window's back: no refill shows it.
        line(root + QStringLiteral("02"), "Nova", tipo);
        // "02" was inserted after the fill, so its absence from the tree shows the removal drops
        // the node in place rather than refilling the tree.
        remove(w, id);
        EXPECT_EQ(boxes().size(), 1);
        EXPECT_EQ(this->id(root + QStringLiteral("01")), 0);
        EXPECT_EQ(node(w, tree, root + QStringLiteral("01")), nullptr);
        EXPECT_NE(node(w, tree, root), nullptr);
        EXPECT_EQ(node(w, tree, root + QStringLiteral("02")), nullptr);
        EXPECT_TRUE(windows("frmItem").isEmpty());
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
        ui::script::clear();
        delete w;
    }
}

// With no window, the row is deleted and the editor itself is gone afterwards.
TEST_P(RemovalTest, WithoutALayoutWindowOnlyTheRowGoes) {
    const int id = line(code1("1"), "Raiz", expected().type1);
    QPointer<frmItem> f = remove(nullptr, id);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(f.isNull());
}

// An id matching no row shows no box and deletes nothing.
TEST_P(RemovalTest, AnUnknownLineShowsNothing) {
    line(code1("1"), "Raiz", expected().type1);
    frmMain* w = openWindow();
    remove(w, 999999);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(lines().size(), 1);
}

INSTANTIATE_ENGINES(RemovalTest);

}  // namespace
}  // namespace layoutfix
