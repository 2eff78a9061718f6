#include "platform/registry/WriteLock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Modes.h"
#include "platform/files/SafeWrite.h"

namespace reg {
namespace {

// What a lock file says of its hold: "<pid>\n<hold>\n". Anything else names no holder.
struct Record {
    qint64 pid = 0;
    quint64 hold = 0;
};

QByteArray readAll(int fd) {
    char buffer[128];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

Record parse(const QByteArray& text) {
    Record r;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || !lines[2].isEmpty()) return r;  // "<pid>\n<hold>\n" whole
    bool pidOk = false, holdOk = false;
    const qint64 pid = lines[0].toLongLong(&pidOk);
    const quint64 hold = lines[1].toULongLong(&holdOk);
    if (pidOk && holdOk && pid > 0) r = Record{pid, hold};
    return r;
}

// The state letter in a /proc stat file ('R' running, 'D' waiting for the disk, 'S'
// sleeping, 'T' stopped, ...); 0 when it cannot be read.
char stateIn(const QString& statFile) {
    QFile f(statFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.read(512);
    // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size()) return 0;
    return stat.at(close + 2);
}

// Whether a thread of process `pid` is waiting for the disk (a read, a write or a sync
// the system has not finished): whichever of its threads writes a setting.
bool waitingForTheDisk(qint64 pid) {
    if (pid <= 0) return false;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    if (stateIn(process + QStringLiteral("/stat")) == 'D') return true;
    const QStringList threads = QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& t : threads)
        if (stateIn(process + QStringLiteral("/task/") + t + QStringLiteral("/stat")) == 'D') return true;
    return false;
}

// Waits a few milliseconds, of varying length: every waiting writer gets its turn soon
// after the lock is let go, none keeps missing it.
void pause() { QThread::msleep(1 + QRandomGenerator::global()->bounded(10)); }

// The most that one interval between two looks at the lock counts towards a hold's time
// without progress. A look comes that late only when this process was held up, and the
// holder most likely with it (the machine suspended or its virtual processors stopped,
// a load that left no processor free): the holder could not progress either, so that
// time is not held against it.
constexpr qint64 kLongestLookMs = 100;

}  // namespace

WriteLock::WriteLock(QString fileName) : fileName_(std::move(fileName)) {}

WriteLock::~WriteLock() { release(); }

void WriteLock::release() {
    if (fd_ < 0) return;
    // Closing the file lets the lock go; the file stays for the next writer.
    ::close(fd_);
    fd_ = -1;
}

int WriteLock::removeLeftCopies(const QString& temporaryStem) const {
    if (fd_ < 0) return 0;
    const QFileInfo stem(temporaryStem);
    const QDir folder = stem.absoluteDir();
    // "<stem>.<process id>.<n>", as files::ReplacingFile names its copies.
    const QRegularExpression copy(QLatin1Char('^') + QRegularExpression::escape(stem.fileName()) +
                                  QStringLiteral("\\.[0-9]+\\.[0-9]+$"));
    int removed = 0;
    const QStringList names = folder.entryList({stem.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        if (!copy.match(name).hasMatch()) continue;
        // Named as its writer named it, so that this process's own open copies are known.
        const QString path = temporaryStem + name.mid(stem.fileName().size());
        if (files::isBeingWritten(path)) continue;
        if (::unlink(QFile::encodeName(path).constData()) == 0) ++removed;
    }
    return removed;
}

WriteLock::Result WriteLock::take(int stuckHolderMs) {
    if (fd_ >= 0) return Result::Held;
    const QByteArray path = QFile::encodeName(fileName_);
    const mode_t mode = files::newFileMode(QFileInfo(fileName_).absolutePath());
    QByteArray seen;
    bool first = true;
    qint64 stillMs = 0;  // how long the hold seen last has shown no progress
    QElapsedTimer sinceLook;
    sinceLook.start();
    for (;;) {
        // Made with the mode asked, whatever the process's umask; one already there (an
        // earlier version's, open to all) loses what it may not have.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            ::fchmod(fd, mode);
        } else if (errno == EEXIST) {
            fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: made again
            if (fd >= 0) files::tighten(fileName_);
        }
        if (fd < 0) return Result::Unusable;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The lock holds the file that was opened; another program may have removed
            // or replaced the name meanwhile. Only the file the name leads to now counts.
            struct stat held {}, named {};
            if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                const Record before = parse(readAll(fd));
                const QByteArray record = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                          QByteArray::number(before.hold + 1) + '\n';
                if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, record.constData(), size_t(record.size()), 0) == record.size()) {
                    fd_ = fd;
                    return Result::Held;
                }
                ::close(fd);
                return Result::Unusable;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            return Result::Unusable;
        }
        const QByteArray now = readAll(fd);
        ::close(fd);
        // Progress: another hold than the one seen last (its record changed), or its
        // holder waiting for the disk.
        const qint64 sinceLast = qMin(sinceLook.restart(), kLongestLookMs);
        if (first || now != seen || waitingForTheDisk(parse(now).pid)) {
            first = false;
            seen = now;
            stillMs = 0;
        } else if ((stillMs += sinceLast) > stuckHolderMs) {
            return Result::HeldElsewhere;
        }
        pause();
    }
}

}  // namespace reg
