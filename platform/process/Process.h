#pragma once
// The user's running processes: list them and end one, in place of the platform's
// process snapshot and termination by executable name.
//
// Only this user's processes are ever listed or ended, and a process is matched by its
// exact program name, never by a name that merely ends with it. The program's own
// process is never ended from outside: it ends itself in order (see setSelfEnder).
// The system's table lists only the processes of this running system: those started
// with the same object-server name (CONTAB_OBJECT_SERVER, unset for a user's own
// system), so a system that names its own server never meets another's programs.
// Tests install a fake table and never end a real process.
#include <QList>
#include <QString>
#include <functional>

namespace process {

struct ProcessInfo {
    qint64 pid = 0;
    QString name;  // program name: the executable's file name
    uint uid = 0;  // real user id of its owner
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    virtual QList<ProcessInfo> list() const = 0;
    // True when the process was asked to end (it existed and the user may end it).
    virtual bool end(qint64 pid) = 0;
    virtual qint64 ownPid() const = 0;
    virtual uint ownUid() const = 0;
};

// The table in use: the system's (/proc, this running system's processes) unless a test
// installed another.
ProcessTable& table();
// Installs a table (nullptr restores the system's). The caller keeps ownership.
void setTable(ProcessTable* t);

// "Upgrade.exe", "upgrade" and "UPGRADE.EXE" all name the program "upgrade": a trailing
// ".exe" is dropped and letter case ignored. Empty for an empty name.
QString programName(const QString& executableName);
// This user's processes whose program name equals that of `executableName`.
QList<ProcessInfo> findOwn(const QString& executableName);

// How the program ends itself when asked to end its own process: by default
// QCoreApplication::exit(0). The main program installs its orderly ending.
void setSelfEnder(std::function<void()> ender);
void endSelf();

}  // namespace process
