#pragma once
// The settings store: text values addressed by a full registry key text
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\Contabilidade") and a value name. Reads look in
// the machine's shadow file "Tovel Software/RegShadow.db" (common data folder) first,
// then in the registry, following registry values "SREF=<another key>". Writes go to
// the shadow file whenever it can be used, else to an existing registry key.
//
// Results are QVariants: an invalid QVariant is Null.
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/registry/Registry.h"

namespace sm {

// A key text split into its root key and the path under it.
struct ChaveFormatada {
    reg::Handle hKey = 0;  // 0: the key text was rejected or its root is unknown
    QString SubKey;
};

// Shows the "Formato Incorrecto:" message of a rejected key text: a message box with an
// OK button and the deliverable's title. Replaceable; empty shows nothing.
extern std::function<void(const QString& text)> ShowFormatMessage;

// The setting's text; else Default (written to the shadow file when not Null); the
// empty text when the shadow file has nothing and the key's root is unknown.
QVariant ObterValorString(const QString& Key, const QString& ValueName,
                          const QVariant& Default = QVariant(), bool RegistryOnly = false);
// True when written (to the shadow file, or else to an existing registry key). A write
// that gives up on a file another process keeps locked past the bound (reg::WriteLock)
// answers False and is reported with the setting's name, never its value.
bool DefinirValorString(const QString& Key, const QString& ValueName, const QString& Value,
                        bool RegistryOnly = false);

// The registry value's text: Null when the key or value cannot be read, the empty text
// when the root is not recognised. Leading blanks are dropped.
QVariant ValorString(const QString& Key, const QString& ValueName);
// True when the shadow file can be used (creating it, empty, when missing).
bool VerificarRegShadow();
// True when the shadow file holds the setting afterwards.
bool GravarRegShadow(const QString& Key, const QString& ValueName, const QString& Value);
// The shadow file's value; the empty text when absent.
QString LerRegShadow(const QString& Key, const QString& ValueName);
ChaveFormatada FormatarChave(const QString& Key);
// The predefined handle of a root key by its exact name, or 0.
reg::Handle ObterHandleChavePrincipal(const QString& RootName);

}  // namespace sm
