/*
 * Applies the permission rules through POSIX calls. isSharedFolder() reads a folder's mode bits;
 * newFileMode() and makeFolder() choose modes from it, and createFile() and tighten() apply them.
 * makeFolder() recurses upward before creating anything, so each missing level gets its mode from
 * its own parent.
 */
#include "platform/files/Modes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

bool isSharedFolder(const QString& folder) {
    struct stat st {};
    // stat() follows links. A missing path or one that is not a folder is not shared, which gives
    // new files 0600.
    if (::stat(native(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Both bits are needed: a setgid folder without group write, such as 02750, counts as not
    // shared.
    return (st.st_mode & S_ISGID) && (st.st_mode & S_IWGRP);
}

mode_t newFileMode(const QString& folder) { return isSharedFolder(folder) ? 0660 : 0600; }

bool makeFolder(const QString& path) {
    if (path.isEmpty()) return false;
    // A relative path is made absolute and cleaned, so the recursion climbs to the root, where the
    // parent equals the path and it stops.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir()) return true;
    const QString parent = folderOf(clean);
    if (parent != clean && !makeFolder(parent)) return false;
    const mode_t mode = isSharedFolder(parent) ? 02770 : 0700;
    // A folder another process made in between counts as success, but its mode is left as that
    // process set it.
    if (::mkdir(native(clean).constData(), mode) != 0) return errno == EEXIST && QFileInfo(clean).isDir();
    // The mode asked, whatever the process's umask.
    ::chmod(native(clean).constData(), mode);
    return true;
}

bool createFile(const QString& path, bool* existed) {
    if (existed) *existed = false;
    const QString folder = folderOf(path);
    if (!makeFolder(folder)) return false;
    const mode_t mode = newFileMode(folder);
    // O_EXCL and O_NOFOLLOW mean an existing file or a link is never opened here; an existing file
    // is handled in the failure branch.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno != EEXIST || !QFileInfo(path).isFile()) return false;
        if (existed) *existed = true;
        tighten(path);
        return true;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    return true;
}

void tighten(const QString& path) {
    struct stat st {};
    const QByteArray name = native(path);
    // lstat() does not follow a link, so only a regular file owned by the effective user is
    // changed.
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    const mode_t allowed = newFileMode(folderOf(path));
    const mode_t now = st.st_mode & 0777;
    // Bits are only taken away: 0644 in a folder that is not shared becomes 0600, and 0400 stays
    // 0400.
    if (now & ~allowed) ::chmod(name.constData(), now & allowed);
}

}  // namespace files
