// The statement windows "Balanço" and "Demonstração de Resultados": the periods at load,
// the workbook filled on the desktop and opened, the figures read back from the saved
// file, the replace question, and the failures that leave the desktop as it was.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <unistd.h>
#include <zip.h>

#include "reports/frmBalanco.h"
#include "Shared_Modules/modCode.h"
#include "tests/reports/ReportsFixture.h"
#include "platform/ado/Scripts.h"
#include "platform/files/SafeWrite.h"
#include "tests/support/StatementsFixture.h"

namespace {

using reportsfix::ReportsTest;

// The progress display of these tests: it records its calls.
class ProgressRecorder : public QObject {
    Q_OBJECT
public:
    static QStringList& calls() {
        static QStringList c;
        return c;
    }
    Q_INVOKABLE void Iniciar(int& Maximo, const QString& Mensagem, const QString& Titulo) {
        calls() << QStringLiteral("Iniciar(%1, %2, %3)").arg(Maximo).arg(Mensagem, Titulo);
    }
    Q_INVOKABLE void setvalor(int Valor) { calls() << QStringLiteral("setvalor(%1)").arg(Valor); }
    Q_INVOKABLE void terminar() { calls() << QStringLiteral("terminar"); }
};

QByteArray member(zip_t* z, const char* name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, 0, &st) != 0) return {};
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* f = zip_fopen(z, name, 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    return bytes;
}

// The first worksheet's cells of a saved workbook: reference -> number, text (shared or
// inline) or "=" and the formula.
QHash<QString, QString> cellsOf(const QString& path) {
    QHash<QString, QString> cells;
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!z) return cells;
    QStringList shared;
    static const QRegularExpression item(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    for (auto m = item.globalMatch(QString::fromUtf8(member(z, "xl/sharedStrings.xml"))); m.hasNext();)
        shared << m.next().captured(1);
    static const QRegularExpression cell(QStringLiteral(
        "<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(?:/>|>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>|<f>([^<]*)</f>)?)"));
    for (auto m = cell.globalMatch(QString::fromUtf8(member(z, "xl/worksheets/sheet1.xml"))); m.hasNext();) {
        const auto c = m.next();
        QString value = c.captured(3) + c.captured(4);
        if (c.captured(2).contains(QLatin1String("t=\"s\""))) value = shared.value(value.toInt());
        if (!c.captured(5).isEmpty()) value = QLatin1Char('=') + c.captured(5);
        cells.insert(c.captured(1), value.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">")));
    }
    zip_close(z);
    return cells;
}


// LibreOffice headless, when installed: converts workbooks to CSV (the first sheet, each
// cell as shown) in a profile of its own, so that runs side by side never meet, within two
// minutes; past that the process group it started is ended. The CSV files by workbook.
QHash<QString, QByteArray> convertedToCsv(const QStringList& workbooks, const QString& folder) {
    QHash<QString, QByteArray> out;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) return out;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Numbers as the C locale shows them ("1,300.00").
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(soffice, QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                 QStringLiteral("-env:UserInstallation=") +
                                     QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(),
                                 QStringLiteral("--convert-to"),
                                 // Comma, quote, UTF-8.
                                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                                 folder}
                         << workbooks);
    if (!p.waitForStarted(10000)) return out;
    const qint64 group = p.processId();
    if (!p.waitForFinished(120000)) {
        ::kill(pid_t(-group), SIGKILL);
        p.waitForFinished(10000);
        ADD_FAILURE() << "LibreOffice did not end within two minutes";
        return out;
    }
    for (const QString& w : workbooks) {
        QFile csv(folder + QLatin1Char('/') + QFileInfo(w).completeBaseName() + QStringLiteral(".csv"));
        if (csv.open(QIODevice::ReadOnly)) out.insert(w, csv.readAll());
        else ADD_FAILURE() << "no CSV for " << w.toStdString() << ": " << p.readAll().toStdString();
    }
    return out;
}

// The rows of a CSV file by their first cell (the line code), each as its cells.
QHash<QString, QStringList> csvRows(const QByteArray& csv) {
    QHash<QString, QStringList> rows;
    for (const QString& line : QString::fromUtf8(csv).split(QLatin1Char('\n'))) {
        QStringList cells{QString()};
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('"')) quoted = !quoted;
            else if (c == QLatin1Char(',') && !quoted) cells << QString();
            else if (c != QLatin1Char('\r')) cells.last() += c;
        }
        if (!cells.first().isEmpty()) rows.insert(cells.first(), cells);
    }
    return rows;
}

