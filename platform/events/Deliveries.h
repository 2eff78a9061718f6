#pragma once
// The deliveries of events on the application's thread, numbered, so that an error guard
// can tell the action it belongs to from another one run below it on the stack.
//
// Every event Qt delivers (a click, a key, a timer, a posted call, a focus change sent by
// setFocus(), a property change) passes through the application's notify(). A handler run
// by a delivery is an action of its own, whatever waits below it: the application's loop,
// a box's or a dialog's exec(), or processEvents() inside a long fill. The application
// class of this layer (Application.h) gives each delivery a number; currentDelivery() is
// the number of the innermost one now running, 0 outside any. Every copy of this layer in
// the process (each library links its own) reads the same numbers.
//
// A signal's slot run by the call that emits it (a setter's textChanged) is no delivery:
// it belongs to the delivery of that call.
//
// No exception may leave a delivery into Qt's code, which does not support it (a box or a
// dialog unwound that way crashes): the application class catches whatever reaches
// notify(), warns as Qt warns and tells it through the teller the program
// installed (setTeller()), as a last net under the handlers' own guards.
#include <QString>
#include <QtGlobal>
#include <exception>

class QCoreApplication;

namespace events {

// The number of the innermost delivery now running on the application's thread; 0
// outside any, off that thread, or under an application of another class.
quint64 currentDelivery();

// What the program does with an error that no handler of its own took: tells a lost
// link to the user in one box, reports any other. Set once by the program (every copy of
// this layer reaches the same one); must not throw.
using Teller = void (*)(const std::exception_ptr& error, const QString& procedure);
void setTeller(Teller teller);

// An error that reached a boundary no handler guards (a call-back to a caller object, a
// call from another process): told through the teller; with none set, only warned.
void tell(const std::exception_ptr& error, const QString& procedure);

namespace detail {
// The numbers of one application: the last given and the innermost running.
struct Numbers {
    quint64 last = 0;
    quint64 current = 0;
    Teller teller = nullptr;
};
// Makes `numbers` the process's (the application's constructor).
void publish(QCoreApplication* app, Numbers* numbers);
bool onApplicationThread(const QCoreApplication* app);
// An error that left a handler into notify(): warned and told.
void escaped(const Numbers& numbers, const std::exception_ptr& error, const char* receiverClass, int eventType);
}  // namespace detail

}  // namespace events
