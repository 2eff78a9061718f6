// The reports on the server when the read the user asked for is cut while it waits (its
// server process ended, as a restart ends it): one box in the report's own words, the
// error log once with them, no viewer shown empty, and the document of an earlier request
// left as it was, the box saying this one was not made. Asked again, each works.
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Errors.h"
#include "reports/frmBalanceteVisualizar.h"
#include "reports/frmBalanco.h"
#include "reports/frmDiario.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/LostReads.h"
#include "tests/support/ReadCut.h"

namespace {

using reportsfix::ReportsTest;

const QByteArray kEarlier = "documento de um pedido anterior";

class LostReadsTest : public ReportsTest {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(testdb::Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        ReportsTest::SetUp();
        own = testdb::create(testdb::Engine::Server);
        ado::Connection c;
        c.open(own->program);
        fixture::LoadTrialBalanceLedger(c);
        reportsfix::writeSettings(QStringLiteral("Contabilidade"), own->program, templatesFolder());
        QDir(folders.path()).mkpath(QStringLiteral("desktop"));
        qputenv("CONTAB_DESKTOP_DIR", desktop().toUtf8());
        for (const char* name : {"Diario.doc", "Balanco.xlsx", "Lumet.xlsx"})
            QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/") + QLatin1String(name),
                        templatesFolder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(login(general, own.get()));
    }
    void TearDown() override {
        if (own) {
            qunsetenv("CONTAB_DESKTOP_DIR");
            ReportsTest::TearDown();
            own.reset();
        }
    }
    QString desktop() const { return folders.path() + QStringLiteral("/desktop"); }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList boxes() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
        return out;
    }
    static QList<mapas::frmBalanceteVisualizar*> viewers() {
        return reportsfix::windows<mapas::frmBalanceteVisualizar>("frmBalanceteVisualizar");
    }
    mapas::frmBalancete* trialBalance() {
        general.ShowBalancete();
        mapas::frmBalancete* w = general.BalanceteWindow();
        w->FXData_Inicio->setDate(QDate(2024, 3, 1));
        w->FXData_Fim->setDate(QDate(2024, 3, 31));
        return w;
    }
    mapas::frmDiario* journal() {
        general.ShowDiario();
        mapas::frmDiario* w = general.DiarioWindow();
        w->FXData_Inicio->setDate(QDate(2024, 3, 1));
        w->FXData_Fim->setDate(QDate(2024, 3, 31));
        const QRect r = w->ListView1->visualItemRect(w->ListView1->topLevelItem(0));
        QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, r.center());
        return w;
    }
    mapas::frmBalanco* statement(bool balanceSheet) {
        if (balanceSheet) general.ShowBalanco();
        else general.ShowLumet();
        mapas::frmBalanco* w = balanceSheet ? general.BalancoWindow() : general.LumetWindow();
        w->FXData_Inicio->setDate(QDate(2024, 1, 1));
        w->FXData_Fim->setDate(QDate(2024, 12, 31));
        w->FXData_Inicio_AC->setDate(QDate(2023, 1, 1));
        w->FXData_Fim_AC->setDate(QDate(2023, 12, 31));
        return w;
    }

    std::unique_ptr<testdb::TestDatabase> own;
};

