#include "platform/shell/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace shell {
namespace {

// One started command, watched from the event loop until it ends (so that it never lingers
// as a zombie), its answer told once: from how it ended, or Opened once it has run past
// the bound. Its own timer re-arms only after a poll, so a box shown by the answer never
// sees the same poll again.
class Watch : public QObject {
public:
    Watch(pid_t pid, Answer answer, int openedAfterMs)
        : QObject(QCoreApplication::instance()), pid_(pid), answer_(std::move(answer)), openedAfter_(openedAfterMs) {
        since_.start();
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }

private:
    void poll() {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid_, &status, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid_ || r < 0) {
            // Ended. Reaped elsewhere (r < 0), how it ended is unknown: no failure is told.
            const bool failed = r == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            deleteLater();
            tell(failed ? Outcome::NotOpened : Outcome::Opened);
            return;
        }
        if (since_.elapsed() >= openedAfter_) tell(Outcome::Opened);
        // Quick while the answer is awaited; then only to reap the command in the end.
        timer_.start(told_ ? 1000 : 50);
    }
    void tell(Outcome o) {
        if (told_) return;
        told_ = true;
        const Answer answer = std::move(answer_);
        if (answer) answer(o);
    }

    pid_t pid_;
    Answer answer_;
    int openedAfter_;
    bool told_ = false;
    QElapsedTimer since_;
    QTimer timer_;
};

bool startWatched(const QString& program, const QStringList& args, const QString& workingDir,
                  const Answer& answer) {
    return StartWatched(program, args, workingDir, answer);
}

Starter& starter() {
    static Starter s = startWatched;
    return s;
}

struct Recording {
    bool on = false;
    Outcome outcome = Outcome::Opened;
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

bool run(const Request& r, const Answer& answer) {
    const auto refused = [&answer] {
        if (answer) answer(Outcome::NotOpened);
        return false;
    };
    if (r.target.trimmed().isEmpty()) return refused();
    if (recording().on) {
        recording().requests.append(r);
        if (answer) answer(recording().outcome);
        return true;
    }
    QStringList args;
    const QString program = ProgramFor(r, args);
    if (program.isEmpty()) return refused();
    return starter()(program, args, r.workingDir, answer);
}

}  // namespace

bool StartWatched(const QString& program, const QStringList& args, const QString& workingDir,
                  const Answer& answer, int openedAfterMs) {
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& a : args) texts.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingDir);

    // Nothing of ours reaches the command: no input or output, no open file of ours, no
    // signal settings, a session of its own.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    if (!workingDir.isEmpty()) posix_spawn_file_actions_addchdir_np(&files, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        if (answer) answer(Outcome::NotOpened);
        return false;
    }
    new Watch(pid, answer, openedAfterMs);
    return true;
}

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

bool Open(const QString& target, const QString& workingDir, const Answer& answer) {
    return run(Request{QStringLiteral("open"), target, workingDir}, answer);
}

bool Print(const QString& file, const QString& workingDir, const Answer& answer) {
    return run(Request{QStringLiteral("print"), file, workingDir}, answer);
}

void SetStarter(Starter s) { starter() = s ? std::move(s) : Starter(startWatched); }

void StartRecording(Outcome outcome) {
    recording().on = true;
    recording().outcome = outcome;
    recording().requests.clear();
}

void StopRecording() {
    recording().on = false;
    recording().requests.clear();
}

QList<Request> Recorded() { return recording().requests; }

}  // namespace shell
