// The card's period as a user sets it at the keyboard and with the mouse: both dates typed
// are taken whatever the order of clicks and Tabs between them, the extract then covers
// the period the fields show, and a date that is no real day is refused with a box.
// Real key and mouse events on the shown card.
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "platform/shell/Shell.h"
#include "tests/subaccounts/SubaccountsFixture.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

class PeriodFieldsTest : public SubaccountsTest {
protected:
    void SetUp() override {
        SubaccountsTest::SetUp();
        if (!engineAvailable()) return;
        shell::StartRecording();
        const int conta = account(QStringLiteral("21"), QStringLiteral("Clientes"));
        sub = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Cliente"));
        for (const char* day : {"2024-11-05", "2025-01-15", "2025-06-30", "2025-07-01", "2025-12-01"}) {
            const QString date = QLatin1String(day) + QStringLiteral(" 00:00:00");
            const int e = entry(date);
            lines[QLatin1String(day)] = line({e, sub, date, QStringLiteral("10")});
        }
    }

    void TearDown() override {
        shell::StopRecording();
        SubaccountsTest::TearDown();
    }

    // The card shown and active, its period 01-07-2024 to 31-12-2025 and its extract
    // filled for it, the focus in the notes.
    frmMain* shownCard() {
        frmMain* card = open(sub);
        setPeriod(card, QDate(2024, 7, 1), QDate(2025, 12, 31));
        card->show();
        card->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(card));
        card->FXObs->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        return card;
    }

    static QLineEdit* editOf(QDateTimeEdit* d) { return d->findChild<QLineEdit*>(); }

    // One user's steps: "click start", "click end", "click list", "tab", "backtab",
    // "type <text>", "enter".
    static void play(frmMain* card, const QStringList& steps) {
        for (const QString& step : steps) {
            QWidget* focus = QApplication::focusWidget();
            if (step.startsWith(QLatin1String("click "))) {
                const QString what = step.mid(6);
                QWidget* target = what == QLatin1String("start")      ? editOf(card->FXData_Incio)
                                  : what == QLatin1String("end")      ? editOf(card->FXData_Fim)
                                  : what == QLatin1String("imprimir") ? card->Toolbar1->widgetForAction(
                                                                            card->Toolbar1Button(what))
                                                                      : card->ListView1->viewport();
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
            } else if (step == QLatin1String("tab")) {
                QTest::keyClick(focus, Qt::Key_Tab);
            } else if (step == QLatin1String("backtab")) {
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
            } else if (step == QLatin1String("enter")) {
                QTest::keyClick(focus, Qt::Key_Return);
            } else if (step.startsWith(QLatin1String("type "))) {
                QTest::keyClicks(focus, step.mid(5));
            }
            QCoreApplication::processEvents();
        }
    }

    // The dated lines the extract lists, by their days.
    QStringList listedDays(frmMain* card) const {
        QStringList days;
        for (int i = 0; i < card->ListView1->topLevelItemCount(); ++i) {
            const QString key = frmMain::Key(card->ListView1->topLevelItem(i));
            for (auto l = lines.cbegin(); l != lines.cend(); ++l)
                if (key == QLatin1Char('#') + QString::number(l.value())) days << l.key();
        }
        return days;
    }

    int sub = 0;
    QMap<QString, int> lines;
};

// Whatever the order of clicks and Tabs, the start and the end typed are both taken; the
// focus goes where the user sent it between the two dates, and to the extract once the
// period is left; the extract and its totals are those of the period shown.
TEST_P(PeriodFieldsTest, BothTypedDatesAreTakenInEveryOrderOfClicksAndTabs) {
    const struct {
        const char* steps;
        const char* focusAfter;
    } cases[] = {
        {"click start|type 01-01-2025|click end|type 30-06-2025|tab", "ListView1"},
        {"click start|type 01-01-2025|tab|type 30-06-2025|tab", "ListView1"},
        {"click start|type 01012025|click end|type 30062025|click list", "ListView1"},
        {"click end|type 30-06-2025|click start|type 01-01-2025|tab", "FXData_Fim"},
        {"click end|type 30-06-2025|backtab|type 01-01-2025|tab", "FXData_Fim"},
        {"tab|type 01-01-2025|tab|type 30-06-2025|tab", "ListView1"},
        {"click start|type 01-01-2025|enter|click end|type 30-06-2025|enter|click list", "ListView1"},
        {"click start|type 01-01-2025|click end|click start|click end|type 30-06-2025|tab", "ListView1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        frmMain* card = shownCard();
        play(card, QString::fromLatin1(c.steps).split(QLatin1Char('|')));
        EXPECT_EQ(card->FXData_Incio->date(), QDate(2025, 1, 1));
        EXPECT_EQ(card->FXData_Fim->date(), QDate(2025, 6, 30));
        EXPECT_EQ(editOf(card->FXData_Incio)->text(), QStringLiteral("01-01-2025"));
        EXPECT_EQ(editOf(card->FXData_Fim)->text(), QStringLiteral("30-06-2025"));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focusAfter));
        if (QLatin1String(c.focusAfter) == QLatin1String("FXData_Fim")) play(card, {QStringLiteral("tab")});
        EXPECT_EQ(listedDays(card), QStringList({"2025-01-15", "2025-06-30"}));
        EXPECT_EQ(card->FXTotal_Debitos->text(), QStringLiteral("€ 20,00"));
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        delete card;
        windows.clear();
    }
}

