// "&Exportar Word": the trial balance written into Balancete.doc, opened by the shell.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "platform/files/AnsiText.h"
#include "platform/ui/Timer.h"
#include "reports/frmBalanceteProgress.h"
#include "tests/reports/ReportsFixture.h"

namespace {

using reportsfix::ReportsTest;

// Every placeholder of the document in a form that is easy to read back: the header,
// the caption row, one line per table row and the totals.
const char* const kSmallTemplate =
    "{\\rtf1 T=<<descrit>>|D=<<data>>|I=<<data_inicio>>|F=<<data_fim>>\\par\r\n"
    "\\trowd C=<<cap1>>;<<cap2>>;<<cap3>>;<<cap4>>;<<cap5>>;<<cap6>>\\cell\\row\r\n"
    "\\trowd R=<<codigo_descrit_idented>>;<<codigo>>;<<codigo_descrit>>;<<conta_descrit>>;"
    "<<val1>>;<<val2>>;<<val3>>;<<val4>>;<<val5>>;<<val6>>\\cell\\row\r\n"
    "S=<<SUMDebitos>>;<<SUMCreditos>>;<<SUMSaldo>>;<<SUMDebitosAC>>;<<SUMCreditosAC>>;<<SUMSaldoAC>>}";

// The filled document, cut into its four kinds of line. The header, captions and totals keep only
// the text after their tag. Each entry of rows is one table row, up to its first "\cell".
struct Document {
    QString header, captions, totals;
    QStringList rows;  // what each table row holds after "R="
    // Reads the second ';' field of each row, which is what <<codigo>> became. A blank row holds a
    // single space there and is turned into "-", so blank rows stand out in the expected lists.
    // For example, "1 - Meios…;1;…" gives "1", and " ; ; ; ; ; ; ; ; ; " gives "-".
    QStringList codes() const {
        QStringList out;
        for (const QString& r : rows) out << (r.section(QLatin1Char(';'), 1, 1) == QLatin1String(" ") ? QStringLiteral("-") : r.section(QLatin1Char(';'), 1, 1));
        return out;
    }
};

// Reads the written bytes as ANSI text, so accented captions compare as QStrings, and splits on
// CRLF, the line ending of the template. Each line is sorted by its prefix. Any other line is
// ignored, including the empty piece after the document's final CRLF. A part whose line is missing
// stays empty.
Document parse(const QByteArray& bytes) {
    Document d;
    const QString text = files::fromAnsi(bytes);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // "{\rtf1 " is 7 characters and the trailing "\par" is 4, so only the header's filled text
        // is left. The caption and row lines drop the 9 characters of "\trowd C=" or "\trowd R=".
        // The totals line drops "S=" and the closing brace.
        if (line.startsWith(QLatin1String("{\\rtf1 "))) d.header = line.mid(7).chopped(4);
        else if (line.startsWith(QLatin1String("\\trowd C="))) d.captions = line.mid(9).section(QStringLiteral("\\cell"), 0, 0);
        else if (line.startsWith(QLatin1String("\\trowd R="))) d.rows << line.mid(9).section(QStringLiteral("\\cell"), 0, 0);
        else if (line.startsWith(QLatin1String("S="))) d.totals = line.mid(2).chopped(1);
    }
    return d;
}

// Both helpers fail softly. march() returns null for the caller to ASSERT on. build() uses EXPECT,
// so a wrong path is reported but the document is still parsed.
class TrialBalanceDocument : public ReportsTest {
protected:
    // The settings window set for March 2024.
    mapas::frmBalancete* march() {
        // settingsWindow() can give null; the null is passed on so each test stops at its own
        // ASSERT_NE.
        mapas::frmBalancete* w = settingsWindow();
        if (!w) return nullptr;
        // Fixed dates, so the rows and amounts don't depend on today's year, which is what the
        // window's defaults would use.
        w->FXData_Inicio->setDate(QDate(2024, 3, 1));
        w->FXData_Fim->setDate(QDate(2024, 3, 31));
        return w;
    }
    // Calls DoReport directly rather than clicking the button. The returned path and the
    // out-parameter must both be outputPath() before the file there is parsed.
    Document build(mapas::frmBalancete* w) {
        QString out;
        EXPECT_EQ(w->DoReport(out), outputPath());
        EXPECT_EQ(out, outputPath());
        return parse(output());
    }
};

