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
    throw err::Error(err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"));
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
        return n == 1;
    }

private:
    void closeEnd(int i) {
        if (fds_[i] >= 0) ::close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2];
};

// The running program serves the object; when none runs, the program is started and
// asked again as soon as it says that it serves (or, from a program that says nothing,
// every tenth of a second) until it serves or a while has passed. A program that holds
// the name but does not answer, or a place that is not the user's own, ends it at once.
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
    ServingSignal serving;
    QProcess start;
    start.setProgram(program);
    start.setProcessEnvironment(serving.environment());
    if (!start.startDetached()) cannotCreate();
    serving.started();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        serving.wait(100);
        if (tryCreate(made)) return made;
        if (waited.elapsed() > 20000) cannotCreate();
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
            const ClassTable* found = nullptr;
            if (programTable(r).byId.contains(id)) found = &r.programTable;
            for (const ClassTable& t : r.extraTables)
                if (!found && t.byId.contains(id)) found = &t;
            if (!found) cannotCreate();
            entry = found->byId.value(id);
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
