// Object creation: classes registered by this program first, then the class tables.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/com/Com.h"
#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"

namespace com {
namespace {

using CreateFn = QObject* (*)(const char*);

struct TableEntry {
    QString progId;
    QString libraryPath;  // absolute
};

// One class table file, keyed by programmatic and class identifier (lower case).
struct ClassTable {
    QString file;
    QHash<QString, TableEntry> byId;
};

struct Registry {
    QMutex mutex;
    QHash<QString, Factory> local;  // lower-case progId or classId -> factory
    ClassTable programTable;        // the program folder's, re-read when the folder changes
    std::vector<ClassTable> extraTables;
    // Libraries stay loaded for the life of the process: objects they made may outlive
    // any one caller, so nothing is ever unloaded.
    std::map<QString, CreateFn> libraries;  // path -> factory (nullptr: failed to load)
};

Registry& registry() {
    static Registry r;
    return r;
}

QString key(const QString& id) { return id.trimmed().toLower(); }

ClassTable readTable(const QString& file) {
    ClassTable t;
    t.file = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return t;
    const QDir folder = QFileInfo(file).absoluteDir();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList cols = in.readLine().split(QLatin1Char('\t'));
        if (cols.size() < 3 || cols[0].trimmed().isEmpty() || cols[2].trimmed().isEmpty())
            continue;
        TableEntry e{cols[0].trimmed(), folder.absoluteFilePath(cols[2].trimmed())};
        t.byId.insert(key(e.progId), e);
        const QString classId = cols[1].trimmed();
        if (!classId.isEmpty() && classId != QLatin1String("-")) t.byId.insert(key(classId), e);
    }
    return t;
}

const ClassTable& programTable(Registry& r) {
    const QString file = QDir(paths::programFolder()).absoluteFilePath(QStringLiteral("classes.txt"));
    if (r.programTable.file != file) r.programTable = readTable(file);
    return r.programTable;
}

// The class tables' entry for a class: the program folder's table first. Locked.
const TableEntry* findEntry(Registry& r, const QString& id) {
    const ClassTable& own = programTable(r);
    if (auto it = own.byId.constFind(id); it != own.byId.constEnd()) return &*it;
    for (const ClassTable& t : r.extraTables)
        if (auto it = t.byId.constFind(id); it != t.byId.constEnd()) return &*it;
    return nullptr;
}

CreateFn libraryFactory(Registry& r, const QString& path) {
    auto it = r.libraries.find(path);
    if (it != r.libraries.end()) return it->second;
    CreateFn fn = nullptr;
    QLibrary lib(path);
    if (lib.load()) fn = reinterpret_cast<CreateFn>(lib.resolve("ComCreateObject"));
    r.libraries[path] = fn;
    return fn;
}

[[noreturn]] void cannotCreate() {
    throw err::cannotCreateObject();
}

// A class table line may name a program instead of a library: the program serves the
// class to the user's other processes (ObjectServer.h).
bool isProgram(const QString& path) {
    const QFileInfo f(path);
    return !QLibrary::isLibrary(path) && f.isFile() && f.isExecutable();
}

// The end of a pipe on which a program started to serve says that it does
// (ServingFdVariable): readable once it serves, or once it ended or gave up.
class ServingSignal {
public:
    ServingSignal() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~ServingSignal() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    ServingSignal(const ServingSignal&) = delete;
    ServingSignal& operator=(const ServingSignal&) = delete;

    // The environment of the program to start: the write end, open across its start.
    QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (fds_[1] >= 0 && ::fcntl(fds_[1], F_SETFD, 0) == 0)
            env.insert(QLatin1String(ServingFdVariable), QString::number(fds_[1]));
        return env;
    }
    // Once the program is started: only the program holds the write end.
    void started() { closeEnd(1); }

