#include "main/session/modProfiles.h"

#include <QDir>
#include <QFile>

#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/paths/Paths.h"

namespace profiles {
namespace {

// Keys kept under the program key's "\Upgrade" sub-key.
bool underUpgrade(const QString& key) {
    static const QStringList upgrade{QStringLiteral("Location"), QStringLiteral("LocationDefs"),
                                     QStringLiteral("Username"), QStringLiteral("Password")};
    return upgrade.contains(key);
}

}  // namespace

const QStringList& Keys() {
    static const QStringList keys{
        QStringLiteral("dtDataSource"),  QStringLiteral("dtInitialCatalog"),
        QStringLiteral("dtSecurityInfo"), QStringLiteral("dtUser"),
        QStringLiteral("dtPassword"),    QStringLiteral("dtFriendlyName"),
        QStringLiteral("Templates"),     QStringLiteral("UserTemplates"),
        QStringLiteral("ArquivoDocumental"), QStringLiteral("Location"),
        QStringLiteral("LocationDefs"),  QStringLiteral("Username"),
        QStringLiteral("Password")};
    return keys;
}

bool IsValidName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32) return false;
    return true;
}

QString FilePath(const QString& name) {
    if (!IsValidName(name)) return QString();
    const QDir dir(paths::programFolder());
    const QString exact = dir.absoluteFilePath(name + QStringLiteral(".rom"));
    if (QFile::exists(exact)) return exact;
    // The list shows "Sede.ROM" as Sede too: its extension is read in any case.
    for (const QString& f : ListFiles())
        if (f.size() == name.size() + 4 && f.startsWith(name)) return dir.absoluteFilePath(f);
    return exact;
}

QStringList ListFiles() {
    QDir dir(paths::programFolder());
    QStringList out;
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (f.endsWith(QStringLiteral(".rom"), Qt::CaseInsensitive)) out.append(f);
    return out;
}

bool Read(const QString& name, QList<QPair<QString, QString>>& lines) {
    lines.clear();
    const QString path = FilePath(name);
    if (path.isEmpty() || !QFile::exists(path)) return false;
    QStringList text;
    if (!files::readAnsiLines(path, text)) return false;
    for (const QString& line : text) {
        for (const QString& key : Keys()) {
            if (line.startsWith(key + QLatin1Char('='))) {
                lines.append({key, line.mid(key.size() + 1)});
                break;
            }
        }
    }
    return true;
}

void Write(const QString& name, const QStringList& values) {
    const QString path = FilePath(name);
    if (path.isEmpty())
        throw err::Error(52, QStringLiteral("Bad file name or number"));
    QStringList lines;
    for (int i = 0; i < Keys().size(); ++i) lines.append(Keys()[i] + QLatin1Char('=') + values.value(i));
    QFile::remove(path);
    if (!files::writeAnsiLines(path, lines))
        throw err::Error(75, QStringLiteral("Path/File access error"));
}

void CopyToSettings(const QString& name, bool withFriendlyName) {
    QList<QPair<QString, QString>> lines;
    if (!Read(name, lines)) return;
    const QString key = session::ProgramKey();
    for (const auto& l : lines) {
        if (!withFriendlyName && l.first == QLatin1String("dtFriendlyName")) continue;
        sm::DefinirValorString(underUpgrade(l.first) ? key + QStringLiteral("\\Upgrade") : key,
                               l.first, l.second);
    }
}

}  // namespace profiles