// Each report: the action the user takes, the boxes it shows when its read is cut (a
// question before it answered Yes), the document it writes (none: a window), and what
// the window shows once asked again.
TEST_F(LostReadsTest, AReportCutWhileItWaitsIsToldInOneBoxAndNeverShownEmpty) {
    const QString notMade = QStringLiteral(" não foi feito: o que estiver na pasta é de um pedido anterior.");
    const QString lost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");
    const struct Case {
        const char* name;
        std::function<void()> act;
        QString document;    // written over an earlier one; empty for a window
        bool asked;          // a question answered Yes comes first
        QString box;         // "title|text"
        std::function<void()> shownAfter;  // what is shown once asked again
    } cases[] = {
        {"the trial balance's viewer", [this] { trialBalance()->Command2->click(); }, QString(), false,
         QStringLiteral("Balancete|O balancete não foi lido") + lost + QStringLiteral(" Pode pedi-lo de novo."),
         [] {
             ASSERT_EQ(viewers().size(), 1);
             EXPECT_GT(viewers()[0]->ListView1->topLevelItemCount(), 0);
         }},
        {"the trial balance's document", [this] { trialBalance()->Command3->click(); },
         QStringLiteral("programa/Balancete.doc"), false,
         QStringLiteral("Balancete|O balancete não foi lido") + lost + QStringLiteral(" O ficheiro Balancete.doc") +
             notMade + QStringLiteral(" Pode pedi-lo de novo."),
         {}},
        {"the journal's preview", [this] { journal()->Command2->click(); }, QStringLiteral("programa/Diario.doc"), false,
         QString::fromUtf8("Diários|O diário não foi lido") + lost + QStringLiteral(" O ficheiro Diario.doc") + notMade +
             QStringLiteral(" Pode pedi-lo de novo."),
         {}},
        {"the journal's print", [this] { journal()->Command3->click(); }, QStringLiteral("programa/Diario.doc"), false,
         QString::fromUtf8("Diários|O diário não foi lido") + lost + QStringLiteral(" O ficheiro Diario.doc") + notMade +
             QStringLiteral(" Pode pedi-lo de novo."),
         {}},
        {"the balance sheet", [this] { statement(true)->Command2->click(); }, QStringLiteral("desktop/Balanco.xlsx"),
         true,
         QString::fromUtf8("Impressões|O balanço não foi lido") + lost + QStringLiteral(" O ficheiro Balanco.xlsx") +
             notMade + QStringLiteral(" Pode pedi-lo de novo."),
         {}},
        {"the income statement", [this] { statement(false)->Command2->click(); }, QStringLiteral("desktop/Lumet.xlsx"),
         true,
         QString::fromUtf8("Impressões|A demonstração de resultados não foi lida") + lost +
             QStringLiteral(" O ficheiro Lumet.xlsx") + notMade + QStringLiteral(" Pode pedi-la de novo."),
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = k.document.isEmpty() ? QString() : folders.path() + QLatin1Char('/') + k.document;
        if (!path.isEmpty()) write(path, kEarlier);
        reportsfix::closeAll();
        ui::script::clear();
        reportlog::clear();
        shell::StartRecording();
        if (k.asked) ui::script::answer(ui::Yes);
        {
            lostlinks::ReadCutWhileWaiting cut(own->program, {QStringLiteral("tbZUR_Vazideviriv_Details"),
                                                              QStringLiteral("tbZUR_Vazideviriv")});
            k.act();
            EXPECT_EQ(cut.ended(), 1);
            EXPECT_FALSE(cut.watcherFailed());
        }
        QStringList shown = boxes();
        if (k.asked && !shown.isEmpty()) shown.removeFirst();
        EXPECT_EQ(shown, QStringList{k.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports[0].contains(k.box.section(QLatin1Char('|'), 1).section(QLatin1Char(':'), 0, 0)))
            << reports[0].toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("gravado"))) << reports[0].toStdString();
        EXPECT_TRUE(shell::Recorded().isEmpty());
        EXPECT_TRUE(viewers().isEmpty());
        if (!path.isEmpty()) EXPECT_EQ(read(path), kEarlier);

        // Asked again, it is made (or shown) once.
        ui::script::clear();
        if (k.asked) ui::script::answer(ui::Yes);
        k.act();
        shown = boxes();
        if (k.asked && !shown.isEmpty()) shown.removeFirst();
        EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
        if (!path.isEmpty()) {
            EXPECT_NE(read(path), kEarlier);
            EXPECT_EQ(shell::Recorded().size(), 1);
        }
        if (k.shownAfter) k.shownAfter();
    }
}

