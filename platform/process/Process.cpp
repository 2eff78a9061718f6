#include "platform/process/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace process {
namespace {

// Names the running system's object server; a process started without it belongs to the
// user's own system.
constexpr char kSystemVariable[] = "CONTAB_OBJECT_SERVER";

// The owner from the "Uid:" line of /proc/<pid>/status (real, effective, ...).
bool readUid(const QString& dir, uint& uid) {
    QFile f(dir + QStringLiteral("/status"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        const QList<QByteArray> cols = line.mid(4).simplified().split(' ');
        bool ok = false;
        uid = cols.value(0).toUInt(&ok);
        return ok;
    }
    return false;
}

// The executable's file name; the short kernel name when the link cannot be read.
QString readName(const QString& dir) {
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    if (!exe.isEmpty()) {
        exe = QFileInfo(exe).fileName();
        const QString deleted = QStringLiteral(" (deleted)");
        if (exe.endsWith(deleted)) exe.chop(deleted.size());
        return exe;
    }
    QFile comm(dir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The object-server name the process was started with: the running system it belongs
// to. Empty when unset, and for a process whose environment cannot be read.
QByteArray readSystemName(const QString& dir) {
    QFile f(dir + QStringLiteral("/environ"));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    static const QByteArray prefix = QByteArray(kSystemVariable) + '=';
    for (const QByteArray& entry : f.readAll().split('\0'))
        if (entry.startsWith(prefix)) return entry.mid(prefix.size());
    return QByteArray();
}

class SystemTable : public ProcessTable {
public:
    QList<ProcessInfo> list() const override {
        QList<ProcessInfo> out;
        const QByteArray ownSystem = qgetenv(kSystemVariable);
        const uint ownUid = ::getuid();
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numeric = false;
            const qint64 pid = entry.toLongLong(&numeric);
            if (!numeric) continue;
            const QString dir = proc.absoluteFilePath(entry);
            ProcessInfo p;
            p.pid = pid;
            if (!readUid(dir, p.uid)) continue;  // gone meanwhile
            // Another running system's process is not listed. Another user's environment
            // is closed to us; findOwn passes those over in any case.
            if (p.uid == ownUid && pid != ::getpid() && readSystemName(dir) != ownSystem) continue;
            p.name = readName(dir);
            out.append(p);
        }
        return out;
    }
    bool end(qint64 pid) override { return pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0; }
    qint64 ownPid() const override { return ::getpid(); }
    uint ownUid() const override { return ::getuid(); }
};

ProcessTable*& installed() {
    static ProcessTable* t = nullptr;
    return t;
}

std::function<void()>& selfEnder() {
    static std::function<void()> f;
    return f;
}

}  // namespace

ProcessTable& table() {
    static SystemTable system;
    return installed() ? *installed() : system;
}

void setTable(ProcessTable* t) { installed() = t; }

QString programName(const QString& executableName) {
    QString n = executableName.trimmed().toLower();
    if (n.endsWith(QStringLiteral(".exe"))) n.chop(4);
    return n;
}

QList<ProcessInfo> findOwn(const QString& executableName) {
    QList<ProcessInfo> found;
    const QString wanted = programName(executableName);
    if (wanted.isEmpty()) return found;
    ProcessTable& t = table();
    const uint uid = t.ownUid();
    for (const ProcessInfo& p : t.list())
        if (p.uid == uid && programName(p.name) == wanted) found.append(p);
    return found;
}

void setSelfEnder(std::function<void()> ender) { selfEnder() = std::move(ender); }

void endSelf() {
    if (selfEnder()) {
        selfEnder()();
        return;
    }
    QCoreApplication::exit(0);
}

}  // namespace process
