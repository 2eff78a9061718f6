#include "platform/registry/WriteLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <sys/stat.h>

namespace reg {
namespace {

// One hold of the lock: its holder as the lock file names it, and the file itself (a
// lock taken again is a new file).
struct Hold {
    qint64 pid = 0;
    QString host;
    QString app;
    qint64 inode = -1;
    qint64 changedNs = -1;
    bool operator==(const Hold& o) const {
        return pid == o.pid && host == o.host && app == o.app && inode == o.inode && changedNs == o.changedNs;
    }
};

Hold holdOf(const QLockFile& lock) {
    Hold h;
    lock.getLockInfo(&h.pid, &h.host, &h.app);
    struct stat st {};
    if (::stat(QFile::encodeName(lock.fileName()).constData(), &st) == 0) {
        h.inode = qint64(st.st_ino);
        h.changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return h;
}

}  // namespace

QLockFile::LockError takeWriteLock(QLockFile& lock, int stuckHolderMs) {
    // No lock is stale by its age alone: only a holder that is gone loses it.
    lock.setStaleLockTime(0);
    Hold seen;
    QElapsedTimer held;
    held.start();
    for (bool first = true;; first = false) {
        if (lock.tryLock(0)) return QLockFile::NoError;
        if (lock.error() != QLockFile::LockFailedError) return lock.error();
        const Hold now = holdOf(lock);
        if (first || !(now == seen)) {
            seen = now;
            held.restart();
        } else if (held.elapsed() > stuckHolderMs) {
            return QLockFile::LockFailedError;
        }
        // Short waits of varying length: every waiting writer gets its turn soon after
        // the lock is let go, none keeps missing it.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(10));
    }
}

}  // namespace reg