TEST_F(TrialBalanceDocument, AllColumnsSeparatorsAndClassTotals) {
    writeTemplate(kSmallTemplate);
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    const Document d = build(w);
    // <<data>> is filled with today's date, built as the two-digit day, a space, then the month
    // and year from util::Format. It goes through sm::StringRTF, the same escaping the document
    // applies, before it is compared.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd")) + QLatin1Char(' ') +
                          util::Format(QDate::currentDate(), QStringLiteral("mmmm yyyy"));
    EXPECT_EQ(d.header, QStringLiteral("T=Balancete Anal\\'edtico|D=%1|I=01-03-2024|F=31-03-2024").arg(sm::StringRTF(today)));
    EXPECT_EQ(d.captions, QString::fromUtf8("Débito;Credito;Saldo;Débito Acumulado;Crédito Acumulado;Saldo Acumulado"));
    // "Espaços entre: Nível 2": a blank row where the first two characters change, none
    // before a sub-account.
    EXPECT_EQ(d.codes(), QStringList({"1", "-", "11", "111", "-", "12", "121", "1210001", "-", "2", "-", "21", "211",
                                      "2111", "21110001", "-", "6", "-", "62", "622", "6221", "-", "7", "-", "72", "721"}));
    // A row's ten fields in template order: indented code and name, code, code and name, account
    // name, then the six amounts. Thousands are grouped with '.' and decimals use ','.
    EXPECT_EQ(d.rows[0], QStringLiteral("1 - Meios financeiros l\\'edquidos;1;1 - Meios financeiros l\\'edquidos;"
                                        "Meios financeiros l\\'edquidos;101,12;20,00;81,12;1.101,12;1.020,00;81,12"));
    // A blank row: all ten fields are a single space.
    EXPECT_EQ(d.rows[1], QStringLiteral(" ; ; ; ; ; ; ; ; ; "));
    // An account of the third level is indented by four spaces. Braces in a name are escaped as \{
    // and \}. A negative balance is written as -20,00, with no space after the sign.
    EXPECT_EQ(d.rows[6], QStringLiteral("    121 - Banco \\{Norte\\};121;121 - Banco \\{Norte\\};Banco \\{Norte\\};"
                                        "0,00;20,00;-20,00;1.000,00;20,00;980,00"));
    // Class rows only, each amount rounded to cents first (101,125 gives 101,12 and
    // 80,375 gives 80,38); the accumulated balance from the two accumulated totals.
    EXPECT_EQ(d.totals, QStringLiteral("201,50;201,50;0,00;1.201,50;1.201,50;0,00"));
}

TEST_F(TrialBalanceDocument, TickedColumnsArePackedFromTheLeft) {
    writeTemplate(kSmallTemplate);
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    // Index 0 is the first level, so with FXVuvudedez unticked only the four class rows and the
    // blanks between them remain.
    w->FXNivel->setCurrentIndex(0);  // "Nível 1"
    w->FXVuvudedez->setChecked(false);
    const struct {
        QStringList ticked;
        const char* captions;
        const char* firstRow;
    } cases[] = {
        {{"FXSaldo", "FXSaldo_AC"}, "Saldo;Saldo Acumulado; ; ; ; ", "81,12;81,12; ; ; ; "},
        {{"FXCredito", "FXDebito_AC"}, "Credito;Débito Acumulado; ; ; ; ", "20,00;1.101,12; ; ; ; "},
        {{}, " ; ; ; ; ; ", " ; ; ; ; ; "},
    };
    for (const auto& c : cases) {
        // A box is ticked exactly when its objectName is listed in the case, so the names in cases
        // must match the widgets' object names.
        for (QCheckBox* box : {w->FXDebito, w->FXCredito, w->FXSaldo, w->FXDebito_AC, w->FXCredito_AC, w->FXSaldo_AC})
            box->setChecked(c.ticked.contains(box->objectName()));
        const Document d = build(w);
        EXPECT_EQ(d.captions, QString::fromUtf8(c.captions));
        ASSERT_EQ(d.rows.size(), 7);  // 1, 2, 6, 7 and the blank rows between them
        // section from field 4 onwards holds the six amounts. With FXSaldo and FXSaldo_AC ticked,
        // the balance 81,12 lands in val1 and the accumulated balance 81,12 in val2; the other
        // four hold a single space.
        EXPECT_EQ(d.rows[0].section(QLatin1Char(';'), 4), QString::fromUtf8(c.firstRow));
        // The totals are never packed.
        EXPECT_EQ(d.totals, QStringLiteral("201,50;201,50;0,00;1.201,50;1.201,50;0,00"));
    }
}

