/*
 * Timers tick through a swappable clock. When a timer starts, restart uses the current TimerClock
 * if there is one, else the timer's own QTimer. It remembers that clock in clock_, so halt stops
 * the timer on the same clock. ManualClock replaces real time with a list of due times; advance
 * walks them in order and calls each timer's fire directly.
 */
#include "platform/ui/Timer.h"

#include <algorithm>

namespace ui {

namespace {
TimerClock*& current() {
    static TimerClock* clock = nullptr;
    return clock;
}
}  // namespace

void SetTimerClock(TimerClock* clock) { current() = clock; }
TimerClock* CurrentTimerClock() { return current(); }

Timer::Timer(QObject* parent) : QObject(parent) {
    connect(&real_, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer() { halt(); }

void Timer::setInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    restart();
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    restart();
}

void Timer::restart() {
    halt();
    // halt comes first, so any change restarts the count from now, and an inactive timer stays
    // stopped.
    if (!isActive()) return;
    if (TimerClock* c = CurrentTimerClock()) {
        clock_ = c;
        c->start(this, interval_);
    } else {
        real_.start(interval_);
    }
}

void Timer::halt() {
    if (clock_) {
        clock_->stop(this);
        clock_ = nullptr;
    }
    real_.stop();
}

void Timer::fire() {
    emit tick();
    if (auto handler = handler_) handler();
}

ManualClock::ManualClock() : previous_(CurrentTimerClock()) { SetTimerClock(this); }

ManualClock::~ManualClock() {
    // Timers that outlive the clock forget it, so their later halt does not call into it.
    for (const Entry& e : entries_) e.timer->clock_ = nullptr;
    if (CurrentTimerClock() == this) SetTimerClock(previous_);
}

void ManualClock::start(Timer* timer, int intervalMs) {
    stop(timer);
    entries_.append(Entry{timer, now_ + intervalMs, intervalMs, nextOrder_++});
}

void ManualClock::stop(Timer* timer) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [timer](const Entry& e) { return e.timer == timer; }),
                   entries_.end());
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        // Picks the earliest entry due by the target; ties go to the lowest order.
        int next = -1;
        for (int i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.due > target) continue;
            if (next < 0 || e.due < entries_[next].due ||
                (e.due == entries_[next].due && e.order < entries_[next].order))
                next = i;
        }
        if (next < 0) break;
        Entry& e = entries_[next];
        now_ = e.due;
        // The entry is rescheduled before it fires: interval 100 and advance(250) fire at 100 and
        // 200 and leave now_ at 250. restart never schedules interval 0, so due always moves on
        // and the loop ends.
        e.due += e.interval;
        e.order = nextOrder_++;
        Timer* timer = e.timer;
        timer->fire();  // may stop, restart or delete timers
    }
    now_ = target;
}

}  // namespace ui
