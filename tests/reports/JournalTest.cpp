// The journal window "Diário" and its document Diario.doc: the list and the period at
// load, no journal shown chosen and the refusal until the user chooses one, and the
// document's rows, balances and totals on a small ledger, for several templates.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "platform/files/AnsiText.h"
#include "reports/frmDiario.h"
#include "Shared_Modules/modCode.h"
#include "tests/reports/ReportsFixture.h"

namespace {

using reportsfix::ReportsTest;

// March 2024, all finalised but E4; E5 is in May. Lines in order of diario_id.
//   E3 no number 03-03 Diário Geral "Sem numero"  111 5 / 721 5
//   E1 no 1      01-03 Diário Geral "Venda {1}"   111.01 100 (ref R1, "Venda") / 721 100
//   E2 no 2      02-03 Caixa         (no obs)     111 50 / 721 with a Null debit and 0 credit
//   E4 no 4      04-03 Diário Geral  open         111 999 / 721 999
//   E5 no 5      01-05 Diário Geral               111 1 / 721 1
void loadJournalLedger(ado::Connection& c) {
    // Every table is emptied first, details before entries and sub-accounts before accounts, since
    // those rows point at the others by id; the ledger is then the same whatever an earlier load
    // left. Journal type 3 has no description and is the one listed as a single blank.
    const QStringList statements = {
        QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details"),
        QStringLiteral("DELETE FROM tbZUR_Vazideviriv"),
        QStringLiteral("DELETE FROM tbZUR_VuvUdedez"),
        QStringLiteral("DELETE FROM tbZUR_Contas"),
        QStringLiteral("DELETE FROM tbZUR_Diario_Tipos"),
        QString::fromUtf8("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES "
                          "(1, 'Diário Geral'), (2, 'Caixa'), (3, NULL)"),
        QString::fromUtf8("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES "
                          "(1, '111', 'Caixa sede'), (2, '721', 'Comissões')"),
        QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit, system) VALUES "
                       "(1, 1, '01', 'Cofre', 0)"),
        QStringLiteral(
            "INSERT INTO tbZUR_Vazideviriv (lancamento_id, lancamento_no, data, tipo_diario_id, finalizado, obs, "
            "created_by) VALUES (1, 1, '2024-03-01 00:00:00', 1, 1, 'Venda {1}', 'sa'), "
            "(2, 2, '2024-03-02 00:00:00', 2, 1, NULL, 'sa'), (3, NULL, '2024-03-03 00:00:00', 1, 1, 'Sem numero', 'sa'), "
            "(4, 4, '2024-03-04 00:00:00', 1, 0, NULL, 'sa'), (5, 5, '2024-05-01 00:00:00', 1, 1, NULL, 'sa')"),
        QStringLiteral(
            "INSERT INTO tbZUR_Vazideviriv_Details "
            "(diario_id, lancamento_id, conta_id, sub_conta_id, reg_no, ref, descrit, debito, credito, data) VALUES "
            "(1, 1, 1, 1, 10, 'R1', 'Venda', 100, 0, '2024-03-01 00:00:00'), "
            "(2, 1, 2, NULL, 11, NULL, NULL, 0, 100, '2024-03-01 00:00:00'), "
            "(3, 2, 1, NULL, 12, NULL, NULL, 50, 0, '2024-03-02 00:00:00'), "
            "(4, 2, 2, NULL, 13, NULL, NULL, NULL, 0, '2024-03-02 00:00:00'), "
            "(5, 3, 1, NULL, 14, NULL, NULL, 5, 0, '2024-03-03 00:00:00'), "
            "(6, 3, 2, NULL, 15, NULL, NULL, 0, 5, '2024-03-03 00:00:00'), "
            "(7, 4, 1, NULL, 16, NULL, NULL, 999, 0, '2024-03-04 00:00:00'), "
            "(8, 4, 2, NULL, 17, NULL, NULL, 0, 999, '2024-03-04 00:00:00'), "
            "(9, 5, 1, NULL, 18, NULL, NULL, 1, 0, '2024-05-01 00:00:00'), "
            "(10, 5, 2, NULL, 19, NULL, NULL, 0, 1, '2024-05-01 00:00:00')"),
    };
    // The statements run one by one in list order, so the deletes finish before any insert.
    for (const QString& s : statements) c.execute(s);
}

