#include "platform/ado/EmbeddedServer.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVariantHash>
#include <QPasswordDigestor>
#include <sodium.h>

#include <system_error>
#include <thread>

#include "platform/ado/Errors.h"
#include "platform/ado/ProcessMemory.h"
#include "platform/ado/SqliteEngine.h"
#include "platform/dates/Dates.h"
#include "platform/files/Modes.h"
#include "platform/paths/Paths.h"

namespace ado {
namespace {

// Password hashes: Argon2id (libsodium) at its interactive limits, stored in the
// standard encoded form that carries its own salt and parameters, so each login keeps
// the parameters it was hashed with. Logins of earlier versions keep a PBKDF2-SHA256
// hash with their salt and iteration count; both verify, and a login whose hash is not
// Argon2id at today's limits is hashed again at its next successful check.
constexpr int SaltBytes = 16;
constexpr int Pbkdf2Bytes = 32;

struct HashCost {
    unsigned long long ops;
    size_t memory;
};
HashCost& currentCost() {
    static HashCost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    return cost;
}

void needSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw sqlError(QStringLiteral("The password library cannot start."));
}

QByteArray hashPassword(const QString& password) {
    needSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), size_t(pw.size()), currentCost().ops,
                              currentCost().memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw sqlError(QStringLiteral("Not enough memory to hash the password."));
    return QByteArray(out);
}

bool isArgon2id(const QByteArray& hash) { return hash.startsWith("$argon2id$"); }

QByteArray derivePbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, Pbkdf2Bytes);
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A stored login's hash, as read from its row.
struct StoredHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;

    bool verifies(const QString& password) const {
        if (isArgon2id(hash)) {
            needSodium();
            const QByteArray pw = password.toUtf8();
            const QByteArray encoded = hash + '\0';
            return crypto_pwhash_str_verify(encoded.constData(), pw.constData(), size_t(pw.size())) == 0;
        }
        if (iterations <= 0 || salt.isEmpty()) return false;
        return sameBytes(derivePbkdf2(password, salt, iterations), hash);
    }
    // Weaker than today's cost (a hash of a higher cost keeps it).
    bool outdated() const {
        if (!isArgon2id(hash)) return true;
        // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$salt$hash"
        const QList<QByteArray> parts = hash.split('$');
        if (parts.size() != 6) return true;
        unsigned long long memoryKiB = 0, passes = 0;
        for (const QByteArray& p : parts[3].split(',')) {
            if (p.startsWith("m=")) memoryKiB = p.mid(2).toULongLong();
            if (p.startsWith("t=")) passes = p.mid(2).toULongLong();
        }
        return memoryKiB * 1024 < currentCost().memory || passes < currentCost().ops;
    }
};

// The time a check of an unknown name takes, so that it looks like a wrong password.
void verifyNothing(const QString& password) {
    static const StoredHash nothing{QByteArray(), hashPassword(QStringLiteral("-")), 0};
    nothing.verifies(password);
}

// The logins verified in this process: the name and an HMAC of the password and the
// stored hash under a random key of the process, never the password. A later check of
// the same password against the same stored hash is a fast compare; a changed password
// or hash is checked in full again. Every library keeps its own copy of this layer, so
// the memory lives where all the copies find it, on a hidden object of the application
// (gone with the process), and is used on the application's thread only (elsewhere
// every check is made in full). The logout forgets it all: a new key, no names.
class VerifiedLogins {
public:
    // Null off the application's thread, or without an application.
    static VerifiedLogins* forThisThread() {
        QObject* holder = processMemory(QStringLiteral("ado-verified-logins"));
        if (!holder) return nullptr;
        static VerifiedLogins memory;
        memory.holder_ = holder;
        if (memory.key().isEmpty()) memory.forget();
        return &memory;
    }

    QByteArray key() const { return holder_->property("key").toByteArray(); }

