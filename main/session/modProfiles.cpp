/*
 * Reads and writes server profile files and copies them into the settings store. Keys() fixes both
 * the line order Write produces and the keys Read recognises. FilePath checks a name with
 * IsValidName and resolves it in the program folder. It falls back on ListFiles when the extension
 * is written in other letter case. Read feeds CopyToSettings, which sends the four upgrade keys to
 * the program key's Upgrade sub-key and the rest to the program key itself.
 */
#include "main/session/modProfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/files/Modes.h"
#include "platform/paths/Paths.h"

namespace profiles {
namespace {

// Keys kept under the program key's "\Upgrade" sub-key.
bool underUpgrade(const QString& key) {
    // These are the last four entries of Keys().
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
    // Refuses empty names, the two directory names and any name holding a slash, backslash or
    // control character, so a profile cannot point outside the program folder.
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
    // With no file found the exact path is still returned, ready for a write.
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
    // An invalid name and a missing file both give false, with `lines` left empty.
    if (path.isEmpty() || !QFile::exists(path)) return false;
    files::tighten(path);  // it holds the scrambled passwords
    QStringList text;
    QList<qsizetype> overlong;
    if (!files::readAnsiLines(path, text, &overlong)) return false;
    // A line past the bound is no setting: it is skipped and reported.
    for (qsizetype number : overlong)
        sm::ReportError(session::MenuContext(QStringLiteral("modProfiles")), QStringLiteral("Read"), 75,
                        QStringLiteral("Line %1 of %2 is longer than %3 bytes: not read")
                            .arg(number + 1)
                            .arg(QFileInfo(path).fileName())
                            .arg(files::MaxLineBytes));
    for (const QString& line : text) {
        for (const QString& key : Keys()) {
            // Lines that start with no known key followed by '=' are dropped. The value is
            // everything after that '=', so "dtUser=sa=1" gives "sa=1".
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
        throw err::Error(52, QString::fromUtf8("Nome ou número de ficheiro inválido"));
    QStringList lines;
    // Exactly thirteen lines are written; a value missing from `values` is written empty and extra
    // values are ignored.
    for (int i = 0; i < Keys().size(); ++i) {
        // A line break would end the line early and forge another setting after it.
        const QString value = values.value(i);
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            throw err::Error(err::InvalidArgument,
                             QStringLiteral("O valor de %1 não pode ter mudanças de linha.").arg(Keys()[i]));
        lines.append(Keys()[i] + QLatin1Char('=') + value);
    }
    // Written beside the old file and renamed over it: a failure keeps the old one.
    files::WriteError error;
    // Any write failure is thrown as the error built from the path and the failure details.
    if (!files::writeAnsiLines(path, lines, &error)) throw files::writeError(path, error);
}

void CopyToSettings(const QString& name, bool withFriendlyName) {
    QList<QPair<QString, QString>> lines;
    if (!Read(name, lines)) return;
    const QString key = session::ProgramKey();
    for (const auto& l : lines) {
        // dtFriendlyName is copied only when asked for.
        if (!withFriendlyName && l.first == QLatin1String("dtFriendlyName")) continue;
        // A key that appears twice is written twice, so the later line is the one written last.
        sm::DefinirValorString(underUpgrade(l.first) ? key + QStringLiteral("\\Upgrade") : key,
                               l.first, l.second);
    }
}

}  // namespace profiles