TEST_F(TrialBalanceDocument, SubAccountsGetNoBlankRowBeforeThemAndSetThePrefix) {
    writeTemplate(kSmallTemplate);
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->FXNivel->setCurrentIndex(0);
    w->FXNivel_Espacos->setCurrentIndex(0);  // "Nível 1"
    // At the first level for both lists, sub-accounts (1210001, 21110001) still appear directly
    // after their class with no blank row. Blank rows appear only before the next class.
    EXPECT_EQ(build(w).codes(), QStringList({"1", "1210001", "-", "2", "21110001", "-", "6", "-", "7"}));
}

TEST_F(TrialBalanceDocument, WithoutRowsTheRowStaysEmptyWithCaptionsAndZeroTotals) {
    writeTemplate(kSmallTemplate);
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->FXData_Inicio->setDate(QDate(2030, 1, 1));
    w->FXData_Fim->setDate(QDate(2030, 1, 31));
    const Document d = build(w);
    // A period with no movements still leaves the template's row once, with every field a single
    // space, instead of removing it.
    EXPECT_EQ(d.rows, QStringList({" ; ; ; ; ; ; ; ; ; "}));
    EXPECT_EQ(d.captions, QString::fromUtf8("Débito;Credito;Saldo;Débito Acumulado;Crédito Acumulado;Saldo Acumulado"));
    EXPECT_EQ(d.totals, QStringLiteral("0,00;0,00;0,00;0,00;0,00;0,00"));
}

