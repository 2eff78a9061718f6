// The layout window on the server when a read the user asked for is cut by a lost link:
// one box per action titled as the window, no other statement sent in it (no second link
// opened, so no second wait), neither tree shown empty nor left a blank pane (each says it
// was not read), and no line editor opened on a line it could not read.
#include <QLabel>

#include "tests/layouts/LayoutFixture.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/ReadCut.h"

namespace layoutfix {
namespace {

const QString kNotRead = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

class LostReadsTest : public LayoutTest {};

TEST_P(LostReadsTest, AReadCutIsToldOnceAndNothingUnreadIsShown) {
    line(code1("1"), "Disponibilidades", expected().type1);
    line(code1("101"), "Caixa", expected().type1);
    line(code2("1"), "Capital", expected().type2);
    const QString general = QStringLiteral("A leitura não foi feita") + kNotRead + QStringLiteral(" Pode pedi-la de novo.");
    const auto openLine = [](frmMain*& w) {
        w->TreeView_MouseDown(1);
        w->SelectNode(1, QStringLiteral("#") + code1("101"));
        w->mnAbrir_Click();
    };
    const auto noEditor = [](frmMain*) { EXPECT_TRUE(windows(QStringLiteral("frmItem")).isEmpty()); };
    const struct Case {
        const char* name;
        const char* cut;
        bool window;  // the window is open and filled before the cut
        std::function<void(frmMain*&)> act;
        QString box;
        std::function<void(frmMain*)> after;
    } cases[] = {
        {"the window's trees", "as codigo_descrit", false,
         [this](frmMain*& w) { w = openWindow(); },
         expected().caption + QStringLiteral("|A estrutura do mapa não foi lida") + kNotRead +
             QStringLiteral(" Pode pedi-la de novo."),
         [](frmMain* w) {
             for (int tree = 1; tree <= 2; ++tree) {
                 SCOPED_TRACE(tree);
                 EXPECT_FALSE(w->Tree(tree)->isVisible());
                 EXPECT_EQ(w->Tree(tree)->count(), 0);
                 EXPECT_TRUE(w->NotRead(tree)->isVisible());
                 EXPECT_EQ(w->NotRead(tree)->text(), QStringLiteral("Não foi lida: a ligação à base de dados perdeu-se."));
             }
             EXPECT_FALSE(w->ProgressBar1_Label->isVisible());
         }},
        {"\"Abrir conta\", the line", "FROM tbZUR_Balanco_Lumet WHERE ref_id", true,
         openLine, expected().caption + QLatin1Char('|') + general, noEditor},
        {"\"Abrir conta\", the line types", "tbZUR_Balanco_Lumet_Tipos", true,
         openLine, expected().caption + QLatin1Char('|') + general, noEditor},
        {"\"Criar nova conta\", the parent line", "FROM tbZUR_Balanco_Lumet WHERE ref_id", true,
         [](frmMain*& w) {
             w->TreeView_MouseDown(1);
             w->SelectNode(1, QStringLiteral("#") + code1("1"));
             w->mnAbrir->setEnabled(true);
             w->mnNovo_Click();
         },
         expected().caption + QLatin1Char('|') + general, noEditor},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frmMain* w = k.window ? openWindow() : nullptr;
        settle();
        ui::script::clear();
        reportlog::clear();
        {
            lostlinks::ReadCut cut(lostlinks::holding(QLatin1String(k.cut)));
            k.act(w);
            EXPECT_TRUE(cut.happened());
            EXPECT_EQ(cut.sentAfter(), 0);
        }
        settle();
        EXPECT_EQ(boxes(), QStringList{k.box});
        EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join('\n').toStdString();
        ASSERT_NE(w, nullptr);
        k.after(w);

        // Asked again, in a new action: the trees are read whole.
        ui::script::clear();
        w->Timer1_Timer();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        EXPECT_EQ(w->Tree(1)->count(), 2);
        EXPECT_EQ(w->Tree(2)->count(), 1);
        EXPECT_FALSE(w->NotRead(1)->isVisible());
        EXPECT_FALSE(w->NotRead(2)->isVisible());
        delete w;
        settle();
    }
}

// The same with the link lost by the network (a relay that stopped answering, a silent
// link met first by a timer's read): one box after at most one wait, neither tree shown
// empty, no line editor opened.
class LostLinkLayoutTest : public LayoutTest {
protected:
    void runLosses(lostlinks::Loss loss) {
        line(code1("1"), "Disponibilidades", expected().type1);
        line(code1("101"), "Caixa", expected().type1);
        line(code2("1"), "Capital", expected().type2);
        frmMain* trees = nullptr;
        frmMain* filled = nullptr;
        const std::vector<lostlinks::LostCase> cases = {
            {"the window's trees", {},
             [this, &trees] {
                 trees = openWindow();
                 settle();
             },
             expected().caption + QStringLiteral("|A estrutura do mapa não foi lida") + kNotRead,
             [&trees] {
                 for (int tree = 1; tree <= 2; ++tree) {
                     SCOPED_TRACE(tree);
                     EXPECT_FALSE(trees->Tree(tree)->isVisible());
                     EXPECT_EQ(trees->Tree(tree)->count(), 0);
                     EXPECT_TRUE(trees->NotRead(tree)->isVisible());
                 }
             }},
            {"\"Abrir conta\"",
             [this, &filled] {
                 filled = openWindow();
                 settle();
             },
             [this, &filled] {
                 filled->TreeView_MouseDown(1);
                 filled->SelectNode(1, QStringLiteral("#") + code1("101"));
                 filled->mnAbrir_Click();
                 settle();
             },
             expected().caption + QStringLiteral("|A leitura não foi feita") + kNotRead,
             [] { EXPECT_TRUE(windows(QStringLiteral("frmItem")).isEmpty()); }},
        };
        lostlinks::runLost(loss, db->program,
                           lostlinks::routeModule,
                           cases, lostlinks::SilenceMet::ByATimer);
    }
};

TEST_P(LostLinkLayoutTest, OnARelayThatStoppedAnsweringEachReadIsToldOnce) { runLosses(lostlinks::Loss::RelayHolding); }

TEST_P(LostLinkLayoutTest, OnASilentLinkEachReadIsToldOnce) {
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

INSTANTIATE_TEST_SUITE_P(Server, LostLinkLayoutTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

INSTANTIATE_TEST_SUITE_P(Server, LostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace layoutfix
