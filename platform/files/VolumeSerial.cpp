/*
 * Gives drive C a 32-bit serial: CONTAB_VOLUME_SERIAL when set, else the first machine-id file
 * that yields a nonzero fold; every other drive, and a machine with neither, gets 0.
 */
#include "platform/files/VolumeSerial.h"

#include <QFile>

namespace files {

qint32 serialFromMachineIdFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray id = file.readLine(256).trimmed();
    if (id.isEmpty()) return 0;
    // Fold every group of eight hex digits into one word, so any id length works.
    quint32 folded = 0;
    // Each eight-character chunk is read as hex and XORed in, a shorter last chunk as it stands:
    // "0000000100000002" folds to 1 ^ 2 = 3. One non-hex chunk makes the whole id give 0.
    for (qsizetype i = 0; i < id.size(); i += 8) {
        bool ok = false;
        const quint32 word = id.mid(i, 8).toUInt(&ok, 16);
        if (!ok) return 0;
        folded ^= word;
    }
    return static_cast<qint32>(folded);
}

qint32 volumeSerialNumber(QChar driveLetter) {
    if (driveLetter.toUpper() != QLatin1Char('C')) return 0;
    const QByteArray forced = qgetenv("CONTAB_VOLUME_SERIAL").trimmed();
    if (!forced.isEmpty()) {
        bool ok = false;
        const qint64 n = forced.toLongLong(&ok);
        // Both forms fit: 4294967295 passes through quint32 and comes out as -1.
        if (!ok || n < -2147483648LL || n > 4294967295LL) return 0;
        return static_cast<qint32>(static_cast<quint32>(n));
    }
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const qint32 serial = serialFromMachineIdFile(QString::fromLatin1(path));
        if (serial != 0) return serial;
    }
    return 0;
}

}  // namespace files