// The error values a spreadsheet shows in a cell (LibreOffice's own as "Err:nnn").
QStringList errorValuesIn(const QByteArray& csv) {
    static const QRegularExpression error(QStringLiteral("#VALUE!|#REF!|#NAME\\?|#DIV/0!|#N/A|#NUM!|#NULL!|Err:\\d+"));
    QStringList found;
    for (auto m = error.globalMatch(QString::fromUtf8(csv)); m.hasNext();) found << m.next().captured(0);
    return found;
}

class StatementsTest : public ReportsTest {
protected:
    static void SetUpTestSuite() {
        SetUpDatabase(fixture::LoadStatementsLedger);
        com::registerClass(QStringLiteral("ProgressBar.General"), QString(), [] { return new ProgressRecorder(); });
    }
    void SetUp() override {
        ReportsTest::SetUp();
        ProgressRecorder::calls().clear();
        QDir(folders.path()).mkpath(QStringLiteral("desktop"));
        qputenv("CONTAB_DESKTOP_DIR", desktop().toUtf8());
        for (const char* name : {"Balanco.xlsx", "Lumet.xlsx"})
            QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/") + QLatin1String(name),
                        templatesFolder() + QLatin1Char('/') + QLatin1String(name));
    }
    void TearDown() override {
        qunsetenv("CONTAB_DESKTOP_DIR");
        ReportsTest::TearDown();
    }
    QString desktop() const { return folders.path() + QStringLiteral("/desktop"); }
    // The window of 2024 against 2023, logged in on the suite's database or on `db`.
    mapas::frmBalanco* statement(bool balanceSheet, const testdb::TestDatabase* db = nullptr) {
        if (!login(general, db)) return nullptr;
        if (balanceSheet) general.ShowBalanco();
        else general.ShowLumet();
        mapas::frmBalanco* w = balanceSheet ? general.BalancoWindow() : general.LumetWindow();
        if (!w) return nullptr;
        w->FXData_Inicio->setDate(QDate(2024, 1, 1));
        w->FXData_Fim->setDate(QDate(2024, 12, 31));
        w->FXData_Inicio_AC->setDate(QDate(2023, 1, 1));
        w->FXData_Fim_AC->setDate(QDate(2023, 12, 31));
        return w;
    }
    // The row of a line code in column A of the template.
    static QString rowOf(const QHash<QString, QString>& cells, const QString& code) {
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (it.key().startsWith(QLatin1Char('A')) && it.value() == code) return it.key().mid(1);
        return QString();
    }
};

TEST_F(StatementsTest, WindowsOpenWithLastYearAndTheYearBefore) {
    ASSERT_TRUE(login(general));
    const int year = sm::ServerDate().toDateTime().date().year();
    general.ShowBalanco();
    general.ShowLumet();
    for (mapas::frmBalanco* w : {general.BalancoWindow(), general.LumetWindow()}) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->FXData_Inicio->date(), QDate(year - 1, 1, 1));
        EXPECT_EQ(w->FXData_Fim->date(), QDate(year - 1, 12, 31));
        EXPECT_EQ(w->FXData_Inicio_AC->date(), QDate(year - 2, 1, 1));
        EXPECT_EQ(w->FXData_Fim_AC->date(), QDate(year - 2, 12, 31));
        EXPECT_FALSE(w->Command3->isVisible());
    }
    EXPECT_EQ(general.BalancoWindow()->windowTitle(), QString::fromUtf8("Balanço"));
    EXPECT_EQ(general.LumetWindow()->windowTitle(), QString::fromUtf8("Demonstração de Resultados"));
}