    // Waits up to `ms` for word from the program. True when it said that it serves;
    // false after the time, or when it ended without a word (it is then not asked again).
    bool wait(int ms) {
        if (ended_) {
            QThread::msleep(ms);
            return false;
        }
        if (fds_[0] < 0) {
            QThread::msleep(ms);
            return false;
        }
        pollfd p{fds_[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR) return false;
        if (ready <= 0) return false;
        char byte = 0;
        const ssize_t n = ::read(fds_[0], &byte, 1);
        if (n < 0 && errno == EINTR) return false;
        closeEnd(0);
        ended_ = n != 1;
        return n == 1;
    }
    // The program closed the pipe without saying that it serves: it ended, or found
    // another process serving.
    bool endedSilent() const { return ended_; }

private:
    void closeEnd(int i) {
        if (fds_[i] >= 0) ::close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2];
    bool ended_ = false;
};

[[noreturn]] void serverFailed(const QString& program) {
    throw err::Error(ServerFailed, QString::fromUtf8("Falha na execução do servidor: %1 terminou antes de servir").arg(program));
}

// The running program serves the object; when none runs, the program is started and
// asked again as soon as it says that it serves (or, from a program that says nothing,
// every tenth of a second) until it serves or a while has passed. A program that holds
// the name but does not answer, or a place that is not the user's own, ends it at once.
// A started program that ends without serving, while none serves after it, may have
// met a system that was closing (it then leaves the name to it): it is started again,
// a few times; one that keeps ending so is a failure of its own (ServerFailed), as is
// one that still does not serve when the while has passed (NotAnswering).
Object createServed(const QString& id, const QString& program) {
    const auto tryCreate = [&id](Object& made) {
        try {
            made = createRemoteObject(id);
            return true;
        } catch (const err::Error& e) {
            if (e.number() != err::CannotCreateObject) throw;
            return false;
        }
    };
    Object made;
    if (tryCreate(made)) return made;
    QElapsedTimer waited;
    waited.start();
    for (int starts = 1;; ++starts) {
        ServingSignal serving;
        QProcess start;
        start.setProgram(program);
        start.setProcessEnvironment(serving.environment());
        if (!start.startDetached()) cannotCreate();
        serving.started();
        for (;;) {
            serving.wait(100);
            if (tryCreate(made)) return made;
            if (serving.endedSilent()) break;
            if (waited.elapsed() > StartMs)
                throw err::Error(NotAnswering, QString::fromUtf8("%1 não começou a servir a tempo").arg(program));
        }
        if (starts == 3 || waited.elapsed() > StartMs) serverFailed(program);
    }
}

Object own(QObject* o) {
    if (!o) cannotCreate();
    return Object(o, [](QObject* p) { delete p; });
}

}  // namespace

void registerClass(const QString& progId, const QString& classId, Factory factory) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.local.insert(key(progId), factory);
    if (!classId.trimmed().isEmpty() && classId.trimmed() != QLatin1String("-"))
        r.local.insert(key(classId), factory);
}

QString classServer(const QString& progIdOrClassId) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const TableEntry* entry = findEntry(r, key(progIdOrClassId));
    return entry ? entry->libraryPath : QString();
}

void addClassTable(const QString& filePath) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.extraTables.push_back(readTable(QFileInfo(filePath).absoluteFilePath()));
}

Object createObject(const QString& progIdOrClassId) {
    const QString id = key(progIdOrClassId);
    if (id.isEmpty()) cannotCreate();
    Registry& r = registry();
    Factory local;
    TableEntry entry;
    CreateFn fn = nullptr;
    {
        QMutexLocker lock(&r.mutex);
        local = r.local.value(id);
        if (!local) {
            const TableEntry* found = findEntry(r, id);
            if (!found) cannotCreate();
            entry = *found;
            if (!isProgram(entry.libraryPath)) fn = libraryFactory(r, entry.libraryPath);
        }
    }
    // Factories run unlocked: a constructor may itself create objects.
    if (local) return own(local());
    if (!fn && isProgram(entry.libraryPath)) return createServed(id, entry.libraryPath);
    if (!fn) cannotCreate();
    return own(fn(entry.progId.toUtf8().constData()));
}

}  // namespace com
