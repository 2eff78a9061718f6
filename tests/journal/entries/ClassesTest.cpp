// The library's two classes: gated by the login, a new entry, finding the key over the
// caller's row set, owners and call-backs, a class object released with its window open,
// and the library itself created by class identifier.
#include <QVariantMap>

#include "Shared_Modules/modParentsForm.h"
#include "journal/entries/General.h"
#include "platform/com/Com.h"
#include "platform/ui/WindowHandles.h"
#include "tests/journal/entries/EntriesFixture.h"

namespace entries {
namespace {

class ClassesTest : public EntriesTest {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain")) w->deleteLater();
        EntriesTest::TearDown();
    }
    // The main program's call.
    static void novoRegisto(QObject* general) {
        com::call(general, "NovoRegisto", {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(nullptr)});
    }
    static QVariantMap row(const QVariantMap& fields) { return fields; }
};

TEST_P(ClassesTest, NothingHappensBeforeLogin) {
    sm::Module().LoggedIn = false;
    const int id = balancedEntry(1);
    for (bool details : {false, true}) {
        std::unique_ptr<journal::General> g(details ? new journal::GeneralDetails : new journal::General);
        novoRegisto(g.get());
        com::call(g.get(), "Registo", {QVariantMap{{"lancamento_id", id}, {"diario_id", 1}}, id});
        com::call(g.get(), "ObjectNew", {QStringLiteral(" ")});
        com::call(g.get(), "ObjectOpen", {QVariantMap{{"lancamento_id", id}}, id});
        EXPECT_EQ(g->ExistingWindow(), nullptr);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), 1);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(ClassesTest, NovoRegistoTwiceMakesTwoEntriesInOneWindow) {
    journal::General g;
    novoRegisto(&g);
    journal::frmMain* w = g.ExistingWindow();
    ASSERT_NE(w, nullptr);
    const int first = w->Lancamento_ID;
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Lançamento no Diário"));
    EXPECT_EQ(w->MainClass.data(), &g);
    EXPECT_EQ(w->CallbackClass.data(), nullptr);
    novoRegisto(&g);
    EXPECT_EQ(g.ExistingWindow(), w);
    EXPECT_NE(w->Lancamento_ID, first);
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), 2);

    // Closed by its user, the window loads again for the next call.
    ui::script::answer(ui::Yes);
    ASSERT_TRUE(w->close());
    EXPECT_FALSE(w->IsLoaded());
    w->FXTipo_ID->setText("antigo");  // a field a new entry does not fill
    novoRegisto(&g);
    EXPECT_EQ(g.ExistingWindow(), w);
    EXPECT_TRUE(w->IsLoaded());
    EXPECT_TRUE(w->FXTipo_ID->text().isEmpty());
    EXPECT_EQ(w->FXTipo_Diario_ID->count(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), 3);
}

// The key is looked for over the rows in order; a row set without it falls back on its
// first row.
TEST_P(ClassesTest, FindingTheKeyOverRowSets) {
    const int e1 = balancedEntry(1), e2 = balancedEntry(1), e3 = balancedEntry(1);
    const int l1 = lines(e1)[1].diario_id, l2 = lines(e2)[0].diario_id;
    const QVariantMap r1{{"LANCAMENTO_ID", e1}, {"diario_id", l1}}, r2{{"lancamento_id", e2}, {"Diario_ID", l2}};
    struct Case {
        const char* name;
        bool details;
        QVariant rows;
        QVariant key;
        int entry;
        int line;
    };
    const Case cases[] = {
        {"entry, one row", false, r1, e1, e1, 0},
        {"entry, found among rows", false, QVariantList{r2, r1}, QString::number(e1), e1, 0},
        {"entry, not among the rows", false, QVariantList{r1, r2}, e3, e3, 0},
        {"line, found among rows", true, QVariantList{r1, r2}, l2, e2, l2},
        {"line, not among the rows", true, QVariantList{r2, r1}, 99999, e2, 99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<journal::General> g(c.details ? new journal::GeneralDetails : new journal::General);
        com::call(g.get(), "Registo", {c.rows, c.key});
        journal::frmMain* w = g->ExistingWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Lancamento_ID, c.entry);
        EXPECT_EQ(w->Diario_ID, c.line);
        EXPECT_TRUE(w->isVisible());
        if (c.line != 0 && c.line != 99999) {
            ASSERT_EQ(w->ListView1->selectedItems().size(), 1);
            EXPECT_EQ(w->ListView1->selectedItems()[0]->data(0, Qt::UserRole).toString(), QStringLiteral("#%1").arg(c.line));
        }
    }
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // Failures are reported under the class's name and leave the caller alone.
    journal::General g;
    journal::GeneralDetails d;
    com::call(&g, "Registo", {QStringLiteral("nada"), e1});
    com::call(&d, "ObjectOpen", {QVariantMap{{"diario_id", l1}}, l1});
    com::call(&g, "Registo", {QVariantList{}, e1});
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports[0].startsWith("Brevo Software|Vazideviriv|General|Registo|"));
    EXPECT_TRUE(reports[1].startsWith("Brevo Software|Vazideviriv|GeneralDetails|ObjectOpen|"));
    EXPECT_TRUE(reports[2].startsWith("Brevo Software|Vazideviriv|General|Registo|"));

    // No key: entry 0, nothing shown in the fields, and a save is refused.
    journal::General empty;
    com::call(&empty, "ObjectOpen", {r1, QString()});
    ASSERT_NE(empty.ExistingWindow(), nullptr);
    EXPECT_EQ(empty.ExistingWindow()->Lancamento_ID, 0);
    EXPECT_EQ(empty.ExistingWindow()->ListView1->topLevelItemCount(), 0);
    boxes();
    EXPECT_FALSE(empty.ExistingWindow()->DoGravar());
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|Não foi possível gravar as alterações."});
}

