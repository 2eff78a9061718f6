// start.dat: the copy of the program's settings that outlives the settings store.
#include <QFile>
#include <QStringList>

#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/files/AnsiText.h"
#include "platform/paths/Paths.h"

namespace session {
namespace {

struct Line {
    const char* name;
    bool upgrade;  // under the program key's "\Upgrade" sub-key
};

// The twelve values in file order.
const Line kLines[] = {
    {"dtDataSource", false}, {"dtInitialCatalog", false}, {"dtSecurityInfo", false},
    {"dtUser", false},       {"dtPassword", false},       {"Templates", false},
    {"Location", true},      {"LocationDefs", true},      {"Username", true},
    {"Password", true},      {"UserTemplates", false},    {"ArquivoDocumental", false},
};

const QString kNull = QStringLiteral("Null");

QString fileName() { return paths::programFolder() + QStringLiteral("/start.dat"); }

QString keyOf(const Line& l) {
    return l.upgrade ? ProgramKey() + QStringLiteral("\\Upgrade") : ProgramKey();
}

}  // namespace

bool GetTrueLoginValues() {
    ProgramKey();  // an empty branch becomes "Contabilidade" first
    const QString file = fileName();
    if (!QFile::exists(file)) return false;  // a first run: no report
    return sm::guarded(MenuContext(QStringLiteral("modGeneral")),
                       QStringLiteral("GetTrueLoginValues"), false, [&file] {
                           QStringList lines;
                           if (!files::readAnsiLines(file, lines))
                               throw err::Error(75, QStringLiteral("Path/File access error"));
                           int i = 0;
                           for (const Line& l : kLines) {
                               if (i >= lines.size()) break;
                               const QString value = lines[i++];
                               // "Null" was written for a setting the store lacked.
                               if (value == kNull) continue;
                               sm::DefinirValorString(keyOf(l), QString::fromLatin1(l.name), value);
                           }
                           return true;
                       });
}

void SetTrueLoginValues() {
    ProgramKey();
    sm::guarded(MenuContext(QStringLiteral("modGeneral")), QStringLiteral("SetTrueLoginValues"), [] {
        QStringList lines;
        for (const Line& l : kLines) {
            const QVariant v = sm::ObterValorString(keyOf(l), QString::fromLatin1(l.name), QVariant());
            lines.append(v.isValid() ? v.toString() : kNull);
        }
        if (!files::writeAnsiLines(fileName(), lines))
            throw err::Error(75, QStringLiteral("Path/File access error"));
    });
}

}  // namespace session