    static QByteArray mac(const QByteArray& key, const QString& nameKey, const QString& password,
                          const QByteArray& hash) {
        QByteArray text = nameKey.toUtf8();
        text += '\0';
        text += password.toUtf8();
        text += '\0';
        text += hash;
        QByteArray out(crypto_auth_hmacsha256_BYTES, '\0');
        crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
                               reinterpret_cast<const unsigned char*>(key.constData()));
        sodium_memzero(text.data(), size_t(text.size()));
        return out;
    }
    QByteArray mac(const QString& nameKey, const QString& password, const QByteArray& hash) const {
        return mac(key(), nameKey, password, hash);
    }
    bool known(const QString& nameKey, const QByteArray& mac) const {
        const QByteArray held = holder_->property("macs").toHash().value(nameKey).toByteArray();
        return held.size() == mac.size() && sodium_memcmp(held.constData(), mac.constData(), size_t(mac.size())) == 0;
    }
    void remember(const QString& nameKey, const QByteArray& mac) {
        QVariantHash macs = holder_->property("macs").toHash();
        macs.insert(nameKey, mac);
        holder_->setProperty("macs", macs);
    }
    // A new key, so that no result computed before (here or on a thread still running)
    // can match again, and no names.
    void forget() {
        needSodium();
        QByteArray key(crypto_auth_hmacsha256_KEYBYTES, '\0');
        crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(key.data()));
        holder_->setProperty("key", key);
        holder_->setProperty("macs", QVariant());
    }

    void countCheck() { holder_->setProperty("checks", checks() + 1); }
    int checks() const { return holder_->property("checks").toInt(); }

private:
    QObject* holder_ = nullptr;
};

QString key(const QString& name) { return name.toCaseFolded(); }

