#pragma once
// A period closing that another workstation records while a write is inside its
// transaction, just past its closed-period test (sm::AfterClosedPeriodCheck): a second
// connection of its own, which waits for a lock at most 200 ms (on the server its
// lock_timeout, whose running out is lock_not_available, 55P03; in the embedded engine
// its busy wait), inserts the closing row as the programs that close periods do.
//
// While the write holds the closings, that insert must fail as busy and record nothing;
// once the write has committed, the same insert goes through.
//
// ClosingUnderway is the other order: the closing's transaction is open when the write
// begins, and commits while the write waits for it; the write must then see it.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <atomic>
#include <thread>

#include "Shared_Modules/modFechos.h"
#include "platform/ado/Connection.h"
#include "platform/error/Error.h"
#include "tests/support/LockWaits.h"

namespace testsupport {

class ClosingRace {
public:
    // `day`: the closing's date, "yyyy-MM-dd".
    ClosingRace(const ado::ConnectionValues& values, QString day) : day_(std::move(day)) {
        other_.open(values);
        other_.setBusyWait(ado::BusyWait{200, {}});
    }
    ~ClosingRace() { sm::AfterClosedPeriodCheck = nullptr; }

    // Every closed-period test of a write from now on tries the insert from inside the
    // write's transaction.
    void arm() {
        answers_.clear();
        sm::AfterClosedPeriodCheck = [this] { answers_ << insert(); };
    }
    void disarm() { sm::AfterClosedPeriodCheck = nullptr; }

    // How many closed-period tests the write made since arm().
    int tests() const { return int(answers_.size()); }
    // True when every insert tried from inside the write waited for it and gave up busy
    // (recording nothing).
    bool keptWaiting() const {
        for (long a : answers_)
            if (a != err::DatabaseBusy) return false;
        return !answers_.isEmpty();
    }
    // The inserts' answers since arm(): 0 when one recorded the closing, else its error's
    // number.
    const QList<long>& answers() const { return answers_; }

    // Records the closing now: 0, or the error's number.
    long insert() {
        try {
            other_.execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('%1 00:00:00', 0)").arg(day_));
            return 0;
        } catch (const err::Error& e) {
            return e.number();
        }
    }
    // Removes every closing (as a clean start for the next case).
    void clear() { other_.execute(QStringLiteral("DELETE FROM tbFechos")); }
    int closings() {
        ado::Recordset rs = other_.openRecordset(QStringLiteral("SELECT COUNT(*) FROM tbFechos"));
        return rs.value(0).toInt();
    }

private:
    QString day_;
    ado::Connection other_;
    QList<long> answers_;
};

// A closing that another workstation is recording when a write begins: on a connection
// and a thread of its own, its transaction is open with the closing row inserted (as the
// programs that close periods insert it) once the constructor returns. It commits as soon
// as the write's connection (`writer`, open, used by the caller's thread) waits for a lock,
// or after 20 s.
class ClosingUnderway {
public:
    // `day`: the closing's date, "yyyy-MM-dd".
    ClosingUnderway(const ado::ConnectionValues& values, const QString& day, ado::Connection& writer)
        : writer_(writer) {
        watch_.watch(writer_);
        thread_ = std::thread([this, values, day] {
            try {
                ado::Connection own;
                own.open(values);
                own.beginWriteTrans();
                own.execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('%1 00:00:00', 0)").arg(day));
                begun_ = true;
                waited_ = waitUntil([&] { return watch_.waiting(own); });
                own.commitTrans();
            } catch (const err::Error& e) {
                failure_ = e.description();
            }
            begun_ = true;
        });
        waitUntil([this] { return begun_.load(); });
    }
    ~ClosingUnderway() { finish(); }

    // Once the write is over: true when the closing committed while the write waited for
    // it; `failure()` says why the closing failed, if it did.
    bool committedWhileTheWriteWaited() {
        finish();
        return waited_ && failure_.isEmpty();
    }
    const QString& failure() const { return failure_; }

private:
    void finish() {
        if (thread_.joinable()) thread_.join();
        watch_.stop(writer_);
    }

    ado::Connection& writer_;
    LockWaitWatch watch_;
    std::thread thread_;
    std::atomic<bool> begun_{false};
    bool waited_ = false;
    QString failure_;
};

}  // namespace testsupport
