#pragma once
// Each session test gets a machine of its own: an empty program folder, an empty
// settings store, a manual clock for the timers and for WaitSeconds, and a fake process
// table, so that nothing waits for real time and no real process is ever ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/session/General.h"
#include "main/session/SessionValues.h"
#include "main/session/frmLogin.h"
#include "main/session/modGeneral.h"
#include "platform/com/Com.h"
#include "platform/files/AnsiText.h"
#include "platform/process/Process.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/TestEnvironment.h"

namespace sessiontest {

inline QString key(const QString& branch = QStringLiteral("Contabilidade")) {
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\") + branch;
}
inline QVariant setting(const QString& name, const QString& k = key()) {
    return sm::ObterValorString(k, name, QVariant());
}
inline void set(const QString& name, const QString& value, const QString& k = key()) {
    sm::DefinirValorString(k, name, value);
}
inline QString scrambled(const QString& plain) {
    return sm::EncriptSerial(plain, sm::Scrambler::MainProgram);
}

using testenv::FakeProcesses;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool once = [] {
            session::RegisterClasses();
            com::addClassTable(testenv::programDir() + QStringLiteral("/classes.txt"));
            return true;
        }();
        (void)once;
        machine_ = std::make_unique<QTemporaryDir>(testenv::root() + QStringLiteral("/machine-XXXXXX"));
        programFolder = machine_->path() + QStringLiteral("/program");
        QDir().mkpath(programFolder);
        QDir().mkpath(machine_->path() + QStringLiteral("/common"));
        // The embedded engine's logins and databases stay where the test databases are.
        qputenv("CONTAB_DATABASE_DIR", (testenv::root() + QStringLiteral("/common/Databases")).toUtf8());
        qputenv("CONTAB_PROGRAM_DIR", programFolder.toUtf8());
        qputenv("CONTAB_COMMON_DATA_DIR", (machine_->path() + QStringLiteral("/common")).toUtf8());
        ui::script::clear();
        resetSession();
        clock_ = std::make_unique<ui::ManualClock>();
        now_ = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
        session::SetClock([this] {
            ++clockReads;
            now_ = now_.addMSecs(250);  // every look at the clock moves it on
            return now_;
        });
        clockReads = 0;
        process::setTable(&processes);
        process::setSelfEnder([this] { ++selfEnded; });
    }

    void TearDown() override {
        for (QWidget* w : session::LoadedWindows()) {
            w->hide();
            w->deleteLater();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetSession();
        clock_.reset();
        session::SetClock({});
        process::setTable(nullptr);
        process::setSelfEnder({});
        qunsetenv("CONTAB_UPGRADE_ANSWER");
        qunsetenv("CONTAB_DATABASE_DIR");
        qputenv("CONTAB_PROGRAM_DIR", testenv::programDir().toUtf8());
        qputenv("CONTAB_COMMON_DATA_DIR", (testenv::root() + QStringLiteral("/common")).toUtf8());
    }

    static void resetSession() {
        session::SessionValues& s = session::Session();
        s.SqlServer.close();
        for (QString* v : {&s.RegistryServer, &s.dtSecurityInfo, &s.dtUser, &s.dtPassword,
                           &s.dtInitialCatalog, &s.dtDataSource, &s.SessionUser, &s.SessionPassword,
                           &s.LoginName, &s.WindowToActivate})
            v->clear();
        s.LoggedIn = false;
        s.NewVersionAnswered = true;  // no "Upgrades" question unless a test wants it
        for (auto& o : s.ModuleObjects) o.reset();
        for (auto& o : s.SearchObjects) o.reset();
        s.VersionCallback.reset();
        s.NotifyPopup.reset();
    }

    // Writes start.dat (one value a line).
    void writeStartDat(const QStringList& lines) {
        ASSERT_TRUE(files::writeAnsiLines(programFolder + QStringLiteral("/start.dat"), lines));
    }

    // The texts of the message boxes shown so far.
    static QStringList boxes() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out.append(s.text);
        return out;
    }

    QString programFolder;
    FakeProcesses processes;
    int selfEnded = 0;
    int clockReads = 0;
    std::unique_ptr<ui::ManualClock> clock_;

private:
    std::unique_ptr<QTemporaryDir> machine_;
    QDateTime now_;
};

}  // namespace sessiontest
