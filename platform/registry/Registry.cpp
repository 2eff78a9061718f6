/*
 * Keeps every key as one JSON object reread from storeFile() on each call. Open keys are numbered
 * handles mapped in g_open to the key's stored spelling, while root handles resolve directly
 * without being opened. Every public function takes g_mutex first; reads then only load, but
 * changes go through change(), which also takes the file lock, reloads, edits and replaces the
 * file whole.
 */
#include "platform/registry/Registry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <mutex>

#include "platform/files/AnsiText.h"
#include "platform/files/Modes.h"
#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"
#include "platform/registry/WriteLock.h"

namespace reg {
namespace {

// The order must follow the HKEY constants, since a root's index is its handle minus
// HKEY_CLASSES_ROOT: HKEY_LOCAL_MACHINE, 0x80000002, is entry 2.
const char* const kRoots[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",
                              "HKEY_LOCAL_MACHINE",    "HKEY_USERS",
                              "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                              "HKEY_DYN_DATA"};

struct OpenKey {
    QString path;  // root name, "\" and the sub-key path
    Access access;
};

// In-process guard; the lock file guards against other processes.
std::mutex g_mutex;
std::map<Handle, OpenKey> g_open;
// Starts at 1 and only grows, so 0, which openKey hands back on failure, is never a valid handle.
Handle g_next = 1;
bool g_readOnly = false;

QString rootName(Handle root) {
    if (root < HKEY_CLASSES_ROOT || root > HKEY_DYN_DATA) return QString();
    return QString::fromLatin1(kRoots[root - HKEY_CLASSES_ROOT]);
}

// The store: {"<key path>": {"<value name>": "<text>", ...}, ...}.
long load(QJsonObject& keys) {
    QFile file(storeFile());
    if (!file.exists()) {
        keys = QJsonObject();
        return Success;
    }
    if (!file.open(QIODevice::ReadOnly)) return BadDatabase;
    files::tighten(storeFile());
    const QByteArray bytes = file.readAll();
    // A blank file reads as an empty store, as a missing one does; only text that fails to parse
    // or is not an object gives BadDatabase.
    if (bytes.trimmed().isEmpty()) {
        keys = QJsonObject();
        return Success;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return BadDatabase;
    keys = doc.object();
    return Success;
}

bool save(const QJsonObject& keys) {
    // Goes through replaceFile so a reader in another process sees the old store or the new one,
    // never half of either.
    return files::replaceFile(storeFile(), QJsonDocument(keys).toJson(QJsonDocument::Indented));
}

// The stored spelling of a key path, or empty when the key does not exist. Root keys
// always exist.
QString findKey(const QJsonObject& keys, const QString& path) {
    // A path without a backslash is a bare root name and is returned without looking at the store,
    // where roots are never kept.
    if (!path.contains(QLatin1Char('\\'))) return path;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.key().compare(path, Qt::CaseInsensitive) == 0) return it.key();
    return QString();
}

QString findValue(const QJsonObject& values, const QString& name) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    return QString();
}

// Root name and sub-key path joined; empty when the path is malformed.
QString keyPath(Handle root, const QString& subKey) {
    const QString name = rootName(root);
    if (name.isEmpty()) return QString();
    if (subKey.isEmpty()) return name;
    // A leading, trailing or doubled backslash makes an empty part, and the whole path is refused.
    const QStringList parts = subKey.split(QLatin1Char('\\'));
    for (const QString& part : parts)
        if (part.isEmpty()) return QString();
    return name + QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

// The path behind a handle: an open key or a root key itself.
bool pathOf(Handle key, OpenKey& open) {
    const auto it = g_open.find(key);
    if (it != g_open.end()) {
        open = it->second;
        return true;
    }
    const QString name = rootName(key);
    if (name.isEmpty()) return false;
    // Root handles need no openKey and count as opened for writing.
    open = OpenKey{name, Access::Write};
    return true;
}

// Runs a change of the store under both locks (WriteLock.h: how long it waits).
template <class F>
long change(F&& edit) {
    if (g_readOnly) return AccessDenied;
    // Made first so that the lock file can be created on a first run.
    files::makeFolder(paths::commonDataFolder());
    WriteLock lock(storeFile() + QStringLiteral(".lock"));
    switch (lock.take()) {
    case WriteLock::Result::Held:
        // The copies of the store that writers killed before their rename left behind.
        lock.removeLeftCopies(files::ReplacingFile::defaultStem(storeFile()));
        break;
    case WriteLock::Result::HeldElsewhere:
        return Busy;
    case WriteLock::Result::Unusable:
        return AccessDenied;
    }
    QJsonObject keys;
    // Reloaded under the lock, so the edit applies to what another process saved last, not to a
    // copy read before waiting.
    const long loaded = load(keys);
    if (loaded != Success) return loaded;
    const long edited = edit(keys);
    if (edited != Success) return edited;
    // Any failed save, a full disk included, is reported as AccessDenied.
    return save(keys) ? Success : AccessDenied;
}

}  // namespace

Handle predefinedRoot(const QString& name) {
    for (Handle h = HKEY_CLASSES_ROOT; h <= HKEY_DYN_DATA; ++h)
        if (name == QLatin1String(kRoots[h - HKEY_CLASSES_ROOT])) return h;
    return 0;
}

QString storeFile() { return paths::commonDataFolder() + QStringLiteral("/registry.json"); }

long openKey(Handle root, const QString& subKey, Access access, Handle& key) {
    std::lock_guard<std::mutex> guard(g_mutex);
    key = 0;
    const QString path = keyPath(root, subKey);
    // An unknown root gives InvalidHandle; a known root with a malformed sub-key gives NotFound.
    if (path.isEmpty()) return rootName(root).isEmpty() ? InvalidHandle : NotFound;
    if (access == Access::Write && g_readOnly) return AccessDenied;
    QJsonObject keys;
    const long loaded = load(keys);
    if (loaded != Success) return loaded;
    const QString stored = findKey(keys, path);
    if (stored.isEmpty()) return NotFound;
    // The handle keeps the stored spelling, so later lookups succeed whatever case the caller
    // used.
    key = g_next++;
    g_open[key] = OpenKey{stored, access};
    return Success;
}

long queryString(Handle key, const QString& name, QString& data, quint32& bytes,
                 quint32 bufferSize) {
    std::lock_guard<std::mutex> guard(g_mutex);
    data.clear();
    bytes = 0;
    OpenKey open;
    if (!pathOf(key, open)) return InvalidHandle;
    QJsonObject keys;
    const long loaded = load(keys);
    if (loaded != Success) return loaded;
    // Looked up again because another process may have changed the store since the key was opened.
    const QString stored = findKey(keys, open.path);
    if (stored.isEmpty()) return NotFound;
    const QJsonObject values = keys.value(stored).toObject();
    const QString valueName = findValue(values, name);
    // For an empty name (the default value), findValue returns empty whether or not it is there,
    // so the exact contains() check tells a stored value from a missing one.
    if (valueName.isEmpty() && !values.contains(name)) return NotFound;
    const QString value = values.value(valueName).toString();
    // Counted in 8-bit bytes plus the NUL: "café" needs 5, so a bufferSize of 4 gets MoreData with
    // bytes 5 and data left empty.
    const quint32 needed = static_cast<quint32>(files::toAnsi(value).size()) + 1;
    if (needed > bufferSize) {
        bytes = needed;
        return MoreData;
    }
    data = value + QChar(u'\0');
    bytes = needed;
    return Success;
}

long setString(Handle key, const QString& name, const QString& value) {
    std::lock_guard<std::mutex> guard(g_mutex);
    OpenKey open;
    if (!pathOf(key, open)) return InvalidHandle;
    // A key opened for reading is refused before any lock or disk access.
    if (open.access != Access::Write) return AccessDenied;
    // The 8-bit functions keep only what the code page holds.
    const QString text = files::fromAnsi(files::toAnsi(value));
    return change([&](QJsonObject& keys) {
        const QString stored = findKey(keys, open.path);
        if (stored.isEmpty()) return NotFound;
        QJsonObject values = keys.value(stored).toObject();
        const QString existing = findValue(values, name);
        // An existing value keeps the spelling it was stored with; a new one takes the caller's.
        values.insert(existing.isEmpty() ? name : existing, text);
        keys.insert(stored, values);
        return Success;
    });
}

long closeKey(Handle key) {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Closing a root handle always succeeds; an unknown or already closed handle gives
    // InvalidHandle.
    if (!rootName(key).isEmpty()) return Success;
    return g_open.erase(key) ? Success : InvalidHandle;
}

bool createKey(Handle root, const QString& subKey) {
    std::lock_guard<std::mutex> guard(g_mutex);
    const QString path = keyPath(root, subKey);
    if (path.isEmpty()) return false;
    // Walks down from the root, adding each missing level: "SOFTWARE\A" under HKEY_LOCAL_MACHINE
    // checks HKEY_LOCAL_MACHINE\SOFTWARE, then HKEY_LOCAL_MACHINE\SOFTWARE\A. An empty sub-key
    // adds nothing but still saves.
    return change([&](QJsonObject& keys) {
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString prefix = parts.first();
        for (int i = 1; i < parts.size(); ++i) {
            prefix += QLatin1Char('\\') + parts[i];
            const QString stored = findKey(keys, prefix);
            if (stored.isEmpty()) {
                keys.insert(prefix, QJsonObject());
            } else {
                // Deeper levels then extend the stored spelling, so "Software\A" created where
                // "SOFTWARE" exists goes under "SOFTWARE".
                prefix = stored;  // keep the spelling the key was created with
            }
        }
        return Success;
    }) == Success;
}

void setReadOnly(bool readOnly) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_readOnly = readOnly;
}

}  // namespace reg
