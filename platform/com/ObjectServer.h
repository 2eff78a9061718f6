#pragma once
// Objects served to the user's other processes, in place of an out-of-process object
// server. The running program serves the classes it registered (com::registerClass)
// through a local socket named per user; the first process to own the name is the
// running system, and a later process that cannot take the name talks to it instead.
//
// A remote object is a proxy: com::call, getProperty, setProperty and hasMember on it
// run in the serving process and bring back the result, the by-reference arguments or
// the error. Objects cannot travel as arguments or results (they arrive as Null).
#include <QString>

#include "platform/com/Com.h"

namespace com {

// The serving process went away during a call (the platform's RPC_E_DISCONNECTED).
constexpr long Disconnected = -2147417848;

// "Contabilidade-objects-" and the user's id: one name per user (CONTAB_OBJECT_SERVER,
// when set, names another: the tests use it).
QString objectServerName();

// Starts serving this process's registered classes under `name`. False when another
// live process already serves under that name (a stale name left by a crash is taken
// over). Only this user may connect.
bool serveObjects(const QString& name = objectServerName());
// Stops serving; objects created for other processes are released.
void stopServing();

// Creates an object in the process serving under `name`. Throws
// err::Error(err::CannotCreateObject) when no process serves there or the class is
// unknown to it.
Object createRemoteObject(const QString& progIdOrClassId, const QString& name = objectServerName());

}  // namespace com