TEST_F(TrialBalanceDocument, ATemplateWithoutARowIsFilledWithoutRunningTheTrialBalance) {
    writeTemplate("{\\rtf1 <<descrit>> <<codigo>> <<val1>>\\par <<cap1>> <<SUMDebitos>>}");
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    // An auto-exclusive radio button that is checked refuses setChecked(false), so exclusivity is
    // turned off first. Otherwise Option1, checked by default, would stay on.
    for (QRadioButton* kind : {w->Option1, w->Option2, w->Option3}) {  // no kind: running it would fail
        kind->setAutoExclusive(false);
        kind->setChecked(false);
    }
    QString out;
    EXPECT_EQ(w->DoReport(out), outputPath());
    // "<<descrit>> <<codigo>> <<val1>>" leaves four spaces after the title: separator, codigo as
    // one space, separator, val1 as one space. cap1 takes the first caption, SUMDebitos takes
    // 0,00, and a CRLF is added after the closing brace.
    EXPECT_EQ(output(), QByteArray("{\\rtf1 Balancete Anal\\'edtico    \\par D\xe9" "bito 0,00}\r\n"));
    // Nothing is logged, which confirms the trial balance never ran with no kind chosen.
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(TrialBalanceDocument, NullCellsAndClassRowsOfAnyKind) {
    // A trial balance of hand-written rows, with every kind of Null.
    auto own = cannedTrialBalance(QStringLiteral(
        "SELECT '1' AS classe, '1' AS codigo, '1 - A' AS codigo_descrit_idented, '1 - A' AS codigo_descrit, "
        "'A' AS descrit, 0.125 AS debitos, NULL AS creditos, 0.125 AS saldo, 0.375 AS debitos_ac, "
        "0 AS creditos_ac, NULL AS saldo_ac "
        "UNION ALL SELECT '2', ' 2 ', NULL, NULL, NULL, 10, 2, 8, 10, 2.5, 7.5 "
        "UNION ALL SELECT '3', '3', '3 - C', '3 - C', 'C', NULL, 0, NULL, 1, 0, NULL "
        "UNION ALL SELECT NULL, '31', '  31 - D', '31 - D', 'D', 5, 5, 0, 5, 5, 0"));
    writeTemplate(kSmallTemplate);
    mapas::frmBalancete* w = settingsWindow(own.get());
    ASSERT_NE(w, nullptr);
    const Document d = build(w);
    // Null texts and amounts come out as two spaces, while blank rows use one, so the two can be
    // told apart. 0.125 is written 0,12 and 0.375 is written 0,38. No blank row is written before
    // "31".
    EXPECT_EQ(d.rows, QStringList({"1 - A;1;1 - A;A;0,12;  ;0,12;0,38;0,00;  ",
                                   " ; ; ; ; ; ; ; ; ; ",
                                   "  ; 2 ;  ;  ;10,00;2,00;8,00;10,00;2,50;7,50",
                                   " ; ; ; ; ; ; ; ; ; ",
                                   "3 - C;3;3 - C;C;  ;0,00;  ;1,00;0,00;  ",
                                   "  31 - D;31;31 - D;D;5,00;5,00;0,00;5,00;5,00;0,00"}));
    // 0,125 adds 0,12 and 0,375 adds 0,38; the accumulated balance stays as the last
    // class row with one left it; a row of two characters is no class row.
    EXPECT_EQ(d.totals, QStringLiteral("10,12;2,00;8,12;11,38;2,50;7,88"));
}

// The canned row has a Null code. Pressing the button makes the build stop, log the error under
// DoReport, write no file and open nothing.
TEST_F(TrialBalanceDocument, ARowWithoutACodeEndsTheBuild) {
    auto own = cannedTrialBalance(QStringLiteral(
        "SELECT '1' AS classe, NULL AS codigo, NULL AS codigo_descrit_idented, NULL AS codigo_descrit, "
        "NULL AS descrit, 1 AS debitos, 1 AS creditos, 0 AS saldo, 1 AS debitos_ac, 1 AS creditos_ac, 0 AS saldo_ac"));
    mapas::frmBalancete* w = settingsWindow(own.get());
    ASSERT_NE(w, nullptr);
    // Command3 is the export button; going through the click, rather than DoReport, covers the
    // error logging and the shell hand-off.
    w->Command3->click();
    EXPECT_EQ(reportlog::reports(), QStringList({"Brevo Software|Varnel|frmBalancete|DoReport|Utilização inválida de um valor nulo"}));
    EXPECT_FALSE(QFile::exists(outputPath()));
    EXPECT_TRUE(shell::Recorded().isEmpty());
}

TEST_F(TrialBalanceDocument, TheShippedTemplateIsFilledWhole) {
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->Command3->click();
    // On success the document is handed to the shell exactly once, with the verb "open", the
    // output path, and the program folder plus '/' as working folder. No box is shown.
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell::Recorded()[0].target, outputPath());
    EXPECT_EQ(shell::Recorded()[0].workingDir, programFolder() + QLatin1Char('/'));
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // Written again with no program to open it: the user is told where it lies.
    shell::StartRecording(shell::Outcome::NotOpened);
    // With the shell's outcome set to NotOpened, the same export ends in one box naming the folder
    // instead.
    w->Command3->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("O ficheiro Balancete.doc foi gravado na pasta %1, mas nenhum programa o abriu.")
                  .arg(programFolder()));
    const QByteArray doc = output();
    EXPECT_TRUE(doc.startsWith("{\\rtf1"));
    EXPECT_TRUE(doc.endsWith("}\r\n"));
    EXPECT_FALSE(doc.contains("<<"));
    // One table row per result row and per blank row, after the caption row; the
    // totals' table below.
    EXPECT_EQ(doc.count("\\row"), 1 + 26 + 2);
    EXPECT_TRUE(doc.contains("1.201,50"));
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// "&Exportar Word" with no program to open the document, twenty times in a row, the box
// that says so shown on the screen and answered after a while: the progress window closes
// itself while the box waits, and the box, over it, outlives it. The document is handed
// to the desktop for real: no opener on the PATH (told at once), or one that fails a
// moment later (told from the event loop, the progress window still showing), in turn.
TEST_F(TrialBalanceDocument, ExportedWithNoOpenerTwentyTimesTheBoxOutlivesTheProgressWindow) {
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    // Shown for real, so the progress window and the box are actual on-screen windows.
    w->show();
    // none stays empty, so no opener is found on a PATH made of it. failing receives an xdg-open
    // script that waits 0.3 s and exits with 4.
    QTemporaryDir none, failing;
    ASSERT_TRUE(none.isValid() && failing.isValid());
    {
        QFile opener(failing.path() + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\n/bin/sleep 0.3\nexit 4\n");
    }
    // Only the owner's bits are set; the execute bit is what lets the shell run the script.
    QFile::setPermissions(failing.path() + QStringLiteral("/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The destructor puts PATH back on any way out of the test, including a failed ASSERT that
    // returns early.
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};
    // Recording stops so the document really goes to the desktop opener.
    shell::StopRecording();
    // Boxes are shown on screen and answered after the delay given here, not at once. The delay is
    // set back to 0 at the end.
    ui::script::showOnScreen(1200);
    for (int i = 0; i < 20; ++i) {
        // Even passes use no opener, odd ones the failing one, so the two ways of being told
        // alternate ten times each.
        const bool noOpener = i % 2 == 0;
        SCOPED_TRACE(QString::number(i).toStdString() + (noOpener ? " no opener" : " an opener that fails"));
        qputenv("PATH", (noOpener ? none : failing).path().toUtf8());
        ui::script::clear();
        ui::script::answer(ui::OK);
        w->Command3->click();
        // Up to 10 s, because with the failing opener the box only comes after the script ends,
        // from the event loop.
        ASSERT_TRUE(QTest::qWaitFor([] { return !ui::script::shown().isEmpty(); }, 10000));
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].text,
                  QString::fromUtf8("O ficheiro Balancete.doc foi gravado na pasta %1, mas nenhum programa o abriu.")
                      .arg(programFolder()));
        EXPECT_EQ(ui::script::shown()[0].answer.toInt(), ui::OK);
        // The progress window closed itself while the box waited (or closes once it is
        // answered, when the answer came from the event loop).
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return reportsfix::windows<mapas::frmBalanceteProgress>("frmBalanceteProgress").isEmpty(); }, 5000));
    }
    ui::script::showOnScreen(0);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// ManualClock drives Timer1, so the one-second close is checked exactly: still open at 999 ms and
