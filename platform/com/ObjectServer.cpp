// The local object server: one Link per connection, each keeping the objects made for it.
#include "platform/com/ObjectServer.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <map>
#include <unistd.h>

#include "platform/com/RemoteObject.h"
#include "platform/error/Error.h"

namespace com {
namespace {

constexpr int kConnectMs = 5000;

class Link : public QObject {
public:
    Link(QLocalSocket* socket, QObject* server) : QObject(server), socket_(socket) {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, &Link::serve);
        // Objects made for the connection are released with it.
        connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void serve() {
        while (socket_->bytesAvailable() > 0) {
            const QByteArray block = wire::readBlock(*socket_, false);
            if (block.isNull()) return;  // the rest has not arrived yet
            wire::writeBlock(*socket_, answer(block), false);
        }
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
            throw err::Error(err::InvalidArgument, QStringLiteral("Invalid procedure call or argument"));
        }
    }

    QLocalSocket* socket_;
    std::map<qint64, Object> objects_;
    qint64 next_ = 1;
};

std::unique_ptr<QLocalServer>& server() {
    static std::unique_ptr<QLocalServer> s;
    return s;
}

}  // namespace

QString objectServerName() {
    // A test names its own server, so that it never meets the user's running system.
    const QString own = qEnvironmentVariable("CONTAB_OBJECT_SERVER");
    if (!own.isEmpty()) return own;
    return QStringLiteral("Contabilidade-objects-%1").arg(::getuid());
}

bool serveObjects(const QString& name) {
    auto& s = server();
    if (s && s->isListening()) return s->serverName() == name;
    s = std::make_unique<QLocalServer>();
    s->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(s.get(), &QLocalServer::newConnection, s.get(), [srv = s.get()] {
        while (QLocalSocket* socket = srv->nextPendingConnection()) new Link(socket, srv);
    });
    // Ask first: listening with access options replaces a socket of the same name
    // instead of failing, even one that a running process serves.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectMs)) {
        s.reset();
        return false;
    }
    QLocalServer::removeServer(name);  // a name left behind by a process that crashed
    if (s->listen(name)) return true;
    s.reset();
    return false;
}

void stopServing() {
    auto& s = server();
    if (!s) return;
    s->close();
    s.reset();  // its connections, and the objects made for them, go with it
}

Object createRemoteObject(const QString& progIdOrClassId, const QString& name) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(name);
    if (!socket->waitForConnected(kConnectMs))
        throw err::Error(err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"));
    auto proxy = std::make_shared<RemoteObject>(std::move(socket));
    QVariantList none;
    proxy->request(RemoteOp::Create, progIdOrClassId, none);
    return proxy;
}

}  // namespace com
