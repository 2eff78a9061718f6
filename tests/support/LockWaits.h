#pragma once
// Whether a connection is waiting for a lock that another connection holds, told from
// another thread: on the server its backend has a lock not yet granted (pg_locks); the
// embedded engine calls the connection's busy wait back while it waits, which this
// installs on it.
#include <QString>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>

#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"

namespace testsupport {

// Asks `done` every 10 ms until it answers true or `milliseconds` have passed; its last
// answer.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (done()) return true;
        QThread::msleep(10);
    }
    return done();
}

class LockWaitWatch {
public:
    // On the watched connection's own thread, once it is open.
    void watch(ado::Connection& watched) {
        if (watched.dialect().isEmbedded()) {
            watched.setBusyWait(ado::BusyWait{0, [this] { busy_ = true; }});
        } else {
            pid_ = watched.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toLongLong();
        }
        watching_ = true;
    }
    bool watching() const { return watching_; }
    // The watched connection's usual busy wait again.
    void stop(ado::Connection& watched) {
        watching_ = false;
        if (watched.isOpen()) watched.setBusyWait({});
    }

    // On another thread, through `observer`, a connection of its own to the same server
    // (its transaction may be open: the lock table is read as it stands).
    bool waiting(ado::Connection& observer) const {
        if (!watching_) return false;
        if (busy_) return true;
        if (observer.dialect().isEmbedded() || pid_ == 0) return false;
        return observer.openRecordset(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = %1 AND NOT granted")
                                          .arg(pid_.load()))
                   .value(0)
                   .toInt() > 0;
    }

private:
    std::atomic<bool> watching_{false};
    std::atomic<bool> busy_{false};
    std::atomic<qint64> pid_{0};
};

}  // namespace testsupport
