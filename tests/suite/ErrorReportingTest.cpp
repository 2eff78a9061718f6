/*
 * Tests the error reporter that the suite library hands out through its exported ComCreateObject
 * factory. Each test starts from an empty Tovel Software folder, creates an
 * "ErrorReporting.General" object, and calls its Report and CheckReports slots by name through
 * Qt's meta-object system. It then reads Errors.log back line by line to check several behaviours:
 * the line layout, masked passwords, trimming to the last thousand lines, repeats folded into a
 * count, and rotation past one megabyte. The last test shows that sm::ReportError from the shared
 * modules writes to the same log.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <memory>

#include "Shared_Modules/modErrors.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

using CreateFn = QObject* (*)(const char*);

// The suite library as the object layer loads it.
CreateFn factory() {
    // Static, so the library is loaded once per test process and stays loaded for as long as the
    // resolved function pointer is used.
    static QLibrary library(testenv::programDir() + "/libSuite.so");
    // resolve gives null when the symbol is absent, and SetUp asserts on that, so every test stops
    // before calling through a null pointer.
    static CreateFn fn = reinterpret_cast<CreateFn>(library.resolve("ComCreateObject"));
    return fn;
}

QString logFile() { return paths::commonDataFolder() + "/Tovel Software/Errors.log"; }

// Gives an empty list when there is no log yet. A final newline leaves an empty last piece, which
// is dropped, so "a\nb\n" counts as two lines.
QList<QByteArray> logLines() {
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The five texts of a log line, without its time.
QByteArray texts(const QByteArray& line) { return line.mid(line.indexOf('\t') + 1); }

// Every test begins with no log and no rotated file, so line counts start from zero.
class ErrorReporting : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(factory(), nullptr);
        // Removes both Errors.log and Errors.log.1, so no test sees another test's lines.
        QDir(paths::commonDataFolder() + "/Tovel Software").removeRecursively();
        reporter.reset(factory()("ErrorReporting.General"));
        ASSERT_NE(reporter, nullptr);
    }
    void report(const QString& product, const QString& group, const QString& object,
                const QString& procedure, const QString& description) {
        // invokeMethod returns false when no invokable Report takes five QStrings, so a renamed or
        // re-typed slot shows up here.
        ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "Report", Q_ARG(QString, product),
                                              Q_ARG(QString, group), Q_ARG(QString, object),
                                              Q_ARG(QString, procedure), Q_ARG(QString, description)));
    }
    std::unique_ptr<QObject> reporter;
};

// The class id is matched without regard to letter case.
TEST_F(ErrorReporting, ServesItsClassInAnyLetterCase) {
    for (const char* id : {"ErrorReporting.General", "errorreporting.general", "ERRORREPORTING.GENERAL"}) {
        std::unique_ptr<QObject> o(factory()(id));
        EXPECT_NE(o, nullptr) << id;
    }
    // A bare prefix, another name, an empty id and an extra suffix all give null, so only the full
    // id is served.
    for (const char* id : {"ErrorReporting", "Brevo_Search", "", "ErrorReporting.General2"})
        EXPECT_EQ(factory()(id), nullptr) << id;
    EXPECT_EQ(factory()(nullptr), nullptr);
}

TEST_F(ErrorReporting, EachReportIsOneLineWithTimeAndFiveTexts) {
    report("Brevo Software", "Brevo Software Modules", "modRegistry", "ObterValorString",
           "Error Number = 5 | Description = Invalid procedure call or argument");
    // CR, LF and tab each become a space, so "linha\r\nquebrada\tcom tab" is logged as "linha
    // quebrada com tab" with two spaces. This keeps one report per line, with tab left free as the
    // field separator.
    report("Brevo Software", "Menu", "frmLogin", "Login", "linha\r\nquebrada\tcom tab");
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // Only the pattern of the local time stamp and its following tab is checked, since the actual
    // time varies from run to run.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t")
                    .match(QString::fromUtf8(lines[0])).hasMatch())
        << lines[0].constData();
    EXPECT_EQ(texts(lines[0]),
              "Brevo Software\tBrevo Software Modules\tmodRegistry\tObterValorString\t"
              "Error Number = 5 | Description = Invalid procedure call or argument");
    EXPECT_EQ(texts(lines[1]), "Brevo Software\tMenu\tfrmLogin\tLogin\tlinha  quebrada com tab");
}

TEST_F(ErrorReporting, SecretsNeverReachTheLog) {
    struct Case {
        const char* description;
        const char* logged;
    } cases[] = {
        {"Provider=SQLOLEDB.1;User ID=sa;Password=segredo;Initial Catalog=ZUR",
         "Provider=SQLOLEDB.1;User ID=sa;Password=***;Initial Catalog=ZUR"},
        {"PWD = abc;Server=x", "PWD = ***;Server=x"},
        {"login falhou: password=segredo até ao fim", "login falhou: password=***"},
        {"dtPassword=xyz", "dtPassword=***"},
        {"Senha=1234;", "Senha=***;"},
        {"Error Number = 3 | Description = sem segredo", "Error Number = 3 | Description = sem segredo"},
    };
    // The value after a password key (Password, PWD, password, dtPassword, Senha) becomes ***, up
    // to the next ';' or the end of the text. With no ';', "password=segredo até ao fim" loses
    // everything after '='. Spaces around '=' are kept.
    for (const Case& c : cases) report("P", "G", "O", "Proc", QString::fromUtf8(c.description));
    // The procedure text is masked as well as the description.
    report("P", "G", "O", "pwd=nome", "x");  // any of the five texts
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(texts(lines[int(i)]), QByteArray("P\tG\tO\tProc\t") + cases[i].logged);
    EXPECT_EQ(texts(lines.last()), "P\tG\tO\tpwd=***\tx");
}

TEST_F(ErrorReporting, CheckReportsKeepsTheLastThousandLines) {
    QDir().mkpath(paths::commonDataFolder() + "/Tovel Software");
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1500; ++i) f.write(QByteArray::number(i) + "\tP\tG\tO\tProc\tD\n");
    f.close();
    ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "CheckReports"));
    QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines.first().startsWith("500\t"));
    EXPECT_TRUE(lines.last().startsWith("1499\t"));
    // One more report, and the oldest goes at the next check.
    report("P", "G", "O", "Proc", "nova");
    ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "CheckReports"));
    lines = logLines();
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines.first().startsWith("501\t"));
    EXPECT_TRUE(lines.last().endsWith("\tnova"));
    // A short log, or none at all, is left alone.
    QFile::remove(logFile());
    report("P", "G", "O", "Proc", "um");
    report("P", "G", "O", "Proc", "dois");
    ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "CheckReports"));
    EXPECT_EQ(logLines().size(), 2);
    QFile::remove(logFile());
    ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "CheckReports"));
    EXPECT_FALSE(QFile::exists(logFile()));
}

// The log stays bounded while the system runs, whatever repeats how often.
void writeLog(const QByteArray& bytes) {
    // Opened with Truncate, so the log holds exactly the given bytes before the report is made.
    QDir().mkpath(paths::commonDataFolder() + "/Tovel Software");
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
QByteArray readLog(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Gives the local time n seconds ago in the log's stamp format, so lines can be dated as if
// written earlier.
QByteArray at(int secondsAgo) {
    return QDateTime::currentDateTime().addSecs(-secondsAgo).toString("yyyy-MM-dd HH:mm:ss").toUtf8();
}

TEST_F(ErrorReporting, TheSameReportWithinAMinuteIsCountedOnItsLine) {
    // These three reports and the one two lines below fold into the first line as "4 vezes, a
    // última em <time>". The Timer1 report in between does not stop the fold, so a repeat is
    // matched against an earlier line, not only the last one.
    for (int i = 0; i < 3; ++i) report("P", "Menu", "frmMenu", "Timer2_Timer", "Error Number = 3 | Description = servidor");
    report("P", "Menu", "frmMenu", "Timer1_Timer", "Error Number = 3 | Description = servidor");  // another procedure
    report("P", "Menu", "frmMenu", "Timer2_Timer", "Error Number = 3 | Description = servidor");
    report("P", "Menu", "frmMenu", "Timer2_Timer", "Error Number = 4 | Description = outro");  // another error
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression counted("^P\\tMenu\\tfrmMenu\\tTimer2_Timer\\tError Number = 3 \\| Description = "
                                     "servidor\\t4 vezes, a última em \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(counted.match(QString::fromUtf8(texts(lines[0]))).hasMatch()) << lines[0].constData();
    EXPECT_EQ(texts(lines[1]), "P\tMenu\tfrmMenu\tTimer1_Timer\tError Number = 3 | Description = servidor");
    EXPECT_EQ(texts(lines[2]), "P\tMenu\tfrmMenu\tTimer2_Timer\tError Number = 4 | Description = outro");
}

// The minute is counted from the last time a report was seen. At 120 seconds ago, a new line is
// written. First seen 600 seconds ago but last seen 20 seconds ago, the count goes from 7 to 8 on
// the same line. Last seen 90 seconds ago, a new line is added and the counted line is left
// unchanged.
TEST_F(ErrorReporting, ARepeatAfterAMinuteIsANewLine) {
    struct Case {
        const char* name;
        QByteArray line;
        int lines;
        QByteArray first;
    } cases[] = {
        {"last seen two minutes ago", at(120) + "\tP\tG\tO\tProc\tD\n", 2, at(120) + "\tP\tG\tO\tProc\tD"},
        {"first seen long ago, last seen just now", at(600) + "\tP\tG\tO\tProc\tD\t7 vezes, a última em " + at(20) + "\n",
         1, ""},
        {"counted long ago", at(600) + "\tP\tG\tO\tProc\tD\t7 vezes, a última em " + at(90) + "\n", 2,
         at(600) + "\tP\tG\tO\tProc\tD\t7 vezes, a última em " + at(90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(c.line);
        report("P", "G", "O", "Proc", "D");
        const QList<QByteArray> lines = logLines();
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 2) {
            EXPECT_EQ(lines[0], c.first);
            EXPECT_EQ(texts(lines[1]), "P\tG\tO\tProc\tD");
        } else {
            // left(19) is the "yyyy-MM-dd HH:mm:ss" stamp, so the folded line keeps its first time
            // while the count and the last time change.
            EXPECT_TRUE(lines[0].startsWith(c.line.left(19) + "\tP\tG\tO\tProc\tD\t8 vezes, a última em "))
                << lines[0].constData();
        }
    }
}

TEST_F(ErrorReporting, PastOneMegabyteTheLogRotatesToOneOlderFile) {
    // The rotated file is the log's name with ".1" appended.
    const QString older = logFile() + ".1";
    QByteArray full;
    // Fills up to just under 1 MiB with lines an hour old, so none can fold with the new report.
    // The round line together with the new report takes the log past the bound.
    for (int i = 0; full.size() < 1024 * 1024 - 40; ++i) full += at(3600) + "\tP\tG\tO\tProc\tlinha " + QByteArray::number(i) + "\n";
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        writeLog(full + round + "\n");
        report("P", "G", "O", "Proc", "a que passa o limite");
        // The whole earlier log moves to the older file, and the new log holds only the report.
        // The second round shows that an existing older file is overwritten, so only one older
        // file is kept.
        EXPECT_EQ(readLog(older), full + round + "\n");  // the one before is replaced
        const QList<QByteArray> lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(texts(lines[0]), "P\tG\tO\tProc\ta que passa o limite");
    }
    // Under the bound nothing rotates.
    QFile::remove(older);
    // A thousand bytes stays far under the bound, so the report is added to this log and nothing
    // is rotated.
    writeLog(full.left(1000));
    report("P", "G", "O", "Proc", "pequena");
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_EQ(logLines().size(), full.left(1000).count('\n') + 1);
}

TEST_F(ErrorReporting, ReportsOfTheSharedModulesArriveThroughTheObjectLayer) {
    // The context fixes product, group and object. Each call adds the procedure and builds the
    // description as "Error Number = 70 | Description = Permission denied".
    sm::ErrorContext ctx{"Brevo Software", "Brevo Software Modules", "modRegistry"};
    sm::ReportError(ctx, "DefinirValorString", 70, "Permission denied");
    // Only one line results, so this number is dropped before it reaches the log.
    sm::ReportError(ctx, "DefinirValorString", 3709, "closed");  // not reported
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(texts(lines[0]),
              "Brevo Software\tBrevo Software Modules\tmodRegistry\tDefinirValorString\t"
              "Error Number = 70 | Description = Permission denied");
}

}  // namespace
