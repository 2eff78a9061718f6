#pragma once
// The lock file that keeps a settings file to one writer at a time between processes.
//
// A writer waits while the lock's holder is a live process that makes progress: the
// lock changing hands, or taken again, is progress, however many writers come before.
// It gives up only on a holder that keeps one hold for longer than StuckHolderMs (a
// hung program): the write then answers False within that time instead of hanging.
// A lock whose holder is gone (no such process on this machine) is taken over at once;
// a live holder's lock is never taken from it, however slow its write.
#include <QLockFile>

namespace reg {

// How long one hold of the lock may last before a waiting writer gives up.
constexpr int StuckHolderMs = 10000;

// Takes `lock`. NoError when held; LockFailedError when another process kept one hold of
// it past `stuckHolderMs`; the lock file's other errors as they are.
QLockFile::LockError takeWriteLock(QLockFile& lock, int stuckHolderMs = StuckHolderMs);

}  // namespace reg
