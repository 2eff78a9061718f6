#pragma once
// Every test program watches Qt's warnings for an exception thrown into Qt's event
// dispatch: Qt's own ("Qt has caught an exception thrown from an event handler") and the
// application class's net (platform/events: "Uma exceção saiu de … para o ciclo de
// eventos"). A test during which one appears fails (TestMain), whatever it tested.
#include <QStringList>

namespace exceptionwarnings {

// Installs the watch (TestMain, once); the messages go on to Qt's own handler.
void install();
// The warnings about an exception since the last take(), and forgets them.
QStringList take();

}  // namespace exceptionwarnings
