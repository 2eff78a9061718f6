#include "platform/shell/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shell {
namespace {

bool startDetached(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    // Keep the opener's chatter out of our own output.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

Starter& starter() {
    static Starter s = startDetached;
    return s;
}

struct Recording {
    bool on = false;
    QList<Request> requests;
};

Recording& recording() {
    static Recording r;
    return r;
}

// An address keeps its form; a plain file name that could pass for an option is made
// absolute (relative to the working folder when one is given).
QString argumentFor(const QString& target, const QString& workingDir) {
    const QUrl url(target, QUrl::StrictMode);
    const bool isAddress = url.isValid() && url.scheme().size() > 1;
    if (isAddress || !target.startsWith(QLatin1Char('-'))) return target;
    const QDir base(workingDir.isEmpty() ? QDir::currentPath() : workingDir);
    return QFileInfo(base, target).absoluteFilePath();
}

bool run(const Request& r) {
    if (r.target.trimmed().isEmpty()) return false;
    if (recording().on) {
        recording().requests.append(r);
        return true;
    }
    QStringList args;
    const QString program = ProgramFor(r, args);
    if (program.isEmpty()) return false;
    return starter()(program, args, r.workingDir);
}

}  // namespace

QString ProgramFor(const Request& r, QStringList& args) {
    args.clear();
    if (r.target.trimmed().isEmpty()) return QString();
    const QString arg = argumentFor(r.target, r.workingDir);
    if (r.verb == QLatin1String("open")) {
        args << arg;
        return QStringLiteral("xdg-open");
    }
    if (r.verb == QLatin1String("print")) {
        // Our documents are rich text, which a print queue would print as source: the
        // office suite prints them in its print mode; without it the document is opened
        // for the user to print.
        for (const char* office : {"soffice", "libreoffice"}) {
            const QString program = QStandardPaths::findExecutable(QLatin1String(office));
            if (program.isEmpty()) continue;
            args << QStringLiteral("-p") << arg;
            return program;
        }
        args << arg;
        return QStringLiteral("xdg-open");
    }
    return QString();
}

bool Open(const QString& target, const QString& workingDir) {
    return run(Request{QStringLiteral("open"), target, workingDir});
}

bool Print(const QString& file, const QString& workingDir) {
    return run(Request{QStringLiteral("print"), file, workingDir});
}

void SetStarter(Starter s) { starter() = s ? std::move(s) : Starter(startDetached); }

void StartRecording() {
    recording().on = true;
    recording().requests.clear();
}

void StopRecording() {
    recording().on = false;
    recording().requests.clear();
}

QList<Request> Recorded() { return recording().requests; }

}  // namespace shell
