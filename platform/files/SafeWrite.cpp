#include "platform/files/SafeWrite.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Modes.h"

namespace files {
namespace {

struct Fault {
    std::mutex mutex;
    QString fileName;
    qint64 bytes = 0;
};

Fault& fault() {
    static Fault f;
    return f;
}

// How many bytes of a write to `path` may reach the disk; -1 for all.
qint64 allowedBytes(const QString& path) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.fileName.isEmpty() || QFileInfo(path).fileName() != f.fileName) return -1;
    return f.bytes;
}

bool fail(WriteError* error, int code) {
    if (error) {
        error->code = code;
        error->text = QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

// Writes everything, or stops as a full disk would where a test says so.
bool writeAll(int fd, const QByteArray& bytes, qint64 allowed, int& code) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    if (allowed >= 0 && allowed < left) left = allowed;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    if (allowed >= 0 && allowed < bytes.size()) {
        code = ENOSPC;
        return false;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool replaceFile(const QString& path, const QByteArray& bytes, WriteError* error,
                 const QString& temporaryStem) {
    const QString folder = QFileInfo(path).absolutePath();
    const mode_t mode = newFileMode(folder);
    const QString stem = (temporaryStem.isEmpty() ? path + QStringLiteral(".tmp") : temporaryStem) +
                         QLatin1Char('.') + QString::number(::getpid()) + QLatin1Char('.');
    static std::atomic<unsigned> counter{0};
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = stem + QString::number(counter++);
        fd = ::open(QFile::encodeName(temporary).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return fail(error, errno);
    }
    if (fd < 0) return fail(error, EEXIST);
    const QByteArray temp = QFile::encodeName(temporary);
    int code = 0;
    if (::fchmod(fd, mode) != 0)
        code = errno;
    else if (writeAll(fd, bytes, allowedBytes(path), code) && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp.constData());
        return fail(error, code);
    }
    syncFolder(folder);
    return true;
}

err::Error writeError(const QString& path, const WriteError& error) {
    const QString detail = QStringLiteral(" (%1: %2)").arg(QFileInfo(path).fileName(), error.text);
    if (error.code == ENOSPC || error.code == EDQUOT)
        return err::Error(61, QStringLiteral("Disk full") + detail);
    return err::Error(75, QStringLiteral("Path/File access error") + detail);
}

namespace testing {
void failWritesAfter(const QString& fileName, qint64 bytes) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.fileName = fileName;
    f.bytes = bytes;
}
}  // namespace testing

}  // namespace files
