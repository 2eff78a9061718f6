#pragma once
// Objects served to the user's other processes, in place of an out-of-process object
// server. The running program serves the classes it registered (com::registerClass)
// through a local socket named per user; the first process to own the name is the
// running system, and a later process that cannot take the name talks to it instead.
//
// The socket lies in a folder only the user can enter: $XDG_RUNTIME_DIR when it is the
// user's own and closed to others, else "<temporary folder>/contabilidade-<uid>", made
// 0700; either is checked (owner and mode) before use. Where the socket's name would not
// fit a local socket's (a long TMPDIR), the socket lies in "/tmp/contabilidade-<uid>",
// made and checked alike. Both ends check that the other runs under the same user (the
// socket's peer credentials) before anything passes.
//
// A remote object is a proxy: com::call, getProperty, setProperty and hasMember on it
// run in the serving process and bring back the result, the by-reference arguments or
// the error. Objects cannot travel as arguments or results (they arrive as Null).
//
// A call may rightly wait on the user for long (a message box, a login typed), so only
// a silent server makes a caller give up: the connection and each request's
// acknowledgement are bounded (AnswerMs), and while the answer is awaited the caller
// asks every few seconds whether the server lives, which the server answers at once.
#include <QString>
#include <functional>

#include "platform/com/Com.h"
#include "platform/error/Error.h"

namespace com {

// The serving process went away during a call (the platform's RPC_E_DISCONNECTED).
constexpr long Disconnected = -2147417848;
// The serving process holds the name but does not answer (RPC_E_TIMEOUT).
constexpr long NotAnswering = -2147417825;
// The error NotAnswering, with its description.
err::Error notAnsweringError();
// The socket's folder or the process at the other end is not this user's own
// (E_ACCESSDENIED).
constexpr long AccessDenied = -2147024891;

// A program started to serve a class ended before it served (CO_E_SERVER_EXEC_FAILURE).
constexpr long ServerFailed = -2146959355;

// How long a connection, a request's acknowledgement or a live server's sign of life
// may take.
constexpr int AnswerMs = 15000;
// How long a program started to serve a class may take to serve.
constexpr int StartMs = 20000;

// "Contabilidade-objects-" and the user's id: one name per user (CONTAB_OBJECT_SERVER,
// when set, names another: the tests use it).
QString objectServerName();
// The folder of the user's sockets, checked (made when it is the temporary folder's
// one). Throws err::Error(AccessDenied) when no folder of the user's own can be had.
QString socketFolder();
// Where the socket of a server name lies. Throws as socketFolder(), and
// err::Error(AccessDenied) for a name that is not a plain file name, or too long for a
// socket's name even in /tmp.
QString socketPath(const QString& name = objectServerName());

// Starts serving this process's registered classes under `name`. False when another
// live process already serves under that name (a stale name left by a crash is taken
// over). Throws err::Error(AccessDenied) when the socket's folder is not the user's own.
// A process started to serve a class (createObject) tells its starter once it knows:
// it writes a byte to the pipe named by ServingFdVariable when it serves, and closes
// it either way; the variable is then taken out of its environment.
bool serveObjects(const QString& name = objectServerName());

// The environment variable through which a started program learns the pipe on which to
// say that it serves: the number of the pipe's write end, inherited from its starter.
inline constexpr const char* ServingFdVariable = "CONTAB_SERVING_FD";
// Stops serving; objects created for other processes are released.
void stopServing();
// Told of every connection the server refuses (another user's process); the text says
// who. Nothing by default.
void setRefusalReporter(std::function<void(const QString& text)> reporter);

// Creates an object in the process serving under `name`. Throws
// err::Error(err::CannotCreateObject) when no process serves there or the class is
// unknown to it, NotAnswering when the process there does not answer in time, and
// AccessDenied when the folder or that process is not the user's own.
Object createRemoteObject(const QString& progIdOrClassId, const QString& name = objectServerName());

namespace testing {
// The user id both ends accept in their peer (this process's own by default; a
// negative value restores it).
void setAcceptedPeerUid(long uid);
// Shortens AnswerMs (0 restores it).
void setAnswerMs(int ms);
}  // namespace testing

}  // namespace com