// Templates whose rows are easy to read back: a letter per row kind and every value
// between brackets.
const char* const kHead = "{\\rtf1 [<<descrit>>][<<data_inicio>>][<<data_fim>>]\\par\r\n"
                          "\\trowd C[caption]\\cell\\row\r\n";
// Each row starts with "\trowd " and a letter (C caption, L line, H entry header, T totals) that
// rowsOf reads back; the head carries the title placeholders and the totals close the RTF group.
const char* const kLine = "\\trowd L[<<reg_no>>][<<ref>>][<<codigo_descrit>>][<<lan_descrit>>][<<debito>>]"
                          "[<<credito>>][<<saldo>>]\\cell\\row\r\n";
const char* const kHeader = "\\trowd H[<<no>>][<<ldata>>][<<tipo_diario>>][<<obs>>]\\cell\\row\r\n";
const char* const kTotals = "\\trowd T[<<tdebitos>>][<<tcreditos>>][<<tsaldo>>]\\cell\\row\r\n}";

// The document's table rows as "letter|value|value...", the caption row left out.
QStringList rowsOf(const QByteArray& bytes) {
    // Splits the text on \row so each piece holds one row; the letter is the character right after
    // the 7 characters of "\trowd ", and pieces with no \trowd, such as the closing brace, or with
    // the caption letter C are skipped. For example "\trowd T[155,00][105,00][50,00]\cell" gives
    // "T|155,00|105,00|50,00".
    QStringList out;
    static const QRegularExpression value(QStringLiteral("\\[([^\\]]*)\\]"));
    for (const QString& row : files::fromAnsi(bytes).split(QStringLiteral("\\row"))) {
        const qsizetype at = row.indexOf(QLatin1String("\\trowd "));
        if (at < 0 || row.mid(at + 7, 1) == QLatin1String("C")) continue;
        QStringList f{row.mid(at + 7, 1)};
        for (auto m = value.globalMatch(row.mid(at)); m.hasNext();) f << m.next().captured(1);
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

class JournalTest : public ReportsTest {
protected:
    // The ledger is loaded once for every test of the suite, not before each test.
    static void SetUpTestSuite() { SetUpDatabase(loadJournalLedger); }
    void SetUp() override {
        ReportsTest::SetUp();
        // Each test starts from the shipped template in the templates folder; writeJournalTemplate
        // overwrites that copy.
        QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/Diario.doc"), journalTemplate());
    }
    // The logged-in library's journal window, shown, set for March 2024 and a journal.
    mapas::frmDiario* journal(int item = 0) {
        // Returns null when the login or the window fails, so callers assert on it. The item is
        // chosen by a real click because the window counts only a user's choice, as the first test
        // shows.
        if (!login(general)) return nullptr;
        general.ShowDiario();
        mapas::frmDiario* w = general.DiarioWindow();
        if (!w) return nullptr;
        w->FXData_Inicio->setDate(QDate(2024, 3, 1));
        w->FXData_Fim->setDate(QDate(2024, 3, 31));
        clickItem(w, item);
        return w;
    }
    static void clickItem(mapas::frmDiario* w, int item) {
        // Clicks the centre of the item's rectangle in the viewport, the way a user chooses,
        // rather than setting the selection in code.
        const QRect r = w->ListView1->visualItemRect(w->ListView1->topLevelItem(item));
        QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, r.center());
    }
    void writeJournalTemplate(const QByteArray& rtf) {
        QFile f(journalTemplate());
        // Truncate drops the old bytes, so a shorter template leaves nothing of a longer one
        // behind.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(rtf);
    }
    QString journalTemplate() const { return templatesFolder() + QStringLiteral("/Diario.doc"); }
    QString journalPath() const { return programFolder() + QStringLiteral("/Diario.doc"); }
    QByteArray journalOutput() const {
        QFile f(journalPath());
        // A missing document reads as empty bytes, so a build that wrote nothing fails the
        // comparisons instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(JournalTest, TheWindowListsTheJournalsAndTheServersYearAndRefusesUntilAJournalIsChosen) {
    ASSERT_TRUE(login(general));
    general.ShowDiario();
    mapas::frmDiario* w = general.DiarioWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Diário"));
    QStringList items;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) items << w->ListView1->topLevelItem(i)->text(0);
    // The journal without a name sorts first and shows one blank.
    EXPECT_EQ(items, QStringList({QString::fromUtf8("(Todos os Diários)"), QStringLiteral(" "), QStringLiteral("Caixa"),
                                  QString::fromUtf8("Diário Geral")}));
    // Nothing shows chosen before the user chooses.
    EXPECT_TRUE(w->ListView1->selectedItems().isEmpty());
    EXPECT_FALSE(w->ListView1->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    // The period defaults to the whole of the server's current year, 1 January to 31 December.
    const int year = sm::ServerDate().toDateTime().date().year();
    EXPECT_EQ(w->FXData_Inicio->date(), QDate(year, 1, 1));
    EXPECT_EQ(w->FXData_Fim->date(), QDate(year, 12, 31));

    // Command2 builds and opens the document; with no journal chosen it shows the information
    // message instead and writes no file.
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text, QString::fromUtf8("Tem de selecionar o tipo de diário."));
    EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Diários"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Information);
    EXPECT_FALSE(QFile::exists(journalPath()));

    // A click on the list's empty area chooses nothing while nothing is selected.
    const QPoint empty(10, w->ListView1->viewport()->height() - 5);
    QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_FALSE(w->JournalChosen());
    EXPECT_TRUE(w->ListView1->selectedItems().isEmpty());
    w->Command2->click();
    // The second refusal adds a second message and nothing reaches the shell.
    EXPECT_EQ(ui::script::shown().size(), 2);
    EXPECT_TRUE(shell::Recorded().isEmpty());

    // A journal clicked is chosen; a click on the empty area afterwards keeps it.
    clickItem(w, 0);
    EXPECT_TRUE(w->JournalChosen());
    QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, empty);
    ASSERT_EQ(w->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(w->ListView1->selectedItems()[0], w->ListView1->topLevelItem(0));
    // Command3 builds the document and hands it to the shell to print, with the program folder,
    // ending in '/', as the working directory.
    w->Command3->click();
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].verb, QStringLiteral("print"));
    EXPECT_EQ(shell::Recorded()[0].target, journalPath());
    EXPECT_EQ(shell::Recorded()[0].workingDir, programFolder() + QLatin1Char('/'));

    // Closed and shown again: a fresh window that refuses again.
    w->Command1->click();
    general.ShowDiario();
    w = general.DiarioWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->JournalChosen());
    EXPECT_TRUE(w->ListView1->selectedItems().isEmpty());
    // Only the messages are cleared; the shell keeps its one record, so a count still at 1 shows
    // this refusal handed it nothing.
    ui::script::clear();
    w->Command2->click();
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(shell::Recorded().size(), 1);

    // The keys choose as a click does: what shows selected is what the build takes.
    w->ListView1->setFocus();
    // From no selection, Down selects an item and the build then goes ahead: no new message and
    // one more shell record.
    QTest::keyClick(w->ListView1, Qt::Key_Down);
    ASSERT_EQ(w->ListView1->selectedItems().size(), 1);
    EXPECT_TRUE(w->JournalChosen());
    w->Command2->click();
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(shell::Recorded().size(), 2);
}

