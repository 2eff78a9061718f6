#include <gtest/gtest.h>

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
    static QLibrary library(testenv::programDir() + "/libSuite.so");
    static CreateFn fn = reinterpret_cast<CreateFn>(library.resolve("ComCreateObject"));
    return fn;
}

QString logFile() { return paths::commonDataFolder() + "/Tovel Software/Errors.log"; }

QList<QByteArray> logLines() {
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The five texts of a log line, without its time.
QByteArray texts(const QByteArray& line) { return line.mid(line.indexOf('\t') + 1); }

class ErrorReporting : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(factory(), nullptr);
        QDir(paths::commonDataFolder() + "/Tovel Software").removeRecursively();
        reporter.reset(factory()("ErrorReporting.General"));
        ASSERT_NE(reporter, nullptr);
    }
    void report(const QString& product, const QString& group, const QString& object,
                const QString& procedure, const QString& description) {
        ASSERT_TRUE(QMetaObject::invokeMethod(reporter.get(), "Report", Q_ARG(QString, product),
                                              Q_ARG(QString, group), Q_ARG(QString, object),
                                              Q_ARG(QString, procedure), Q_ARG(QString, description)));
    }
    std::unique_ptr<QObject> reporter;
};

TEST_F(ErrorReporting, ServesItsClassInAnyLetterCase) {
    for (const char* id : {"ErrorReporting.General", "errorreporting.general", "ERRORREPORTING.GENERAL"}) {
        std::unique_ptr<QObject> o(factory()(id));
        EXPECT_NE(o, nullptr) << id;
    }
    for (const char* id : {"ErrorReporting", "Brevo_Search", "", "ErrorReporting.General2"})
        EXPECT_EQ(factory()(id), nullptr) << id;
    EXPECT_EQ(factory()(nullptr), nullptr);
}

TEST_F(ErrorReporting, EachReportIsOneLineWithTimeAndFiveTexts) {
    report("Brevo Software", "Brevo Software Modules", "modRegistry", "ObterValorString",
           "Error Number = 5 | Description = Invalid procedure call or argument");
    report("Brevo Software", "Menu", "frmLogin", "Login", "linha\r\nquebrada\tcom tab");
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 2);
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
    for (const Case& c : cases) report("P", "G", "O", "Proc", QString::fromUtf8(c.description));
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

TEST_F(ErrorReporting, ReportsOfTheSharedModulesArriveThroughTheObjectLayer) {
    sm::ErrorContext ctx{"Brevo Software", "Brevo Software Modules", "modRegistry"};
    sm::ReportError(ctx, "DefinirValorString", 70, "Permission denied");
    sm::ReportError(ctx, "DefinirValorString", 3709, "closed");  // not reported
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(texts(lines[0]),
              "Brevo Software\tBrevo Software Modules\tmodRegistry\tDefinirValorString\t"
              "Error Number = 70 | Description = Permission denied");
}

}  // namespace
