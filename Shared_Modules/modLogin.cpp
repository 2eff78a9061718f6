/*
 * Logs the library in by proving the caller's user on a connection of its own, then opening the
 * shared session connection with the program's credentials read from the settings. ModuleLogin
 * reads those settings through readConnectionSettings. ModuleGeneral's members read and write the
 * session state that every object of the library shares.
 */
#include "Shared_Modules/modLogin.h"

#include <memory>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Connection.h"

namespace sm {
namespace {

// Only the failures before the test connection are reported, by their text alone.
ErrorContext loginContext() {
    ErrorContext ctx{QStringLiteral("Empresas"), QStringLiteral("Empresa"), QStringLiteral("General")};
    ctx.numbered = false;
    ctx.reportBlank = true;
    return ctx;
}

// Step 3: the five connection values; false as soon as one is missing (Null).
bool readConnectionSettings(const QString& key, ado::ConnectionValues& program) {
    // A missing value comes back as an invalid QVariant; the reads stop at the first one missing,
    // in the order below.
    const auto read = [&key](const char* name, QString& into) {
        const QVariant v = ObterValorString(key, QString::fromLatin1(name), QVariant(), false);
        if (!v.isValid()) return false;
        into = v.toString();
        return true;
    };
    QString scrambled;
    if (!read("dtSecurityInfo", program.securityInfo) || !read("dtUser", program.user) ||
        !read("dtPassword", scrambled))
        return false;
    program.password = DencriptSerial(scrambled);
    return read("dtInitialCatalog", program.initialCatalog) &&
           read("dtDataSource", program.dataSource);
}

}  // namespace

bool ModuleLogin(const QString& user, const QString& scrambledPassword,
                 const std::function<void()>& beforeLoggedIn) {
    ModuleSession& m = Module();
    ado::ConnectionValues program;
    ado::ConnectionValues given;
    try {
        // Already logged in with the shared connection open: true at once, without testing the
        // given user.
        if (m.SqlServer.isOpen() && m.LoggedIn) return true;
        // The default server name stays in the session for later calls.
        if (m.RegistryServer.isEmpty()) m.RegistryServer = QStringLiteral("Contabilidade");
        if (!readConnectionSettings(SettingsKey(m.RegistryServer), program)) return false;
        // The test uses the program's server and catalog with the caller's user and password.
        given = program;
        given.user = user;
        given.password = DencriptSerial(scrambledPassword);
    } catch (const std::exception& e) {
        const auto d = Describe(e);
        ReportError(loginContext(), QStringLiteral("Login"), d.first, d.second);
        return false;
    }

    // From here on a failing step is passed over.
    auto test = std::make_unique<ado::Connection>();
    try {
        test->open(given);
    } catch (...) {
    }
    // Session fields are set only after this, so a refused user leaves the session as it was.
    if (!test->isOpen()) return false;

    m.SessionUser = user;
    m.SessionPassword = scrambledPassword;
    if (!m.SqlServer.isOpen()) {
        try {
            m.SqlServer.open(program);
        } catch (...) {
            // Logged in all the same: later work meets the closed connection (3709).
        }
    }
    if (beforeLoggedIn) {
        try {
            beforeLoggedIn();
        } catch (...) {
        }
    }
    // Set after beforeLoggedIn, so IsLoggedIn is still false while it runs.
    m.LoggedIn = true;
    try {
        test->close();
    } catch (...) {
    }
    return true;
}

bool IsLoggedIn() { return Module().LoggedIn; }

QString ModuleGeneral::RegistryServer() const { return Module().RegistryServer; }

void ModuleGeneral::setRegistryServer(const QString& value) { Module().RegistryServer = value; }

bool ModuleGeneral::Login(QString User, QString Password) { return ModuleLogin(User, Password); }

}  // namespace sm
