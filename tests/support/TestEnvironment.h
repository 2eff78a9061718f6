#pragma once
// Every test program runs in its own temporary folders: the program folder is the
// build's program folder (classes.txt, demos/), while the common data folder, the
// desktop and the registry live in a fresh temporary folder that is removed at exit.
// It names an object server of its own (CONTAB_OBJECT_SERVER), so neither it nor the
// programs it starts meet the user's running system or its processes.
#include <QProcess>
#include <QString>

namespace testenv {

// The temporary root of this test process.
QString root();
// Source tree and build program folder.
QString sourceDir();
QString programDir();
// Sets up the folders and the Qt application (offscreen, or the platform that
// CONTAB_TEST_PLATFORM names). Called once by main().
void init(int& argc, char** argv);

// Starts this test program again as a child of the caller running the one test `test`
// ("Suite.DISABLED_Name": a test that only runs so), with the caller's environment and
// `extra` over it. The caller ends it by its handle.
void startApart(QProcess& child, const QString& test, const QProcessEnvironment& extra = {});

// A lock file held by another process: holdLock() is the body of the test that
// startLockHolder() starts apart; it takes the lock, says so and keeps it until the
// caller ends it (or closes its input). False when the holder never took the lock.
bool startLockHolder(QProcess& holder, const QString& test, const QProcessEnvironment& extra);
void holdLock(const QString& lockFile);

// PostgreSQL made available by scripts/test.sh (CONTAB_TEST_PG_*). When absent the
// server tests skip, unless CONTAB_REQUIRE_PG is set, in which case they fail.
bool serverAvailable();
bool serverRequired();

}  // namespace testenv