// gone at 1000 ms.
TEST_F(TrialBalanceDocument, TheProgressWindowTicksBothBoxesAndClosesASecondLater) {
    ui::ManualClock clock;
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->Command3->click();
    const auto progress = reportsfix::windows<mapas::frmBalanceteProgress>("frmBalanceteProgress");
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0]->windowTitle(), QStringLiteral("Documento em Progresso ..."));
    EXPECT_TRUE(progress[0]->Check1->isChecked());
    EXPECT_TRUE(progress[0]->Check2->isChecked());
    EXPECT_EQ(progress[0]->Timer1->interval(), 1000);
    // Label10 stays hidden while the export runs.
    EXPECT_FALSE(w->Label10->isVisible());
    clock.advance(999);
    EXPECT_EQ(reportsfix::windows<mapas::frmBalanceteProgress>("frmBalanceteProgress").size(), 1);
    clock.advance(1);
    EXPECT_TRUE(reportsfix::windows<mapas::frmBalanceteProgress>("frmBalanceteProgress").isEmpty());
}

// An old document plus a lock file beside it counts as a document still open. The export is
// refused with a system-modal information box, the old bytes are kept, and no progress window or
// shell call happens.
TEST_F(TrialBalanceDocument, ADocumentStillOpenIsToldAndKept) {
    QFile old(outputPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("velho");
    old.close();
    QFile lock(programFolder() + QStringLiteral("/.~lock.Balancete.doc#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->Command3->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão."));
    EXPECT_EQ(ui::script::shown()[0].title, QString::fromUtf8("Impressões"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Information | ui::SystemModal);
    EXPECT_EQ(output(), QByteArray("velho"));
    EXPECT_TRUE(shell::Recorded().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
    EXPECT_TRUE(reportsfix::windows<mapas::frmBalanceteProgress>("frmBalanceteProgress").isEmpty());
    EXPECT_FALSE(w->Label10->isVisible());
}

// Without the template the build fails and logs a file-not-found error, while the earlier document
// is left untouched.
TEST_F(TrialBalanceDocument, AFailedBuildKeepsTheOldDocumentAndOpensNothing) {
    QFile old(outputPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("velho");
    old.close();
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    QFile::remove(templatePath());
    w->Command3->click();
    EXPECT_EQ(reportlog::reports(), QStringList({"Brevo Software|Varnel|frmBalancete|DoReport|Ficheiro não encontrado"}));
    EXPECT_EQ(output(), QByteArray("velho"));
    EXPECT_TRUE(shell::Recorded().isEmpty());
}

// With the templates folder setting empty, a box titled "Mapas" is shown before anything is
// written, opened or logged.
TEST_F(TrialBalanceDocument, AnEmptyTemplatesSettingIsToldAndNothingIsWritten) {
    reportsfix::emptyTemplatesSetting(QStringLiteral("Contabilidade"));
    mapas::frmBalancete* w = march();
    ASSERT_NE(w, nullptr);
    w->Command3->click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Erro nas definições do Registry, não está definida a string de Templates."));
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Mapas"));
    EXPECT_FALSE(QFile::exists(outputPath()));
    EXPECT_TRUE(shell::Recorded().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

}  // namespace
