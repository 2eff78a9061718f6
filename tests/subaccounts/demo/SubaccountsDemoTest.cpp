// Sub-accounts from the main window on the demonstration database, as a user goes: the
// "Vuvudedez" list, a double click on 120001 opens its card on account 12 with this
// month's extract; a start on 1 July of last year brings the opening balance, the running
// balances and the totals the ledger's own sums give; a double click on a line opens its
// entry. The libraries are the built ones, loaded through the class table and driven by
// the names of their controls.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLabel>
#include <QFocusEvent>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

class SubaccountsDemo : public FirstRunTest {
protected:
    static QWidget* window(const char* name, const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    static QWidget* entryWindow(int lancamentoId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain") && w->isVisible() &&
                w->property("Lancamento_ID").toInt() == lancamentoId)
                return w;
        return nullptr;
    }
    static QVariant scalar(const QString& sql) {
        ado::Recordset rs = session::Session().SqlServer.openRecordset(sql);
        return rs.eof() ? QVariant() : rs.value(0);
    }
    template <class T>
    static T* control(QWidget* window, const char* name) {
        auto* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QTreeWidgetItem* rowByKey(QTreeWidget* list, int role, const QString& key) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, role).toString() == key) return list->topLevelItem(i);
        return nullptr;
    }
};

TEST_F(SubaccountsDemo, ListCardExtractAndEntry) {
    QFile::copy(testenv::programDir() + QStringLiteral("/Menu.db"), programFolder + QStringLiteral("/Menu.db"));
    ASSERT_NO_FATAL_FAILURE(startOnTheDemonstration());

    // "Vuvudedez": the search list of the sub-accounts.
    desk::MainWindow()->Run(3);
    QWidget* list = window("frmPesquisa", QStringLiteral("Pesquisa de Vuvudedez"));
    ASSERT_NE(list, nullptr);
    auto* rows = control<QTreeWidget>(list, "ListView1");
    const int sub = scalar(QStringLiteral("SELECT sub_conta_id FROM vwZUR_VuvUdedez WHERE codigo_completo = '120001'")).toInt();
    ASSERT_NE(sub, 0);
    QTreeWidgetItem* found = rowByKey(rows, Qt::UserRole, QStringLiteral("#%1").arg(sub));
    ASSERT_NE(found, nullptr);
    emit rows->itemDoubleClicked(found, 0);

    // The card: its code locked, its account, this month's period up to tomorrow.
    QWidget* card = window("frmMain", QStringLiteral("Descrição de Subconta"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(control<QLabel>(card, "FXSubconta_Descrit")->text(), QStringLiteral("Nº 120001"));
    EXPECT_EQ(control<QLineEdit>(card, "FXConta")->text(), QStringLiteral("12 - Depósitos à ordem"));
    EXPECT_TRUE(control<QLineEdit>(card, "FXSubconta")->isReadOnly());
    const QDate today = QDate::currentDate();
    auto* start = control<QDateTimeEdit>(card, "FXData_Incio");
    auto* end = control<QDateTimeEdit>(card, "FXData_Fim");
    EXPECT_EQ(start->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(end->date(), today.addDays(1));

    // From 1 July of last year: the opening balance of January to June, then every line of
    // the period, the last running balance and the totals agreeing with the ledger's sums.
    // (Offscreen, the list window keeps the application's focus: the field is left as
    // when nothing else has it.)
    start->setDate(QDate(today.year() - 1, 7, 1));
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(start, &out);
    auto* extract = control<QTreeWidget>(card, "ListView1");
    const auto sum = [&](const QString& what, const QDate& from, const QDate& before) {
        return util::Decimal::fromVariant(
                   scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id = %2 "
                                         "AND data >= '%3' AND data < '%4'")
                              .arg(what)
                              .arg(sub)
                              .arg(from.toString(Qt::ISODate), before.toString(Qt::ISODate))))
            .value_or(util::Decimal());
    };
    const QDate yearStart(today.year() - 1, 1, 1), periodStart(today.year() - 1, 7, 1), after = today.addDays(2);
    const int lines = scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id = %1 "
                                            "AND data >= '%2' AND data < '%3'")
                                 .arg(sub)
                                 .arg(periodStart.toString(Qt::ISODate), after.toString(Qt::ISODate)))
                          .toInt();
    ASSERT_GT(lines, 0);
    const QString opening = util::FormatNumber(sum(QStringLiteral("debito - credito"), yearStart, periodStart),
                                               QStringLiteral("#,##0.00;-#,##0.00"));
    ASSERT_EQ(extract->topLevelItemCount(), lines + 1);
    QTreeWidgetItem* first = extract->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("S.A."));
    EXPECT_EQ(first->text(7), opening);
    const QString balance = util::FormatNumber(sum(QStringLiteral("COALESCE(debito, 0) - COALESCE(credito, 0)"), yearStart, after),
                                               QStringLiteral("#,##0.00;-#,##0.00"));
    EXPECT_EQ(extract->topLevelItem(lines)->text(7), balance);
    EXPECT_EQ(control<QLineEdit>(card, "FXTotal_Saldos")->text(), QStringLiteral("€ ") + balance);
    EXPECT_EQ(control<QLineEdit>(card, "FXTotal_Debitos")->text(),
              util::FormatNumber(sum(QStringLiteral("debito"), yearStart, after), QStringLiteral("€ #,##0.00;€ -#,##0.00")));

    // A double click on the last line opens its entry.
    QTreeWidgetItem* last = extract->topLevelItem(lines);
    const int diario = last->data(0, Qt::UserRole + 1).toString().mid(1).toInt();
    const int entry =
        scalar(QStringLiteral("SELECT lancamento_id FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1").arg(diario)).toInt();
    extract->setCurrentItem(last);
    emit extract->itemDoubleClicked(last, 1);
    QWidget* opened = entryWindow(entry);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Lançamento no Diário"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

}  // namespace