// A typed date that is no real day is refused with a box, however the field is left (a
// click on the other date, Tab, a click on the extract, the statement's button): the
// field keeps its date and the focus, its whole date selected, the extract stays that of
// the period shown, and no statement is made. A date typed and followed straight by the
// statement's button (which takes no focus) is taken before the statement is made.
TEST_P(PeriodFieldsTest, ADateThatIsNoRealDayIsRefusedAndTheFieldKeepsItsDate) {
    const struct {
        const char* steps;
        const char* field;  // the field refused, or "" for none
        const char* box;
    } cases[] = {
        {"click start|type 31-02-2025|click end", "FXData_Incio", "A data 31-02-2025 não existe."},
        {"click start|type 31022025|tab", "FXData_Incio", "A data 31-02-2025 não existe."},
        {"click end|type 31-06-2025|tab", "FXData_Fim", "A data 31-06-2025 não existe."},
        {"click end|type 31-06-2025|click list", "FXData_Fim", "A data 31-06-2025 não existe."},
        {"click end|type 31-06-2025|click imprimir", "FXData_Fim", "A data 31-06-2025 não existe."},
        {"click end|type 29-02-2025|enter", "FXData_Fim", "A data 29-02-2025 não existe."},
        {"click start|type 01-01-25|click end",
         "FXData_Incio", "«01-01-25» não é uma data. Indique o dia, o mês e o ano com quatro algarismos, por exemplo "
                         "15-03-2025."},
        {"click end|type 30-06-2025|click imprimir", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        frmMain* card = shownCard();
        QList<QDate> printed;
        QObject::connect(card->Toolbar1, &QToolBar::actionTriggered, card,
                         [&] { printed << card->FXData_Incio->date() << card->FXData_Fim->date(); });
        // The statement itself is not made here: its button's handler is heard first.
        card->Toolbar1Button(QStringLiteral("imprimir"))->setEnabled(true);
        ui::script::clear();
        play(card, QString::fromLatin1(c.steps).split(QLatin1Char('|')));
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() ==
                                                                         QLatin1String(c.field); },
                        2000);
        QCoreApplication::processEvents();
        if (!*c.field) {
            EXPECT_TRUE(boxes().isEmpty() || !boxes()[0].contains(QStringLiteral("data"))) << boxes().join('\n').toStdString();
            EXPECT_EQ(printed, QList<QDate>({QDate(2024, 7, 1), QDate(2025, 6, 30)}));
        } else {
            EXPECT_EQ(boxes(), QStringList{QStringLiteral("Descrição de Subconta|") + QString::fromUtf8(c.box)});
            EXPECT_TRUE(printed.isEmpty());
            EXPECT_TRUE(shell::Recorded().isEmpty());
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.field));
            auto* refused = card->findChild<QDateTimeEdit*>(QLatin1String(c.field));
            EXPECT_EQ(editOf(refused)->selectedText(), editOf(refused)->text());
            EXPECT_EQ(card->FXData_Incio->date(), QDate(2024, 7, 1));
            EXPECT_EQ(card->FXData_Fim->date(), QDate(2025, 12, 31));
            EXPECT_EQ(listedDays(card),
                      QStringList({"2024-11-05", "2025-01-15", "2025-06-30", "2025-07-01", "2025-12-01"}));
        }
        delete card;
        windows.clear();
    }
}

INSTANTIATE_ENGINES(PeriodFieldsTest);

}  // namespace