TEST_F(StatementsTest, TheBalanceSheetIsFilledSavedOnTheDesktopAndOpenedAndItBalances) {
    mapas::frmBalanco* w = statement(true);
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    const QString out = desktop() + QStringLiteral("/Balanco.xlsx");
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell::Recorded()[0].target, out);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("Balanco.xlsx")}));

    const QHash<QString, QString> cells = cellsOf(out);
    EXPECT_EQ(cells.value(QStringLiteral("C3")), QStringLiteral("01-01-2024 : 31-12-2024"));
    EXPECT_EQ(cells.value(QStringLiteral("D3")), QStringLiteral("01-01-2023 : 31-12-2023"));
    auto figure = [&](const char* code, char column) {
        return cells.value(QLatin1Char(column) + rowOf(cells, QLatin1String(code)));
    };
    // Both periods of every line, summed by the rules from the fixture's lines.
    const struct {
        const char* code;
        const char* period;
        const char* previous;
    } lines[] = {{"A10202", "500", "300"}, {"A10207", "80", "1000"}, {"P10101", "0", "1000"},
                 {"P10303", "200", "0"},   {"P10304", "80", "0"}};
    for (const auto& l : lines) {
        EXPECT_EQ(figure(l.code, 'C'), QLatin1String(l.period)) << l.code;
        EXPECT_EQ(figure(l.code, 'D'), QLatin1String(l.previous)) << l.code;
    }
    // The net result: the line's own figures (none: only closing entries) and the
    // closing trial balance's result beside them, added into the shown figure.
    EXPECT_EQ(figure("P10105", 'F'), QStringLiteral("0"));
    EXPECT_EQ(figure("P10105", 'G'), QStringLiteral("300"));
    EXPECT_EQ(figure("P10105", 'H'), QStringLiteral("0"));
    EXPECT_EQ(figure("P10105", 'I'), QStringLiteral("300"));
    // Total assets equal total equity and liabilities in both columns.
    for (auto [column, result] : {std::pair{'C', 'G'}, std::pair{'D', 'I'}}) {
        double assets = 0, equity = 0;
        for (const char* a : {"A10202", "A10207"}) assets += figure(a, column).toDouble();
        for (const char* p : {"P10101", "P10303", "P10304"}) equity += figure(p, column).toDouble();
        equity += figure("P10105", result).toDouble();
        EXPECT_DOUBLE_EQ(assets, equity) << column;
    }
}

TEST_F(StatementsTest, TheIncomeStatementAndTheProgressDisplay) {
    mapas::frmBalanco* w = statement(false);
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    const QHash<QString, QString> cells = cellsOf(desktop() + QStringLiteral("/Lumet.xlsx"));
    auto figure = [&](const char* code, char column) {
        return cells.value(QLatin1Char(column) + rowOf(cells, QLatin1String(code)));
    };
    EXPECT_EQ(figure("CA0102", 'C'), QStringLiteral("200"));
    EXPECT_EQ(figure("CA0102", 'D'), QStringLiteral("0"));
    EXPECT_EQ(figure("GA0101", 'C'), QStringLiteral("500"));
    EXPECT_EQ(figure("GA0101", 'D'), QStringLiteral("300"));
    EXPECT_EQ(cells.value(QStringLiteral("C3")), QStringLiteral("01-01-2024 : 31-12-2024"));
    EXPECT_EQ(shell::Recorded().size(), 1);
    // Started once with the fixed maximum, one step per assignable line, ended once.
    EXPECT_EQ(ProgressRecorder::calls(),
              QStringList({QStringLiteral("Iniciar(70, Lendo os registos, aguarde alguns momentos . . ., Processamento)"),
                           QStringLiteral("setvalor(1)"), QStringLiteral("setvalor(1)"), QStringLiteral("terminar")}));
}

TEST_F(StatementsTest, AnEarlierStatementIsReplacedOnlyWhenTheUserSaysSo) {
    mapas::frmBalanco* w = statement(true);
    ASSERT_NE(w, nullptr);
    const QString out = desktop() + QStringLiteral("/Balanco.xlsx");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    ui::script::answer(ui::No);
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Já existe o ficheiro Balanco.xlsx no Ambiente de Trabalho. Deseja substituí-lo?"));
    EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Impressões"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::YesNo | ui::Question);
    EXPECT_TRUE(shell::Recorded().isEmpty());
    QFile check(out);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    check.close();

    // Open in the spreadsheet program: the "Impressões" message, the old file kept.
    QFile lock(desktop() + QStringLiteral("/.~lock.Balanco.xlsx#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    ui::script::clear();
    ui::script::answer(ui::Yes);
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 2);
    EXPECT_EQ(ui::script::shown()[1].text,
              QString::fromUtf8("Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão."));
    EXPECT_TRUE(shell::Recorded().isEmpty());
    QFile::remove(lock.fileName());

    ui::script::clear();
    ui::script::answer(ui::Yes);
    w->Command2->click();
    EXPECT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(cellsOf(out).value(QStringLiteral("C3")), QStringLiteral("01-01-2024 : 31-12-2024"));
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("Balanco.xlsx")}));
}

