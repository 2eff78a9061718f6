/*
 * Writes a file by creating a uniquely named temporary beside it, buffering bytes into it, syncing
 * it and renaming it over the target, so readers see either the old content or the new, whole.
 * ReplacingFile holds the descriptor, the buffer and the first error code. Calls go open(),
 * write() any number of times, then commit() or abort(); the destructor aborts. A process-wide set
 * records open temporaries for isBeingWritten(), and a Fault record lets tests cut writes short or
 * refuse folders. replaceFile() is the one-shot form, and writeError() turns a WriteError into the
 * system's error type.
 */
#include "platform/files/SafeWrite.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Modes.h"

namespace files {
namespace {

// Faults a test sets; an empty fileName or refusingFolder turns that fault off. Guarded by a mutex
// because tests may set them while writers run on other threads.
struct Fault {
    std::mutex mutex;
    QString fileName;
    qint64 bytes = 0;
    QString refusingFolder;
};

Fault& fault() {
    static Fault f;
    return f;
}

// How many bytes of a write to `path` may reach the disk; -1 for all.
qint64 allowedBytes(const QString& path) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Matched by file name alone, so a file of that name in any folder is limited.
    if (f.fileName.isEmpty() || QFileInfo(path).fileName() != f.fileName) return -1;
    return f.bytes;
}

// Whether a test has the folder refuse new files, as one without write permission does
// (the tests may run where permissions do not hold a writer back).
bool refusedByTest(const QString& folder) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    return !f.refusingFolder.isEmpty() && QFileInfo(folder).absoluteFilePath() == f.refusingFolder;
}

// The temporary files this process's writers have open.
struct Writing {
    std::mutex mutex;
    std::set<QString> paths;
};

Writing& writing() {
    static Writing* w = new Writing;  // kept to the very end: writers may outlive statics
    return *w;
}

void opened(const QString& path) {
    std::lock_guard<std::mutex> lock(writing().mutex);
    writing().paths.insert(path);
}

void closed(const QString& path) {
    std::lock_guard<std::mutex> lock(writing().mutex);
    writing().paths.erase(path);
}

// Always false, so a caller can return fail(...) directly.
bool fail(WriteError* error, int code) {
    if (error) {
        error->code = code;
        error->text = ReasonText(code);
    }
    return false;
}

// Writes everything, or stops as a full disk would where a test says so.
bool writeAll(int fd, const QByteArray& bytes, qint64 allowed, int& code) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    // The write is capped at the allowance: 1000 bytes with 300 allowed writes 300, then reports
    // ENOSPC below.
    if (allowed >= 0 && allowed < left) left = allowed;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            // An interrupted write is retried, and a partial write moves p on, so every byte up to
            // the cap is written.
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
    // Syncing the folder makes the rename itself durable; a failure is ignored because the rename
    // has already happened.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString ReasonText(int code) {
    switch (code) {
    case ENOTDIR: return QStringLiteral("não é uma pasta");
    // A file is written as a new file renamed over the old one: the folder refuses.
    case EACCES: case EPERM: return QStringLiteral("sem permissão para gravar na pasta");
    case EROFS: return QStringLiteral("a pasta só permite leitura");
    case ENOSPC: case EDQUOT: return QStringLiteral("disco cheio");
    case ENOENT: return QStringLiteral("a pasta não existe");
    case EBUSY: case ETXTBSY: return QStringLiteral("o ficheiro está em uso");
    case EISDIR: return QStringLiteral("existe uma pasta com esse nome");
    case ENAMETOOLONG: return QStringLiteral("nome demasiado longo");
    case EIO: return QStringLiteral("erro de leitura ou escrita no disco");
    case EMFILE: case ENFILE: return QStringLiteral("demasiados ficheiros abertos");
    case EEXIST: return QStringLiteral("já existe");
    // An unlisted code is shown by number, as "erro N do sistema".
    default: return QStringLiteral("erro %1 do sistema").arg(code);
    }
}

bool isBeingWritten(const QString& temporaryPath) {
    std::lock_guard<std::mutex> lock(writing().mutex);
    return writing().paths.count(temporaryPath) > 0;
}

QString ReplacingFile::defaultStem(const QString& path) { return path + QStringLiteral(".tmp"); }

ReplacingFile::ReplacingFile(const QString& path, const QString& temporaryStem)
    : path_(path), stem_(temporaryStem) {}

ReplacingFile::~ReplacingFile() { abort(); }

