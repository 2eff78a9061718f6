// start.dat and the server profiles under faults: a full disk while writing (injected
// through the file layer), a value that would forge a line, a line past the bound.
#include <QFile>

#include "main/session/modProfiles.h"
#include "platform/files/SafeWrite.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Checks the writing and reading of start.dat and server profiles under faults.
// files::testing::failWritesAfter makes writes to one named file fail past a byte count, and
// reportlog collects the error reports those paths emit. Each write must either complete or leave
// the old bytes and no stray file behind. A profile value holding a line break is refused, and a
// line longer than 65536 bytes is skipped with a report while the lines around it are still read.
class SettingsFilesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The report log is emptied so that each test sees only its own reports.
        reportlog::clear();
    }
    void TearDown() override {
        // The injected write fault is turned off before the base TearDown, so it cannot reach
        // later tests.
        files::testing::failWritesAfter(QString(), 0);
        SessionTest::TearDown();
    }
    QByteArray bytes(const QString& name) const {
        QFile f(programFolder + QLatin1Char('/') + name);
        // A missing file reads as "<missing>", so it can never compare equal to real contents.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Lists every file in the folder, so a temporary file left by a failed write would show up
    // here.
    QStringList programFiles() const { return QDir(programFolder).entryList(QDir::Files); }
    // Thirteen copies of one value, one for each profile key.
    static QStringList thirteen(const QString& value) {
        QStringList values;
        for (int i = 0; i < 13; ++i) values.append(value);
        return values;
    }
};

TEST_F(SettingsFilesTest, AFullDiskWhileWritingStartDatKeepsTheOldFileAndIsReported) {
    writeStartDat({QStringLiteral("(local)"), QStringLiteral("contab")});
    const QByteArray before = bytes(QStringLiteral("start.dat"));
    set(QStringLiteral("dtDataSource"), QStringLiteral("servidor"));
    set(QStringLiteral("ArquivoDocumental"), QString(5000, QLatin1Char('a')));
    files::testing::failWritesAfter(QStringLiteral("start.dat"), 4096);
    // SetTrueLoginValues writes start.dat, and that write fails.
    session::SetTrueLoginValues();
    // The old file stays byte for byte and no other file is left.
    EXPECT_EQ(bytes(QStringLiteral("start.dat")), before);
    EXPECT_EQ(programFiles(), QStringList{QStringLiteral("start.dat")});
    const QStringList reports = reportlog::reports();
    // The failure is reported exactly once, naming the module, the method and the file.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Brevo Software|Menu|modGeneral|SetTrueLoginValues|"
                                                     "Disco cheio (start.dat: ")))
        << reports[0].toStdString();
    // The next start reads the old file whole.
    ASSERT_TRUE(session::GetTrueLoginValues());
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("(local)"));
}

TEST_F(SettingsFilesTest, AFullDiskWhileWritingAProfileKeepsTheOldOne) {
    profiles::Write(QStringLiteral("Sede"), thirteen(QStringLiteral("antigo")));
    const QByteArray before = bytes(QStringLiteral("Sede.rom"));
    // The fault hits after 20 bytes of the new profile.
    files::testing::failWritesAfter(QStringLiteral("Sede.rom"), 20);
    try {
        profiles::Write(QStringLiteral("Sede"), thirteen(QStringLiteral("novo")));
        ADD_FAILURE() << "no error";
    } catch (const err::Error& e) {
        // The failure surfaces as err::Error number 61, with the file named in its description.
        EXPECT_EQ(e.number(), 61);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Disco cheio (Sede.rom: ")));
    }
    EXPECT_EQ(bytes(QStringLiteral("Sede.rom")), before);
    EXPECT_EQ(programFiles(), QStringList{QStringLiteral("Sede.rom")});
}

TEST_F(SettingsFilesTest, AProfileValueWithALineBreakIsRefused) {
    profiles::Write(QStringLiteral("Sede"), thirteen(QStringLiteral("antigo")));
    const QByteArray before = bytes(QStringLiteral("Sede.rom"));
    // The three line-break forms, CRLF, LF and CR, are each refused.
    for (const QString& forged : {QStringLiteral("x\r\ndtPassword=forjada"), QStringLiteral("x\ndtUser=sa"),
                                  QStringLiteral("x\rdtUser=sa")}) {
        QStringList values = thirteen(QStringLiteral("novo"));
        // Index 3 is the dtUser value, and the refusal names that key.
        values[3] = forged;  // dtUser
        try {
            profiles::Write(QStringLiteral("Sede"), values);
            ADD_FAILURE() << "no error for " << forged.toStdString();
        } catch (const err::Error& e) {
            EXPECT_EQ(e.description(), QStringLiteral("O valor de dtUser não pode ter mudanças de linha."));
        }
        // The refused write leaves the file unchanged.
        EXPECT_EQ(bytes(QStringLiteral("Sede.rom")), before);
    }
}

TEST_F(SettingsFilesTest, ALineLongerThan64KiBInStartDatIsNotCopiedAndIsReported) {
    set(QStringLiteral("dtInitialCatalog"), QStringLiteral("contab"));
    writeStartDat({QStringLiteral("(local)"), QString(30000, QLatin1Char('c')) + QString(40000, QLatin1Char('d')),
                   QStringLiteral("False"), QStringLiteral("programa")});
    EXPECT_TRUE(session::GetTrueLoginValues());
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("(local)"));
    EXPECT_EQ(setting(QStringLiteral("dtInitialCatalog")).toString(), QStringLiteral("contab"));
    EXPECT_EQ(setting(QStringLiteral("dtUser")).toString(), QStringLiteral("programa"));
    // Exactly one report, naming the overlong line by its number and file.
    EXPECT_EQ(reportlog::reports(),
              QStringList{QStringLiteral("Brevo Software|Menu|modGeneral|GetTrueLoginValues|Line 2 of start.dat is longer than 65536 bytes: not read")});
}

TEST_F(SettingsFilesTest, ALineLongerThan64KiBInAProfileIsSkippedAndReported) {
    ASSERT_TRUE(files::writeAnsiLines(programFolder + QStringLiteral("/Sede.rom"),
                                      {QStringLiteral("dtUser=") + QString(70000, QLatin1Char('u')),
                                       QStringLiteral("dtDataSource=servidor")}));
    QList<QPair<QString, QString>> lines;
    // The overlong first line is skipped and reported, and the second line is still returned as
    // the only pair.
    ASSERT_TRUE(profiles::Read(QStringLiteral("Sede"), lines));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], (QPair<QString, QString>{QStringLiteral("dtDataSource"), QStringLiteral("servidor")}));
    EXPECT_EQ(reportlog::reports(),
              QStringList{QStringLiteral("Brevo Software|Menu|modProfiles|Read|Line 1 of Sede.rom is longer than 65536 bytes: not read")});
}

}  // namespace
}  // namespace sessiontest