TEST_F(StatementsTest, FailuresLeaveTheDesktopUntouched) {
    mapas::frmBalanco* w = statement(true);
    ASSERT_NE(w, nullptr);
    // A template that is no workbook: reported, nothing written or opened.
    QFile bad(templatesFolder() + QStringLiteral("/Balanco.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a zip");
    bad.close();
    QString outFile;
    EXPECT_EQ(w->DoReport(outFile), QStringLiteral("False"));
    EXPECT_EQ(outFile, desktop() + QStringLiteral("/Balanco.xlsx"));
    EXPECT_EQ(reportlog::reports().size(), 1);
    EXPECT_FALSE(w->Label10->isVisible());
    EXPECT_EQ(ProgressRecorder::calls(), QStringList({QStringLiteral("terminar")}));

    // No template at all.
    QFile::remove(bad.fileName());
    w->Command2->click();
    EXPECT_EQ(reportlog::reports().size(), 2);
    EXPECT_EQ(ui::script::shown().size(), 2);  // both told (EveryFailedBuildIsToldInPortuguese)

    // An empty templates setting: the message only.
    ui::script::clear();
    reportsfix::emptyTemplatesSetting(QStringLiteral("Contabilidade"));
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Erro nas definições do Registry, não está definida a string de Templates."));
    EXPECT_TRUE(QDir(desktop()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(shell::Recorded().isEmpty());
}

// The desktop folder is made when the user has none.
TEST_F(StatementsTest, TheDesktopFolderIsMade) {
    const QString missing = desktop() + QStringLiteral("/Ambiente de Trabalho");
    qputenv("CONTAB_DESKTOP_DIR", missing.toUtf8());
    mapas::frmBalanco* w = statement(true);
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].target, missing + QStringLiteral("/Balanco.xlsx"));
    EXPECT_EQ(QFileInfo(missing).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFile::Permissions());
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// A build that fails is told in one box ("Impressões", critical, OK), in Portuguese,
// whichever step failed and for both statements: before the save, the workbook that
// could not be built and why; at the save, the folder that refused it and why. The
// failure is reported as well (a closed connection excepted, as everywhere); nothing is
// left on the desktop or opened. "%W" stands for the workbook, "%D" for the desktop
// folder of the test, "%T" for its templates folder.
TEST_F(StatementsTest, EveryFailedBuildIsToldInPortuguese) {
    QFile blocker(desktop() + QStringLiteral("/ficheiro"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString key = sm::SettingsKey(QStringLiteral("Contabilidade"));
    const QString unmadeDesktop = desktop() + QStringLiteral("/ficheiro/Desktop");
    const struct {
        const char* what;
        std::function<void(const QString& workbook)> arrange;  // what fails; undone before the next case
        QString desktop;
        QString told;
        bool reported;
    } cases[] = {
        {"no templates setting", [&](const QString&) {
             sm::DefinirValorString(key, QStringLiteral("Templates"), QString());
             QFile::remove(reg::storeFile());  // nor in the registry
         },
         desktop(),
         QString::fromUtf8("Não foi possível construir o ficheiro %W. Utilização inválida de um valor nulo: não está "
                           "definida a string de Templates"),
         true},
        {"no template", [&](const QString& workbook) { QFile::remove(templatesFolder() + QLatin1Char('/') + workbook); },
         desktop(), QString::fromUtf8("Não foi possível construir o ficheiro %W. Ficheiro não encontrado: %T/%W"), true},
        {"a template that is no workbook",
         [&](const QString& workbook) {
             QFile bad(templatesFolder() + QLatin1Char('/') + workbook);
             ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
             bad.write("not a zip");
         },
         desktop(),
         QString::fromUtf8("Não foi possível construir o ficheiro %W. '%W' não é um livro que se possa preencher: não "
                           "é um arquivo ZIP válido ou está danificado"),
         true},
        {"no progress display",
         [](const QString&) { com::registerClass(QStringLiteral("ProgressBar.General"), QString(), [] { return nullptr; }); },
         desktop(), QString::fromUtf8("Não foi possível construir o ficheiro %W. Não é possível criar o objecto"), true},
        {"the figures cannot be read", [](const QString&) { sm::Module().SqlServer.close(); }, desktop(),
         QString::fromUtf8("Não foi possível construir o ficheiro %W. A ligação à base de dados está fechada."), false},
        {"a desktop that cannot be made", [](const QString&) {}, unmadeDesktop,
         QString::fromUtf8("Não foi possível gravar o ficheiro %W na pasta %D/ficheiro/Desktop. Erro de acesso ao "
                           "caminho ou ficheiro (%D/ficheiro/Desktop: não é uma pasta)"),
         true},
        {"a full disk", [](const QString& workbook) { files::testing::failWritesAfter(workbook, 100); }, desktop(),
         QString::fromUtf8("Não foi possível gravar o ficheiro %W na pasta %D. Disco cheio (%W: disco cheio)"), true},
        // Told as such, not as an open print.
        {"a desktop that cannot be written", [&](const QString&) { files::testing::refuseNewFilesIn(desktop()); },
         desktop(),
         QString::fromUtf8("Não foi possível gravar o ficheiro %W na pasta %D. Erro de acesso ao caminho ou ficheiro "
                           "(%W: sem permissão para gravar na pasta)"),
         true},
    };
    for (const bool balanceSheet : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(balanceSheet ? "balance sheet: " : "income statement: ") + c.what);
            // Every case starts as a build that works.
            reportsfix::resetModule();
            reportsfix::writeSettings(QStringLiteral("Contabilidade"), db_->program, templatesFolder());
            com::registerClass(QStringLiteral("ProgressBar.General"), QString(), [] { return new ProgressRecorder(); });
            for (const char* name : {"Balanco.xlsx", "Lumet.xlsx"}) {
                QFile::remove(templatesFolder() + QLatin1Char('/') + QLatin1String(name));
                QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/") + QLatin1String(name),
                            templatesFolder() + QLatin1Char('/') + QLatin1String(name));
            }
            qputenv("CONTAB_DESKTOP_DIR", c.desktop.toUtf8());
            mapas::frmBalanco* w = statement(balanceSheet);
            ASSERT_NE(w, nullptr);
            const QString workbook = w->WorkbookName();
            c.arrange(workbook);
            ui::script::clear();
            reportlog::clear();
            shell::StartRecording();
            QTest::mouseClick(w->Command2, Qt::LeftButton);
            files::testing::failWritesAfter(QString(), 0);
            files::testing::refuseNewFilesIn(QString());

            if (ui::script::shown().size() != 1) {
                ADD_FAILURE() << ui::script::shown().size() << " boxes shown, one expected";
                continue;
            }
            QString told = c.told;
            told.replace(QStringLiteral("%W"), workbook)
                .replace(QStringLiteral("%D"), desktop())
                .replace(QStringLiteral("%T"), templatesFolder());
            EXPECT_EQ(ui::script::shown()[0].text, told);
            EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Impressões"));
            EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Critical);
            EXPECT_EQ(reportlog::reports().size(), c.reported ? 1 : 0) << reportlog::reports().join('\n').toStdString();
            EXPECT_TRUE(shell::Recorded().isEmpty());
            EXPECT_FALSE(QFile::exists(c.desktop + QLatin1Char('/') + workbook));
            EXPECT_FALSE(w->Label10->isVisible());
        }
    }
    com::registerClass(QStringLiteral("ProgressBar.General"), QString(), [] { return new ProgressRecorder(); });
}

