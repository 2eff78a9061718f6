// The reports class, the trial-balance settings window and its viewers, driven offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "platform/ui/Twips.h"
#include "reports/frmBalanceteVisualizar.h"
#include "reports/frmBalanco.h"
#include "reports/frmDiario.h"
#include "reports/modReports.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/LayoutRoundTrip.h"
#include "tests/support/Locales.h"

namespace {

using mapas::frmBalancete;
using mapas::frmBalanceteVisualizar;
using reportsfix::ReportsTest;

// The six totals fields, in the same order as the amount columns and the document's SUM
// placeholders.
QStringList totals(const frmBalanceteVisualizar* v) {
    return {v->FXDebito->text(),    v->FXCredito->text(),    v->FXSaldo->text(),
            v->FXDebito_AC->text(), v->FXCredito_AC->text(), v->FXSaldo_AC->text()};
}

// Every open viewer, found by object name, so the count shows how many presses opened one.
QList<frmBalanceteVisualizar*> viewers() {
    return reportsfix::windows<frmBalanceteVisualizar>("frmBalanceteVisualizar");
}

void setMarch(frmBalancete* w) {
    w->FXData_Inicio->setDate(QDate(2024, 3, 1));
    w->FXData_Fim->setDate(QDate(2024, 3, 31));
}

// ---------------------------------------------------------------- the reports class

class ReportsClass : public ReportsTest {};

// RegistryServer is empty before login, and login fills in the default branch. The settings window
// is created at login but stays hidden until ShowBalancete.
TEST_F(ReportsClass, LoginUsesTheDefaultBranchAndLoadsTheWindowHidden) {
    EXPECT_EQ(general.RegistryServer(), QString());
    ASSERT_TRUE(login(general));
    EXPECT_EQ(general.RegistryServer(), QStringLiteral("Contabilidade"));
    ASSERT_NE(general.BalanceteWindow(), nullptr);
    EXPECT_FALSE(general.BalanceteWindow()->isVisible());
    // Logged in with the connection open: a wrong password is not proved again.
    EXPECT_TRUE(general.Login(db_->user.user, sm::EncriptSerial(QStringLiteral("errada"))));
    general.ShowBalancete();
    EXPECT_TRUE(general.BalanceteWindow()->isVisible());
    EXPECT_EQ(general.BalanceteWindow()->windowTitle(), QStringLiteral("Balancete"));
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(ReportsClass, AMissingSettingGivesFalseAndTheShowMembersDoNothing) {
    // The "Sem" branch has dtSecurityInfo set to False, so login fails. None of the four Show
    // members called by name through com then creates a window.
    sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Sem")), QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    general.setRegistryServer(QStringLiteral("Sem"));
    EXPECT_FALSE(login(general));
    for (const char* member : {"ShowBalancete", "ShowBalanco", "ShowDiario", "ShowLumet"})
        com::call(&general, QLatin1String(member));
    EXPECT_EQ(general.BalanceteWindow(), nullptr);
    EXPECT_TRUE(reportsfix::windows<frmBalancete>("frmBalancete").isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// A wrong password for the program account still lets login succeed. The window's load logs an
// invalid-Null error instead of failing the login.
TEST_F(ReportsClass, AWrongProgramAccountStillLogsInAndTheWindowReportsItsRead) {
    ado::ConnectionValues wrong = db_->program;
    wrong.password = QStringLiteral("nao-e-esta");
    reportsfix::writeSettings(QStringLiteral("Contabilidade"), wrong, templatesFolder());
    EXPECT_TRUE(login(general));
    ASSERT_NE(general.BalanceteWindow(), nullptr);
    EXPECT_EQ(reportlog::reports(),
              QStringList({"Brevo Software|Varnel|frmBalancete|Form_Load|Utilização inválida de um valor nulo"}));
    // The level lists were filled before the failing read.
    EXPECT_EQ(general.BalanceteWindow()->FXNivel->currentText(), QString::fromUtf8("Nível 4"));
}

// A General that never logged in still opens a settings window, separate from the logged-in one.
// Showing again reuses the existing window rather than adding a third.
TEST_F(ReportsClass, ASecondObjectThatNeverLoggedInOpensAWindowOfItsOwn) {
    ASSERT_TRUE(login(general));
    mapas::General second;
    second.ShowBalancete();
    general.ShowBalancete();
    ASSERT_NE(second.BalanceteWindow(), nullptr);
    EXPECT_NE(second.BalanceteWindow(), general.BalanceteWindow());
    EXPECT_EQ(reportsfix::windows<frmBalancete>("frmBalancete").size(), 2);
    // Shown again: the same window.
    general.ShowBalancete();
    EXPECT_EQ(reportsfix::windows<frmBalancete>("frmBalancete").size(), 2);
}

// The object is created from its class identifier and reached only by member and property names;
// RegistryServer is written and read back through com.
TEST_F(ReportsClass, ServedByItsClassIdentifier) {
    com::Object g = com::createObject(QStringLiteral("{57FDC5DE-4545-475E-B2AB-86AED869B6B9}"));
    ASSERT_TRUE(g);
    EXPECT_TRUE(com::hasMember(g.get(), QStringLiteral("ShowBalancete")));
    com::setProperty(g.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
    EXPECT_EQ(com::getProperty(g.get(), QStringLiteral("RegistryServer")).toString(), QStringLiteral("ZUR"));
}

// ---------------------------------------------------------------- the settings window

class SettingsWindow : public ReportsTest {};

TEST_F(SettingsWindow, DefaultsAndFecharBringsThemBack) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    // The calendars use Portuguese month names; index 7 is July.
    for (QDateEdit* d : {w->FXData_Inicio, w->FXData_Fim})  // Portuguese calendars
        EXPECT_EQ(d->calendarWidget()->locale().monthName(7), QStringLiteral("julho"));
    auto expectDefaults = [](frmBalancete* w) {
        const int year = QDate::currentDate().year();
        EXPECT_EQ(w->FXDescrit->text(), QString::fromUtf8("Balancete Analítico"));
        EXPECT_TRUE(w->Option1->isChecked());
        // Seven levels in the list; the default is the fourth.
        EXPECT_EQ(w->FXNivel->count(), 7);
        EXPECT_EQ(w->FXNivel->currentText(), QString::fromUtf8("Nível 4"));
        EXPECT_EQ(w->FXNivel_Espacos->currentText(), QString::fromUtf8("Nível 2"));
        for (QCheckBox* box : {w->FXOnlyValues, w->FXVuvudedez, w->FXDebito, w->FXCredito, w->FXSaldo,
                               w->FXDebito_AC, w->FXCredito_AC, w->FXSaldo_AC})
            EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_EQ(w->FXData_Inicio->date(), QDate(year, 1, 1));
        EXPECT_EQ(w->FXData_Fim->date(), QDate(year, 12, 31));
        EXPECT_EQ(w->FXConta_Inicio->text(), QStringLiteral("1"));
        EXPECT_EQ(w->FXConta_Fim->text(), QStringLiteral("99999"));
        EXPECT_FALSE(w->Label10->isVisible());
    };
    expectDefaults(w);
    w->FXDescrit->setText(QStringLiteral("Outro"));
    w->Option3->setChecked(true);
    w->FXNivel->setCurrentIndex(0);
    w->FXDebito->setChecked(false);
    // Command1 closes the window and clears general's pointer to it. Showing again builds a new
    // window with every default back, so the edits made above are not kept.
    w->Command1->click();
    EXPECT_EQ(general.BalanceteWindow(), nullptr);
    general.ShowBalancete();
    ASSERT_NE(general.BalanceteWindow(), nullptr);
    EXPECT_NE(general.BalanceteWindow(), w);
    expectDefaults(general.BalanceteWindow());
}

// Every report window's date fields take a date typed after a click or Tab, with or
// without separators. A text that is no real day is refused with a box, titled with the
// window's caption, also when the window's build button is clicked straight after it:
// the field keeps its date and the focus, and nothing is built on a period nobody typed.
TEST_F(SettingsWindow, EveryReportDateFieldTakesATypedDateAndRefusesOneThatIsNoRealDay) {
    ASSERT_TRUE(login(general));
    general.ShowBalancete();
    general.ShowDiario();
    general.ShowBalanco();
    general.ShowLumet();
    QList<QDateEdit*> fields;
    for (QWidget* w : std::initializer_list<QWidget*>{general.BalanceteWindow(), general.DiarioWindow(),
                                                     general.BalancoWindow(), general.LumetWindow()}) {
        ASSERT_NE(w, nullptr);
        fields += w->findChildren<QDateEdit*>();
    }
    // Date fields per window: two in Balancete, two in Diario, four in Balanco and four in Lumet.
    EXPECT_EQ(fields.size(), 2 + 2 + 4 + 4);
    for (QDateEdit* d : fields) {
        QWidget* window = d->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* edit = d->findChild<QLineEdit*>();
        // Every report window names its build button Command2, so one lookup works for all four.
        auto* build = window->findChild<QPushButton*>(QStringLiteral("Command2"));  // "&Visualizar", "&Construir"
        ASSERT_NE(build, nullptr);
        const struct {
            const char* typed;
            const char* then;  // "Enter", or "build": the build button clicked
            QDate date;
            const char* box;   // nullptr: none
        } cases[] = {
            {"15-03-2025", "Enter", QDate(2025, 3, 15), nullptr},
            {"16032025", "Enter", QDate(2025, 3, 16), nullptr},
            {"31-02-2025", "Enter", QDate(2024, 1, 1), "A data 31-02-2025 não existe."},
            {"31-02-2025", "build", QDate(2024, 1, 1), "A data 31-02-2025 não existe."},
            {"31-06-2025", "build", QDate(2024, 1, 1), "A data 31-06-2025 não existe."},
        };
        for (const auto& c : cases) {
            for (bool byTab : {false, true}) {
                SCOPED_TRACE(window->objectName().toStdString() + "." + d->objectName().toStdString() + " " + c.typed +
                             (byTab ? " Tab " : " click ") + c.then);
                // Reset each time, so a refused date shows up as 2024-01-01 still being there.
                d->setDate(QDate(2024, 1, 1));
                // From the field before it in the tab order.
                QWidget* before = d->previousInFocusChain();
                while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || before->focusProxy())
                    before = before->previousInFocusChain();
                before->setFocus(Qt::OtherFocusReason);
                QCoreApplication::processEvents();
                if (byTab) QTest::keyClick(before, Qt::Key_Tab);
                else QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
                ASSERT_TRUE(d->hasFocus());
                ui::script::clear();
                QTest::keyClicks(d, c.typed);
                if (QLatin1String(c.then) == QLatin1String("Enter")) QTest::keyClick(d, Qt::Key_Return);
                else QTest::mouseClick(build, Qt::LeftButton);
                (void)QTest::qWaitFor([&] { return d->hasFocus(); }, 2000);
                QCoreApplication::processEvents();
                EXPECT_EQ(d->date(), c.date);
                QStringList shown;
                for (const ui::Shown& b : ui::script::shown()) shown << b.title + QLatin1Char('|') + b.text;
                EXPECT_EQ(shown, c.box ? QStringList{window->windowTitle() + QLatin1Char('|') + QString::fromUtf8(c.box)}
                                       : QStringList());
                // Accepted dates only need the date check. Refused ones also check focus,
                // selection, and that nothing was built or opened.
                if (!c.box) continue;
                EXPECT_TRUE(d->hasFocus());
                // The refused field shows its old date again, fully selected, ready to be typed
                // over.
                EXPECT_EQ(edit->selectedText(), QStringLiteral("01-01-2024"));
                EXPECT_TRUE(shell::Recorded().isEmpty());
                EXPECT_TRUE(viewers().isEmpty());
                // A build click that was refused must not leave the button drawn pressed.
                EXPECT_FALSE(build->isDown());
            }
        }
    }
}

// FXConta_Fim stops taking keys after 15 characters, so the 16th typed is dropped. FXConta_Inicio
// keeps all 22.
TEST_F(SettingsWindow, TheLastAccountKeepsFifteenCharactersTheFirstAll) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    w->FXConta_Inicio->clear();
    w->FXConta_Fim->clear();
    QTest::keyClicks(w->FXConta_Inicio, QStringLiteral("1234567890123456789012"));
    QTest::keyClicks(w->FXConta_Fim, QStringLiteral("1234567890123456"));
    EXPECT_EQ(w->FXConta_Inicio->text(), QStringLiteral("1234567890123456789012"));
    EXPECT_EQ(w->FXConta_Fim->text(), QStringLiteral("123456789012345"));
}

// The call's arguments: the procedure chosen by kind (Option1, Option2 or Option3), the start at
// 00:00:00, the end at 23:59:59, then 1 or 0, the level, 1 or 0, and the two accounts trimmed. A
// level index of -1 becomes 7. A blank account becomes "", and an apostrophe is passed unchanged.
TEST_F(SettingsWindow, TheCallIsBuiltFromTheFields) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* name;
        std::function<void(frmBalancete*)> set;
        QVariantList expected;
    } cases[] = {
        {"defaults", [](frmBalancete*) {},
         {"spGET_BALANCETE_NORMAL", "2024-01-01 00:00:00", "2024-12-31 23:59:59", 1, 4, 1, "1", "99999"}},
        {"closing, level 7, both unticked",
         [](frmBalancete* w) {
             w->Option3->setChecked(true);
             w->FXNivel->setCurrentIndex(6);
             w->FXOnlyValues->setChecked(false);
             w->FXVuvudedez->setChecked(false);
         },
         {"spGET_BALANCETE_ENCERRAMENTO", "2024-01-01 00:00:00", "2024-12-31 23:59:59", 0, 7, 0, "1", "99999"}},
        {"adjustments, no level chosen",
         [](frmBalancete* w) {
             w->Option2->setChecked(true);
             w->FXNivel->setCurrentIndex(-1);
         },
         {"spGET_BALANCETE_REGULARIZACOES", "2024-01-01 00:00:00", "2024-12-31 23:59:59", 1, 7, 1, "1", "99999"}},
        {"blank, apostrophe and blanks around",
         [](frmBalancete* w) {
             w->FXConta_Inicio->setText(QStringLiteral("   "));
             w->FXConta_Fim->setText(QStringLiteral(" 1'2 "));
         },
         {"spGET_BALANCETE_NORMAL", "2024-01-01 00:00:00", "2024-12-31 23:59:59", 1, 4, 1, "", "1'2"}},
        {"one day",
         [](frmBalancete* w) {
             w->FXData_Inicio->setDate(QDate(2024, 2, 29));
             w->FXData_Fim->setDate(QDate(2024, 2, 29));
         },
         {"spGET_BALANCETE_NORMAL", "2024-02-29 00:00:00", "2024-02-29 23:59:59", 1, 4, 1, "1", "99999"}},
    };
    for (const auto& c : cases) {
        // Each case starts on a freshly opened window with fixed dates, so settings from the
        // previous case don't carry over.
        general.BalanceteWindow()->close();
        general.ShowBalancete();
        frmBalancete* fresh = general.BalanceteWindow();
        fresh->FXData_Inicio->setDate(QDate(2024, 1, 1));
        fresh->FXData_Fim->setDate(QDate(2024, 12, 31));
        c.set(fresh);
        const mapas::TrialBalanceCall call = mapas::BuildCall(*fresh);
        QVariantList got{call.procedure};
        got << call.arguments();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The zero-delay timer fires only once the first build lets events run. Both presses it makes are
// ignored, so there is one viewer, no document and no shell call.
TEST_F(SettingsWindow, AButtonPressedDuringABuildDoesNothing) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    setMarch(w);
    // Pressed again while the first build lets events run.
    QTimer::singleShot(0, w, [w] {
        w->Command2->click();
        w->Command3->click();
    });
    w->Command2->click();
    EXPECT_EQ(viewers().size(), 1);
    EXPECT_FALSE(QFile::exists(outputPath()));
    EXPECT_TRUE(shell::Recorded().isEmpty());
}

// Closing the window during an export doesn't cut the export short: the file is written and opened
// once. Sending the deferred deletes then destroys the window and clears general's pointer.
TEST_F(SettingsWindow, ClosingItDuringABuildLeavesTheBuildWhole) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    setMarch(w);
    QPointer<frmBalancete> watched(w);
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->Command3->click();
    EXPECT_TRUE(QFile::exists(outputPath()));
    EXPECT_EQ(shell::Recorded().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(general.BalanceteWindow(), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// ---------------------------------------------------------------- viewers

class Viewer : public ReportsTest {
protected:
    // The one viewer "&Visualizar" opens on the settings of March 2024.
    frmBalanceteVisualizar* marchViewer() {
        frmBalancete* w = settingsWindow();
        if (!w) return nullptr;
        setMarch(w);
        w->Command2->click();
        // Null unless exactly one viewer opened, so the caller's ASSERT also catches extra ones.
        return viewers().size() == 1 ? viewers()[0] : nullptr;
    }
};

// The viewer's amounts and totals, under each locale of the table.
using ViewerTotals = testenv::UnderEachLocale<Viewer>;

// Each press takes the settings as they are at that moment. Levels 1, 2 and 4 give 6, 11 and 18
// rows. The counts are sorted because the order of the viewer windows is not fixed.
TEST_F(Viewer, EveryPressOpensAViewerOfTheSettingsOfThatMoment) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    setMarch(w);
    for (int level : {1, 2, 4}) {
        w->FXNivel->setCurrentIndex(level - 1);
        w->Command2->click();
    }
    const auto open = viewers();
    ASSERT_EQ(open.size(), 3);
    QList<int> rows;
    for (auto* v : open) rows << v->ListView1->topLevelItemCount();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, QList<int>({6, 11, 18}));
    EXPECT_TRUE(w->isVisible());
}

TEST_P(ViewerTotals, RowsBlanksAndClassTotals) {
    frmBalanceteVisualizar* v = marchViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle(), QString::fromUtf8("Visualização de Balancetes"));
    EXPECT_EQ(v->Label1->text(), QString::fromUtf8("Balancete Analítico"));
    EXPECT_EQ(v->Label2->text(), QStringLiteral("01-03-2024  a  31-03-2024"));
    QTreeWidget* list = v->ListView1;
    ASSERT_EQ(list->topLevelItemCount(), 18);
    const struct {
        int index;
        const char* cells;  // the seven columns, "|" apart
    } rows[] = {
        {0, "1 - Meios financeiros líquidos|101,12|20,00|81,12|1.101,12|1.020,00|81,12"},
        {3, "  12 - Depósitos à ordem| |20,00|- 20,00|1.000,00|20,00|980,00"},
        {5, "      1210001 - Conta à ordem| |20,00|- 20,00|1.000,00|20,00|980,00"},
        {17, "    721 - Comissões| |180,50|- 180,50| |180,50|- 180,50"},
    };
    // The seven columns: indented name, then the six amounts. Negatives show as "- 20,00", with a
    // space that the document doesn't have.
    for (const auto& r : rows) {
        QStringList cells;
        for (int c = 0; c < 7; ++c) cells << list->topLevelItem(r.index)->text(c);
        EXPECT_EQ(cells.join(QLatin1Char('|')), QString::fromUtf8(r.cells));
    }
    // Each row carries "#n" as its UserRole data, counted from 1.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_EQ(list->topLevelItem(i)->data(0, Qt::UserRole).toString(), QStringLiteral("#%1").arg(i + 1));
    // Only the class rows count, unrounded until shown.
    EXPECT_EQ(totals(v), QStringList({"201,50", "201,50", "0,00", "1.201,50", "1.201,50", "0,00"}));
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Null amounts are shown as a single space here, where the document writes two. The totals leave
// them out. Debits come to 0,125 + 10 from the two class rows, and the row with a Null class adds
// nothing.
TEST_P(ViewerTotals, NullAmountsAreBlankAndLeftOutOfTheTotals) {
    auto own = cannedTrialBalance(QStringLiteral(
        "SELECT '1' AS classe, '1' AS codigo, '1 - A' AS codigo_descrit_idented, 0.125 AS debitos, "
        "NULL AS creditos, 0.125 AS saldo, 0.375 AS debitos_ac, 0 AS creditos_ac, NULL AS saldo_ac "
        "UNION ALL SELECT '2', ' 2 ', NULL, 10, 2, 8, 10, 2.5, 7.5 "
        "UNION ALL SELECT NULL, '21', '  21 - B', 5, 5, 0, 5, 5, 0"));
    frmBalancete* w = settingsWindow(own.get());
    ASSERT_NE(w, nullptr);
    w->Command2->click();
    ASSERT_EQ(viewers().size(), 1);
    frmBalanceteVisualizar* v = viewers()[0];
    QStringList first, second;
    for (int c = 0; c < 7; ++c) {
        first << v->ListView1->topLevelItem(0)->text(c);
        second << v->ListView1->topLevelItem(1)->text(c);
    }
    EXPECT_EQ(first.join(QLatin1Char('|')), QStringLiteral("1 - A|0,12| |0,12|0,38| | "));
    EXPECT_EQ(second.join(QLatin1Char('|')), QStringLiteral(" |10,00|2,00|8,00|10,00|2,50|7,50"));
    EXPECT_EQ(totals(v), QStringList({"10,12", "2,00", "8,12", "10,38", "2,50", "7,50"}));
}

// A period with no movements opens a viewer with no rows and every total at 0,00.
TEST_P(ViewerTotals, AnEmptyResultShowsZeroTotals) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    w->FXData_Inicio->setDate(QDate(2030, 1, 1));
    w->FXData_Fim->setDate(QDate(2030, 1, 31));
    w->Command2->click();
    ASSERT_EQ(viewers().size(), 1);
    frmBalanceteVisualizar* v = viewers()[0];
    EXPECT_EQ(v->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(totals(v), QStringList({"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}));
}

TEST_F(Viewer, TheFirstColumnTakesTheChangeOfWidthTheWindowKeepsItsLeastSize) {
    frmBalanceteVisualizar* v = marchViewer();
    ASSERT_NE(v, nullptr);
    QCoreApplication::processEvents();
    // Starts at the design size in twips, so the change measured afterwards is exactly the 1500 ×
    // 600 added.
    ui::SetTwipsSize(v, QSize(14790, 9090));
    QCoreApplication::processEvents();
    const int column = v->ListView1->columnWidth(0);
    const int debits = v->ListView1->columnWidth(1);
    const QRect boxBefore = ui::TwipsGeometry(v->FXSaldo_AC);
    ui::SetTwipsSize(v, QSize(14790 + 1500, 9090 + 600));
    QCoreApplication::processEvents();
    // All the extra width goes to the first column, which grows by 100 pixels while the other
    // columns keep theirs. FXSaldo_AC moves by the full change in both directions.
    EXPECT_EQ(v->ListView1->columnWidth(0), column + 100);
    EXPECT_EQ(v->ListView1->columnWidth(1), debits);
    EXPECT_EQ(ui::TwipsGeometry(v->FXSaldo_AC).topLeft(), boxBefore.topLeft() + QPoint(1500, 600));
    // A size below the least is raised to 4000 × 2000 twips, and the first column keeps at least
    // 600 twips.
    ui::SetTwipsSize(v, QSize(1500, 900));
    QCoreApplication::processEvents();
    EXPECT_EQ(v->size(), QSize(ui::ToPixels(4000), ui::ToPixels(2000)));
    EXPECT_GE(v->ListView1->columnWidth(0), ui::ToPixels(600));
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Every heading whole ("Débito Acumulado" is wider than its design width in the system's
// type) and the last column inside the list, at the design size and at the sizes the
// viewer takes on screens 1024, 1280 and 1920 pixels wide; the captions whole too.
TEST_F(Viewer, EveryHeadingAndCaptionShowsWholeAndTheLastColumnEndsInsideTheList) {
    frmBalanceteVisualizar* v = marchViewer();
    ASSERT_NE(v, nullptr);
    QTreeWidget* list = v->ListView1;
    QHeaderView* header = list->header();
    // The design width, then widths of 15 twips per pixel for screens 1024, 1280 and 1920 pixels
    // wide, less 50.
    for (int width : {14790, 1024 * 15 - 50, 1280 * 15 - 50, 1920 * 15 - 50}) {
        SCOPED_TRACE(width);
        ui::SetTwipsSize(v, QSize(width, 9090));
        QCoreApplication::processEvents();
        for (int c = 1; c < 7; ++c) {
            // Each amount column must be at least as wide as its heading's size hint and at least
            // 1440 twips.
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "heading " << c;
            EXPECT_GE(header->sectionSize(c), ui::ToPixels(1440)) << "column " << c;
        }
        const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        // The last column must end left of the vertical scroll bar, with 2 pixels of allowance.
        EXPECT_LE(header->sectionViewportPosition(6) + header->sectionSize(6), list->viewport()->width() - scrollBar + 2)
            << "the last column under the scroll bar";
    }
    // Both captions must fit inside their labels in their own font.
    for (QLabel* l : {v->Label1, v->Label2})
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->objectName().toStdString();
}

TEST_F(Viewer, ShrunkToItsLeastSizeAndGrownBackEveryControlIsWhereItWas) {
    frmBalanceteVisualizar* v = marchViewer();
    ASSERT_NE(v, nullptr);
    QCoreApplication::processEvents();
    ui::SetTwipsSize(v, QSize(14790, 9090));
    QCoreApplication::processEvents();
    // Shrinking to the least size and growing back must put every control where it was at the
    // design size.
    testenv::expectLayoutRoundTrip(v);
}

// A viewer closed while it is still being filled leaves no viewer behind and nothing logged.
TEST_F(Viewer, ClosingItWhileItFillsLeavesNothingBehind) {
    frmBalancete* w = settingsWindow();
    ASSERT_NE(w, nullptr);
    setMarch(w);
    QTimer::singleShot(0, w, [] {
        for (auto* v : reportsfix::windows<frmBalanceteVisualizar>("frmBalanceteVisualizar")) v->close();
    });
    w->Command2->click();
    EXPECT_TRUE(viewers().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Runs each ViewerTotals test once under each locale, so the '.' and ',' in amounts and totals
// must hold under all of them.
INSTANTIATE_LOCALES(ViewerTotals);

}  // namespace
