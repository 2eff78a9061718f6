#pragma once
// A read the user asked for, cut while it waits, as a server restarted under a waiting
// report cuts it: another connection holds tables locked (ACCESS EXCLUSIVE, which every
// read of them waits for), and a watcher on a thread of its own ends the server process
// of every connection to the same database that waits for a lock. The lock goes, and the
// watcher stops, with the object.
#include <QStringList>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/ado/Connection.h"
#include "tests/support/LostLinks.h"
#include "tests/support/TestDatabase.h"

namespace lostlinks {

class ReadCutWhileWaiting {
public:
    ReadCutWhileWaiting(const ado::ConnectionValues& program, const QStringList& tables) {
        holder_.open(program);
        holder_.beginWriteTrans();
        holder_.execute(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
        watcher_ = std::thread([this, catalog = program.initialCatalog] {
            try {
                ado::Connection admin;
                admin.open(testdb::serverAdmin());
                while (!stop_) {
                    ado::Recordset waiting = admin.openRecordset(
                        QStringLiteral("SELECT DISTINCT l.pid FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                       "WHERE NOT l.granted AND d.datname = ?"),
                        {catalog});
                    for (; !waiting.eof(); waiting.moveNext()) {
                        // Counted first: the waiting read may be told before the end returns.
                        ++ended_;
                        endBackend(waiting.value(0).toInt());
                    }
                    QThread::msleep(10);
                }
            } catch (...) {
                failed_ = true;
            }
        });
    }
    ~ReadCutWhileWaiting() {
        stop_ = true;
        watcher_.join();
        try {
            holder_.rollbackTrans();
        } catch (...) {
        }
    }
    ReadCutWhileWaiting(const ReadCutWhileWaiting&) = delete;
    ReadCutWhileWaiting& operator=(const ReadCutWhileWaiting&) = delete;

    // Server processes ended while they waited.
    int ended() const { return ended_; }
    bool watcherFailed() const { return failed_; }

private:
    ado::Connection holder_;
    std::thread watcher_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int> ended_{0};
};

}  // namespace lostlinks
