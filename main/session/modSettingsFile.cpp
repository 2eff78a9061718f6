// start.dat: the copy of the program's settings that outlives the settings store.
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/files/AnsiText.h"
#include "platform/files/Modes.h"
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
const QString kProcedureGet = QStringLiteral("GetTrueLoginValues");

QString fileName() { return paths::programFolder() + QStringLiteral("/start.dat"); }

QString keyOf(const Line& l) {
    return l.upgrade ? ProgramKey() + QStringLiteral("\\Upgrade") : ProgramKey();
}

}  // namespace

bool GetTrueLoginValues() {
    ProgramKey();  // an empty branch becomes "Contabilidade" first
    const QString file = fileName();
    if (!QFile::exists(file)) return false;  // a first run: no report
    const sm::ErrorContext context = MenuContext(QStringLiteral("modGeneral"));
    return sm::guarded(context, kProcedureGet, false, [&] {
        files::tighten(file);  // it holds the scrambled passwords
        QStringList lines;
        QList<qsizetype> overlong;
        if (!files::readAnsiLines(file, lines, &overlong))
            throw err::accessError(QStringLiteral(" (%1)").arg(QFileInfo(file).fileName()));
        int i = 0;
        for (const Line& l : kLines) {
            if (i >= lines.size()) break;
            const qsizetype number = i;
            const QString value = lines[i++];
            // A line past the bound is no setting: the store keeps its value.
            if (overlong.contains(number)) {
                sm::ReportError(context, kProcedureGet, 75,
                                QStringLiteral("Line %1 of start.dat is longer than %2 bytes: not read")
                                    .arg(number + 1)
                                    .arg(files::MaxLineBytes));
                continue;
            }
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
        // Written beside the old file and renamed over it: a failure keeps the old one.
        files::WriteError error;
        if (!files::writeAnsiLines(fileName(), lines, &error)) throw files::writeError(fileName(), error);
    });
}

}  // namespace session