// A workbook no program opened: told with its folder, the desktop.
TEST_F(StatementsTest, AWorkbookNoProgramOpenedIsToldWithItsFolder) {
    mapas::frmBalanco* w = statement(false);
    ASSERT_NE(w, nullptr);
    shell::StartRecording(shell::Outcome::NotOpened);
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("O ficheiro Lumet.xlsx foi gravado na pasta %1, mas nenhum programa o abriu.").arg(desktop()));
}

// Both workbooks as a spreadsheet program computes them, for a closed year, a year not
// closed (no closing result: its cells keep their placeholders) and a period without
// rows (every line keeps its placeholders): no cell shows an error value.
TEST_F(StatementsTest, EveryCellOfBothWorkbooksComputes) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const struct {
        const char* what;
        int year;
    } cases[] = {{"closed", 2024}, {"not-closed", 2025}, {"no-rows", 2031}};
    const QString folder = folders.path() + QStringLiteral("/csv");
    QDir().mkpath(folder);
    QStringList workbooks;
    for (const auto& c : cases) {
        for (bool balanceSheet : {true, false}) {
            mapas::frmBalanco* w = statement(balanceSheet);
            ASSERT_NE(w, nullptr);
            w->FXData_Inicio->setDate(QDate(c.year, 1, 1));
            w->FXData_Fim->setDate(QDate(c.year, 12, 31));
            w->FXData_Inicio_AC->setDate(QDate(c.year - 1, 1, 1));
            w->FXData_Fim_AC->setDate(QDate(c.year - 1, 12, 31));
            QString out;
            ASSERT_NE(w->DoReport(out), QStringLiteral("False")) << c.what;
            const QString kept = folder + QLatin1Char('/') + QFileInfo(out).completeBaseName() + QLatin1Char('-') +
                                 QLatin1String(c.what) + QStringLiteral(".xlsx");
            ASSERT_TRUE(QFile::rename(out, kept));
            workbooks << kept;
        }
    }
    EXPECT_TRUE(ui::script::shown().isEmpty());
    const QHash<QString, QByteArray> csv = convertedToCsv(workbooks, folder);
    ASSERT_EQ(csv.size(), workbooks.size());
    for (const QString& w : workbooks)
        EXPECT_TRUE(errorValuesIn(csv[w]).isEmpty()) << w.toStdString() << "\n" << csv[w].toStdString();
    // What the totals computed: columns C and D (the two periods), and the net-result
    // line's own figure F and closing result G.
    auto row = [&](const char* workbook, const char* code) {
        return csvRows(csv.value(folder + QLatin1Char('/') + QLatin1String(workbook))).value(QLatin1String(code));
    };
    auto columns = [](const QStringList& r, std::initializer_list<int> at) {
        QStringList out;
        for (int i : at) out << r.value(i);
        return out.join(QLatin1Char('|')).toStdString();
    };
    // The closed year: the closing result added into the net result, both sides equal.
    EXPECT_EQ(columns(row("Balanco-closed.xlsx", "P10105"), {2, 3, 5, 6}), "300.00|300.00|0.00|300.00");
    EXPECT_EQ(columns(row("Balanco-closed.xlsx", "A103"), {2, 3}), "580.00|1,300.00");
    EXPECT_EQ(columns(row("Balanco-closed.xlsx", "P105"), {2, 3}), "580.00|1,300.00");
    EXPECT_EQ(columns(row("Lumet-closed.xlsx", "GA04"), {2, 3}), "300.00|300.00");
    // Without rows: every placeholder kept, every total 0.
    EXPECT_EQ(columns(row("Balanco-no-rows.xlsx", "P10105"), {2, 3, 5, 6}),
              "0.00|0.00|<P10105_1>|<C111_1>");
    EXPECT_EQ(columns(row("Balanco-no-rows.xlsx", "A10202"), {2, 3}), "<A10202_1>|<A10202_2>");
    EXPECT_EQ(columns(row("Balanco-no-rows.xlsx", "P105"), {2, 3}), "0.00|0.00");
    EXPECT_EQ(columns(row("Lumet-no-rows.xlsx", "GA04"), {2, 3}), "0.00|0.00");
    // A year not closed: its result is not yet in the equity.
    EXPECT_EQ(columns(row("Balanco-not-closed.xlsx", "A103"), {2, 3}), "7.00|580.00");
    EXPECT_EQ(columns(row("Balanco-not-closed.xlsx", "P105"), {2, 3}), "0.00|580.00");
}

