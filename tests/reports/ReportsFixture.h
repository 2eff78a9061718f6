#pragma once
// What the reports tests share: a library logged in on an embedded database holding
// the small trial-balance ledger, a templates folder and a program folder of their
// own, the shell recording, boxes scripted and the error log emptied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Boxes.h"
#include "reports/General.h"
#include "reports/frmBalancete.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TrialBalanceFixture.h"

namespace reportsfix {

inline void resetModule() {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.close();
    m.LoggedIn = false;
    m.RegistryServer.clear();
    m.SessionUser.clear();
    m.SessionPassword.clear();
}

// The five connection values and the templates folder under a branch.
inline void writeSettings(const QString& branch, const ado::ConnectionValues& program, const QString& templates) {
    const QString key = sm::SettingsKey(branch);
    sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), program.securityInfo);
    sm::DefinirValorString(key, QStringLiteral("dtUser"), program.user);
    sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(program.password));
    sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), program.initialCatalog);
    sm::DefinirValorString(key, QStringLiteral("dtDataSource"), program.dataSource);
    sm::DefinirValorString(key, QStringLiteral("Templates"), templates);
}

// The templates folder set empty: in the registry (an empty text in the shadow file
// reads as no text there).
inline void emptyTemplatesSetting(const QString& branch) {
    reg::createKey(reg::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quendra\\") + branch);
    sm::DefinirValorString(sm::SettingsKey(branch), QStringLiteral("Templates"), QString(), true);
    sm::DefinirValorString(sm::SettingsKey(branch), QStringLiteral("Templates"), QString());
}

// Top-level windows of a kind that are still there (closed ones gone).
template <class W>
QList<W*> windows(const char* objectName) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<W*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(objectName))
            if (auto* typed = qobject_cast<W*>(w)) out << typed;
    return out;
}

inline void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ReportsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetUpDatabase(fixture::LoadTrialBalanceLedger); }
    // The suite's embedded database, holding what `load` writes.
    static void SetUpDatabase(void (*load)(ado::Connection&)) {
        com::addClassTable(testenv::programDir() + QStringLiteral("/classes.txt"));
        db_ = testdb::create(testdb::Engine::Embedded).release();
        ado::Connection c;
        c.open(db_->program);
        load(c);
    }
    static void TearDownTestSuite() {
        resetModule();
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(folders.isValid());
        QDir(folders.path()).mkpath(QStringLiteral("Templates"));
        QDir(folders.path()).mkpath(QStringLiteral("programa"));
        qputenv("CONTAB_PROGRAM_DIR", programFolder().toUtf8());
        QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/Balancete.doc"), templatePath());
        resetModule();
        writeSettings(QStringLiteral("Contabilidade"), db_->program, templatesFolder());
        ui::script::clear();
        reportlog::clear();
        shell::StartRecording();
    }
    void TearDown() override {
        closeAll();
        shell::StopRecording();
        qputenv("CONTAB_PROGRAM_DIR", testenv::programDir().toUtf8());
        resetModule();
    }

    // Logs the library in as the database's ordinary user.
    static bool login(mapas::General& g, const testdb::TestDatabase* db = nullptr) {
        if (!db) db = db_;
        return g.Login(db->user.user, sm::EncriptSerial(db->user.password));
    }
    // A logged-in library's settings window, loaded and shown.
    mapas::frmBalancete* settingsWindow(const testdb::TestDatabase* db = nullptr) {
        if (!login(general, db)) return nullptr;
        general.ShowBalancete();
        return general.BalanceteWindow();
    }
    void writeTemplate(const QByteArray& rtf) {
        QFile f(templatePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(rtf);
    }
    // A database of its own whose normal trial balance returns the rows of `query`, and
    // the library's settings pointed at it.
    std::unique_ptr<testdb::TestDatabase> cannedTrialBalance(const QString& query) {
        auto own = testdb::create(testdb::Engine::Embedded);
        ado::Connection c;
        c.open(own->program);
        QString body = query;
        body.replace(QLatin1Char('\''), QStringLiteral("''"));
        c.execute(QStringLiteral("UPDATE tbProcedures SET body = '%1' WHERE name = 'spGET_BALANCETE_NORMAL'").arg(body));
        writeSettings(QStringLiteral("Contabilidade"), own->program, templatesFolder());
        return own;
    }
    QString templatesFolder() const { return folders.path() + QStringLiteral("/Templates"); }
    QString templatePath() const { return templatesFolder() + QStringLiteral("/Balancete.doc"); }
    QString programFolder() const { return folders.path() + QStringLiteral("/programa"); }
    QString outputPath() const { return programFolder() + QStringLiteral("/Balancete.doc"); }
    QByteArray output() const {
        QFile f(outputPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static testdb::TestDatabase* db_;
    QTemporaryDir folders;
    mapas::General general;
};

inline testdb::TestDatabase* ReportsTest::db_ = nullptr;

}  // namespace reportsfix