// The report windows read when they open: the journals' list and the server's year (the
// period). Cut there, each is told in one box titled as the window, no other statement is
// sent in that click, and the window is not opened with defaults in place of what was not
// read (today's dates, "(Todos os Diários)" alone); asked again, it opens whole. The same
// at the library's login, which loads the windows hidden: none cut there is kept.
TEST_F(LostReadsTest, AWindowCutAtItsOpeningIsNotOpenedWithDefaults) {
    const QString told = QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi "
                                           "alterado. Pode pedi-la de novo.");
    const int year = [&] {
        ado::Connection c;
        c.open(own->program);
        return c.serverDate().date().year();
    }();
    const struct Case {
        const char* name;
        const char* cut;
        std::function<void()> show;
        std::function<QWidget*()> window;
        QString title;
        std::function<void(QWidget*)> whole;  // the window opened again
    } cases[] = {
        {"Diário, its journals", "tbZUR_Diario_Tipos", [this] { general.ShowDiario(); },
         [this]() -> QWidget* { return general.DiarioWindow(); }, QString::fromUtf8("Diário"),
         [year](QWidget* w) {
             auto* d = static_cast<mapas::frmDiario*>(w);
             EXPECT_GT(d->ListView1->topLevelItemCount(), 1);
             EXPECT_EQ(d->FXData_Inicio->date(), QDate(year, 1, 1));
             EXPECT_EQ(d->FXData_Fim->date(), QDate(year, 12, 31));
         }},
        {"Diário, its period", "GETDATE", [this] { general.ShowDiario(); },
         [this]() -> QWidget* { return general.DiarioWindow(); }, QString::fromUtf8("Diário"),
         [year](QWidget* w) { EXPECT_EQ(static_cast<mapas::frmDiario*>(w)->FXData_Fim->date(), QDate(year, 12, 31)); }},
        {"Balancete", "GETDATE", [this] { general.ShowBalancete(); },
         [this]() -> QWidget* { return general.BalanceteWindow(); }, QStringLiteral("Balancete"),
         [year](QWidget* w) {
             EXPECT_EQ(static_cast<mapas::frmBalancete*>(w)->FXData_Inicio->date(), QDate(year, 1, 1));
         }},
        {"Balanço", "GETDATE", [this] { general.ShowBalanco(); },
         [this]() -> QWidget* { return general.BalancoWindow(); }, QString::fromUtf8("Balanço"),
         [year](QWidget* w) {
             EXPECT_EQ(static_cast<mapas::frmBalanco*>(w)->FXData_Inicio->date(), QDate(year - 1, 1, 1));
         }},
        {"Demonstração de Resultados", "GETDATE", [this] { general.ShowLumet(); },
         [this]() -> QWidget* { return general.LumetWindow(); }, QString::fromUtf8("Demonstração de Resultados"),
         [year](QWidget* w) {
             EXPECT_EQ(static_cast<mapas::frmBalanco*>(w)->FXData_Fim_AC->date(), QDate(year - 2, 12, 31));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reportsfix::closeAll();
        ui::script::clear();
        reportlog::clear();
        {
            lostlinks::ReadCut cut(lostlinks::holding(QLatin1String(k.cut)));
            k.show();
            EXPECT_TRUE(cut.happened());
            EXPECT_EQ(cut.sentAfter(), 0);
        }
        EXPECT_EQ(boxes(), QStringList{k.title + QLatin1Char('|') + told});
        EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join('\n').toStdString();
        EXPECT_EQ(k.window(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();

        QCoreApplication::processEvents();  // the action is over
        ui::script::clear();
        k.show();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        QWidget* w = k.window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        k.whole(w);
    }

    // At the login, which loads the windows hidden: the box once, titled as the library;
    // the window cut there and the ones after it not kept; each opens whole when asked
    // for.
    reportsfix::closeAll();
    reportsfix::resetModule();
    ui::script::clear();
    reportlog::clear();
    mapas::General other;
    {
        lostlinks::ReadCut cut(lostlinks::holding(QStringLiteral("tbZUR_Diario_Tipos")));
        EXPECT_TRUE(login(other, own.get()));
        EXPECT_TRUE(cut.happened());
        EXPECT_EQ(cut.sentAfter(), 0);
    }
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Mapas|") + told});
    EXPECT_NE(other.BalanceteWindow(), nullptr);  // loaded before the cut
    EXPECT_EQ(other.DiarioWindow(), nullptr);
    EXPECT_EQ(other.BalancoWindow(), nullptr);
    EXPECT_EQ(other.LumetWindow(), nullptr);
    QCoreApplication::processEvents();
    ui::script::clear();
    other.ShowDiario();
    ASSERT_NE(other.DiarioWindow(), nullptr);
    EXPECT_EQ(other.DiarioWindow()->FXData_Inicio->date(), QDate(year, 1, 1));
    EXPECT_GT(other.DiarioWindow()->ListView1->topLevelItemCount(), 1);
    other.ShowLumet();
    ASSERT_NE(other.LumetWindow(), nullptr);
    EXPECT_EQ(other.LumetWindow()->FXData_Inicio->date(), QDate(year - 1, 1, 1));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// The reports and their windows with the link lost by the network: a relay that stopped
// answering, and a silent link. Each click: one box in the report's or the window's own
// words after at most one wait, no viewer shown, the document of an earlier request left
// as it was, and no window opened with defaults in place of what was not read.
class LostLinkReportsTest : public LostReadsTest, public ::testing::WithParamInterface<lostlinks::Loss> {
protected:
    void SetUp() override {
        const QString why = lostlinks::unavailable(GetParam());
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        LostReadsTest::SetUp();
    }
};

TEST_P(LostLinkReportsTest, EveryReportAndWindowIsToldOnceAndNeverShownEmpty) {
    const QString lost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");
    const QString notRead = QStringLiteral("|A leitura não foi feita") + lost;
    const QString journalDoc = folders.path() + QStringLiteral("/programa/Diario.doc");
    const QString sheetDoc = folders.path() + QStringLiteral("/desktop/Balanco.xlsx");
    const auto unchanged = [](const QString& path) {
        return [path] {
            EXPECT_EQ(read(path), kEarlier);
            EXPECT_TRUE(shell::Recorded().isEmpty());
            EXPECT_TRUE(viewers().isEmpty());
        };
    };
    // Nothing shown: no window of the report's, none with defaults.
    const auto notOpened = [](std::function<QWidget*()> window) {
        return [window] {
            EXPECT_EQ(window(), nullptr);
            for (QWidget* w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
        };
    };
    const std::vector<lostlinks::LostCase> cases = {
        {"the trial balance's viewer", [this] { trialBalance(); },
         [this] { general.BalanceteWindow()->Command2->click(); },
         QStringLiteral("Balancete|O balancete não foi lido") + lost, [] { EXPECT_TRUE(viewers().isEmpty()); }},
        {"the journal's print",
         [this, journalDoc] {
             journal();
             write(journalDoc, kEarlier);
         },
         [this] { general.DiarioWindow()->Command3->click(); },
         QString::fromUtf8("Diários|O diário não foi lido") + lost, unchanged(journalDoc)},
        {"the balance sheet",
         [this, sheetDoc] {
             statement(true);
             write(sheetDoc, kEarlier);
         },
         [this] {
             ui::script::answer(ui::Yes);
             general.BalancoWindow()->Command2->click();
         },
         QString::fromUtf8("Impressões|O balanço não foi lido") + lost, unchanged(sheetDoc), 1},
        // The windows' own reads as they open (each closed first).
        {"Diário opened", {},
         [this] {
             reportsfix::closeAll();
             general.ShowDiario();
         },
         QString::fromUtf8("Diário") + notRead, notOpened([this] { return general.DiarioWindow(); })},
        {"Balancete opened", {},
         [this] {
             reportsfix::closeAll();
             general.ShowBalancete();
         },
         QStringLiteral("Balancete") + notRead, notOpened([this] { return general.BalanceteWindow(); })},
        {"Balanço opened", {},
         [this] {
             reportsfix::closeAll();
             general.ShowBalanco();
         },
         QString::fromUtf8("Balanço") + notRead, notOpened([this] { return general.BalancoWindow(); })},
        {"Demonstração de Resultados opened", {},
         [this] {
             reportsfix::closeAll();
             general.ShowLumet();
         },
         QString::fromUtf8("Demonstração de Resultados") + notRead, notOpened([this] { return general.LumetWindow(); })},
    };
    lostlinks::runLost(
        GetParam(), own->program,
        lostlinks::routeModule,
        cases);
}

INSTANTIATE_LOSSES(LostLinkReportsTest);

// Within the hold-off after a server that could not be reached, the box says when to try
// again; the boxes of a write keep their texts but for the same last words.
class LostReadWording : public ReportsTest {};

TEST_F(LostReadWording, WithinTheHoldOffTheBoxSaysWhenToTryAgain) {
    const sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Modules"), QStringLiteral("frmTeste")};
    const sm::ReadTexts balancete = sm::ReadTextsOf(QStringLiteral("o balancete"), false, QString(), QStringLiteral("T"));
    const sm::ReadTexts search = sm::ReadTextsOf(QStringLiteral("a Pesquisa de Documentos"), true);
    const QString base = QStringLiteral("O balancete não foi lido: a ligação à base de dados perdeu-se. Nada foi alterado.");
    const struct {
        const char* name;
        ado::LinkLost error;
        sm::ReadTexts texts;
        QString box;
    } cases[] = {
        {"a read cut", ado::notReadError(), balancete, base + QStringLiteral(" Pode pedi-lo de novo.")},
        {"a read told as a write by the engine", ado::notWrittenError(), balancete,
         base + QStringLiteral(" Pode pedi-lo de novo.")},
        {"held off", ado::heldOffError(4, true), balancete, base + QStringLiteral(" Pode pedi-lo de novo daqui a 4 segundos.")},
        {"held off a second", ado::heldOffError(1, true), search,
         QStringLiteral("A Pesquisa de Documentos não foi lida: a ligação à base de dados perdeu-se. Nada foi alterado. "
                        "Pode pedi-la de novo daqui a 1 segundo.")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ui::script::clear();
        reportlog::clear();
        EXPECT_TRUE(sm::TellLostRead(k.error, ctx, QStringLiteral("Fill"), k.texts));
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].text, k.box);
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_FALSE(reports[0].contains(QStringLiteral("gravado"))) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].contains(k.box.section(QLatin1Char(':'), 0, 0))) << reports[0].toStdString();
    }
    // Any other error is the caller's.
    ui::script::clear();
    EXPECT_FALSE(sm::TellLostRead(err::Error(5, QStringLiteral("outro")), ctx, QStringLiteral("Fill"), balancete));
    EXPECT_TRUE(ui::script::shown().isEmpty());

    // The writes' boxes: the same texts, their last words saying when.
    EXPECT_EQ(sm::WhenAgain(QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo "
                                           "de novo."),
                            5),
              QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo daqui "
                             "a 5 segundos."));
    EXPECT_EQ(sm::WhenAgain(QStringLiteral("O fecho de 2024 não foi feito.\n\nA ligação à base de dados perdeu-se."), 3),
              QStringLiteral("O fecho de 2024 não foi feito.\n\nA ligação à base de dados perdeu-se. Pode fazê-lo de "
                             "novo daqui a 3 segundos."));
    EXPECT_EQ(sm::WhenAgain(QStringLiteral("Pode fazê-lo de novo."), 0), QStringLiteral("Pode fazê-lo de novo."));
    ado::Connection unused;
    const sm::WriteTexts line = sm::WriteTextsOf(QStringLiteral("a linha"), true, QStringLiteral("a linha"));
    for (const auto& [error, box] : {std::pair{ado::heldOffError(5, false), QStringLiteral(" daqui a 5 segundos.")},
                                     std::pair{ado::notWrittenError(), QStringLiteral(".")}}) {
        ui::script::clear();
        EXPECT_EQ(sm::TellLostWrite(unused, error, ctx, QStringLiteral("DoGravar"), line), sm::WriteFate::NotWritten);
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].text,
                  QStringLiteral("A linha não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo") + box);
    }
}

}  // namespace
