#pragma once
// The "volume serial number" of a drive, as the password scrambler keys on it. This
// platform has no drive letters: drive C stands for the machine itself, whose number
// is folded from its machine id; other drives cannot be queried.
#include <QString>
#include <QtGlobal>

namespace files {

// A stable signed 32-bit number of the machine for drive "C" (any case); 0 for any
// other drive or when the machine has no id. CONTAB_VOLUME_SERIAL (a decimal number,
// signed 32-bit or its unsigned form) overrides it for every drive letter queried as C.
qint32 volumeSerialNumber(QChar driveLetter);

// The machine id in `path` (hex digits) folded to 32 bits; 0 when missing or unreadable.
qint32 serialFromMachineIdFile(const QString& path);

}  // namespace files
