#pragma once
// Opening and printing "by association": a web address or a file is handed to the
// desktop's opener (xdg-open), a document to print to the office suite's print mode
// (soffice -p), or to the opener when no office suite is installed. The target is
// always one separate argument of the command, never a command line of its own.
//
// The command runs on its own (its own session, no output of ours), and is watched for
// its answer without waiting: a caller may be told afterwards whether a program took the
// file. Ending this program ends nothing it started.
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

// What became of a request. NotOpened: no program took the target (the command is
// missing, could not start, or ended with a failure). Opened: the command ended well, or
// still runs OpenedAfterMs after its start (an application is then showing the target;
// how it ends later is its own business).
enum class Outcome { Opened, NotOpened };
using Answer = std::function<void(Outcome)>;
constexpr int OpenedAfterMs = 10000;

// Starts one program with its arguments; true when it could be started. `answer`, when
// given, is called once with the outcome: at once when the program cannot start, else
// from the event loop once the program has answered.
using Starter = std::function<bool(const QString& program, const QStringList& args,
                                   const QString& workingDir, const Answer& answer)>;

// "open": an address (http:, https:, mailto:, file:) or a file, with the program the
// desktop associates with it. False when nothing could be started or the target is empty
// (`answer` is then told NotOpened at once).
bool Open(const QString& target, const QString& workingDir = QString(), const Answer& answer = {});
// "print": a document, printed by the office suite (soffice or libreoffice on the PATH)
// on the default printer; without one, opened as "open" does for the user to print.
bool Print(const QString& file, const QString& workingDir = QString(), const Answer& answer = {});

// The program and arguments a request runs; empty program for a request that is refused.
// A file name that begins with "-" is passed as an absolute path so that it cannot be
// taken for an option.
QString ProgramFor(const Request& r, QStringList& args);

// Replaces how programs are started (nullptr-like empty function restores the real one).
void SetStarter(Starter s);
// The real starter, the one SetStarter(nullptr) restores, with its bound for Opened.
bool StartWatched(const QString& program, const QStringList& args, const QString& workingDir,
                  const Answer& answer, int openedAfterMs = OpenedAfterMs);

// Test recording: while on, Open and Print only append their request here and answer true;
// an `answer` is told `outcome` at once.
void StartRecording(Outcome outcome = Outcome::Opened);
void StopRecording();
QList<Request> Recorded();

}  // namespace shell
