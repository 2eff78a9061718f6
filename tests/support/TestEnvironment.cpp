#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <QTemporaryDir>
#include <memory>

#include "Shared_Modules/modErrors.h"
#include "platform/events/Application.h"
#include "platform/registry/WriteLock.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/TextFields.h"

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> g_root;
}

QString root() { return g_root ? g_root->path() : QString(); }
QString sourceDir() { return QStringLiteral(SOURCE_DIR); }
QString programDir() { return QStringLiteral(PROGRAM_DIR); }

void init(int& argc, char** argv) {
    // Offscreen, but for a test run on a display of its own (CONTAB_TEST_PLATFORM=xcb).
    const QByteArray platform = qgetenv("CONTAB_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/contab-test-XXXXXX");
    const QString r = g_root->path();
    QDir(r).mkpath("common");
    QDir(r).mkpath("desktop");
    qputenv("CONTAB_PROGRAM_DIR", programDir().toUtf8());
    qputenv("CONTAB_COMMON_DATA_DIR", (r + "/common").toUtf8());
    qputenv("CONTAB_DESKTOP_DIR", (r + "/desktop").toUtf8());
    qputenv("HOME", r.toUtf8());
    // An object server of this test program's own: it never meets the user's running
    // system, and the programs it starts find only each other (platform/process).
    if (qEnvironmentVariableIsEmpty("CONTAB_OBJECT_SERVER"))
        qputenv("CONTAB_OBJECT_SERVER", "contab-test-" + QByteArray::number(QCoreApplication::applicationPid()));
    static QApplication* app = new events::Application(argc, argv);
    (void)app;
    // The errors no handler took, told as the program tells them.
    sm::InstallUnhandledTeller(
        sm::ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Testes"), QStringLiteral("Teste")});
    // The text fields' and the date fields' rules, as the program installs them.
    ui::CleanTextFields();
    ui::TypeDatesWhole();
}

void startApart(QProcess& child, const QString& test, const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
}

bool startLockHolder(QProcess& holder, const QString& test, const QProcessEnvironment& extra) {
    startApart(holder, test, extra);
    if (!holder.waitForStarted(10000)) return false;
    QByteArray out;
    while (!out.contains("locked") && holder.waitForReadyRead(20000)) out += holder.readAllStandardOutput();
    return out.contains("locked");
}

void holdLock(const QString& lockFile) {
    reg::WriteLock lock(lockFile);
    if (lock.take() != reg::WriteLock::Result::Held) return;
    fputs("locked\n", stdout);
    fflush(stdout);
    char c;
    while (fread(&c, 1, 1, stdin) == 1) {  // until the caller ends it, or goes itself
    }
}

bool serverAvailable() { return !qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST"); }
bool serverRequired() { return !qEnvironmentVariableIsEmpty("CONTAB_REQUIRE_PG"); }

}  // namespace testenv