bool hasControl(const QString& s) {
    for (QChar c : s)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

// The logins file, opened for one call.
class Master {
public:
    explicit Master(bool create, const BusyWait& wait = {}) {
        const QString file = EmbeddedServer::masterFile();
        if (!create && !QFileInfo(file).isFile()) return;
        // The logins are this account's alone (or its group's, in a shared folder).
        if (create)
            files::createFile(file);
        else
            files::tighten(file);
        const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw sqlError(QStringLiteral("Cannot open the server's logins."));
        }
        busy_.usualMs = 15000;
        busy_.wait = wait;
        busy_.install(db_);
        exec("CREATE TABLE IF NOT EXISTS logins (name_key TEXT PRIMARY KEY, name TEXT NOT NULL, "
             "salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, "
             "is_admin INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS principals (database_name TEXT NOT NULL, kind TEXT NOT NULL, "
             "name_key TEXT NOT NULL, name TEXT NOT NULL, login TEXT, role TEXT, "
             "PRIMARY KEY (database_name, kind, name_key))");
    }
    ~Master() { sqlite3_close(db_); }
    bool isOpen() const { return db_ != nullptr; }

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() { throw sqliteError(db_); }

    // One statement with its values bound in order (QString, QByteArray or int).
    class Query {
    public:
        Query(Master& m, const char* sql, const QVariantList& values) : m_(m) {
            if (sqlite3_prepare_v2(m.db_, sql, -1, &st_, nullptr) != SQLITE_OK) m.fail();
            for (int i = 0; i < values.size(); ++i) {
                const QVariant& v = values[i];
                if (v.typeId() == QMetaType::QByteArray) {
                    const QByteArray b = v.toByteArray();
                    if (b.isEmpty())
                        sqlite3_bind_zeroblob(st_, i + 1, 0);
                    else
                        sqlite3_bind_blob(st_, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                } else if (v.typeId() == QMetaType::Int) {
                    sqlite3_bind_int(st_, i + 1, v.toInt());
                } else if (v.isNull()) {
                    sqlite3_bind_null(st_, i + 1);
                } else {
                    const QByteArray t = v.toString().toUtf8();
                    sqlite3_bind_text(st_, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
        }
        ~Query() { sqlite3_finalize(st_); }
        bool next() {
            const int rc = sqlite3_step(st_);
            if (rc == SQLITE_ROW) return true;
            if (rc != SQLITE_DONE) m_.fail();
            return false;
        }
        QByteArray blob(int i) const {
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, i)),
                              sqlite3_column_bytes(st_, i));
        }
        int integer(int i) const { return sqlite3_column_int(st_, i); }
        int changes() const { return sqlite3_changes(m_.db_); }

    private:
        Master& m_;
        sqlite3_stmt* st_ = nullptr;
    };

private:
    sqlite3* db_ = nullptr;
    BusyState busy_;
};

struct Login {
    bool found = false;
    bool admin = false;
    bool passwordMatches = false;
    bool checkedInFull = false;  // the password went through the hashing
    QByteArray hash;             // the stored hash it matched, as it stands now
};

bool sameMac(const QByteArray& a, const QByteArray& b) {
    return !a.isEmpty() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

}  // namespace

// A check started ahead (LoginCheckAhead) on a thread of its own, until the
// application's thread takes its result: the HMAC of the login, the password and the
// hash it matched, under the memory's key as it was when the check began.
struct PendingLoginCheck {
    std::thread worker;
    QByteArray mac;  // empty unless the password matched
    bool checkedInFull = false;
    bool taken = false;
};

namespace {

// The checks started ahead by this copy of the layer, by name; the application's thread
// alone reads and changes the table.
QHash<QString, PendingLoginCheck*>& pendingChecks() {
    static QHash<QString, PendingLoginCheck*> table;
    return table;
}

// The result of a check of the login started ahead, once its thread has ended; empty
// when none was started or its password did not match.
QByteArray takeAhead(const QString& nameKey, VerifiedLogins& memory) {
    PendingLoginCheck* p = pendingChecks().take(nameKey);
    if (!p) return {};
    if (p->worker.joinable()) p->worker.join();
    p->taken = true;
    if (p->checkedInFull) memory.countCheck();
    return p->mac;
}

Login findLogin(const QString& name, const QString& password, const BusyWait& wait = {}) {
    Login l;
    if (name.isEmpty()) return l;
    VerifiedLogins* memory = VerifiedLogins::forThisThread();
    // A check of this login started ahead ends first: it may have hashed the password
    // again, and the row is read after it.
    const QByteArray ahead = memory ? takeAhead(key(name), *memory) : QByteArray();
    Master m(false, wait);
    if (!m.isOpen()) return l;
    StoredHash stored;
    {
        Master::Query q(m, "SELECT salt, hash, iterations, is_admin FROM logins WHERE name_key = ?",
                        {key(name)});
        if (!q.next()) {
            verifyNothing(password);  // same time either way
            l.checkedInFull = true;
            if (memory) memory->countCheck();
            return l;
        }
        l.found = true;
        l.admin = q.integer(3) != 0;
        stored = {q.blob(0), q.blob(1), q.integer(2)};
    }
    if (password.isEmpty()) return l;
    if (memory) {
        // Remembered, or just checked ahead: the same password against the same hash.
        const QByteArray mac = memory->mac(key(name), password, stored.hash);
        if (memory->known(key(name), mac) || sameMac(ahead, mac)) {
            memory->remember(key(name), mac);
            l.passwordMatches = true;
            l.hash = stored.hash;
            return l;
        }
    }
    l.checkedInFull = true;
    if (memory) memory->countCheck();
    if (!stored.verifies(password)) return l;
    l.passwordMatches = true;
    if (stored.outdated()) {
        // Hashed again now that the password is known; a login that another process
        // changed meanwhile keeps its new hash. A failure leaves it for the next time.
        try {
            const QByteArray fresh = hashPassword(password);
            Master::Query u(m, "UPDATE logins SET salt = ?, hash = ?, iterations = 0 "
                               "WHERE name_key = ? AND hash = ?",
                            {QByteArray(), fresh, key(name), stored.hash});
            u.next();
            if (u.changes() > 0) stored.hash = fresh;
        } catch (const err::Error&) {
        }
    }
    l.hash = stored.hash;
    if (memory) memory->remember(key(name), memory->mac(key(name), password, stored.hash));
    return l;
}

void checkLoginName(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > 128 || hasControl(name))
        throw sqlError(QStringLiteral("'%1' is not a valid name.").arg(name));
}

void checkPassword(const QString& password) {
    if (password.isEmpty())
        throw sqlError(QStringLiteral("A login must have a password."));
}

QVariantList loginRow(const QString& name, const QString& password, int admin) {
    return {key(name), name, QByteArray(), hashPassword(password), 0, admin,
            dates::Text(dates::Now())};
}

const char* const InsertLogin =
    "INSERT INTO logins (name_key, name, salt, hash, iterations, is_admin, created) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

}  // namespace

EmbeddedServer::EmbeddedServer(QString adminName, QString adminPassword)
    : adminName_(std::move(adminName)), adminPassword_(std::move(adminPassword)) {}

QString EmbeddedServer::masterFile() {
    return paths::databaseFolder() + QStringLiteral("/master.sqlite");
}