TEST_F(JournalTest, DocumentRowsBalancesAndTotalsForEachTemplateAndChoice) {
    // The line row comes before the header row in this template, yet each entry's output starts
    // with its header.
    const QByteArray lineThenHeader = QByteArray(kHead) + kLine + kHeader + kTotals;
    // Every placeholder of the header row as one blank; the last one in each case is the
    // template's own header row left after the entries, as the empty period shows.
    const QString blankHeader = QStringLiteral("H| | | | ");
    // An entry with no number shows two blanks where the number goes, dates come out dd-mm-yyyy,
    // braces in an observation are escaped for RTF, and a Null observation shows two blanks.
    const QString e3 = QString::fromUtf8("H|  |03-03-2024|Di\\'e1rio: Di\\'e1rio Geral|Sem numero");
    const QString e1 = QString::fromUtf8("H|Lan\\'e7amento N\\'ba 1|01-03-2024|Di\\'e1rio: Di\\'e1rio Geral|Venda \\{1\\}");
    const QString e2 = QString::fromUtf8("H|Lan\\'e7amento N\\'ba 2|02-03-2024|Di\\'e1rio: Caixa|  ");
    // In the first case E4 (open) and E5 (May) stay out. Debits 5 + 100 + 50 = 155 and credits 5 +
    // 100 + 0 = 105; the running balance goes 5, 0, 100, 0, 50, 50, because the Null debit shows
    // blank and adds nothing. "11101 - Cofre" joins the account code, the sub-account code and the
    // sub-account's description; without a sub-account it is "111 - ".
    const struct Case {
        const char* what;
        QByteArray rtf;
        int item;  // 0 all journals, 2 Caixa
        QDate from, to;
        QStringList rows;
    } cases[] = {
        {"all journals: a running balance never reset, blank rows between entries but after one without a number",
         lineThenHeader, 0, QDate(2024, 3, 1), QDate(2024, 3, 31),
         {e3, QStringLiteral("L|14|  |111 - |  |5,00|0,00|5,00"), QStringLiteral("L|15|  |721 - |  |0,00|5,00|0,00"), e1,
          QStringLiteral("L|10|R1|11101 - Cofre|Venda|100,00|0,00|100,00"),
          QStringLiteral("L|11|  |721 - |  |0,00|100,00|0,00"), blankHeader, e2,
          QStringLiteral("L|12|  |111 - |  |50,00|0,00|50,00"), QStringLiteral("L|13|  |721 - |  |  |0,00|50,00"),
          blankHeader, QStringLiteral("T|155,00|105,00|50,00")}},
        {"one journal", lineThenHeader, 2, QDate(2024, 3, 1), QDate(2024, 3, 31),
         {e2, QStringLiteral("L|12|  |111 - |  |50,00|0,00|50,00"), QStringLiteral("L|13|  |721 - |  |  |0,00|50,00"),
          blankHeader, QStringLiteral("T|50,00|0,00|50,00")}},
        {"an empty period: the template's rows stay blank, the totals are blank", lineThenHeader, 0,
         QDate(2022, 1, 1), QDate(2022, 12, 31),
         {QStringLiteral("L| | | | | | | "), blankHeader, QStringLiteral("T| | | ")}},
        {"header and line in one row: the template's row does not stay",
         QByteArray(kHead) +
             "\\trowd B[<<no>>][<<ldata>>][<<tipo_diario>>][<<obs>>][<<reg_no>>][<<codigo_descrit>>][<<saldo>>]"
             "\\cell\\row\r\n" + kTotals,
         2, QDate(2024, 3, 1), QDate(2024, 3, 31),
         // Step by step as the rules go: the line number is no header field, nor blanked.
         {QString::fromUtf8("B|Lan\\'e7amento N\\'ba 2|02-03-2024|Di\\'e1rio: Caixa|  |<<reg_no>>| | "),
          QStringLiteral("B| | | | |12|111 - |50,00"), QStringLiteral("B| | | | |13|721 - |50,00"),
          QStringLiteral("T|50,00|0,00|50,00")}},
        {"no line locator: nothing read, the row placeholders blank, the totals filled",
         QByteArray(kHead) + "\\trowd L[<<reg_no>>][<<debito>>][<<saldo>>]\\cell\\row\r\n" + kHeader + kTotals, 0,
         QDate(2024, 3, 1), QDate(2024, 3, 31),
         {QStringLiteral("L|<<reg_no>>| | "), blankHeader,
          QStringLiteral("T|155,00|105,00|50,00")}},
    };
    // The old output is removed first so a case cannot pass on the document of the one before. The
    // case's dates replace the March dates journal() set, no message may appear, and Command1
    // closes the window so the next case gets a fresh one.
    for (const Case& c : cases) {
        writeJournalTemplate(c.rtf);
        QFile::remove(journalPath());
        mapas::frmDiario* w = journal(c.item);
        ASSERT_NE(w, nullptr) << c.what;
        w->FXData_Inicio->setDate(c.from);
        w->FXData_Fim->setDate(c.to);
        w->Command2->click();
        EXPECT_EQ(rowsOf(journalOutput()), c.rows) << c.what;
        EXPECT_TRUE(ui::script::shown().isEmpty()) << c.what;
        w->Command1->click();
    }
}

