#pragma once
// The main program's start-up, its settings file and its process and system helpers.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Connection.h"

class QWidget;

namespace session {

// The main program's title, shown on boxes that give none.
QString ProgramTitle();
// Who reports the main program's errors: "Brevo Software", "Menu" and the object.
sm::ErrorContext MenuContext(const QString& object);

// The folder of the report templates a new installation uses: "Templates" in the
// program folder, where the build puts them.
QString DefaultTemplatesFolder();

// Start-up: the single-instance test, the settings file, then the first-run wizard or
// the login window.
void MainStart();

// start.dat beside the program: twelve values, one a line, no keys (windows-1252,
// CR LF). GetTrueLoginValues copies it into the settings store: false when it is
// missing or cannot be read. A line "Null" stands for a setting the store did not
// hold when the file was written, and leaves the store's value alone; so does a line
// longer than 64 KiB, which is reported. SetTrueLoginValues replaces the file whole
// (a failed write keeps the old file and is reported).
bool GetTrueLoginValues();
void SetTrueLoginValues();

// Reads the five connection values of the program key into the session copies
// (dtPassword unscrambled). With `stopAtMissing` the first missing value ends the
// reading and the answer is false; otherwise a missing value leaves its copy alone.
bool ReadConnectionCopies(bool stopAtMissing);
// The program account from the session copies.
ado::ConnectionValues ProgramAccount();

// The wait of a check the user is waiting for (the login's, the first-run wizard's) on a
// database another process holds locked: a few seconds, the windows repainting
// meanwhile. Statements keep the connection's usual wait.
ado::BusyWait CheckWait();

// Waits while window events, timer ticks and incoming calls run. Never sleeps.
void WaitSeconds(int Seconds);
// The clock WaitSeconds reads; an empty function restores the real one.
void SetClock(std::function<QDateTime()> clock);

// The user name of the operating system; empty when it does not fit the 25-character
// buffer the system gave it (24 characters and the terminating NUL).
QString Get_UserName();
QString UserNameFromBuffer(const QByteArray& name);

// The server's date and time on the shared connection; 1 January 1900 on any other failure.
// A lost link (ado::LinkLost) is passed on: a date that was not read is never taken for
// the server's, and the caller's read tells the loss (or a background read keeps quiet).
QDateTime GetServerDate();
QDateTime NoDate();

// Ends this user's processes whose program name is Nome's (a trailing ".exe" and
// letter case aside). The program's own process ends itself in order. True when the
// last ending succeeded; false when nothing matched.
bool TerminarProcesso(const QString& Nome);

// The loaded windows: every top-level window of the program, shown or hidden.
QList<QWidget*> LoadedWindows();
bool WindowLoaded(const QString& objectName);
// The program's orderly end: every window unloaded without questions, the object
// server stopped, the event loops left. Installed as the process layer's self ender.
void EndProgram();

}  // namespace session