// A firm's result account moves outside the closing journal too: last year's result is
// reopened on 1 January and applied in April, and this year's, closed into it, is
// reopened the next year. The net-result line counts each of those lines once, on both
// engines and whichever way the chart links the result account (the net result reads
// all of them): it shows the account's movement of the period, and a year closed, or
// the next one opened, balances (1800 = 1000 + 300 + 500).
class ResultAccountTest : public StatementsTest, public testing::WithParamInterface<testdb::Engine> {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(GetParam());
        if (IsSkipped() || HasFatalFailure()) return;
        StatementsTest::SetUp();
    }
};

TEST_P(ResultAccountTest, TheNetResultLineCountsEachLineOnce) {
    const std::unique_ptr<testdb::TestDatabase> own = testdb::create(GetParam());
    ado::Connection c;
    c.open(own->program);
    fixture::LoadResultLedger(c);
    reportsfix::writeSettings(QStringLiteral("Contabilidade"), own->program, templatesFolder());
    mapas::frmBalanco* w = statement(true, own.get());
    ASSERT_NE(w, nullptr);

    const struct {
        const char* what;
        const char* parent;   // 818's link to an equity line
        const char* account;  // 8181's own
    } charts[] = {
        {"8181 linked to the net-result line", "NULL", "'P10105'"},
        {"8181 taking 818's link", "'P10105'", "NULL"},
        {"8181 linked to no line", "NULL", "NULL"},
        {"8181 linked to another equity line", "NULL", "'P10104'"},
    };
    // Each line's shown figures, the period and the previous period (the whole of 2024).
    const struct {
        const char* what;
        QDate from, to;
        const char* figures;
    } builds[] = {
        {"between the application and the closing", QDate(2024, 3, 15), QDate(2024, 11, 30),
         "A10207 500|1800, P10101 0|1000, P10104 300|300, P10105 -300|500, P10303 0|0"},
        {"the next year, opened", QDate(2025, 1, 1), QDate(2025, 12, 31),
         "A10207 1800|1800, P10101 1000|1000, P10104 300|300, P10105 500|500, P10303 0|0"},
    };
    int n = 0;
    for (const auto& chart : charts) {
        c.execute(QStringLiteral("UPDATE tbZUR_Contas SET conta_passivo = %1 WHERE codigo = '818'").arg(QLatin1String(chart.parent)));
        c.execute(QStringLiteral("UPDATE tbZUR_Contas SET conta_passivo = %1 WHERE codigo = '8181'").arg(QLatin1String(chart.account)));
        for (const auto& build : builds) {
            SCOPED_TRACE(std::string(chart.what) + ", " + build.what);
            w->FXData_Inicio->setDate(build.from);
            w->FXData_Fim->setDate(build.to);
            w->FXData_Inicio_AC->setDate(QDate(2024, 1, 1));
            w->FXData_Fim_AC->setDate(QDate(2024, 12, 31));
            QString out = desktop() + QStringLiteral("/Balanco-%1.xlsx").arg(++n);
            ASSERT_EQ(w->DoReport(out), out);
            const QHash<QString, QString> cells = cellsOf(out);
            // A cell that keeps its placeholder counts 0, as in the workbook's formulas.
            auto money = [&](char column, const QString& row) {
                return util::Money::fromText(cells.value(QLatin1Char(column) + row)).value_or(util::Money());
            };
            QStringList figures;
            for (const char* code : {"A10207", "P10101", "P10104", "P10105", "P10303"}) {
                const QString row = rowOf(cells, QLatin1String(code));
                // The net-result line shows its own figure with the net result added.
                const bool net = qstrcmp(code, "P10105") == 0;
                const util::Money period = net ? money('F', row) + money('G', row) : money('C', row);
                const util::Money previous = net ? money('H', row) + money('I', row) : money('D', row);
                figures << QStringLiteral("%1 %2|%3").arg(QLatin1String(code), period.toString(QLatin1Char('.')),
                                                          previous.toString(QLatin1Char('.')));
            }
            EXPECT_EQ(figures.join(QStringLiteral(", ")).toStdString(), build.figures);
        }
    }
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultAccountTest,
                         testing::Values(testdb::Engine::Embedded, testdb::Engine::Server), testdb::engineName);

