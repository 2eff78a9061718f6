// The local object server: one Link per connection, each keeping the objects made for it.
#include "platform/com/ObjectServer.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ado/Errors.h"
#include "platform/com/RemoteObject.h"
#include "platform/error/Error.h"
#include "platform/events/Deliveries.h"

namespace com {

err::Error notAnsweringError() {
    return err::Error(NotAnswering, QString::fromUtf8("O programa em execução não responde."));
}

namespace {

std::atomic<long> g_acceptedUid{-1};
std::atomic<int> g_answerMs{0};

std::function<void(const QString&)>& refusalReporter() {
    static std::function<void(const QString&)> r;
    return r;
}

[[noreturn]] void accessDenied(const QString& why) { throw err::Error(AccessDenied, why); }

// A folder that is this user's alone: a real folder (no link), owned by the user, with
// no permission for the group or others. Empty when it is, else what is wrong.
QString privateFolderFault(const QString& folder) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("%1 cannot be read").arg(folder);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
    if (long(st.st_uid) != long(::geteuid()))
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(folder).arg(st.st_uid);
    if (st.st_mode & 077)
        return QStringLiteral("%1 is open to other users (mode %2)").arg(folder).arg(st.st_mode & 07777, 4, 8,
                                                                                   QLatin1Char('0'));
    return QString();
}

// The user's own folder in the temporary folder `temp`, made 0700 when missing, checked.
QString ownFolderIn(const QString& temp) {
    const QString own = temp + QStringLiteral("/contabilidade-%1").arg(::geteuid());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        accessDenied(QStringLiteral("The folder %1 cannot be made").arg(own));
    const QString fault = privateFolderFault(own);
    if (!fault.isEmpty()) accessDenied(QStringLiteral("The object server's folder is not safe: ") + fault);
    return own;
}

// Whether a socket at `path` can be named: a local socket's name holds at most
// sizeof(sun_path) - 1 bytes.
bool socketNameFits(const QString& path) {
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

QByteArray frame(AnswerKind kind, const QByteArray& payload = QByteArray()) {
    return char(kind) + payload;
}

class Link : public QObject {
public:
    Link(QLocalSocket* socket, QObject* server) : QObject(server), socket_(socket) {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, &Link::receive);
        // Objects made for the connection are released with it, once no call of it runs.
        connect(socket_, &QLocalSocket::disconnected, this, [this] {
            closed_ = true;
            if (!busy_) deleteLater();
        });
    }

private:
    // Requests are acknowledged and pings answered the moment they arrive, even while a
    // call of this connection waits on the user; the calls themselves run one at a
    // time, outside the socket's signal, so that its later data keeps arriving.
    void receive() {
        while (socket_->bytesAvailable() > 0) {
            const QByteArray block = wire::readBlock(*socket_, 0);
            if (block.isNull()) return;  // the rest has not arrived yet
            if (!block.isEmpty() && quint8(block.at(0)) == quint8(RemoteOp::Ping)) {
                wire::writeBlock(*socket_, frame(AnswerKind::Alive), 0);
                continue;
            }
            wire::writeBlock(*socket_, frame(AnswerKind::Ack), 0);
            pending_.push_back(block);
        }
        if (!busy_ && !pending_.empty())
            QMetaObject::invokeMethod(this, &Link::runPending, Qt::QueuedConnection);
    }

    void runPending() {
        if (busy_) return;
        busy_ = true;
        while (!pending_.empty() && !closed_) {
            const QByteArray block = pending_.front();
            pending_.pop_front();
            const QByteArray reply = answer(block);
            if (!closed_) wire::writeBlock(*socket_, frame(AnswerKind::Reply, reply), 0);
        }
        busy_ = false;
        if (closed_) deleteLater();
    }

    QByteArray answer(const QByteArray& request) {
        QDataStream in(request);
        wire::prepare(in);
        quint8 op = 0;
        qint64 id = 0;
        QString member;
        in >> op >> id >> member;
        QVariantList args = wire::readValues(in);

        bool ok = true;
        QVariant result;
        qint64 number = 0;
        QString description;
        try {
            result = run(static_cast<RemoteOp>(op), id, member, args);
        } catch (const err::Error& e) {
            // A lost link is told here, where the windows are, in the user's words; the
            // caller gets error 3709, which the reporting rules do not tell again.
            if (dynamic_cast<const ado::LinkLost*>(&e)) events::tell(std::current_exception(), member);
            ok = false;
            number = e.number();
            description = e.description();
        } catch (const std::exception& e) {
            ok = false;
            number = err::InvalidArgument;
            description = QString::fromLocal8Bit(e.what());
        }
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        wire::prepare(out);
        out << ok;
        wire::writeValues(out, QVariantList{result} + args);
        out << number << description;
        return reply;
    }

    QVariant run(RemoteOp op, qint64 id, const QString& member, QVariantList& args) {
        if (op == RemoteOp::Create) {
            objects_[next_] = createObject(member);
            return next_++;
        }
        auto it = objects_.find(id);
        QObject* object = it == objects_.end() ? nullptr : it->second.get();
        switch (op) {
        case RemoteOp::Call:
            return call(object, member, args);
        case RemoteOp::Get:
            return getProperty(object, member);
        case RemoteOp::Set:
            com::setProperty(object, member, args.value(0));
            return {};
        case RemoteOp::Has:
            return hasMember(object, member);
        default:
            throw err::invalidArgument();
        }
    }

    QLocalSocket* socket_;
    std::map<qint64, Object> objects_;
    qint64 next_ = 1;
    std::deque<QByteArray> pending_;
    bool busy_ = false;
    bool closed_ = false;
};

// Tells the process that started this one (ServingFdVariable) whether it serves, once:
// a byte on the pipe when it does; the pipe closed either way. Anything but a pipe
// under that number (a variable left over from elsewhere) is left alone.
void tellStarter(bool serving) {
    const QByteArray value = qgetenv(ServingFdVariable);
    if (value.isEmpty()) return;
    qunsetenv(ServingFdVariable);
    bool ok = false;
    const int fd = value.toInt(&ok);
    struct stat st {};
    if (!ok || fd <= 2 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    if (serving) {
        const char byte = 1;
        while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(fd);
}

std::unique_ptr<QLocalServer>& server() {
    static std::unique_ptr<QLocalServer> s;
    return s;
}

// Takes a new connection, or refuses it when another user's process made it.
void accept(QLocalSocket* socket, QLocalServer* srv) {
    const long uid = wire::peerUid(*socket);
    if (uid < 0 || uid != acceptedPeerUid()) {
        if (refusalReporter())
            refusalReporter()(QStringLiteral("Connection to the object server refused: the process at "
                                             "the other end runs as uid %1, not as this user")
                                  .arg(uid));
        socket->abort();
        socket->deleteLater();
        return;
    }
    new Link(socket, srv);
}

}  // namespace

int answerTimeMs() {
    const int forced = g_answerMs.load();
    return forced > 0 ? forced : AnswerMs;
}

long acceptedPeerUid() {
    const long forced = g_acceptedUid.load();
    return forced >= 0 ? forced : long(::geteuid());
}

QString objectServerName() {
    // A test names its own server, so that it never meets the user's running system.
    const QString own = qEnvironmentVariable("CONTAB_OBJECT_SERVER");
    if (!own.isEmpty()) return own;
    return QStringLiteral("Contabilidade-objects-%1").arg(::geteuid());
}

QString socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && privateFolderFault(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    return ownFolderIn(QDir::tempPath());
}

QString socketPath(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        accessDenied(QStringLiteral("'%1' is not a plain name for the object server").arg(name));
    const QString path = socketFolder() + QLatin1Char('/') + name;
    if (socketNameFits(path)) return path;
    // A folder too deep for a socket's name (a long TMPDIR): the user's own folder in the
    // system's temporary folder, which every process of the user with the same
    // environment finds alike.
    const QString near = ownFolderIn(QStringLiteral("/tmp")) + QLatin1Char('/') + name;
    if (!socketNameFits(near)) accessDenied(QStringLiteral("'%1' is too long a name for the object server").arg(name));
    return near;
}

bool serveObjects(const QString& name) {
    auto& s = server();
    const QString path = socketPath(name);
    if (s && s->isListening()) {
        const bool serving = s->fullServerName() == path;
        tellStarter(serving);
        return serving;
    }
    s = std::make_unique<QLocalServer>();
    s->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(s.get(), &QLocalServer::newConnection, s.get(), [srv = s.get()] {
        while (QLocalSocket* socket = srv->nextPendingConnection()) accept(socket, srv);
    });
    // Ask first: listening with access options replaces a socket of the same name
    // instead of failing, even one that a running process serves.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(answerTimeMs())) {
        s.reset();
        tellStarter(false);
        return false;
    }
    QLocalServer::removeServer(path);  // a name left behind by a process that crashed
    const bool serving = s->listen(path);
    if (!serving) s.reset();
    tellStarter(serving);
    return serving;
}

void stopServing() {
    auto& s = server();
    if (!s) return;
    s->close();
    s.reset();  // its connections, and the objects made for them, go with it
}

void setRefusalReporter(std::function<void(const QString& text)> reporter) {
    refusalReporter() = std::move(reporter);
}

Object createRemoteObject(const QString& progIdOrClassId, const QString& name) {
    const QString path = socketPath(name);
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(answerTimeMs())) {
        // A name held by a process that never takes the connection.
        if (socket->error() == QLocalSocket::SocketTimeoutError)
            throw notAnsweringError();
        throw err::cannotCreateObject();
    }
    // Nothing is sent before the other end is known to be this user's.
    const long uid = wire::peerUid(*socket);
    if (uid < 0 || uid != acceptedPeerUid())
        accessDenied(QStringLiteral("The object server at %1 runs as uid %2, not as this user").arg(path).arg(uid));
    auto proxy = std::make_shared<RemoteObject>(std::move(socket));
    QVariantList none;
    proxy->request(RemoteOp::Create, progIdOrClassId, none);
    return proxy;
}

namespace testing {
void setAcceptedPeerUid(long uid) { g_acceptedUid = uid < 0 ? -1 : uid; }
void setAnswerMs(int ms) { g_answerMs = ms > 0 ? ms : 0; }
}  // namespace testing

}  // namespace com
