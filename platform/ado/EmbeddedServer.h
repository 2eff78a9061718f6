#pragma once
// The embedded engine's server-level side: its logins (kept in master.sqlite in the
// database folder, as names with Argon2id password hashes), its database files, and the
// roles and user mappings that a server would keep (accepted and kept, no other
// meaning here).
//
// Every administrative call runs as the administrator login given at construction and
// checks its password first: a wrong one throws err::LoginRefused, a login that is not
// the administrator throws err::SqlFailed. Refusals of the call itself (a login that
// exists already, an empty password, a bad name) throw err::SqlFailed.
#include <QString>
#include <memory>

#include "platform/ado/Connection.h"

namespace ado {

class EmbeddedServer {
public:
    EmbeddedServer(QString adminName, QString adminPassword);

    // First run: creates master.sqlite when missing and its administrator, an ordinary
    // login that may also administer. Refused once an administrator exists.
    static void createAdministrator(const QString& name, const QString& password);
    static bool hasAdministrator();

    void createLogin(const QString& name, const QString& password);
    void dropLogin(const QString& name);
    void changePassword(const QString& name, const QString& newPassword);
    bool loginExists(const QString& name) const;

    // An empty database file; its tables come from the scripts.
    void createDatabase(const QString& name);
    void dropDatabase(const QString& name);
    bool databaseExists(const QString& name) const;

    void addRole(const QString& database, const QString& role);
    void addUser(const QString& database, const QString& login, const QString& userName,
                 const QString& role = QString());
    bool roleExists(const QString& database, const QString& role) const;
    bool userExists(const QString& database, const QString& userName) const;

    // True when the login exists and the password is its own (names without regard to
    // case). Used when a connection opens. Throws err::DatabaseBusy when the logins are
    // held locked longer than `wait`. A login verified once is remembered by the
    // process (never its password), by every library in it, on the application's
    // thread: its next checks with the same password against the same stored hash are a
    // fast compare; any other password, or a hash changed since, is checked in full.
    static bool checkLogin(const QString& name, const QString& password, const BusyWait& wait = {});
    // The logout: every login verified in this process is checked in full again.
    static void forgetVerifiedLogins();
    // How many passwords this process has checked against their stored hash so far (a
    // remembered result taken instead is none); for measurements and tests.
    static int passwordChecks();
    // For measurements only: true hashes new and outdated passwords at libsodium's
    // minimum cost instead of its interactive limits (the cost of the hashing left out).
    static void setHashCostForMeasurement(bool minimal);
    // The file of a database, or an empty text when the name is not a plain database
    // name (path characters, control characters, the server's own "master").
    static QString databaseFile(const QString& name);
    static QString masterFile();

private:
    void requireAdmin() const;

    QString adminName_;
    QString adminPassword_;
};

struct PendingLoginCheck;

// A login's password checked on a thread of its own while the caller checks another
// one, so that the two checks' hashing overlaps (the login window: the user's own login,
// then the program's account). The next check of the same login on this thread (a
// connection opening with it) waits for that result and takes it only for the same
// password against the same stored hash; otherwise it checks in full, as ever. A result
// not taken when the object goes is dropped. Only for the embedded engine, on the
// application's thread; otherwise it does nothing. The password stays with the thread
// only while it checks.
class LoginCheckAhead {
public:
    // `wait` as for a connection's check; its `whileWaiting` is not run on the thread.
    explicit LoginCheckAhead(const ConnectionValues& values, const BusyWait& wait = {});
    ~LoginCheckAhead();
    LoginCheckAhead(const LoginCheckAhead&) = delete;
    LoginCheckAhead& operator=(const LoginCheckAhead&) = delete;

private:
    std::unique_ptr<PendingLoginCheck> pending_;
    QString nameKey_;
};

}  // namespace ado
