#include "Shared_Modules/modRegistry.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <QStringList>
#include <cstdio>
#include <mutex>

#include "Shared_Modules/modDirectorios.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modFileExist.h"
#include "platform/files/AnsiText.h"
#include "platform/files/Modes.h"
#include "platform/registry/WriteLock.h"
#include "platform/ui/Boxes.h"

namespace sm {

std::function<void(const QString& text)> ShowFormatMessage = [](const QString& text) {
    ui::MessageBox(text, ui::OKOnly);
};

namespace {

const ErrorContext& context() {
    static const ErrorContext ctx{QStringLiteral("Brevo Software"),
                                  QStringLiteral("Brevo Software Modules"),
                                  QStringLiteral("modRegistry")};
    return ctx;
}

constexpr quint32 kQueryBuffer = 3500;
// A redirection chain longer than this, or one that comes back to a key it has
// visited, reads as a missing setting.
constexpr int kMaxRedirections = 32;
const QLatin1String kRedirection("SREF=");

QString shadowFolder() {
    return GetSpecialFolder(CSIDL_COMMON_APPDATA) + QStringLiteral("/Tovel Software");
}
QString shadowFile() { return shadowFolder() + QStringLiteral("/RegShadow.db"); }
// The shadow file's copies while it is rewritten: "RegShadow.tmp.<process id>.<n>".
QString shadowCopies() { return shadowFolder() + QStringLiteral("/RegShadow.tmp"); }

// As the 8-bit file will hold it: characters outside the code page become "?".
QString asStored(const QString& text) { return files::fromAnsi(files::toAnsi(text)); }

QString settingPrefix(const QString& key, const QString& valueName) {
    return asStored(key + QLatin1Char(':') + valueName + QLatin1Char('='));
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A setting the shadow file cannot hold: a line break would split it (and could forge
// another setting); a line past the bound would be refused by every read. Empty when
// the setting can be written.
QString unwritable(const QString& key, const QString& valueName, const QString& value) {
    if (hasLineBreak(key) || hasLineBreak(valueName) || hasLineBreak(value))
        return QStringLiteral("A line break in the setting %1:%2 (refused)").arg(key, valueName);
    if (files::toAnsi(settingPrefix(key, valueName) + value).size() > files::MaxLineBytes)
        return QStringLiteral("The setting %1:%2 is longer than %3 bytes (refused)")
            .arg(key, valueName)
            .arg(files::MaxLineBytes);
    return QString();
}

void reportOverlong(const QString& procedure, const QList<qsizetype>& overlong, const char* what) {
    for (qsizetype number : overlong)
        ReportError(context(), procedure, 75,
                    QStringLiteral("Line %1 of RegShadow.db is longer than %2 bytes: %3")
                        .arg(number + 1)
                        .arg(files::MaxLineBytes)
                        .arg(QLatin1String(what)));
}

// A write that gave up on the lock of `file` held by another process past the bound,
// named by its setting (never its value, which may be a password).
err::Error lockNotHad(const QString& file, const QString& key, const QString& valueName) {
    return err::permissionDenied(QString::fromUtf8(" (%1 está a ser escrito por um processo diferente): a definição %2:%3 "
                                                   "não foi gravada")
                                     .arg(file, key, valueName));
}

// Removes leading and trailing blanks (spaces only, nothing else).
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// Closes a registry key on every path.
struct KeyCloser {
    reg::Handle key = 0;
    ~KeyCloser() {
        if (key) reg::closeKey(key);
    }
};

// Writes of the shadow file never overlap: one thread at a time in this process, and a
// lock file beside the shadow file between processes. The lock covers the folder's
// writability probe too, whose probe file every process names alike. Re-entrant, so a
// write holds it across the check and the rewrite. A write waits while other writers
// take their turns (reg::WriteLock). The shadow file is never written unlocked: a
// write kept from the lock by a hung holder fails, and a folder that cannot hold the
// lock file counts as unusable. Once it has the lock, a write removes the copies of the
// shadow file that writers killed before their rename left behind.
class ShadowLock {
public:
    ShadowLock() : guard_(mutex()) {
        if (depth()++ > 0) return;
        // The folder is created first so the lock can stand in it.
        files::makeFolder(shadowFolder());
        file() = std::make_unique<reg::WriteLock>(shadowFolder() + QStringLiteral("/RegShadow.lock"));
        const reg::WriteLock::Result result = file()->take();
        if (result != reg::WriteLock::Result::Held) {
            busy() = result == reg::WriteLock::Result::HeldElsewhere;
            file().reset();
            return;
        }
        file()->removeLeftCopies(shadowCopies());
    }
    ~ShadowLock() {
        if (--depth() == 0) {
            file().reset();
            busy() = false;
        }
    }
    bool held() const { return file() != nullptr; }
    // Another process kept one hold of the lock for longer than a write waits.
    bool heldElsewhere() const { return busy(); }

private:
    static bool& busy() {
        static bool b = false;
        return b;
    }
    static std::recursive_mutex& mutex() {
        static std::recursive_mutex m;
        return m;
    }
    static int& depth() {
        static int d = 0;
        return d;
    }
    static std::unique_ptr<reg::WriteLock>& file() {
        static std::unique_ptr<reg::WriteLock> f;
        return f;
    }
    std::lock_guard<std::recursive_mutex> guard_;
};

}  // namespace

reg::Handle ObterHandleChavePrincipal(const QString& RootName) {
    return guarded(context(), QStringLiteral("ObterHandleChavePrincipal"), reg::Handle(0),
                   [&] { return reg::predefinedRoot(RootName); });
}

ChaveFormatada FormatarChave(const QString& Key) {
    return guarded(context(), QStringLiteral("FormatarChave"), ChaveFormatada{}, [&] {
        ChaveFormatada result;
        if (!Key.startsWith(QLatin1String("HKEY_")) || Key.endsWith(QLatin1Char('\\'))) {
            if (ShowFormatMessage) ShowFormatMessage(QStringLiteral("Formato Incorrecto:\n\n") + Key);
            return result;
        }
        const qsizetype slash = Key.indexOf(QLatin1Char('\\'));
        const QString root = slash < 0 ? Key : Key.left(slash);
        result.SubKey = slash < 0 ? QString() : Key.mid(slash + 1);
        result.hKey = ObterHandleChavePrincipal(root);
        return result;
    });
}

QVariant ValorString(const QString& Key, const QString& ValueName) {
    QVariant result;  // Null
    try {
        const ChaveFormatada key = FormatarChave(Key);
        if (key.hKey == 0) return QVariant(QStringLiteral(""));
        KeyCloser open;
        if (reg::openKey(key.hKey, key.SubKey, reg::Access::Read, open.key) != reg::Success)
            return result;
        QString data;
        quint32 bytes = 0;
        if (reg::queryString(open.key, ValueName, data, bytes, kQueryBuffer) != reg::Success)
            return result;
        // The buffer holds the text and its NUL: trimming leaves trailing blanks in place.
        QString text = trimBlanks(data.left(bytes));
        if (!text.isEmpty()) text.chop(1);
        result = text;
    } catch (const std::exception& e) {
        const auto d = Describe(e);
        ReportError(context(), QStringLiteral("ValorString"), d.first, d.second);
    }
    return result;
}

QString LerRegShadow(const QString& Key, const QString& ValueName) {
    try {
        if (!FileExist(shadowFile())) return QString();
        QStringList lines;
        QList<qsizetype> overlong;
        if (!files::readAnsiLines(shadowFile(), lines, &overlong)) return QString();
        // A line past the bound stands as an empty line: it answers no setting.
        reportOverlong(QStringLiteral("LerRegShadow"), overlong, "not read");
        const QString prefix = settingPrefix(Key, ValueName);
        for (const QString& line : lines)
            if (line.startsWith(prefix)) return line.mid(prefix.size());
    } catch (...) {
    }
    return QString();
}

bool GravarRegShadow(const QString& Key, const QString& ValueName, const QString& Value) {
    try {
        const QString refused = unwritable(Key, ValueName, Value);
        if (!refused.isEmpty()) {
            ReportError(context(), QStringLiteral("GravarRegShadow"), err::InvalidArgument, refused);
            return false;
        }
        ShadowLock lock;
        if (lock.heldElsewhere())
            ReportError(context(), QStringLiteral("GravarRegShadow"),
                        lockNotHad(QStringLiteral("RegShadow.db"), Key, ValueName));
        if (!lock.held()) return false;

        const QString db = shadowFile();
        QStringList lines;
        QList<qsizetype> overlong;
        if (!QFile::exists(db) || !files::readAnsiLines(db, lines, &overlong)) return false;
        const QString prefix = settingPrefix(Key, ValueName);
        const QString newLine = prefix + asStored(Value);
        if (lines.contains(newLine)) return true;  // already there: the file stays untouched

        QStringList rewritten;
        bool replaced = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // A line past the bound is no setting (reads never answer it): it goes.
            if (overlong.contains(i)) continue;
            // Blank lines before the first setting would hide the whole file from reads.
            if (rewritten.isEmpty() && line.isEmpty()) continue;
            if (line.startsWith(prefix)) {
                rewritten << newLine;
                replaced = true;
            } else {
                rewritten << line;
            }
        }
        if (!replaced) rewritten << newLine;
        reportOverlong(QStringLiteral("GravarRegShadow"), overlong, "dropped");

        // The shadow file is replaced in one step, so a reader never sees half of it;
        // the temporary file is this process's own.
        files::WriteError error;
        if (!files::writeAnsiLines(db, rewritten, &error, shadowCopies())) {
            const err::Error e = files::writeError(db, error);
            ReportError(context(), QStringLiteral("GravarRegShadow"), e);
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool VerificarRegShadow() {
    try {
        const QString folder = shadowFolder();
        if (FileExist(shadowFile())) {
            files::tighten(shadowFile());
            return FolderWritable(folder);
        }
        files::makeFolder(folder);
        if (!FolderWritable(folder)) return false;
        // Created when missing; a present file (empty, or with a blank first line) is
        // left as it is, so a concurrent writer's lines are never truncated away.
        return files::createFile(shadowFile());
    } catch (...) {
        return false;
    }
}

QVariant ObterValorString(const QString& Key, const QString& ValueName, const QVariant& Default,
                          bool RegistryOnly) {
    QVariant result;  // Null
    try {
        if (!RegistryOnly) {
            const QString shadow = LerRegShadow(Key, ValueName);
            if (!shadow.isEmpty()) return shadow;  // never followed as a redirection
        }
        result = ValorString(Key, ValueName);
        QStringList visited{Key};
        while (result.isValid() && result.toString().startsWith(kRedirection)) {
            const QString target = result.toString().mid(kRedirection.size());
            if (visited.size() > kMaxRedirections || visited.contains(target, Qt::CaseInsensitive)) {
                result = QVariant();
                break;
            }
            visited << target;
            result = ValorString(target, ValueName);
        }
        if (!result.isValid()) {
            result = Default;
            if (Default.isValid()) GravarRegShadow(Key, ValueName, Default.toString());
        }
    } catch (const std::exception& e) {
        const auto d = Describe(e);
        ReportError(context(), QStringLiteral("ObterValorString"), d.first, d.second);
    }
    return result;
}

bool DefinirValorString(const QString& Key, const QString& ValueName, const QString& Value,
                        bool RegistryOnly) {
    return guarded(context(), QStringLiteral("DefinirValorString"), false, [&] {
        if (!RegistryOnly) {
            // A value no setting can hold is refused, not sent to the registry where the
            // shadow file's old line would still hide it.
            const QString refused = unwritable(Key, ValueName, Value);
            if (!refused.isEmpty()) throw err::Error(err::InvalidArgument, refused);
            ShadowLock lock;
            // Another process rewrites the shadow file and does not finish in time: the
            // write fails rather than going on unlocked.
            if (lock.heldElsewhere()) throw lockNotHad(QStringLiteral("RegShadow.db"), Key, ValueName);
            if (lock.held() && VerificarRegShadow() && GravarRegShadow(Key, ValueName, Value)) return true;
        }
        const ChaveFormatada key = FormatarChave(Key);
        if (key.hKey == 0) return false;
        KeyCloser open;
        if (reg::openKey(key.hKey, key.SubKey, reg::Access::Write, open.key) != reg::Success)
            return false;
        const long set = reg::setString(open.key, ValueName, Value);
        // Another process kept the registry's lock past the bound: the write fails, and
        // says so, as one kept from the shadow file does.
        if (set == reg::Busy) throw lockNotHad(QStringLiteral("o registo"), Key, ValueName);
        return set == reg::Success;
    });
}

}  // namespace sm