TEST_F(JournalTest, TheShippedTemplateIsFilledWholeAndOpened) {
    mapas::frmDiario* w = journal(0);
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    const QString doc = files::fromAnsi(journalOutput());
    // Every placeholder of the shipped template is replaced.
    EXPECT_FALSE(doc.contains(QLatin1String("<<"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QString::fromUtf8("Di\\'e1rio: (Todos os Di\\'e1rios)")));
    EXPECT_TRUE(doc.contains(QLatin1String("Per\\'edodo: 01-03-2024 a 31-03-2024")));
    EXPECT_TRUE(doc.contains(QLatin1String("Venda \\{1\\}")));
    // The entries are the three finalised March ones (E3, E1, E2) with their six lines; the two
    // blanks are the one after E1 and the template's own row left at the end.
    EXPECT_EQ(doc.count(QLatin1String("\\row")), 1 + 3 + 6 + 2 + 1);  // caption, entries, lines, blanks, totals
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell::Recorded()[0].target, journalPath());
    // The build does not leave Label10 visible.
    EXPECT_FALSE(w->Label10->isVisible());
}

// When no program opened (or printed) the document, the user is told where it was written.
TEST_F(JournalTest, ADocumentNoProgramOpenedIsToldWithItsFolder) {
    mapas::frmDiario* w = journal(0);
    ASSERT_NE(w, nullptr);
    // From here the shell reports that no program opened or printed the document.
    shell::StartRecording(shell::Outcome::NotOpened);
    const struct {
        QPushButton* button;
        const char* did;
    } cases[] = {{w->Command2, "abriu"}, {w->Command3, "imprimiu"}};
    for (const auto& c : cases) {
        ui::script::clear();
        c.button->click();
        ASSERT_EQ(ui::script::shown().size(), 1) << c.did;
        EXPECT_EQ(ui::script::shown()[0].text,
                  QString::fromUtf8("O ficheiro Diario.doc foi gravado na pasta %1, mas nenhum programa o %2.")
                      .arg(programFolder(), QLatin1String(c.did)));
        EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Impressões"));
        EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Information);
        // The document stays written even though nothing opened it.
        EXPECT_TRUE(QFile::exists(journalPath()));
    }
}