bool ReplacingFile::open(WriteError* error) {
    // A second open() drops any earlier temporary and resets the error and byte counts.
    abort();
    code_ = 0;
    written_ = 0;
    const QString folder = QFileInfo(path_).absolutePath();
    if (refusedByTest(folder)) return fail(error, EACCES);
    const mode_t mode = newFileMode(folder);
    // Names read like "x.cfg.tmp.4120.7": the process id keeps processes apart, and the atomic
    // counter keeps threads of one process apart.
    const QString stem = (stem_.isEmpty() ? defaultStem(path_) : stem_) + QLatin1Char('.') +
                         QString::number(::getpid()) + QLatin1Char('.');
    static std::atomic<unsigned> counter{0};
    // Up to 100 names are tried; only EEXIST moves on to the next, and any other error stops at
    // once.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QString name = stem + QString::number(counter++);
        fd_ = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     mode);
        if (fd_ >= 0) {
            temporary_ = name;
            opened(name);
        } else if (errno != EEXIST) return fail(error, errno);
    }
    if (fd_ < 0) return fail(error, EEXIST);
    // The mode given to open() is masked by the umask, so it is set again explicitly.
    if (::fchmod(fd_, mode) != 0) {
        const int code = errno;
        abort();
        return fail(error, code);
    }
    // The test allowance is read once per open and covers the whole file.
    allowed_ = allowedBytes(path_);
    return true;
}

// Bytes gathered before they go to the disk in one write.
constexpr qsizetype FlushAt = 1 << 20;

bool ReplacingFile::write(const QByteArray& bytes) {
    if (fd_ < 0 || code_ != 0) return false;
    // One buffer for the whole file, kept between writes: grown again from nothing at
    // each flush, a large document spent a third of its time copying its own rows.
    if (pending_.capacity() < FlushAt) pending_.reserve(FlushAt + FlushAt / 8);
    pending_.append(bytes);
    // The buffer goes to the disk once it reaches 1 MiB; below that a write just gathers.
    return pending_.size() < FlushAt || flush();
}

bool ReplacingFile::flush() {
    if (pending_.isEmpty()) return code_ == 0;
    // What is left of the allowance: 300 allowed with 200 already written leaves 100.
    const qint64 allowed = allowed_ < 0 ? -1 : qMax<qint64>(0, allowed_ - written_);
    // The buffer is emptied even on failure; code_ then makes every later write() and flush()
    // return false.
    if (writeAll(fd_, pending_, allowed, code_)) written_ += pending_.size();
    pending_.resize(0);  // the buffer stays for the next rows
    return code_ == 0;
}

bool ReplacingFile::commit(WriteError* error) {
    // A commit with no open file, after a failed open or a second commit, reports the kept code or
    // EBADF.
    if (fd_ < 0) return fail(error, code_ != 0 ? code_ : EBADF);
    // The first error wins: fsync runs only when the flush succeeded, and a close failure is
    // recorded only when nothing failed before it.
    if (flush() && ::fsync(fd_) != 0) code_ = errno;
    if (::close(fd_) != 0 && code_ == 0) code_ = errno;
    fd_ = -1;
    const QByteArray temp = QFile::encodeName(temporary_);
    // The rename replaces the target in one step, and only when every earlier step succeeded; on
    // any failure the temporary is removed and the old file stays.
    if (code_ == 0 && ::rename(temp.constData(), QFile::encodeName(path_).constData()) != 0) code_ = errno;
    if (code_ != 0) {
        ::unlink(temp.constData());
        closed(temporary_);
        temporary_.clear();
        return fail(error, code_);
    }
    closed(temporary_);
    temporary_.clear();
    syncFolder(QFileInfo(path_).absolutePath());
    return true;
}

void ReplacingFile::abort() {
    pending_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        closed(temporary_);
    }
    temporary_.clear();
}

bool replaceFile(const QString& path, const QByteArray& bytes, WriteError* error,
                 const QString& temporaryStem) {
    ReplacingFile file(path, temporaryStem);
    if (!file.open(error)) return false;
    // The result of write() is not needed here: an error stays in code_ and commit() reports it.
    file.write(bytes);
    return file.commit(error);
}

err::Error writeError(const QString& path, const WriteError& error) {
    const QString detail = QStringLiteral(" (%1: %2)").arg(QFileInfo(path).fileName(), error.text);
    // Full-disk and quota codes become diskFull, and every other code becomes accessError, with "
    // (name: reason)" as the detail.
    if (error.code == ENOSPC || error.code == EDQUOT) return err::diskFull(detail);
    return err::accessError(detail);
}

namespace testing {
void refuseNewFilesIn(const QString& folder) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Stored as an absolute path to match how refusedByTest() compares; an empty folder turns the
    // refusal off.
    f.refusingFolder = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
}

void failWritesAfter(const QString& fileName, qint64 bytes) {
    Fault& f = fault();
    std::lock_guard<std::mutex> lock(f.mutex);
    // An empty name turns the limit off. With 0 bytes, any non-empty write to that name ends in
    // ENOSPC, while an empty file still commits.
    f.fileName = fileName;
    f.bytes = bytes;
}
}  // namespace testing

}  // namespace files
