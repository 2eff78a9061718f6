#pragma once
// The lock file that keeps a settings file to one writer at a time between processes.
//
// The lock is the operating system's lock on the lock file (flock), which the system
// lets go when its holder ends in any way: a lock whose holder is gone is taken at once,
// whatever the file holds (a writer killed at the wrong moment may leave it empty or
// half written). The file itself stays. Its holder writes into it its process id and the
// number of its hold, one more than the hold before, so that waiting writers know one
// hold from the next, even when one process takes the lock again and again.
//
// A writer waits while the holder makes progress: a new hold, however many writers come
// before, or the holder waiting for the disk (a sync of a file under a heavy load of
// writes can take many seconds). It gives up only on one hold kept for longer than
// StuckHolderMs with no such sign (a hung or stopped program): the write then fails
// within about that time instead of hanging. That time is counted from the writer's own
// looks at the lock, a few milliseconds apart: a stretch in which it could not look (the
// machine suspended, its virtual processors stopped for a while) counts as one short
// interval, because the holder was stopped with it. A live holder's lock is never taken
// from it.
#include <QString>

namespace reg {

// How long one hold of the lock may last without progress before a waiting writer gives
// up.
constexpr int StuckHolderMs = 10000;

class WriteLock {
public:
    enum class Result {
        Held,           // the lock is this object's until release() or its end
        HeldElsewhere,  // another process kept one hold past the bound, without progress
        Unusable,       // the lock file cannot be made or opened (the folder's rights)
    };

    explicit WriteLock(QString fileName);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    Result take(int stuckHolderMs = StuckHolderMs);
    void release();
    // While the lock is this object's: removes the copies "<temporaryStem>.<process
    // id>.<n>" of the file it guards that their writers left behind (a writer killed
    // before its rename leaves its copy, as large as the file, and nothing else would
    // ever remove it). Every writer of that file makes its copy only while it holds this
    // lock and renames or removes it before it lets go, so while this process holds the
    // lock no other process is writing a copy: each copy found is a writer's that is
    // gone (its process ended, or no longer holds the lock), except those this process's
    // own writers have open (files::isBeingWritten), which stay. Nothing while the lock
    // is not held. How many were removed.
    int removeLeftCopies(const QString& temporaryStem) const;
    bool isHeld() const { return fd_ >= 0; }
    const QString& fileName() const { return fileName_; }

private:
    QString fileName_;
    int fd_ = -1;
};

}  // namespace reg
