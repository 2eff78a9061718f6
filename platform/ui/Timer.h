#pragma once
// A window's timer: it ticks every `interval` milliseconds while it
// is enabled; interval 0 stops it; setting a non-zero interval, or enabling it,
// (re)starts the count from now. Enabled is true from the start, as a timer placed
// on a window was.
//
// Time comes from a clock: the real one by default; tests install a ManualClock and
// advance it, which fires the due ticks at once, in time order, without waiting.
#include <QObject>
#include <QTimer>
#include <QVector>
#include <functional>

namespace ui {

class Timer;

class TimerClock {
public:
    virtual ~TimerClock() = default;
    virtual void start(Timer* timer, int intervalMs) = 0;
    virtual void stop(Timer* timer) = 0;
};

// The clock timers started from now on use; nullptr for the real clock.
void SetTimerClock(TimerClock* clock);
TimerClock* CurrentTimerClock();

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    int interval() const { return interval_; }
    // 0 stops; any other value (re)starts the count while enabled.
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    // true (re)starts the count when the interval is not 0; false stops.
    void setEnabled(bool on);
    // Ticking: enabled with a non-zero interval.
    bool isActive() const { return enabled_ && interval_ > 0; }

    // The tick handler (the window's Timer1_Timer); the tick() signal fires too.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

signals:
    void tick();

private:
    friend class ManualClock;
    void restart();
    void halt();
    void fire();

    int interval_ = 0;
    bool enabled_ = true;
    std::function<void()> handler_;
    QTimer real_;
    TimerClock* clock_ = nullptr;  // the manual clock this timer is scheduled on
};

// A clock driven by the test: advance() fires every tick that falls due, in order;
// a handler may stop, restart or change timers as it runs.
class ManualClock : public TimerClock {
public:
    ManualClock();
    ~ManualClock() override;
    // Installs itself as the current clock while it lives.
    void start(Timer* timer, int intervalMs) override;
    void stop(Timer* timer) override;

    void advance(qint64 ms);
    qint64 now() const { return now_; }
    int scheduled() const { return entries_.size(); }

private:
    struct Entry {
        Timer* timer;
        qint64 due;
        int interval;
        quint64 order;  // ties fire in the order they were scheduled
    };
    QVector<Entry> entries_;
    qint64 now_ = 0;
    quint64 nextOrder_ = 0;
    TimerClock* previous_ = nullptr;
};

}  // namespace ui
