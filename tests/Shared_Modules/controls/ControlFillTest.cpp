/*
 * Tests ControlFill against the shared embedded test database, opened on the module session. Each
 * test starts with a cleared report log and a combo holding one selected item, antigo with data
 * 99, so any call that adds nothing leaves exactly that item. The cases cover filling with and
 * without a data column, names that are not exactly a column, SQL errors, Null data stopping the
 * fill, and a closed connection.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modSession.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

using sm::ControlFill;

namespace {

// Rows of literals: no table needed.
const QString kJournals =
    "SELECT 'Caixa' AS descrit, 1 AS tipo_id UNION ALL "
    "SELECT null, 2 UNION ALL "
    "SELECT 'Bancos', 3";

class ControlFillTest : public testing::Test {
protected:
    void SetUp() override {
        // Cleared so that each test counts only its own reports.
        reportlog::clear();
        sm::Module().SqlServer.open(testdb::shared(testdb::Engine::Embedded).program);
        // This sentinel item shows which calls leave the control untouched.
        combo.addItem("antigo", 99);
        combo.setCurrentIndex(0);
    }
    // Closed here: a connection left open in the module session outlives Qt's SQL
    // drivers at exit.
    void TearDown() override { sm::Module().SqlServer.close(); }
    QStringList items(const QComboBox& c) {
        QStringList out;
        // Each item is written as text=data; an absent data column reads as an empty string, so
        // "Caixa=" means no data was stored.
        for (int i = 0; i < c.count(); ++i) out << c.itemText(i) + "=" + c.itemData(i).toString();
        return out;
    }
    QComboBox combo;
};

TEST_F(ControlFillTest, FillsOneItemPerRowWithATextAndSelectsNothing) {
    // The row whose descrit is null is skipped, so three rows give two items. The old item and its
    // selection are both gone.
    ControlFill(&combo, kJournals, "descrit", "tipo_id");
    EXPECT_EQ(items(combo), (QStringList{"Caixa=1", "Bancos=3"}));
    EXPECT_EQ(combo.currentIndex(), -1);
    ControlFill(&combo, kJournals, "descrit", "");
    EXPECT_EQ(items(combo), (QStringList{"Caixa=", "Bancos="}));

    QListWidget list;
    ControlFill(&list, kJournals, "descrit", "tipo_id");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), "Bancos");
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(ControlFillTest, NoRowsOrANameNotExactlyAColumnLeaveTheOldItems) {
    // Column names are matched case-sensitively, so DESCRIT or Tipo_ID match nothing and behave
    // like an empty result.
    struct Case { QString sql; const char* text; const char* data; } cases[] = {
        {kJournals + " LIMIT 0", "descrit", "tipo_id"},
        {kJournals, "DESCRIT", "tipo_id"},
        {kJournals, "descrit", "Tipo_ID"},
        {kJournals, "nome", ""},
    };
    for (const auto& c : cases) {
        ControlFill(&combo, c.sql, c.text, c.data);
        EXPECT_EQ(items(combo), QStringList{"antigo=99"}) << c.text << " " << c.data;
        EXPECT_EQ(combo.currentIndex(), 0);
    }
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(ControlFillTest, ErrorsAreReportedAndLeaveTheControlAsFarAsFilled) {
    // The missing table is reported and the old item stays.
    ControlFill(&combo, "SELECT descrit FROM naoexiste", "descrit", "");
    EXPECT_EQ(items(combo), QStringList{"antigo=99"});
    // An item whose data is Null stops the filling there.
    ControlFill(&combo, "SELECT 'a' AS t, 1 AS d UNION ALL SELECT 'b', null UNION ALL SELECT 'c', 3", "t", "d");
    EXPECT_EQ(items(combo), QStringList{"a=1"});
    const QStringList r = reportlog::reports();
    ASSERT_EQ(r.size(), 2) << r.join("\n").toStdString();
    EXPECT_TRUE(r[0].startsWith("ControlFill|ControlFill|modControlFill|ControlFill|Error Number = "));
    EXPECT_EQ(r[1], "ControlFill|ControlFill|modControlFill|ControlFill|"
                    "Error Number = 94 | Description = Utilização inválida de um valor nulo");
}

TEST_F(ControlFillTest, AClosedConnectionIsNotReported) {
    // With the session closed, ControlFill does nothing and reports nothing.
    sm::Module().SqlServer.close();
    ControlFill(&combo, kJournals, "descrit", "tipo_id");
    EXPECT_EQ(items(combo), QStringList{"antigo=99"});
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

}  // namespace
