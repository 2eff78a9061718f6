/*
 * Checks modData's SqlField, which turns a QVariant into an SQL literal chosen by an integer kind,
 * and ListField, which turns a recordset field into display text by kind. It also checks the
 * TextReplace and Trtf text helpers. ListField's failures are checked through the error reporter's
 * log, which is cleared first and read back as lines without their time.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modData.h"
#include "platform/error/Error.h"
#include "tests/Shared_Modules/data/ReportLog.h"

using sm::ListField;
using sm::SqlField;

namespace {

struct SqlCase {
    QVariant value;
    int kind;
    const char* expected;
};

// Shows an invalid variant as Null in failure messages, where toString would give an empty text.
QString show(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("Null"); }

TEST(SqlField, LiteralsByKind) {
    const QDateTime when(QDate(2012, 10, 14), QTime(16, 4, 36));
    // Kinds 1 and 5 give a quoted yyyy-MM-dd HH:mm:ss date, or null for unreadable dates and for
    // midnight of 1900-01-01 (08:00 that day is kept). Kind 2 accepts comma or dot, writes a dot,
    // keeps surrounding spaces, and gives null on grouping, exponents, hex or trailing words.
    // Kinds 3 and 4 trim and double apostrophes; blank gives null under 3 and '' under 4. Unknown
    // kinds give an empty text.
    const SqlCase cases[] = {
        // 1 and 5: dates
        {when, 1, "'2012-10-14 16:04:36'"},
        {when, 5, "'2012-10-14 16:04:36'"},
        {QDateTime(QDate(2012, 1, 2), QTime(3, 4, 5)), 1, "'2012-01-02 03:04:05'"},
        {QString("14-10-2012"), 1, "'2012-10-14 00:00:00'"},
        {QString(" 2012-10-14 16:04:36 "), 5, "'2012-10-14 16:04:36'"},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 1, "null"},
        {QDateTime(QDate(1900, 1, 1), QTime(8, 0)), 1, "'1900-01-01 08:00:00'"},
        {QString("01-01-1900"), 5, "null"},
        {QString("- - -"), 1, "null"},
        {QString(" - - - "), 5, "null"},
        {QString("31-02-2012"), 5, "null"},
        {QString("abc"), 1, "null"},
        {QVariant(), 1, "null"},
        {QString("   "), 5, "null"},
        // 2: numbers, always plain or null; a negative one in brackets, so that no minus
        // before it makes a comment of it
        {QString("12,5"), 2, "12.5"},
        {QString(" 12,5 "), 2, " 12.5 "},
        {QString("abc"), 2, "null"},
        {-1234.5, 2, "(-1234.5)"},
        {-1, 2, "(-1)"},
        {QString(" -7 "), 2, "(-7)"},
        {QString("\t-0,5"), 2, "(-0.5)"},
        {util::Money::fromUnits(-5).toVariant(), 2, "(-0.0005)"},
        {QString("+3"), 2, "+3"},
        {QString("--1"), 2, "null"},
        {QString("- 1"), 2, "null"},
        {7, 2, "7"},
        {util::Money::fromUnits(5).toVariant(), 2, "0.0005"},
        {QString("1.234,5"), 2, "null"},
        {QString("1; DROP TABLE x"), 2, "null"},
        {QString("1 OR 1=1"), 2, "null"},
        {QString("0x1F"), 2, "null"},
        {QString("1e5"), 2, "null"},
        {QVariant(), 2, "null"},
        {QString(""), 2, "null"},
        // 3 and 4: texts
        {QString("  O'Neil  "), 3, "'O''Neil'"},
        {QString("d'agua"), 3, "'d''agua'"},
        {QString("João Conceição"), 3, "'João Conceição'"},
        {QString("   "), 3, "null"},
        {QVariant(), 3, "null"},
        {QVariant(), 4, "''"},
        {QString(" "), 4, "''"},
        {QString("a"), 4, "'a'"},
        {12.5, 3, "'12,5'"},
        {QString("'; DROP TABLE tbFechos; --"), 3, "'''; DROP TABLE tbFechos; --'"},
        {QString("'; DROP TABLE tbFechos; --"), 4, "'''; DROP TABLE tbFechos; --'"},
        // 6: LIKE patterns
        {QString("jose silva"), 6, "'%jose%silva%'"},
        {QString("d'agua x"), 6, "'%d''agua%x%'"},
        {QString(" x "), 6, "'%x%'"},
        {QVariant(), 6, "'%%'"},
        {QString("  "), 6, "'%%'"},
        {QString("'; DROP TABLE tbFechos; --"), 6, "'%'';%DROP%TABLE%tbFechos;%--%'"},
        // other kinds
        {QString("x"), 0, ""},
        {QString("x"), 7, ""},
        {QVariant(), 7, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlField(c.value, c.kind), QString::fromUtf8(c.expected))
            << show(c.value).toStdString() << " kind " << c.kind;
}

TEST(SqlField, TextReplaceAndTrtf) {
    EXPECT_EQ(sm::TextReplace(QString("AbcABCabc"), "abc", "x"), "xxx");
    EXPECT_EQ(sm::TextReplace(QString("1,2,3"), ",", "."), "1.2.3");
    EXPECT_EQ(sm::TextReplace(12.5, ",", "."), "12.5");
    EXPECT_THROW(sm::TextReplace(QVariant(), ",", "."), err::Error);

    QString text = "it's O'Neil";
    EXPECT_EQ(sm::Trtf(text), "it''s O''Neil");
    EXPECT_EQ(text, "it''s O''Neil");  // rewritten in place
    QString plain = "sem apóstrofo";
    EXPECT_EQ(sm::Trtf(plain), "sem apóstrofo");
}

// A one-row, two-column recordset whose Valor field holds v.
ado::Recordset row(const QVariant& v) {
    return ado::Recordset({"Valor", "Outro"}, {{v, 1}});
}

struct ListCase {
    QVariant value;
    int kind;
    const char* expected;
};

TEST(ListField, DisplayTextByKind) {
    const QDateTime when(QDate(2012, 10, 4), QTime(6, 4, 36));
    // Kind 1 gives dd-MM-yyyy, 7 adds the time, 2 gives two decimals with dot grouping and "- "
    // for negatives, and 4 adds a euro sign and a plain minus. Kind 5 gives a percentage (0.125 is
    // 12,50 %), 6 rounds half to even to a whole number (2.5 to 2, 3.5 to 4), and 3 gives plain
    // text. An invalid value gives one space under any kind; any other kind with a value gives
    // empty text.
    const ListCase cases[] = {
        {when, 1, "04-10-2012"},
        {when, 7, "04-10-2012 06:04:36"},
        {-1234.5, 2, "- 1.234,50"},
        {-1234.5, 4, "€ -1.234,50"},
        {1234.5, 4, "€ 1.234,50"},
        {0.125, 5, "12,50 %"},
        {2.5, 6, "2"},
        {3.5, 6, "4"},
        {1234567.0, 6, "1.234.567"},
        {QString("texto"), 3, "texto"},
        {12.5, 3, "12,5"},
        {qlonglong(42), 3, "42"},
        {0, 2, "0,00"},
        {-0.001, 2, "0,00"},
        {1234.5, 8, ""},
        {1234.5, 0, ""},
        {QVariant(), 2, " "},
        {QVariant(), 9, " "},
    };
    for (const auto& c : cases) {
        ado::Recordset rs = row(c.value);
        EXPECT_EQ(ListField(rs, "Valor", c.kind), QString::fromUtf8(c.expected))
            << show(c.value).toStdString() << " kind " << c.kind;
    }
}

// Column names match without regard to case; a missing column gives a single space under any kind.
TEST(ListField, FieldsByNameInAnyCaseAndBlankForMissingOnes) {
    ado::Recordset rs = row(QString("x"));
    EXPECT_EQ(ListField(rs, "VALOR", 3), "x");
    EXPECT_EQ(ListField(rs, "valor", 3), "x");
    EXPECT_EQ(ListField(rs, "naoexiste", 3), " ");
    EXPECT_EQ(ListField(rs, "naoexiste", 99), " ");
}

// Each failing call writes one report and returns an empty text: 3e9 under kind 6, text under kind
// 6, and a recordset with no current row. The reports appear in call order.
TEST(ListField, ErrorsAreReportedAndGiveEmptyText) {
    reportlog::clear();
    ado::Recordset big = row(3e9);
    EXPECT_EQ(ListField(big, "Valor", 6), "");
    ado::Recordset text = row(QString("abc"));
    EXPECT_EQ(ListField(text, "Valor", 6), "");
    ado::Recordset empty({"Valor"}, {});
    EXPECT_EQ(ListField(empty, "Valor", 3), "");  // no current row
    const QStringList r = reportlog::reports();
    ASSERT_EQ(r.size(), 3) << r.join("\n").toStdString();
    EXPECT_EQ(r[0], "Brevo Software|Brevo Software Modules|modData|ListField|"
                    "Error Number = 6 | Description = Capacidade excedida");
    EXPECT_TRUE(r[1].startsWith("Brevo Software|Brevo Software Modules|modData|ListField|"
                                "Error Number = 13 |"));
    EXPECT_TRUE(r[2].startsWith("Brevo Software|Brevo Software Modules|modData|ListField|"));
}

}  // namespace
