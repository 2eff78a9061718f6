#pragma once
// The application class of every program of the system (the main program, the launcher,
// the tests and the benchmarks): the application of Qt, with every delivery of an event
// numbered (Deliveries.h) and nothing thrown back into Qt's event dispatch; with windows,
// a move of the focus that a box interrupted completed when its window is active again
// (FocusArrivals.h).
#include <QApplication>
#include <QCoreApplication>
#include <exception>
#include <type_traits>

#include "platform/events/Deliveries.h"
#include "platform/events/FocusArrivals.h"

namespace events {

template <class Base>
class Delivering : public Base {
public:
    Delivering(int& argc, char** argv) : Base(argc, argv) {
        detail::publish(this, &numbers_);
        if constexpr (std::is_base_of_v<QApplication, Base>) detail::completeInterruptedFocusMoves(this);
    }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;

    bool notify(QObject* receiver, QEvent* event) override {
        const bool own = detail::onApplicationThread(this);
        // Named before: the handler may delete the receiver before it throws.
        const char* receiverClass = receiver ? receiver->metaObject()->className() : "";
        const quint64 outer = numbers_.current;
        if (own) numbers_.current = ++numbers_.last;
        std::exception_ptr error;
        bool done = false;
        try {
            done = Base::notify(receiver, event);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) detail::escaped(numbers_, error, receiverClass, event->type());
        if (own) numbers_.current = outer;
        return done;
    }

private:
    detail::Numbers numbers_;
};

using Application = Delivering<QApplication>;
using CoreApplication = Delivering<QCoreApplication>;

}  // namespace events
