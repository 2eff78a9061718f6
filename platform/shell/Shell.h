#pragma once
// Opening and printing "by association": a web address or a file is handed to the
// desktop's opener (xdg-open), a document to print to the office suite's print mode
// (soffice -p), or to the opener when no office suite is installed. The target is
// always one separate argument of the command, never a command line of its own.
//
// Tests install a recorder: the requests are kept and nothing is run.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

struct Request {
    QString verb;        // "open" or "print"
    QString target;      // the address or file as the caller gave it
    QString workingDir;  // folder the command starts in; empty: the caller's
};

// Starts one program with its arguments, detached; true when it could be started.
using Starter = std::function<bool(const QString& program, const QStringList& args,
                                   const QString& workingDir)>;

// "open": an address (http:, https:, mailto:, file:) or a file, with the program the
// desktop associates with it. False when nothing could be started or the target is empty.
bool Open(const QString& target, const QString& workingDir = QString());
// "print": a document, printed by the office suite (soffice or libreoffice on the PATH)
// on the default printer; without one, opened as "open" does for the user to print.
bool Print(const QString& file, const QString& workingDir = QString());

// The program and arguments a request runs; empty program for a request that is refused.
// A file name that begins with "-" is passed as an absolute path so that it cannot be
// taken for an option.
QString ProgramFor(const Request& r, QStringList& args);

// Replaces how programs are started (nullptr-like empty function restores the real one).
void SetStarter(Starter s);

// Test recording: while on, Open and Print only append their request here and answer true.
void StartRecording();
void StopRecording();
QList<Request> Recorded();

}  // namespace shell
