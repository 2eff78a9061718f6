#pragma once
// Each test of the first run gets a machine of its own: an empty program folder (with
// copies of the demonstration scripts where a test wants them), an empty settings store
// and an embedded engine without logins. Waits and the program's end are recorded, and
// the program sees a process table of the test's own: no real process is ever found or
// ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVector>
#include <QWidget>
#include <memory>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/desk/frmMainContactos.h"
#include "main/session/General.h"
#include "main/session/SessionValues.h"
#include "main/session/modDemo.h"
#include "main/session/frmInstallDemo.h"
#include "main/session/frmLogin.h"
#include "main/session/modGeneral.h"
#include "platform/ui/Twips.h"
#include "platform/com/Com.h"
#include "platform/ui/Boxes.h"
#include "platform/process/Process.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/TestEnvironment.h"

namespace firstrun {

inline QString settingsKey() { return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade"); }
inline QString upgradeKey() { return settingsKey() + QStringLiteral("\\Upgrade"); }
inline QVariant setting(const QString& name, bool upgrade = false) {
    return sm::ObterValorString(upgrade ? upgradeKey() : settingsKey(), name);
}
inline QString scrambled(const QString& plain) {
    return sm::EncriptSerial(plain, sm::Scrambler::MainProgram);
}

class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool once = [] {
            session::RegisterClasses();  // "Orvanta.General" served here, never started
            com::addClassTable(testenv::programDir() + QStringLiteral("/classes.txt"));
            return true;
        }();
        (void)once;
        machine_ = std::make_unique<QTemporaryDir>(testenv::root() + QStringLiteral("/machine-XXXXXX"));
        programFolder = machine_->path() + QStringLiteral("/program");
        QDir().mkpath(programFolder);
        QDir().mkpath(machine_->path() + QStringLiteral("/common"));
        qputenv("CONTAB_PROGRAM_DIR", programFolder.toUtf8());
        qputenv("CONTAB_COMMON_DATA_DIR", (machine_->path() + QStringLiteral("/common")).toUtf8());
        ui::script::clear();
        session::SessionValues& s = session::Session();
        s.RegistryServer.clear();
        s.dtDataSource.clear();
        s.dtInitialCatalog.clear();
        s.dtSecurityInfo.clear();
        s.dtUser.clear();
        s.dtPassword.clear();
        s.NewVersionAnswered = true;
        s.VersionCallback.reset();
        waits.clear();
        ended = 0;
        demo::Wait = [this](int seconds) { waits << seconds; };
        demo::EndProgram = [this] { ++ended; };
        process::setTable(&processes);
        process::setSelfEnder([this] { ++selfEnded; });
    }

    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->hide();
            w->deleteLater();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session::Session().SqlServer.close();
        process::setTable(nullptr);
        process::setSelfEnder({});
        qputenv("CONTAB_PROGRAM_DIR", testenv::programDir().toUtf8());
        qputenv("CONTAB_COMMON_DATA_DIR", (testenv::root() + QStringLiteral("/common")).toUtf8());
    }

    // Copies the build's demonstration scripts of one engine into the program folder.
    void copyDemoScripts(const QString& engine) {
        const QString to = programFolder + QStringLiteral("/demos/") + engine;
        QDir().mkpath(to);
        const QDir from(testenv::programDir() + QStringLiteral("/demos/") + engine);
        for (const QString& f : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(from.filePath(f), to + QLatin1Char('/') + f);
    }
    // Writes the build's class table into the program folder, its libraries named by
    // their full paths, as an installer would: a library loaded in the test reads the
    // program folder's table itself.
    void copyClassTable() {
        QFile from(testenv::programDir() + QStringLiteral("/classes.txt"));
        QFile to(programFolder + QStringLiteral("/classes.txt"));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly | QIODevice::Text) && to.open(QIODevice::WriteOnly | QIODevice::Text));
        for (const QByteArray& line : from.readAll().split('\n')) {
            QList<QByteArray> cols = line.split('\t');
            if (cols.size() < 3) continue;
            cols[2] = QDir(testenv::programDir()).absoluteFilePath(QString::fromUtf8(cols[2])).toUtf8();
            to.write(cols.join('\t') + '\n');
        }
    }
    // Writes one script of the embedded engine into the program folder.
    void writeScript(int number, const QByteArray& text) {
        const QString dir = programFolder + QStringLiteral("/demos/sqlite");
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/%1.sql").arg(number));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    template <class W>
    static void click(W* window, const char* name) {
        auto* b = window->template findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        b->click();
    }
    template <class W>
    static QLineEdit* field(W* window, const char* name) {
        auto* e = window->template findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    static QWidget* shownWindow(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        return nullptr;
    }
    // The login window's OK with a typed login, on the current settings.
    static void logIn(const QString& user, const QString& password) {
        session::frmLogin* login = session::frmLogin::Existing();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(login->isVisible());
        login->FXServidor->setCurrentIndex(login->FXServidor->count() - 1);  // current settings
        ASSERT_TRUE(login->FXServidor->currentText().startsWith(QStringLiteral("(Usar")));
        login->Text1->setText(user);
        login->Text2->setText(password);
        login->Command9_Click();
    }
    // The demonstration database of the embedded engine made by the first-run wizard, the
    // build's class table in the program folder, sa logged in: the main window is up.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void startOnTheDemonstration() {
        copyDemoScripts(QStringLiteral("sqlite"));
        copyClassTable();
        auto* wizard = new frmInstallDemo;
        wizard->show();
        click(wizard, "Command1");
        ASSERT_EQ(wizard->currentStep(), 4) << messages().join('\n').toStdString();
        click(wizard, "Command2");
        logIn(QStringLiteral("sa"), QStringLiteral("kolp"));
        ASSERT_NE(desk::MainWindow(), nullptr);
        ui::script::clear();
    }
    static QStringList messages() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.text;
        return out;
    }

    QString programFolder;
    QVector<int> waits;
    int ended = 0;
    testenv::FakeProcesses processes;
    int selfEnded = 0;  // the program ended itself through the process table

private:
    std::unique_ptr<QTemporaryDir> machine_;
};

}  // namespace firstrun
