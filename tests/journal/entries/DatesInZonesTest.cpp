// An entry typed on a day whose local midnight does not exist (the Azores' spring
// Sunday), under that zone: saved with its day on the header and its lines, shown again
// as typed when reopened, and finalised on that day, numbered after the year's last
// number and in the year the counters hold, past a closing of the year before.
#include <QAction>
#include <QTest>

#include "journal/entries/modEntries.h"
#include "platform/dates/Dates.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/Zones.h"

namespace entries {
namespace {

using DatesInZonesTest = EntriesTest;

TEST_P(DatesInZonesTest, AnEntryTypedOnTheSkippedMidnightIsSavedAndFinalisedOnItsDay) {
    const testenv::ZoneCase& z = testenv::ZoneTable[0];
    testenv::UnderZone zone(z.zone);
    ASSERT_TRUE(testenv::ZoneInEffect(z)) << z.zone << " is not in effect (is tzdata installed?)";
    cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2025-12-31 00:00:00', 0)"));
    setCounter(QStringLiteral("reg_no"), 2258);
    setCounter(QStringLiteral("ano"), 2026);
    const int id = insertEntry(QString(), QStringLiteral("2026-03-27 00:00:00"));
    insertLine(id, QStringLiteral("10"), QStringLiteral("0"), 1);
    insertLine(id, QStringLiteral("0"), QStringLiteral("10"), 2);
    const auto storedDays = [&] {
        QStringList out;
        ado::Recordset rs = cn().openRecordset(
            QStringLiteral("SELECT '#' || data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1 UNION ALL "
                           "SELECT '#' || data FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1")
                .arg(id));
        for (; !rs.eof(); rs.moveNext()) out << rs.value(0).toString().mid(1);
        return out;
    };
    const QStringList sunday(3, QStringLiteral("2026-03-29 00:00:00"));

    // Typed with the keys into "Data:" after a click, then left with Tab.
    journal::frmMain* w = open(id);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QLineEdit* edit = w->FXData->findChild<QLineEdit*>();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
    ASSERT_TRUE(w->FXData->hasFocus());
    QTest::keyClicks(w->FXData, QStringLiteral("29-03-2026"));
    QTest::keyClick(w->FXData, Qt::Key_Tab);
    EXPECT_EQ(w->FXData->date(), z.date());
    EXPECT_EQ(w->FXData->text(), QStringLiteral("29-03-2026"));
    ASSERT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_TRUE(w->DoGravar());
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
    EXPECT_EQ(storedDays(), sunday);

    // Reopened: the day as typed, and finalised on it.
    journal::frmMain* again = open(id);
    EXPECT_EQ(again->FXData->date(), z.date());
    EXPECT_EQ(again->FXData->text(), QStringLiteral("29-03-2026"));
    EXPECT_FALSE(again->Toolbar1Button("gravar")->isEnabled());
    EXPECT_TRUE(again->DoFinalizar());
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_TRUE(again->Finalizado());
    EXPECT_EQ(storedDays(), sunday);
    ado::Recordset rs = cn().openRecordset(
        QStringLiteral("SELECT reg_no, ano FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 ORDER BY diario_id")
            .arg(id));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toInt(), 2258);
    EXPECT_EQ(rs.value(1).toInt(), 2026);
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toInt(), 2259);
    EXPECT_EQ(rs.value(1).toInt(), 2026);
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 1);

    // A closing of that very day closes it.
    cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2026-03-29 00:00:00', 0)"));
    EXPECT_TRUE(journal::IsClosedEntry(dates::At(again->FXData->date()), id));
}

INSTANTIATE_ENGINES(DatesInZonesTest);

}  // namespace
}  // namespace entries
