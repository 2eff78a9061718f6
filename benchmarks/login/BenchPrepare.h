#pragma once
// What every stand-in deliverable of the login benchmark exports besides its factory:
// a fresh start for its module state before each measured login, and the hashing cost
// of its own copy of the database layer.
#include "platform/ado/EmbeddedServer.h"
#include "platform/com/Com.h"

// `minimalHashCost` leaves the cost of the password hashing out (libsodium's minimum);
// BenchLoggedIn tells whether an object of the library ended logged in.
#define LOGIN_BENCH_PREPARE(reset, loggedIn)                                                      \
    COM_EXPORT void BenchPrepare(bool minimalHashCost) {                                        \
        ado::EmbeddedServer::setHashCostForMeasurement(minimalHashCost);                         \
        reset();                                                                                  \
    }                                                                                             \
    COM_EXPORT bool BenchLoggedIn(QObject* object) { return loggedIn(object); }
