#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "platform/ui/TextFields.h"

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> g_root;
}

QString root() { return g_root ? g_root->path() : QString(); }
QString sourceDir() { return QStringLiteral(SOURCE_DIR); }
QString programDir() { return QStringLiteral(PROGRAM_DIR); }

void init(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/contab-test-XXXXXX");
    const QString r = g_root->path();
    QDir(r).mkpath("common");
    QDir(r).mkpath("desktop");
    qputenv("CONTAB_PROGRAM_DIR", programDir().toUtf8());
    qputenv("CONTAB_COMMON_DATA_DIR", (r + "/common").toUtf8());
    qputenv("CONTAB_DESKTOP_DIR", (r + "/desktop").toUtf8());
    qputenv("HOME", r.toUtf8());
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // The text fields' rule, as the program installs it.
    ui::CleanTextFields();
}

bool serverAvailable() { return !qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST"); }
bool serverRequired() { return !qEnvironmentVariableIsEmpty("CONTAB_REQUIRE_PG"); }

}  // namespace testenv
