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
    // process (never its password), by every library in it: its next checks are fast.
    static bool checkLogin(const QString& name, const QString& password, const BusyWait& wait = {});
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

}  // namespace ado
