// The class "ZUR_VuvUdedez.General": the login's settings branch, the gate before it,
// the sub-account a caller's row set and key open, the card's owner, and the one
// call-back a card makes when it closes.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "platform/paths/Paths.h"
#include "subaccounts/General.h"
#include "tests/subaccounts/SubaccountsFixture.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;
using subaccounts::General;

// Fixture that adds an account "2211" with two sub-accounts, "0001" Cliente A and "0002" Cliente
// B, and keeps every General made through make() so TearDown can delete it.
class ClassTest : public SubaccountsTest {
protected:
    void SetUp() override {
        SubaccountsTest::SetUp();
        // With no engine, SetUp returns early and conta, sub and other stay 0.
        if (!engineAvailable()) return;
        conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
        sub = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Cliente A"));
        other = subAccount(conta, QStringLiteral("0002"), QStringLiteral("Cliente B"));
    }
    void TearDown() override {
        // Deletes each General still held in classes; a test that deletes one itself must first
        // remove it from the list, or it would be deleted twice.
        for (General* g : classes) delete g;
        SubaccountsTest::TearDown();
    }
    // Allocates a General and records it in classes, so a test never frees it by hand unless it
    // also takes it out of the list.
    General* make() {
        auto* g = new General;
        classes << g;
        return g;
    }
    // Builds a single row holding SUB_CONTA_ID and descrit; tests pass it as the row set, alone or
    // inside a QVariantList.
    static QVariantMap rowOf(int id) { return {{QStringLiteral("SUB_CONTA_ID"), id}, {QStringLiteral("descrit"), "x"}}; }
    // Wraps the caller object in a QVariant, the form the caller argument of ObjectOpen and
    // ObjectNew takes.
    static QVariant caller(QObject* o) { return QVariant::fromValue(o); }

    int conta = 0, sub = 0, other = 0;
    QList<General*> classes;
};

TEST_P(ClassTest, BeforeTheLoginNothingHappens) {
    // With LoggedIn false, each entry point is called once, and the test expects no card, nothing
    // shown by the script and no report.
    sm::Module().LoggedIn = false;
    General* g = make();
    RecordingCaller c;
    g->NovoRegisto(QStringLiteral(" "));
    g->Registo(rowOf(sub), sub);
    g->ObjectOpen(rowOf(sub), sub, {}, {}, caller(&c), 5, 6, 7);
    g->ObjectNew(QStringLiteral(" "), {}, {}, caller(&c));
    EXPECT_EQ(g->ExistingCard(), nullptr);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(ClassTest, RegistoAndObjectOpenOpenTheKeyOfTheRowSet) {
    // The list puts other before sub, so the "a list" case opens by key rather than through a
    // single row.
    const QVariant list = QVariantList{rowOf(other), rowOf(sub)};
    // Each case gives the row set and key, the SubConta_ID the card should hold (-1 when no card
    // may show), and the text ending the expected report.
    const struct {
        const char* name;
        QVariant tRs, PKey;
        int opened;          // -1: nothing opened
        const char* report;  // the report's procedure and text, when one is made
    } cases[] = {
        {"one row", rowOf(sub), sub, sub, nullptr},
        {"a list", list, QString::number(other), other, nullptr},
        {"a key no row holds", list, other + 100, other + 100, nullptr},
        {"an empty key", QVariant(), QStringLiteral(" "), 0, nullptr},
        {"a key that is no number", list, QStringLiteral("abc"), -1, "Tipos incompatíveis"},
        {"no row set", QVariant(), sub, -1, "É necessário um objecto"},
    };
    // Both members go through com::call with the same two arguments, so every case is checked
    // against Registo and ObjectOpen alike.
    for (const char* member : {"Registo", "ObjectOpen"}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(member) + ": " + k.name);
            // Clears the report log so each case sees only the reports it made itself.
            reportlog::clear();
            General* g = make();
            com::call(g, QLatin1String(member), {k.tRs, k.PKey});
            frmMain* card = g->ExistingCard();
            // A failing case may leave no card or a hidden one, and must log exactly one report:
            // the fixed prefix, then the member's name, then the case's text.
            if (k.opened < 0) {
                EXPECT_TRUE(!card || !card->isVisible());
                EXPECT_EQ(reportlog::reports(),
                          QStringList("Brevo Software|Varnel|General|" + QLatin1String(member) + "|" + k.report));
                continue;
            }
            ASSERT_NE(card, nullptr);
            EXPECT_TRUE(card->isVisible());
            EXPECT_EQ(card->SubConta_ID, k.opened);
            // The description follows the opened id: sub shows "Cliente A", other "Cliente B", and
            // any other id (0 or other+100) an empty text.
            EXPECT_EQ(card->FXDescrit->text(),
                      k.opened == sub ? QStringLiteral("Cliente A") : k.opened == other ? QStringLiteral("Cliente B")
                                                                                         : QString());
            EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
        }
    }
}

