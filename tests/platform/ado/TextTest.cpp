// Texts compare, match and sort without regard to case by Unicode rules, the same on
// both engines; the functions the statements call (len, left, ...) answer the same on both.
#include <gtest/gtest.h>

#include "platform/ado/Connection.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"

namespace {

using ado::sqlite::likeNoCase;

// Each case runs likeNoCase on a pattern and a text decoded from UTF-8. % matches any run of
// characters, including none, and _ matches exactly one, so "_" fails on "" but matches "ç" as a
// single character. Case folds while accents stay distinct, so "agua" does not match "água". ß is
// not expanded to ss by the folding.
TEST(TextTest, LikeIgnoresCaseByUnicodeRules) {
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"%água%", "ÁGUA", true},        {"%ÁGUA%", "água fria", true},
        {"joão", "JOÃO", true},          {"jo_o", "JOÃO", true},
        {"agua", "água", false},         {"%", "", true},
        {"_", "", false},                {"_", "ç", true},
        {"a%b%c", "aXbYc", true},        {"a%b%c", "aXbY", false},
        {"%%x", "yyx", true},            {"%a", "ba", true},
        {"a", "ab", false},              {"", "", true},
        {"%ss%", "straße", false},       {"%Ç%", "açúcar", true},
    };
    // Pattern and text go into the failure message so a failing row can be told apart in the
    // table.
    for (const auto& c : cases)
        EXPECT_EQ(likeNoCase(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.matches)
            << c.pattern << " / " << c.text;
}

// The third argument names the escape character, and an escaped % or _ then matches only itself. A
// pattern ending in the escape character with nothing after it ("a!") matches nothing here, not
// even "a".
TEST(TextTest, LikeWithAnEscapeCharacter) {
    EXPECT_TRUE(likeNoCase(QStringLiteral("10\\%"), QStringLiteral("10%"), U'\\'));
    EXPECT_FALSE(likeNoCase(QStringLiteral("10\\%"), QStringLiteral("100"), U'\\'));
    EXPECT_TRUE(likeNoCase(QStringLiteral("a!_b%"), QStringLiteral("A_Bc"), U'!'));
    EXPECT_FALSE(likeNoCase(QStringLiteral("a!_b%"), QStringLiteral("AxBc"), U'!'));
    EXPECT_FALSE(likeNoCase(QStringLiteral("a!"), QStringLiteral("a"), U'!'));
}

// Only left, right and isnull followed by an opening parenthesis, spaces allowed, are quoted and
// lowered. Text inside string literals (doubled apostrophes included), line or block comments,
// names already quoted, a qualified t.left, a LEFT JOIN or an ISNULL without a parenthesis is left
// as it was.
TEST(TextTest, KeywordFunctionsAreQuotedWhereCalled) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT LEFT(codigo, 2) FROM t", "SELECT \"left\"(codigo, 2) FROM t"},
        {"select right (x,1), IsNull(a, 0)", "select \"right\" (x,1), \"isnull\"(a, 0)"},
        {"SELECT * FROM a LEFT JOIN b ON a.x = b.x", "SELECT * FROM a LEFT JOIN b ON a.x = b.x"},
        {"SELECT 'left(' , \"left\"(1,2)", "SELECT 'left(' , \"left\"(1,2)"},
        {"SELECT x -- left(\n, t.left(1)", "SELECT x -- left(\n, t.left(1)"},
        {"/* right( */ SELECT 1", "/* right( */ SELECT 1"},
        {"SELECT 'it''s left(' || left('a', 1)", "SELECT 'it''s left(' || \"left\"('a', 1)"},
        {"SELECT x ISNULL", "SELECT x ISNULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::sqlite::quoteKeywordCalls(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
}

// Runs once for each engine, opening a Connection on that engine's shared test database and
// seeding its own rows with ids from 9000.
class TextEngineTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped or fatally failed base setup leaves no database to open.
        if (IsSkipped() || HasFatalFailure()) return;
        c.open(testdb::shared(GetParam()).program);
        // Clearing the range first lets the inserts run again on a database shared across tests
        // without clashing on contacto_id.
        c.execute(QStringLiteral("DELETE FROM tbContactos WHERE contacto_id >= 9000"));
        const char* names[] = {"João", "ÁGUA", "água fria", "abc", "Abd", "ABE", "10% desconto", "Zé"};
        int id = 9000;
        // The ids follow the array's order (9000 "João" to 9007 "Zé"), so ordering by contacto_id
        // gives the names in this order. None of them holds an apostrophe, so none needs doubling.
        for (const char* n : names)
            c.execute(QStringLiteral("INSERT INTO tbContactos (contacto_id, nome_union) VALUES (%1, '%2')")
                          .arg(id++)
                          .arg(QString::fromUtf8(n)));
    }
    QStringList names(const QString& where, const QString& order = QStringLiteral("contacto_id")) {
        // `where` is wrapped in parentheses so an OR inside it cannot escape the contacto_id
        // filter.
        ado::Recordset r = c.openRecordset(QStringLiteral("SELECT nome_union FROM tbContactos WHERE "
                                                          "contacto_id >= 9000 AND (%1) ORDER BY %2")
                                               .arg(where, order));
        QStringList out;
        for (; !r.eof(); r.moveNext()) out << r.value(0).toString();
        return out;
    }
    ado::Connection c;
};

