#pragma once
// Server profiles: named copies of the connection, folder and upgrade settings, kept
// as "<name>.rom" files in the program folder, one "key=value" line each (windows-1252,
// CR LF). A profile name is a plain file name: names with path characters are refused.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace profiles {

// The thirteen keys in the order the writer uses.
const QStringList& Keys();
// True for a name that can be a profile file name in the program folder.
bool IsValidName(const QString& name);
// "<program folder>/<name>.rom"; empty for an invalid name.
QString FilePath(const QString& name);
// File names ("Sede.rom", ...) of the program folder matching "*.rom", alphabetical.
QStringList ListFiles();
// The reading rule: recognised "key=value" lines in file order (a later line of the
// same key comes later); a line longer than 64 KiB is skipped and reported. False when
// the file does not exist or cannot be read.
bool Read(const QString& name, QList<QPair<QString, QString>>& lines);
// Writes the thirteen lines (values in Keys() order, passwords already scrambled),
// replacing the file whole. Throws err::Error for a value holding CR or LF and when the
// file cannot be written; the old file then stays as it was.
void Write(const QString& name, const QStringList& values);
// Copies a profile into the settings store under the program key (rows 10-13 under its
// "\Upgrade" sub-key), with or without dtFriendlyName. A missing file copies nothing.
void CopyToSettings(const QString& name, bool withFriendlyName);

}  // namespace profiles
