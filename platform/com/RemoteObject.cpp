/*
 * Implements the calling side of remote objects and the wire helpers both ends share. `request`
 * packs the op, the object number, the member and the arguments into one length-prefixed block and
 * writes it. It then reads answers until a Reply arrives: an Ack shows the request arrived, Alive
 * answers a ping, and after the Ack a ping goes out each third of the answer time. The reply
 * either throws the serving side's error or copies back the by-reference arguments, and a Create's
 * result becomes `id_` for every later request.
 */
#include "platform/com/RemoteObject.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <sys/socket.h>

#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"

namespace com {
namespace wire {
namespace {
enum class ValueKind : quint8 { Value = 0, Missing = 1 };

// Objects and types that QDataStream cannot write become an invalid QVariant, so the stream never
// fails on them; the other end reads Null.
QVariant travelling(const QVariant& v) {
    if (!v.isValid()) return v;
    if (v.metaType().flags() & QMetaType::PointerToQObject) return {};
    if (!v.metaType().hasRegisteredDataStreamOperators()) return {};
    return v;
}
}  // namespace

// Both ends pin the same stream version, so a value written by one process reads back identically
// in the other.
void prepare(QDataStream& s) { s.setVersion(QDataStream::Qt_6_4); }

void writeValues(QDataStream& out, const QVariantList& values) {
    out << quint32(values.size());
    for (const QVariant& v : values) {
        // The missing marker is not a streamable value, so it travels as its own kind, and
        // readValues turns it back into missing().
        if (isMissing(v))
            out << quint8(ValueKind::Missing) << QVariant();
        else
            out << quint8(ValueKind::Value) << travelling(v);
    }
}

QVariantList readValues(QDataStream& in) {
    quint32 n = 0;
    in >> n;
    QVariantList values;
    // Stops at a stream error, so a corrupt or truncated count yields only the values actually
    // read.
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        QVariant v;
        in >> kind >> v;
        values.push_back(kind == quint8(ValueKind::Missing) ? missing() : v);
    }
    return values;
}

QByteArray readBlock(QLocalSocket& socket, int waitMs) {
    QDataStream in(&socket);
    prepare(in);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // The transaction rolls back a partial read, leaving the bytes in the socket until the
        // whole block has arrived; with waitMs 0 and half a block buffered, a null array comes
        // back at once.
        in.startTransaction();
        QByteArray block;
        in >> block;
        if (in.commitTransaction()) return block;
        if (waitMs <= 0 || deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
}

bool writeBlock(QLocalSocket& socket, const QByteArray& block, int waitMs) {
    QDataStream out(&socket);
    prepare(out);
    out << block;
    // With no wait the block is only flushed and taken as sent; the serving side writes this way
    // from its event loop.
    if (waitMs <= 0) {
        socket.flush();
        return true;
    }
    const QDeadlineTimer deadline(waitMs);
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    return true;
}

long peerUid(const QLocalSocket& socket) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    const qintptr fd = socket.socketDescriptor();
    // SO_PEERCRED gives the credentials of the process at the other end; -1 when the socket is
    // unconnected or the query fails.
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return -1;
    return long(cred.uid);
}

}  // namespace wire

namespace {
[[noreturn]] void disconnected() {
    throw err::Error(Disconnected, QString::fromUtf8("O objecto chamado desligou-se dos seus clientes."));
}
[[noreturn]] void notAnswering() {
    throw notAnsweringError();
}
}  // namespace

RemoteObject::RemoteObject(std::unique_ptr<QLocalSocket> socket) : socket_(std::move(socket)) {}

RemoteObject::~RemoteObject() = default;

QVariant RemoteObject::request(RemoteOp op, const QString& member, QVariantList& args) {
    const int answerMs = answerTimeMs();
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    wire::prepare(out);
    out << quint8(op) << id_ << member;
    wire::writeValues(out, args);
    if (socket_->state() != QLocalSocket::ConnectedState) disconnected();
    if (!wire::writeBlock(*socket_, block, answerMs)) {
        if (socket_->state() != QLocalSocket::ConnectedState) disconnected();
        notAnswering();
    }

    // The answer may take as long as the user does; the server's acknowledgement and
    // its answers to pings show it lives. Silence for answerMs ends the wait.
    const int pingMs = qMax(1, answerMs / 3);
    bool acknowledged = false;
    QElapsedTimer silence;
    silence.start();
    QByteArray reply;
    for (;;) {
        // With answerMs 15000, pingMs is 5000: before the Ack, the wait is whatever remains of the
        // 15 s; after it, each wait is 5 s, and then a ping is sent.
        const int wait = acknowledged ? pingMs : answerMs - int(silence.elapsed());
        const QByteArray answer = wire::readBlock(*socket_, qMax(1, wait));
        if (answer.isNull()) {
            if (socket_->state() != QLocalSocket::ConnectedState) disconnected();
            // Silence before the Ack ends the call; after it, only 15 s without any block does, so
            // an unanswered ping at 5 s and another at 10 s lead to NotAnswering near 15 s.
            if (!acknowledged || silence.elapsed() >= answerMs) notAnswering();
            QByteArray ping;
            QDataStream p(&ping, QIODevice::WriteOnly);
            wire::prepare(p);
            p << quint8(RemoteOp::Ping) << id_ << QString();
            wire::writeValues(p, {});
            if (!wire::writeBlock(*socket_, ping, answerMs - int(silence.elapsed()))) notAnswering();
            continue;
        }
        // Any block, whether Ack, Alive or Reply, proves the server lives, so the count of silence
        // starts over.
        silence.restart();
        const auto kind = static_cast<AnswerKind>(answer.isEmpty() ? 0 : quint8(answer.at(0)));
        if (kind == AnswerKind::Ack) {
            acknowledged = true;
        } else if (kind == AnswerKind::Reply) {
            reply = answer.mid(1);
            break;
        } else if (kind != AnswerKind::Alive) {
            disconnected();  // nothing this side speaks
        }
    }

    QDataStream in(reply);
    wire::prepare(in);
    bool ok = false;
    in >> ok;
    const QVariantList values = wire::readValues(in);
    qint64 number = 0;
    QString description;
    in >> number >> description;
    if (!ok) throw err::Error(number, description);
    // values[0] is the result, so argument i comes back as values[i + 1]; arguments passed as
    // missing keep their marker.
    for (int i = 0; i < args.size() && i + 1 < values.size(); ++i)
        if (!isMissing(args[i])) args[i] = values[i + 1];
    const QVariant result = values.value(0);
    if (op == RemoteOp::Create) id_ = result.toLongLong();
    return result;
}

}  // namespace com
