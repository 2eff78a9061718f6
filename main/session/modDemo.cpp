/*
 * Builds the demonstration database from script files and supplies the first-run defaults.
 * Password settings are read from the program key, descrambled, and fall back to built-in values
 * when absent; the read-only login's password is generated once and then stored. A script file is
 * decoded into lines, each line cleaned, the lines grouped into GO-separated batches by
 * BatchBuilder, and the batches run in order. The server-object helpers wrap each step so a
 * failure derived from std::exception is passed over.
 */
#include "main/session/modDemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/paths/Paths.h"

namespace demo {

QString Catalog() { return QStringLiteral("Seguros_brevo_Demo"); }
QString DataSource() { return QStringLiteral("(local)"); }
QString AdminName() { return QStringLiteral("sa"); }

// Only an absent value (an invalid QVariant) yields the fallback; a value that is present, even
// empty, is descrambled and returned.
QString SecretSetting(const QString& valueName, const QString& fallback) {
    const QVariant v = sm::ObterValorString(session::ProgramKey(), valueName);
    if (!v.isValid()) return fallback;
    return sm::DencriptSerial(v.toString(), sm::Scrambler::MainProgram);
}

void SetSecretSetting(const QString& valueName, const QString& value) {
    sm::DefinirValorString(session::ProgramKey(), valueName,
                           sm::EncriptSerial(value, sm::Scrambler::MainProgram));
}

QString ServerPassword() { return SecretSetting(QStringLiteral("DefaultPassword"), QStringLiteral("vurol")); }
QString AdminPassword() { return SecretSetting(QStringLiteral("DemoPassword"), QStringLiteral("kolp")); }
QString UpgradePassword() {
    return SecretSetting(QStringLiteral("DemoUpgradePassword"), QStringLiteral("5814"));
}

// An empty stored value counts as none, so a new password is generated and stored over it.
QString ReaderPassword() {
    const QString name = QStringLiteral("DemoReaderPassword");
    QString pw = SecretSetting(name, QString());
    if (!pw.isEmpty()) return pw;
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    // sizeof counts the terminating NUL, hence the - 1: the 56 characters give bounded(56),
    // indexes 0 to 55, never the NUL.
    for (int i = 0; i < 20; ++i)
        pw += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    // Stored scrambled, so later calls and later runs return the same 20 characters.
    SetSecretSetting(name, pw);
    return pw;
}

QString EngineFolder(const QString& dataSource) {
    return ado::isEmbedded(dataSource) ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

QString ScriptPath(const QString& engineFolder, int number) {
    return paths::programFolder() + QStringLiteral("/demos/%1/%2.sql").arg(engineFolder).arg(number);
}

bool ReadScriptLines(const QString& path, QStringList& lines) {
    lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // A decoding error makes the whole file be read again from its raw bytes through
    // files::fromAnsi, not only the faulty part.
    if (utf8.hasError()) text = files::fromAnsi(bytes);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    lines = text.split(lineEnd);
    // Only one trailing empty piece is dropped. Example: "a\nb\n" splits into "a", "b", "" and
    // gives 2 lines, while "a\n\n" keeps "a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return true;
}

QString CleanLine(const QString& line) {
    QString s = line;
    for (QChar& c : s)
        if (c.unicode() <= 31 || c.unicode() == 0xFE || c.unicode() == 0xFF) c = QLatin1Char(' ');
    return s;
}

namespace {
// A batch of nothing but "--" comments: a server takes it as nothing to do, which
// PostgreSQL reports as an empty query; it is not sent.
bool onlyComments(const QString& batch) {
    // Splits on CR LF because addLine joins a batch's lines with exactly that.
    for (const QString& line : batch.split(QStringLiteral("\r\n")))
        if (!line.trimmed().startsWith(QLatin1String("--"))) return false;
    return true;
}
}  // namespace

bool BatchBuilder::addLine(const QString& raw, QString& ready) {
    const QString line = CleanLine(raw);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) return false;
    if (trimmed.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
        // A GO with nothing gathered before it yields no batch.
        if (pending_.trimmed().isEmpty()) return false;
        ready = pending_;
        pending_.clear();
        // A comment-only batch is cleared here yet reported as not ready, so it is dropped.
        return !onlyComments(ready);
    }
    pending_ = pending_.isEmpty() ? line : pending_ + QStringLiteral("\r\n") + line;
    return false;
}

QString BatchBuilder::takeRest() {
    // The same rules as at a GO: blank or comment-only leftovers come back as an empty string.
    QString rest = pending_.trimmed().isEmpty() || onlyComments(pending_) ? QString() : pending_;
    pending_.clear();
    return rest;
}

// Example: "CREATE TABLE t (a int)", "GO", "", "INSERT INTO t VALUES (1)" gives two batches, the
// second taken by takeRest since no GO follows it.
QStringList Batches(const QStringList& lines) {
    QStringList out;
    BatchBuilder b;
    QString ready;
    for (const QString& l : lines)
        if (b.addLine(l, ready)) out << ready;
    const QString rest = b.takeRest();
    if (!rest.isEmpty()) out << rest;
    return out;
}

void RunScriptFile(ado::Connection& connection, const QString& path) {
    QStringList lines;
    if (!ReadScriptLines(path, lines))
        throw err::fileNotFound(QStringLiteral(": ") + path);
    // Every batch is split out before the first one runs; a batch that throws stops the rest.
    for (const QString& batch : Batches(lines)) ado::runBatch(connection, batch);
}

bool HoldsData(ado::Connection& connection) {
    // Only a database without the table has nothing loaded: that is asked of the
    // catalog, never read from a failure, which may be a lock held by another process.
    if (!connection.tableExists(QStringLiteral("tbVersao"))) return false;
    return connection.openRecordset(QStringLiteral("SELECT count(*) FROM tbVersao")).value(0).toLongLong() > 0;
}

namespace {
// Only exceptions derived from std::exception are swallowed; any other type still propagates to
// the caller.
template <class F>
void passOver(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}
}  // namespace

// Defaults bound to session helpers; callers may assign other functions in their place.
std::function<void(int)> Wait = [](int seconds) { session::WaitSeconds(seconds); };
std::function<void()> EndProgram = [] { session::TerminarProcesso(QStringLiteral("Tarvel.exe")); };

void EnsureAdministrator() {
    passOver([] {
        if (!ado::EmbeddedServer::hasAdministrator())
            ado::EmbeddedServer::createAdministrator(AdminName(), AdminPassword());
    });
}

// created becomes true only when createDatabase returns without throwing, so a database already
// there reports false.
bool CreateDatabase(const QString& admin, const QString& password) {
    bool created = false;
    passOver([&] {
        ado::EmbeddedServer(admin, password).createDatabase(Catalog());
        created = true;
    });
    return created;
}

void DropDatabase(const QString& admin, const QString& password) {
    passOver([&] { ado::EmbeddedServer(admin, password).dropDatabase(Catalog()); });
}

// Each of the four steps has its own passOver, so one failing does not stop the others. The server
// object is built outside them, so a failure in its constructor still propagates.
void AddServerObjects(const QString& admin, const QString& password) {
    ado::EmbeddedServer server(admin, password);
    passOver([&] { server.addRole(Catalog(), QStringLiteral("nao_faz_nada")); });
    passOver([&] { server.addRole(Catalog(), QStringLiteral("brevo_nothing")); });
    // No login without a password: the read-only login gets a generated one, kept
    // as a setting like the other passwords.
    const QString reader = QStringLiteral("datareader");
    passOver([&] {
        // The password is generated and stored only when the login has to be created.
        if (!server.loginExists(reader)) server.createLogin(reader, ReaderPassword());
    });
    // The user is given the db_denydatawriter role, which keeps it from writing data.
    passOver([&] { server.addUser(Catalog(), reader, reader, QStringLiteral("db_denydatawriter")); });
}

}  // namespace demo
