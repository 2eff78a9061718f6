#include "platform/ado/LostLinkLatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include "platform/ado/ProcessMemory.h"

namespace ado {

namespace {

// One for the process, on a hidden object of the application; every copy of this layer
// finds the same (the same layout: the same source).
struct Latch {
    bool told = false;
    // No connection opens its link again (told of a read, or a read lost after a write
    // was told).
    bool holds = false;
    // The event loop level the action ran from: a loop that waits at it, or lower, is
    // the action's end.
    int level = 0;
    // Handlers of an action now running, in every library.
    int handlers = 0;
};

int loopLevel() { return QThread::currentThread()->loopLevel(); }

void watch(QObject* holder, Latch* latch) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(holder->thread());
    if (!dispatcher) return;
    // The holder lives as long as the application, and no library is ever unloaded.
    // Told where no loop ran (before the application's loop, in a tool, in a test driving
    // the windows by calls): the first loop that waits once that action has returned is
    // the next action's.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, holder, [latch] {
        if (latch->told && (loopLevel() <= latch->level || (latch->level == 0 && latch->handlers == 0)))
            latch->told = latch->holds = false;
    });
}

// Off the application's thread (or without an application) no box is shown, and nothing
// is held: null.
Latch* shared() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    static QPointer<QObject> seen;
    static Latch* latch = nullptr;
    if (seen && latch) return latch;
    QObject* holder = processMemory(QStringLiteral("ado-lost-link-told"));
    if (!holder) return nullptr;
    const QVariant kept = holder->property("latch");
    if (kept.isValid()) {
        latch = static_cast<Latch*>(kept.value<void*>());
    } else {
        latch = new Latch;
        holder->setProperty("latch", QVariant::fromValue<void*>(latch));
        QObject::connect(holder, &QObject::destroyed, [l = latch] { delete l; });
        watch(holder, latch);
    }
    seen = holder;
    return latch;
}

}  // namespace

bool lostLinkTold() {
    const Latch* latch = shared();
    return latch && latch->told;
}

bool reopenHeld() {
    const Latch* latch = shared();
    return latch && latch->told && latch->holds && (latch->handlers > 0 || loopLevel() > 0);
}

void markLostLinkTold(bool holdLinks) {
    Latch* latch = shared();
    if (!latch) return;
    if (!latch->told) {
        latch->level = loopLevel();
        latch->holds = false;
    }
    latch->told = true;
    latch->holds = latch->holds || holdLinks;
}

void forgetLostLinkTold() {
    if (Latch* latch = shared()) latch->told = latch->holds = false;
}

// Where no loop runs, the outermost handler's beginning is a new action's: what was told
// before is forgotten. (Its end is not: the window it loaded asks after it.)
ActionHandler::ActionHandler() {
    Latch* latch = shared();
    if (!latch) return;
    if (latch->handlers++ == 0 && latch->told && loopLevel() == 0) latch->told = latch->holds = false;
}

ActionHandler::~ActionHandler() {
    if (Latch* latch = shared()) latch->handlers = qMax(0, latch->handlers - 1);
}

}  // namespace ado
