#pragma once
// The machine's registry: a small file-backed store of keys holding text values, in the
// common data folder (registry.json). It offers what the settings store needs: the
// predefined root keys, open an existing key, query and set a text value, close.
// Key paths and value names compare without regard to case. Values hold 8-bit
// (windows-1252) text, as the 8-bit registry functions did.
//
// Normal operation never creates keys; createKey() is for the installer and the tests.
// Results are status codes, never exceptions.
#include <QString>
#include <QtGlobal>

namespace reg {

using Handle = quintptr;

// The predefined root keys.
constexpr Handle HKEY_CLASSES_ROOT = 0x80000000u;
constexpr Handle HKEY_CURRENT_USER = 0x80000001u;
constexpr Handle HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr Handle HKEY_USERS = 0x80000003u;
constexpr Handle HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr Handle HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr Handle HKEY_DYN_DATA = 0x80000006u;

// Status codes.
constexpr long Success = 0;
constexpr long NotFound = 2;        // no such key or value
constexpr long AccessDenied = 5;    // read-only store, or a key opened for reading only
constexpr long InvalidHandle = 6;
constexpr long Busy = 170;          // another process kept the store's lock past the bound
constexpr long MoreData = 234;      // the value does not fit the buffer
constexpr long BadDatabase = 1009;  // the store file is unreadable

enum class Access { Read, Write };

// The handle of a root key by its exact name ("HKEY_LOCAL_MACHINE"), or 0.
Handle predefinedRoot(const QString& name);

// Opens an existing key: `subKey` is a path under `root` ("SOFTWARE\Quendra\ZUR"),
// empty for the root itself.
long openKey(Handle root, const QString& subKey, Access access, Handle& key);
// Reads a text value as the 8-bit query did: `data` is the value followed by its
// terminating NUL and `bytes` its length; fails with MoreData when that length is
// larger than `bufferSize`.
long queryString(Handle key, const QString& name, QString& data, quint32& bytes,
                 quint32 bufferSize);
// Sets a text value (created when missing) in a key opened for writing.
long setString(Handle key, const QString& name, const QString& value);
long closeKey(Handle key);

// Installer and tests: creates a key and the keys above it.
bool createKey(Handle root, const QString& subKey);
// Tests: a read-only store refuses every change.
void setReadOnly(bool readOnly);

// The store file.
QString storeFile();

}  // namespace reg
