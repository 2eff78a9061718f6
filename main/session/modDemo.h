#pragma once
// The demonstration database and the first-run defaults: the scripts of
// <program folder>/demos/<engine>/, read line by line into batches, and the built-in
// passwords, kept as settings (scrambled) whose defaults are the values the
// demonstration data was made with.
#include <QString>
#include <QStringList>
#include <functional>

namespace ado {
class Connection;
struct ConnectionValues;
}  // namespace ado

namespace demo {

// The demonstration database and the server it lives on (the embedded engine).
QString Catalog();     // "Seguros_brevo_Demo"
QString DataSource();  // "(local)"
// Its administrative login: the embedded engine's own, created on first use.
QString AdminName();   // "sa"

// A password setting of the program key, held scrambled; `fallback` when it is absent.
QString SecretSetting(const QString& valueName, const QString& fallback);
void SetSecretSetting(const QString& valueName, const QString& value);
// The built-in passwords of the first run.
QString ServerPassword();    // the server set-up wizard's pre-filled password
QString AdminPassword();     // the demonstration administrator's
QString UpgradePassword();   // the demonstration's upgrade account
QString ReaderPassword();    // the read-only login's, generated when first needed

// "sqlite" for the embedded engine, "postgres" for a server.
QString EngineFolder(const QString& dataSource);
// <program folder>/demos/<engine folder>/<number>.sql
QString ScriptPath(const QString& engineFolder, int number);

// The lines of a script: CR LF, a lone CR or a lone LF ends a line, and a last line
// without an end counts. UTF-8 text is read as such, anything else as windows-1252.
// False when the file cannot be read.
bool ReadScriptLines(const QString& path, QStringList& lines);
// Control characters (tab included) and the two highest 8-bit codes become blanks.
QString CleanLine(const QString& line);

// Gathers lines into batches: a line holding only GO (any case, blanks around it)
// ends a batch; blank lines never join one; the lines of a batch are joined by CR LF.
// A batch of nothing but "--" comment lines is not sent.
class BatchBuilder {
public:
    // True when the line ended a non-empty batch, which is then in `ready`.
    bool addLine(const QString& line, QString& ready);
    // The batch left at the end of a script (may be empty), and forgets it.
    QString takeRest();
    const QString& pending() const { return pending_; }

private:
    QString pending_;
};

// The batches of a script's lines, by the rules above (the last one without a GO).
QStringList Batches(const QStringList& lines);
// Runs a script file batch by batch. Throws err::Error at the first failure.
void RunScriptFile(ado::Connection& connection, const QString& path);
// True when the database already holds the demonstration data: the data script writes
// the database's version row last, so a row there means a load that finished, and
// the user may have worked on it since. Reloading would wipe that work. False only when
// the database has no version table; a database that cannot be read (held locked by
// another process, unreadable) throws err::Error rather than count as empty.
bool HoldsData(ado::Connection& connection);

// Waits while the windows stay alive (5 and 1 seconds in the build). Replaceable.
extern std::function<void(int seconds)> Wait;
// Ends every process of the program, this one included. Replaceable.
extern std::function<void()> EndProgram;

// Embedded engine: creates its administrator (AdminName, AdminPassword) when it has
// none. Failures are passed over: the connection test then finds the login refused.
void EnsureAdministrator();
// Creates an empty database through the administrator; failures are passed over. True
// only when this call created it (a database that was there already is not its own).
bool CreateDatabase(const QString& admin, const QString& password);
// Drops it; failures are passed over.
void DropDatabase(const QString& admin, const QString& password);
// The two roles and the read-only login with its user; failures are passed over.
void AddServerObjects(const QString& admin, const QString& password);

}  // namespace demo