// The balance sheet of the demonstration books, from the main window's point of view:
// last year against the year before, then the months between the application of the
// year before's result and last year's closing against the whole of last year. Every
// line's shown figure read back from the saved workbook equals the lines summed here
// directly, each line once: those of the result account (8181 and below, every journal)
// into the net-result line, every other finalised line outside the closing journal into
// the line its account links to.
void loadDemonstration(ado::Connection& c) {
    QFile script(testenv::sourceDir() + QStringLiteral("/database/sqlite/4.sql"));
    script.open(QIODevice::ReadOnly);
    ado::runScript(c, QString::fromUtf8(script.readAll()));
}

class DemoStatementsTest : public StatementsTest {
protected:
    static void SetUpTestSuite() { SetUpDatabase(loadDemonstration); }
};

TEST_F(DemoStatementsTest, TheBalanceSheetHoldsTheFiguresSummedFromTheLines) {
    ASSERT_TRUE(login(general));
    general.ShowBalanco();
    mapas::frmBalanco* w = general.BalancoWindow();
    ASSERT_NE(w, nullptr);
    const int year = w->FXData_Inicio->date().year();
    const struct {
        QDate from, to, fromAc, toAc;
    } builds[] = {
        {QDate(year, 1, 1), QDate(year, 12, 31), QDate(year - 1, 1, 1), QDate(year - 1, 12, 31)},
        {QDate(year, 3, 15), QDate(year, 11, 30), QDate(year, 1, 1), QDate(year, 12, 31)},
    };
    // The first: the periods the window opened with.
    EXPECT_EQ(w->FXData_Fim->date(), builds[0].to);
    EXPECT_EQ(w->FXData_Inicio_AC->date(), builds[0].fromAc);
    EXPECT_EQ(w->FXData_Fim_AC->date(), builds[0].toAc);
    const QString out = desktop() + QStringLiteral("/Balanco.xlsx");

    ado::Connection& c = sm::Module().SqlServer;
    // Each account's links: its own or its nearest linked ancestor's.
    QHash<QString, QPair<QString, QString>> linksOf;  // code -> (activo, passivo)
    for (ado::Recordset r = c.openRecordset(QStringLiteral("SELECT codigo, conta_activo, conta_passivo FROM tbZUR_Contas"));
         !r.eof(); r.moveNext())
        linksOf.insert(r.value(0).toString(), {r.value(1).toString().trimmed(), r.value(2).toString().trimmed()});
    auto links = [&](QString code) {
        for (; !code.isEmpty(); code.chop(1)) {
            const auto l = linksOf.value(code);
            if (!l.first.isEmpty() || !l.second.isEmpty()) return l;
        }
        return QPair<QString, QString>();
    };
    // Each line's figure over a span, by the statement's rules, from the finalised lines.
    auto figures = [&](const QDate& from, const QDate& to) {
        QHash<QString, util::Money> balances;  // account/sub-account -> debits less credits
        util::Money result;                    // the result account's, every journal
        for (ado::Recordset r = c.openRecordset(
                 QStringLiteral("SELECT a.codigo, d.sub_conta_id, d.debito, d.credito, j.descrit "
                                "FROM tbZUR_Vazideviriv_Details d "
                                "JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id "
                                "JOIN tbZUR_Contas a ON a.conta_id = d.conta_id "
                                "LEFT JOIN tbZUR_Diario_Tipos j ON j.tipo_diario_id = v.tipo_diario_id "
                                "WHERE (v.finalizado IS NULL OR v.finalizado <> 0) "
                                "AND d.data >= '%1 00:00:00' AND d.data <= '%2 23:59:59'")
                     .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
             !r.eof(); r.moveNext()) {
            const QString code = r.value(0).toString();
            const util::Money amount = util::Money::fromVariant(r.value(2)).value_or(util::Money()) -
                                       util::Money::fromVariant(r.value(3)).value_or(util::Money());
            if (code.startsWith(QLatin1String("8181"))) result += amount;
            else if (r.value(4).toString() != QLatin1String("Encerramento"))
                balances[code + QLatin1Char('/') + r.value(1).toString()] += amount;
        }
        QHash<QString, util::Money> lines;
        for (ado::Recordset line = c.openRecordset(QStringLiteral(
                 "SELECT codigo, tipo_id FROM tbZUR_Balanco_Lumet WHERE tipo_id IN (1, 2) AND atribuicao = 1"));
             !line.eof(); line.moveNext()) {
            const QString code = line.value(0).toString();
            const int sign = line.value(1).toInt() == 1 ? 1 : -1;
            util::Money sum;
            for (auto it = balances.begin(); it != balances.end(); ++it) {
                const auto l = links(it.key().section(QLatin1Char('/'), 0, 0));
                const util::Money s = it.value();
                if (!l.first.isEmpty() && !l.second.isEmpty()) {
                    if (l.first == code && s.units() > 0) sum += s.rounded(3);
                    if (l.second == code && s.units() < 0) sum -= s.rounded(3);
                } else if ((l.first.isEmpty() ? l.second : l.first) == code) {
                    sum += sign > 0 ? s.rounded(3) : -s.rounded(3);
                }
            }
            lines.insert(code, code == QLatin1String("P10105") ? sum.rounded(2) - result : sum.rounded(2));
        }
        return lines;
    };

    int checked = 0;
    for (const auto& b : builds) {
        SCOPED_TRACE(b.from.toString(Qt::ISODate).toStdString() + " " + b.to.toString(Qt::ISODate).toStdString());
        w->FXData_Inicio->setDate(b.from);
        w->FXData_Fim->setDate(b.to);
        w->FXData_Inicio_AC->setDate(b.fromAc);
        w->FXData_Fim_AC->setDate(b.toAc);
        if (QFile::exists(out)) ui::script::answer(ui::Yes);  // the earlier workbook replaced
        w->Command2->click();
        const QHash<QString, QString> cells = cellsOf(out);
        ASSERT_FALSE(cells.isEmpty());
        EXPECT_EQ(cells.value(QStringLiteral("C3")),
                  b.from.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" : ") + b.to.toString(QStringLiteral("dd-MM-yyyy")));
        auto money = [&](char column, const QString& row) {
            return util::Money::fromText(cells.value(QLatin1Char(column) + row)).value_or(util::Money());
        };
        const QHash<QString, util::Money> expected[2] = {figures(b.from, b.to), figures(b.fromAc, b.toAc)};
        for (auto it = expected[0].begin(); it != expected[0].end(); ++it) {
            const QString row = rowOf(cells, it.key());
            ASSERT_FALSE(row.isEmpty()) << it.key().toStdString();
            // The net-result line shows its own figure with the net result added.
            const bool net = it.key() == QLatin1String("P10105");
            const util::Money shown[2] = {net ? money('F', row) + money('G', row) : money('C', row),
                                          net ? money('H', row) + money('I', row) : money('D', row)};
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(shown[k].toString(QLatin1Char('.')).toStdString(),
                          expected[k].value(it.key()).toString(QLatin1Char('.')).toStdString())
                    << it.key().toStdString() << " column " << k + 1;
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 40);
}

}  // namespace

#include "StatementsTest.moc"
