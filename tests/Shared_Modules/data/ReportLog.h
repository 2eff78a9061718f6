#pragma once
// The error reporter's log, as the tests read it: emptied before a test, then each
// report a line of tab-separated fields (time, product, group, object, procedure,
// description).
#include <QFile>
#include <QStringList>

#include "platform/paths/Paths.h"

namespace reportlog {

inline QString file() { return paths::commonDataFolder() + QStringLiteral("/Tovel Software/Errors.log"); }

inline void clear() { QFile::remove(file()); }

// Every report since clear(), without its time: "product|group|object|procedure|description".
inline QStringList reports() {
    QFile f(file());
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        fields.removeFirst();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace reportlog