TEST_P(TextEngineTest, EqualsAndLikeIgnoreCaseWithAccents) {
    EXPECT_EQ(names(QStringLiteral("nome_union = 'JOÃO'")), QStringList{QStringLiteral("João")});
    // Equality ignores case but not accents, so "joao" finds nothing.
    EXPECT_EQ(names(QStringLiteral("nome_union = 'joao'")), QStringList());
    EXPECT_EQ(names(QStringLiteral("nome_union LIKE '%água%'")),
              (QStringList{QStringLiteral("ÁGUA"), QStringLiteral("água fria")}));
    EXPECT_EQ(names(QStringLiteral("nome_union LIKE 'ab_'")),
              (QStringList{QStringLiteral("abc"), QStringLiteral("Abd"), QStringLiteral("ABE")}));
    EXPECT_EQ(names(QStringLiteral("nome_union LIKE '10\\%%' ESCAPE '\\'")),
              QStringList{QStringLiteral("10% desconto")});
    // Accents count: "ã" is no "a".
    EXPECT_EQ(names(QStringLiteral("nome_union NOT LIKE '%a%' AND nome_union NOT LIKE '%á%'")),
              (QStringList{QStringLiteral("João"), QStringLiteral("10% desconto"), QStringLiteral("Zé")}));
    EXPECT_EQ(names(QStringLiteral("upper(nome_union) = upper('zé')")), QStringList{QStringLiteral("Zé")});
}

TEST_P(TextEngineTest, OrderByIgnoresCase) {
    // Under a case-blind comparison the order falls to the third letters e > d > c. A plain byte
    // comparison would put the lower-case names after the upper-case ones and reverse this list;
    // max picks ABE for the same reason.
    EXPECT_EQ(names(QStringLiteral("nome_union LIKE 'ab%'"), QStringLiteral("nome_union DESC")),
              (QStringList{QStringLiteral("ABE"), QStringLiteral("Abd"), QStringLiteral("abc")}));
    ado::Recordset r = c.openRecordset(QStringLiteral(
        "SELECT max(nome_union) AS m FROM tbContactos WHERE contacto_id >= 9000 AND nome_union LIKE 'a%'"));
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("ABE"));
}

TEST_P(TextEngineTest, FunctionsTheStatementsCall) {
    // LEN drops trailing spaces but keeps leading ones ('ab  ' gives 2, '  ab' gives 4), and it
    // counts characters rather than UTF-8 bytes ('ção' gives 3).
    ado::Recordset r = c.openRecordset(QStringLiteral(
        "SELECT LEN('ab  ') AS l1, LEN('  ab') AS l2, LEN('') AS l3, LEN('ção') AS l4, "
        "LEFT('abcd', 2) AS le, RIGHT('abcd', 3) AS ri, LEFT('ab', 5) AS le2, "
        "ISNULL(NULL, 'x') AS n1, ISNULL('y', 'x') AS n2, ISNULL(NULL, 0) + 1 AS n3, "
        "YEAR('2012-10-14 16:04:36') AS y, MONTH('2012-10-14 16:04:36') AS m, "
        "DAY('2012-10-14 16:04:36') AS d, UPPER('ção') AS up, LOWER('ÇÃO') AS lo, "
        "SUBSTRING('12345', 2, 3) AS sub, LEN(NULL) AS lnull"));
    const struct {
        const char* field;
        QVariant expected;
    } cases[] = {
        {"l1", 2}, {"l2", 4}, {"l3", 0}, {"l4", 3},
        {"le", "ab"}, {"ri", "bcd"}, {"le2", "ab"},
        {"n1", "x"}, {"n2", "y"}, {"n3", 1},
        {"y", 2012}, {"m", 10}, {"d", 14},
        {"up", QStringLiteral("ÇÃO")}, {"lo", QStringLiteral("ção")}, {"sub", "234"},
    };
    // Values are compared as text so an integer result from either engine matches the table's ints
    // and strings alike.
    for (const auto& k : cases)
        EXPECT_EQ(r.value(QString::fromLatin1(k.field)).toString(), k.expected.toString()) << k.field;
    // LEN of NULL comes back as SQL NULL, which the recordset gives as an invalid QVariant.
    EXPECT_FALSE(r.value(QStringLiteral("lnull")).isValid());
}

TEST_P(TextEngineTest, LiteralsWithApostrophesRoundTrip) {
    const QString text = QStringLiteral("D'Ávila ''aspas'' e 'mais'");
    QString literal = text;
    // Every apostrophe is doubled, so the text's existing pair '' becomes four in the literal.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    c.execute(QStringLiteral("UPDATE tbContactos SET nome_union = '%1' WHERE contacto_id = 9000").arg(literal));
    EXPECT_EQ(names(QStringLiteral("contacto_id = 9000")), QStringList{text});
    // The same doubled literal, used in a comparison, finds the row it wrote.
    EXPECT_EQ(names(QStringLiteral("nome_union = '%1'").arg(literal)), QStringList{text});
}

INSTANTIATE_ENGINES(TextEngineTest);

}  // namespace