// Opened for a caller: owned by a proxy of the caller's window, and the caller is called
// back with the three numbers it gave.
TEST_P(ClassesTest, OpenedForACallerIsOwnedAndCallsBack) {
    const int id = balancedEntry(1);
    const int line = lines(id)[0].diario_id;
    QWidget callerWindow;
    callerWindow.show();
    RecordingCaller caller(&callerWindow);
    journal::GeneralDetails d;
    com::call(&d, "ObjectOpen",
              {QVariantList{QVariantMap{{"diario_id", line}, {"lancamento_id", id}}}, line, QString(), QString(),
               QVariant::fromValue<QObject*>(&caller), 3, 4, 5});
    journal::frmMain* w = d.ExistingWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), "frmMainChilds");
    EXPECT_EQ(w->parentWidget()->parentWidget(), &callerWindow);
    EXPECT_EQ(w->Lancamento_ID, id);
    w->hide();
    ASSERT_TRUE(w->Unload());
    EXPECT_EQ(caller.calls, QStringList{QStringLiteral("RemoteActivate(%1,3,4,5)").arg(line)});

    // A new entry for a caller that gives no window handle has no owner, and still calls back.
    RecordingCaller noWindow;
    journal::General g;
    com::call(&g, "ObjectNew", {QStringLiteral(" "), QVariant(), 0, QVariant::fromValue<QObject*>(&noWindow)});
    journal::frmMain* n = g.ExistingWindow();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isVisible());
    EXPECT_NE(n->Lancamento_ID, 0);
    n->hide();
    ASSERT_TRUE(n->Unload());
    EXPECT_EQ(noWindow.calls, QStringList{QStringLiteral("RemoteKey(%1,9011)").arg(n->Lancamento_ID)});

    // Called again on a loaded window, ObjectNew makes the next entry in it.
    com::call(&g, "ObjectNew", {QStringLiteral(" ")});
    const int second = n->Lancamento_ID;
    com::call(&g, "ObjectNew", {QStringLiteral(" ")});
    EXPECT_NE(n->Lancamento_ID, second);
    EXPECT_EQ(n->parentWidget(), nullptr);
}

// The search list replaces its object at the next double click, and the sub-account card
// releases its own at once: the window goes on working, then frees itself.
TEST_P(ClassesTest, ReleasedClassObjectLeavesItsWindowWorking) {
    const int id = balancedEntry(1);
    auto g = std::make_unique<journal::General>();
    com::call(g.get(), "Registo", {QVariantMap{{"lancamento_id", id}}, id});
    QPointer<journal::frmMain> w = g->ExistingWindow();
    g.reset();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->MainClass.data(), nullptr);
    w->FXObs->setText("depois");
    EXPECT_TRUE(w->DoGravar());
    EXPECT_TRUE(w->DoFinalizar());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());

    // A class object whose window is closed takes it with it.
    auto h = std::make_unique<journal::General>();
    novoRegisto(h.get());
    QPointer<journal::frmMain> closed = h->ExistingWindow();
    ui::script::answer(ui::Yes);
    closed->close();
    h.reset();
    EXPECT_TRUE(closed.isNull());
}

// The deliverable itself, created as the main program creates it: its own module state,
// logged in apart from this program's.
TEST_P(ClassesTest, TheLibraryServesBothClasses) {
    // The library logs in once in a process, on the first engine's database.
    static bool loggedIn = false;
    if (loggedIn) GTEST_SKIP() << "The library is already logged in in this process.";
    loggedIn = true;
    com::Object general = com::createObject("{1C5D204D-23DA-404B-8DE4-444D4CBDF633}");
    com::Object details = com::createObject("ZUR_Vazideviriv.GeneralDetails");
    com::Object byClassId = com::createObject("{B86ECE26-5F92-44E8-94D2-464F1E006EA2}");
    EXPECT_STREQ(general->metaObject()->className(), "journal::General");
    EXPECT_STREQ(details->metaObject()->className(), "journal::GeneralDetails");
    EXPECT_STREQ(byClassId->metaObject()->className(), "journal::GeneralDetails");
    const auto frmMains = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == QLatin1String("frmMain") && w->isVisible();
        return n;
    };
    novoRegisto(general.get());  // that library has not logged in
    EXPECT_EQ(frmMains(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), 0);
    EXPECT_TRUE(com::call(general.get(), "Login", {user(), sm::EncriptSerial(db->user.password)}).toBool());
    novoRegisto(general.get());
    EXPECT_EQ(frmMains(), 1);
    EXPECT_EQ(scalar("SELECT created_by FROM tbZUR_Vazideviriv").toString(), user());
    EXPECT_EQ(com::getProperty(general.get(), "RegistryServer").toString(), "Contabilidade");
}

}  // namespace
}  // namespace entries

using entries::ClassesTest;
INSTANTIATE_ENGINES(ClassesTest);
