#include <gtest/gtest.h>

#include "main/desk/modCheckPermissions.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/desk/DeskFixture.h"

using desk::ReadPermitionsDef;

namespace {

class PermissionFilter : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        deskfix::openSession(GetParam());
        reportlog::clear();
    }
    ado::Connection& db() { return session::Session().SqlServer; }
};

struct FilterCase {
    const char* name;
    QString field;
    bool levels;
    QString allow, deny;
    QString expected;
};

TEST_P(PermissionFilter, BuildsTheExactConditionForEachShapeOfMembership) {
    // ana: code U, groups G1 and G2 (the worked example); rui: one group without a code;
    // eva: groups with a null code between two codes; leo: no group; O'Neil: an apostrophe.
    deskfix::addUser(1, "ana", "U");
    deskfix::addGroup(10, "G1");
    deskfix::addGroup(20, "G2");
    deskfix::addGroup(30, QVariant());
    deskfix::link(1, 10);
    deskfix::link(1, 20);
    deskfix::addUser(2, "rui", "R");
    deskfix::link(2, 30);
    deskfix::addUser(3, "eva", "E");
    deskfix::link(3, 10);
    deskfix::link(3, 30);
    deskfix::link(3, 20);
    deskfix::addUser(4, "leo", "L");
    deskfix::addUser(5, "O'Neil", "O'N");
    deskfix::link(5, 10);
    // Users without a code: with groups, without, with an empty code, with a codeless group.
    deskfix::addUser(6, "semcodigo", QVariant());
    deskfix::link(6, 10);
    deskfix::link(6, 20);
    deskfix::addUser(7, "sozinho", QVariant());
    deskfix::addUser(8, "vazio", "");
    deskfix::link(8, 30);
    deskfix::link(8, 20);

    const QString worked =
        "( (user_code Like '%U1%'  OR group_code LIKE '%G11%'  OR group_code LIKE '%G21%' )  AND "
        "(user_code NOT LIKE '%U2%'  AND group_code NOT LIKE '%G12%'  AND group_code NOT LIKE '%G22%' ))";
    const struct {
        const char* login;
        FilterCase c;
    } cases[] = {
        {"ana", {"worked example", "", true, "", "", worked}},
        {"ana", {"no levels", "", false, "", "",
                 "( (user_code Like '%U%'  OR group_code LIKE '%G1%'  OR group_code LIKE '%G2%' ) )"}},
        {"ana", {"one column, own digits", "codes", true, "7", "9",
                 "( (codes Like '%U7%'  OR codes LIKE '%G17%'  OR codes LIKE '%G27%' )  AND "
                 "(codes NOT LIKE '%U9%'  AND codes NOT LIKE '%G19%'  AND codes NOT LIKE '%G29%' ))"}},
        {"rui", {"group without a code", "", true, "", "",
                 "( (user_code Like '%R1%' )  AND (user_code NOT LIKE '%R2%' ))"}},
        {"eva", {"null code among the rows", "", true, "", "",
                 "( (user_code Like '%E1%'  OR group_code LIKE '%G11%'  OR group_code LIKE '%G21%' )  AND "
                 "(user_code NOT LIKE '%E2%'  AND group_code NOT LIKE '%G12%'  AND group_code NOT LIKE '%G22%' ))"}},
        {"leo", {"no group: the user's own terms", "", true, "", "",
                 "( (user_code Like '%L1%' )  AND (user_code NOT LIKE '%L2%' ))"}},
        {"nobody", {"not a user: nothing passes", "", true, "", "", "(1=0)"}},
        {"semcodigo", {"no code: the groups alone", "", true, "", "",
                       "( (group_code LIKE '%G11%'  OR group_code LIKE '%G21%' )  AND "
                       "(group_code NOT LIKE '%G12%'  AND group_code NOT LIKE '%G22%' ))"}},
        {"semcodigo", {"no code, no levels", "", false, "", "",
                       "( (group_code LIKE '%G1%'  OR group_code LIKE '%G2%' ) )"}},
        {"sozinho", {"neither code nor group: nothing passes", "", true, "", "", "(1=0)"}},
        {"vazio", {"an empty code is no code", "", true, "", "",
                   "( (group_code LIKE '%G21%' )  AND (group_code NOT LIKE '%G22%' ))"}},
        {"O'Neil", {"apostrophes doubled", "", true, "", "",
                    "( (user_code Like '%O''N1%'  OR group_code LIKE '%G11%' )  AND "
                    "(user_code NOT LIKE '%O''N2%'  AND group_code NOT LIKE '%G12%' ))"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.c.name);
        // The group rows come in the server's order; the fixture inserts them in order.
        EXPECT_EQ(ReadPermitionsDef(db(), t.login, t.c.field, t.c.levels, t.c.allow, t.c.deny), t.c.expected);
    }
    // A login name cannot change the statement.
    EXPECT_EQ(ReadPermitionsDef(db(), "x' OR '1'='1", "", true, "", ""), "(1=0)");
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(PermissionFilter, NarrowsTheCommunicationsAUserMaySeeOnTheEngine) {
    deskfix::addUser(1, "ana", "U");
    deskfix::addGroup(10, "G1");
    deskfix::link(1, 10);
    deskfix::addUser(4, "leo", "L");
    deskfix::addUser(5, "semcodigo", QVariant());
    deskfix::link(5, 10);
    deskfix::addUser(6, "sozinho", QVariant());
    const QDateTime past = deskfix::serverNow().addDays(-1);
    // id: user_code, group_code -> visible to ana / to leo
    deskfix::addIssue(1, 0, past, "mine", "U1", "");       // ana
    deskfix::addIssue(2, 0, past, "group", "X1", "G11");   // ana through G1
    deskfix::addIssue(3, 0, past, "denied", "U1U2", "");   // nobody: ana denied
    deskfix::addIssue(4, 0, past, "group denied", "U1", "G12");  // ana denied by her group
    deskfix::addIssue(5, 0, past, "others", "Z1", "H1");   // nobody
    deskfix::addIssue(6, 0, past, "leo's", "L1", "");      // leo, who is in no group
    deskfix::addIssue(7, 0, past, "digits only", "X1", "");  // nobody: no code holds X
    deskfix::addIssue(8, 0, past, "a 2 in it", "Z2", "G11");   // ana and semcodigo through G1
    const auto visible = [&](const QString& login) {
        ado::Recordset rs = db().openRecordset(
            "SELECT comunicacao_id FROM tbContactos_Comunicacoes WHERE estado_id <=1 AND datahora <= GETDATE() AND " +
            ReadPermitionsDef(db(), login, "", true, "", "") + " ORDER BY comunicacao_id");
        QStringList ids;
        for (; !rs.eof(); rs.moveNext()) ids << rs.value("comunicacao_id").toString();
        return ids.join(',');
    };
    EXPECT_EQ(visible("ana"), "1,2,8");
    EXPECT_EQ(visible("ANA"), "1,2,8");  // the login name compares without regard to case
    EXPECT_EQ(visible("leo"), "6");
    EXPECT_EQ(visible("nobody"), "");
    // Without a code: what the group may see, and no row hidden for a stray digit.
    EXPECT_EQ(visible("semcodigo"), "2,8");
    EXPECT_EQ(visible("sozinho"), "");
}

TEST_P(PermissionFilter, AFailedReadIsReportedAndGivesNoCondition) {
    db().close();
    EXPECT_EQ(ReadPermitionsDef(db(), "ana", "", true, "", ""), "");
    EXPECT_TRUE(reportlog::reports().isEmpty());  // 3709 is not reported
    deskfix::openSession(GetParam());
    db().execute("DROP TABLE tbGroups_Users_Links");
    EXPECT_EQ(ReadPermitionsDef(db(), "ana", "", true, "", ""), "");
    db().execute("CREATE TABLE tbGroups_Users_Links (group_id INTEGER, user_id INTEGER)");
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("modCheckPermissions|modCheckPermissions|modCheckPermissions|"
                                      "ReadPermitionsDef|Error Number = "));

    // The condition the desk statements append stays valid and shows nothing.
    session::Session().LoginName = QStringLiteral("ana");
    db().close();
    EXPECT_EQ(desk::PermissionFilter(), "(1=0)");
}

INSTANTIATE_ENGINES(PermissionFilter);

}  // namespace