TEST_P(ClassTest, ACardCallsItsCallerBackOnceWhenItCloses) {
    // Each case sets the index passed on, whether a saved sub-account is opened or a new card
    // made, whether there is a caller, and the calls expected, with %1 standing for sub's id.
    const struct {
        const char* name;
        int index;
        bool saved;   // opened on a saved sub-account, else a new card closed unsaved
        bool withCaller;
        QStringList calls;
    } cases[] = {
        {"RemoteKey with the id", 0, true, true, {QStringLiteral("RemoteKey(%1,9021)")}},
        {"a new card closed unsaved", 0, false, true, {QStringLiteral("RemoteKey(0,9021)")}},
        {"RemoteActivate for index 5", 5, true, true, {QStringLiteral("RemoteActivate(%1,5,6,7)")}},
        {"no caller", 0, true, false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QWidget owner;
        // The caller is a child of owner, so a card opened for it can take owner's window as its
        // parent.
        RecordingCaller c(&owner);
        General* g = make();
        const QVariant who = k.withCaller ? caller(&c) : QVariant();
        if (k.saved) g->ObjectOpen(rowOf(sub), sub, {}, {}, who, k.index, 6, 7);
        else g->ObjectNew(QStringLiteral(" "), {}, {}, who, k.index, 6, 7);
        frmMain* card = g->ExistingCard();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisible());
        // The card gets a parent only when a caller is given.
        EXPECT_EQ(card->parentWidget() != nullptr, k.withCaller);  // owned by the caller's window
        card->Toolbar1_ButtonClick(QStringLiteral("fechar"));
        // A second "fechar" checks the call-back is made once; each expected list holds at most
        // one call.
        card->Toolbar1_ButtonClick(QStringLiteral("fechar"));
        QStringList expected;
        // Fills %1 with sub; if sub were 5, "RemoteActivate(%1,5,6,7)" would become
        // "RemoteActivate(5,5,6,7)".
        for (const QString& call : k.calls) expected << call.arg(sub);
        EXPECT_EQ(c.calls, expected);
        EXPECT_FALSE(card->isVisible());
    }
}

TEST_P(ClassTest, NewSubAccountsBeginInThePicker) {
    General* g = make();
    // A second argument that is no number still yields a new record, with the card hidden until
    // the picker's choice.
    g->NovoRegisto(QStringLiteral("tabela"), QStringLiteral("não é número"));
    frmMain* card = g->ExistingCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());  // shown once an account is chosen
    ASSERT_NE(card->Picker(), nullptr);
    EXPECT_TRUE(card->Picker()->isVisible());
    EXPECT_TRUE(card->IsNewRecord());

    // ObjectNew leaves the card visible behind the picker.
    General* h = make();
    QWidget owner;
    RecordingCaller c(&owner);
    h->ObjectNew(QStringLiteral(" "), {}, {}, caller(&c));
    ASSERT_NE(h->ExistingCard(), nullptr);
    EXPECT_TRUE(h->ExistingCard()->isVisible());
    ASSERT_NE(h->ExistingCard()->Picker(), nullptr);
    EXPECT_TRUE(h->ExistingCard()->Picker()->isVisible());

    // Cancelling the picker closes the card on its timer's next tick, saving nothing.
    h->ExistingCard()->Picker()->Command1->click();
    // Moves the fixture's clock one step so the card's timer fires and closes it.
    clock.advance(1);
    EXPECT_FALSE(h->ExistingCard()->isVisible());
    EXPECT_EQ(c.calls, QStringList({QStringLiteral("RemoteKey(0,9021)")}));
    // Two rows are the sub-accounts SetUp made, so cancelling inserted nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 2);
}

TEST_P(ClassTest, ACardOutlivesItsClassObjectAndFreesItselfWhenClosed) {
    General* g = make();
    g->Registo(rowOf(sub), sub);
    QPointer<frmMain> card = g->ExistingCard();
    // Taken out of classes before the delete, so TearDown does not delete it again.
    classes.removeAll(g);
    delete g;
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    card->Toolbar1_ButtonClick(QStringLiteral("fechar"));
    // Runs the posted deferred deletions; the QPointer turns null only if closing scheduled the
    // card's own deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
}

// The login reads one settings branch: the program's, when the suite's shared key names
// it, else "Contabilidade".
TEST_P(ClassTest, TheLoginReadsTheBranchTheSuiteNames) {
    // GetParam picks the engine; its shared database supplies the program's connection values and
    // the user's credentials.
    const testdb::TestDatabase& database = testdb::shared(GetParam());
    const struct {
        const char* name;
        const char* dataServer;  // nullptr: not set
        const char* stored;      // the branch holding the connection values; nullptr: none
        bool loggedIn;
    } cases[] = {
        {"only Contabilidade", nullptr, "Contabilidade", true},
        {"the branch DataServer names", "ZUR", "ZUR", true},
        {"Contabilidade while DataServer names another", "ZUR", "Contabilidade", false},
        {"neither", nullptr, nullptr, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with RegShadow.db removed, the SQL connection closed, the session
        // logged out and RegistryServer empty, so no earlier case's settings leak in.
        QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
        sm::ModuleSession& m = sm::Module();
        m.SqlServer.close();
        m.LoggedIn = false;
        m.RegistryServer.clear();
        // DataServer is written only when the case names one; with "ZUR" set, values stored under
        // Contabilidade alone no longer log in.
        if (k.dataServer)
            ASSERT_TRUE(sm::DefinirValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ"),
                                               QStringLiteral("DataServer"), QLatin1String(k.dataServer)));
        if (k.stored) {
            const QString key = sm::SettingsKey(QLatin1String(k.stored));
            const ado::ConnectionValues& p = database.program;
            // The values go to the case's branch under dtSecurityInfo, dtUser, dtPassword,
            // dtInitialCatalog and dtDataSource, the password passed through EncriptSerial as the
            // login's own is.
            ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), p.securityInfo));
            ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtUser"), p.user));
            ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(p.password)));
            ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), p.initialCatalog));
            ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtDataSource"), p.dataSource));
        }
        General* g = make();
        // Login's result must match the case, and Registo then opens a card only when the login
        // succeeded.
        EXPECT_EQ(g->Login(database.user.user, sm::EncriptSerial(database.user.password)), k.loggedIn);
        g->Registo(rowOf(sub), sub);
        EXPECT_EQ(g->ExistingCard() != nullptr, k.loggedIn);
    }
}

// Instantiates the suite through INSTANTIATE_ENGINES, which gives the parameter GetParam reads.
INSTANTIATE_ENGINES(ClassTest);

}  // namespace