QString EmbeddedServer::databaseFile(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.contains(QLatin1Char(':')) || hasControl(name) ||
        name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        return QString();
    return paths::databaseFolder() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

bool EmbeddedServer::checkLogin(const QString& name, const QString& password, const BusyWait& wait) {
    try {
        const Login l = findLogin(name, password, wait);
        return l.found && l.passwordMatches;
    } catch (const err::Error& e) {
        if (e.number() == err::DatabaseBusy) throw;
        return false;
    }
}

void EmbeddedServer::forgetVerifiedLogins() {
    if (VerifiedLogins* memory = VerifiedLogins::forThisThread()) memory->forget();
}

int EmbeddedServer::passwordChecks() {
    const VerifiedLogins* memory = VerifiedLogins::forThisThread();
    return memory ? memory->checks() : 0;
}

LoginCheckAhead::LoginCheckAhead(const ConnectionValues& values, const BusyWait& wait) {
    if (!isEmbedded(values.dataSource) || values.user.isEmpty() || values.password.isEmpty()) return;
    VerifiedLogins* memory = VerifiedLogins::forThisThread();
    if (!memory) return;
    nameKey_ = key(values.user);
    pending_ = std::make_unique<PendingLoginCheck>();
    try {
        // The thread gets copies of its own and no window to repaint while it waits.
        pending_->worker = std::thread([p = pending_.get(), name = values.user, password = values.password,
                                        threadWait = BusyWait{wait.milliseconds, {}}, macKey = memory->key()] {
            try {
                const Login l = findLogin(name, password, threadWait);  // off the application's thread: in full
                p->checkedInFull = l.checkedInFull;
                if (l.found && l.passwordMatches) p->mac = VerifiedLogins::mac(macKey, key(name), password, l.hash);
            } catch (...) {
                // The connection that wants the login checks it itself.
            }
        });
    } catch (const std::system_error&) {
        pending_.reset();  // no thread to be had: the login is checked when it is opened
        return;
    }
    pendingChecks().insert(nameKey_, pending_.get());
}

LoginCheckAhead::~LoginCheckAhead() {
    if (!pending_) return;
    if (pendingChecks().value(nameKey_) == pending_.get()) pendingChecks().remove(nameKey_);
    if (pending_->worker.joinable()) pending_->worker.join();
    if (!pending_->taken && pending_->checkedInFull)
        if (VerifiedLogins* memory = VerifiedLogins::forThisThread()) memory->countCheck();
}

void EmbeddedServer::setHashCostForMeasurement(bool minimal) {
    currentCost() = minimal ? HashCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}
                            : HashCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void EmbeddedServer::createAdministrator(const QString& name, const QString& password) {
    checkLoginName(name);
    checkPassword(password);
    Master m(true);
    m.exec("BEGIN IMMEDIATE");
    try {
        Master::Query q(m, "SELECT count(*) FROM logins WHERE is_admin <> 0", {});
        if (q.next() && q.integer(0) > 0)
            throw sqlError(QStringLiteral("The server has an administrator already."));
        Master::Query(m, InsertLogin, loginRow(name, password, 1)).next();
        m.exec("COMMIT");
    } catch (...) {
        m.exec("ROLLBACK");
        throw;
    }
}

bool EmbeddedServer::hasAdministrator() {
    Master m(false);
    if (!m.isOpen()) return false;
    Master::Query q(m, "SELECT count(*) FROM logins WHERE is_admin <> 0", {});
    return q.next() && q.integer(0) > 0;
}

void EmbeddedServer::requireAdmin() const {
    const Login l = findLogin(adminName_, adminPassword_);
    if (!l.found || !l.passwordMatches) throw loginError(adminName_);
    if (!l.admin)
        throw sqlError(QStringLiteral("User does not have permission to perform this action."));
}

void EmbeddedServer::createLogin(const QString& name, const QString& password) {
    requireAdmin();
    checkLoginName(name);
    checkPassword(password);
    Master m(true);
    Master::Query q(m, "INSERT OR IGNORE INTO logins (name_key, name, salt, hash, iterations, "
                       "is_admin, created) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    loginRow(name, password, 0));
    q.next();
    if (q.changes() == 0)
        throw sqlError(QStringLiteral("The server principal '%1' already exists.").arg(name));
}

void EmbeddedServer::dropLogin(const QString& name) {
    requireAdmin();
    Master m(true);
    Master::Query q(m, "DELETE FROM logins WHERE name_key = ? AND is_admin = 0", {key(name)});
    q.next();
    if (q.changes() == 0)
        throw sqlError(QStringLiteral("Cannot drop the login '%1', because it does not exist or "
                                      "you do not have permission.")
                           .arg(name));
}

void EmbeddedServer::changePassword(const QString& name, const QString& newPassword) {
    requireAdmin();
    checkPassword(newPassword);
    Master m(true);
    Master::Query q(m, "UPDATE logins SET salt = ?, hash = ?, iterations = 0 WHERE name_key = ?",
                    {QByteArray(), hashPassword(newPassword), key(name)});
    q.next();
    if (q.changes() == 0)
        throw sqlError(QStringLiteral("Cannot alter the login '%1', because it does not exist or "
                                      "you do not have permission.")
                           .arg(name));
}

bool EmbeddedServer::loginExists(const QString& name) const {
    requireAdmin();
    Master m(true);
    Master::Query q(m, "SELECT 1 FROM logins WHERE name_key = ?", {key(name)});
    return q.next();
}

void EmbeddedServer::createDatabase(const QString& name) {
    requireAdmin();
    const QString file = databaseFile(name);
    if (file.isEmpty())
        throw sqlError(QStringLiteral("'%1' is not a valid database name.").arg(name));
    bool existed = false;
    if (!files::createFile(file, &existed))
        throw sqlError(QStringLiteral("Cannot create the database '%1'.").arg(name));
    if (existed)
        throw sqlError(QStringLiteral("Database '%1' already exists. Choose a different "
                                      "database name.")
                           .arg(name));
}

void EmbeddedServer::dropDatabase(const QString& name) {
    requireAdmin();
    const QString file = databaseFile(name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw sqlError(QStringLiteral("Cannot drop the database '%1', because it does not exist "
                                      "or you do not have permission.")
                           .arg(name));
    if (!QFile::remove(file))
        throw sqlError(QStringLiteral("Cannot drop the database '%1'.").arg(name));
    for (const char* extra : {"-journal", "-wal", "-shm"}) QFile::remove(file + QLatin1String(extra));
    Master m(true);
    Master::Query(m, "DELETE FROM principals WHERE database_name = ?", {name}).next();
}

bool EmbeddedServer::databaseExists(const QString& name) const {
    requireAdmin();
    const QString file = databaseFile(name);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

void EmbeddedServer::addRole(const QString& database, const QString& role) {
    if (!databaseExists(database))
        throw sqlError(QStringLiteral("Database '%1' does not exist.").arg(database));
    checkLoginName(role);
    Master m(true);
    Master::Query q(m, "INSERT OR IGNORE INTO principals (database_name, kind, name_key, name) "
                       "VALUES (?, 'role', ?, ?)",
                    {database, key(role), role});
    q.next();
    if (q.changes() == 0)
        throw sqlError(QStringLiteral("User, group, or role '%1' already exists in the current "
                                      "database.")
                           .arg(role));
}

void EmbeddedServer::addUser(const QString& database, const QString& login,
                             const QString& userName, const QString& role) {
    if (!databaseExists(database))
        throw sqlError(QStringLiteral("Database '%1' does not exist.").arg(database));
    if (!loginExists(login))
        throw sqlError(QStringLiteral("'%1' is not a valid login or you do not have permission.")
                           .arg(login));
    const QString user = userName.isEmpty() ? login : userName;
    checkLoginName(user);
    Master m(true);
    Master::Query q(m, "INSERT OR IGNORE INTO principals (database_name, kind, name_key, name, "
                       "login, role) VALUES (?, 'user', ?, ?, ?, ?)",
                    {database, key(user), user, login, role.isEmpty() ? QVariant() : QVariant(role)});
    q.next();
    if (q.changes() == 0)
        throw sqlError(QStringLiteral("User, group, or role '%1' already exists in the current "
                                      "database.")
                           .arg(user));
}

bool EmbeddedServer::roleExists(const QString& database, const QString& role) const {
    requireAdmin();
    Master m(true);
    Master::Query q(m, "SELECT 1 FROM principals WHERE database_name = ? AND kind = 'role' "
                       "AND name_key = ?",
                    {database, key(role)});
    return q.next();
}

bool EmbeddedServer::userExists(const QString& database, const QString& userName) const {
    requireAdmin();
    Master m(true);
    Master::Query q(m, "SELECT 1 FROM principals WHERE database_name = ? AND kind = 'user' "
                       "AND name_key = ?",
                    {database, key(userName)});
    return q.next();
}

}  // namespace ado