// The shipped template over March 2024, every journal, byte for byte as kept in
// tests/reports/data (the day's date, which the template also shows, written as "DATA").
TEST_F(JournalTest, TheShippedTemplatesDocumentKeepsItsBytes) {
    QFile shipped(journalTemplate());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray rtf = shipped.readAll();
    shipped.close();
    ASSERT_TRUE(rtf.contains("<<data>>"));
    // The day's date would make the bytes differ from the kept copy day by day, so it is replaced
    // by fixed text; the assert above makes sure the template still carries that placeholder.
    writeJournalTemplate(rtf.replace("<<data>>", "DATA"));
    mapas::frmDiario* w = journal(0);
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    QFile expected(testenv::sourceDir() + QStringLiteral("/tests/reports/data/JournalMarch2024.doc"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(journalOutput(), expected.readAll());
}

TEST_F(JournalTest, FailedBuildsKeepTheOldDocumentAndHandNothingToTheShell) {
    mapas::frmDiario* w = journal(0);
    ASSERT_NE(w, nullptr);
    QFile old(journalPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A document holding "old", which each failure below must leave as it is.
    old.write("old");
    old.close();

    // Open in the word processor.
    QFile lock(programFolder() + QStringLiteral("/.~lock.Diario.doc#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    // With the lock file beside the document, Command2 refuses with a system-modal message.
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão."));
    EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Impressões"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Information | ui::SystemModal);
    // The lock is removed so the next build fails for its own reason and not this one.
    QFile::remove(lock.fileName());

    // The template missing: reported, not shown.
    QFile::remove(journalTemplate());
    ui::script::clear();
    w->Command2->click();
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // A missing template is logged once in the report log and shows no message box.
    EXPECT_EQ(reportlog::reports().size(), 1);

    // An empty templates setting: the message.
    reportsfix::emptyTemplatesSetting(QStringLiteral("Contabilidade"));
    w->Command2->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Erro nas definições do Registry, não está definida a string de Templates."));

    // After all three failures the old bytes remain, the shell got nothing and Label10 is not
    // visible.
    EXPECT_EQ(journalOutput(), QByteArray("old"));
    EXPECT_TRUE(shell::Recorded().isEmpty());
    EXPECT_FALSE(w->Label10->isVisible());
}

// Entries alike in all else the journal is ordered by (no number, one date and time) print
// in the order of their ids on both engines, whatever order the database keeps them in:
// here the later entry is written first.
class JournalOrderTest : public JournalTest, public testing::WithParamInterface<testdb::Engine> {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(GetParam());
        // When the engine is absent the test is skipped or has failed, and the base SetUp, with
        // its login and template copy, does not run.
        if (IsSkipped() || HasFatalFailure()) return;
        JournalTest::SetUp();
    }
};

TEST_P(JournalOrderTest, EntriesOfOneDateAndTimePrintInTheOrderOfTheirIds) {
    // A database of its own for this engine, so the rows added below do not reach the suite's
    // shared ledger.
    const std::unique_ptr<testdb::TestDatabase> own = testdb::create(GetParam());
    ado::Connection c;
    c.open(own->program);
    loadJournalLedger(c);
    // Entry 7 is written before entry 6, both with no number and the same date and time.
    for (const char* entry :
         {"7, NULL, '2024-06-10 10:30:00', 1, 1, 'Segundo'", "6, NULL, '2024-06-10 10:30:00', 1, 1, 'Primeiro'"})
        c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (lancamento_id, lancamento_no, data, tipo_diario_id, "
                                 "finalizado, obs, created_by) VALUES (%1, 'sa')").arg(QLatin1String(entry)));
    c.execute(QStringLiteral(
        "INSERT INTO tbZUR_Vazideviriv_Details "
        "(diario_id, lancamento_id, conta_id, sub_conta_id, reg_no, ref, descrit, debito, credito, data) VALUES "
        "(11, 7, 1, NULL, 22, NULL, NULL, 7, 0, '2024-06-10 10:30:00'), "
        "(12, 7, 2, NULL, 23, NULL, NULL, 0, 7, '2024-06-10 10:30:00'), "
        "(13, 6, 1, NULL, 20, NULL, NULL, 6, 0, '2024-06-10 10:30:00'), "
        "(14, 6, 2, NULL, 21, NULL, NULL, 0, 6, '2024-06-10 10:30:00')"));
    // Points the settings at this database's program connection and at the templates folder, so
    // the login below reads this ledger.
    reportsfix::writeSettings(QStringLiteral("Contabilidade"), own->program, templatesFolder());
    writeJournalTemplate(QByteArray(kHead) + kLine + kHeader + kTotals);

    ASSERT_TRUE(login(general, own.get()));
    general.ShowDiario();
    mapas::frmDiario* w = general.DiarioWindow();
    ASSERT_NE(w, nullptr);
    w->FXData_Inicio->setDate(QDate(2024, 6, 1));
    w->FXData_Fim->setDate(QDate(2024, 6, 30));
    clickItem(w, 0);
    w->Command2->click();
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // Entry 6 prints first though written second. Balances run 6, 0, 7, 0, totals are 13, 13 and
    // 0, no blank row parts two unnumbered entries, and the last row is the template's own header
    // left blank.
    EXPECT_EQ(rowsOf(journalOutput()),
              QStringList({QString::fromUtf8("H|  |10-06-2024|Di\\'e1rio: Di\\'e1rio Geral|Primeiro"),
                           QStringLiteral("L|20|  |111 - |  |6,00|0,00|6,00"),
                           QStringLiteral("L|21|  |721 - |  |0,00|6,00|0,00"),
                           QString::fromUtf8("H|  |10-06-2024|Di\\'e1rio: Di\\'e1rio Geral|Segundo"),
                           QStringLiteral("L|22|  |111 - |  |7,00|0,00|7,00"),
                           QStringLiteral("L|23|  |721 - |  |0,00|7,00|0,00"), QStringLiteral("H| | | | "),
                           QStringLiteral("T|13,00|13,00|0,00")}));
}

// Runs the ordering test once on the embedded engine and once on the server, each instance named
// by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, JournalOrderTest,
                         testing::Values(testdb::Engine::Embedded, testdb::Engine::Server), testdb::engineName);

}  // namespace
