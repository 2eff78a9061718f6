#include "platform/com/RemoteObject.h"

#include <QDataStream>
#include <QLocalSocket>

#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"

namespace com {
namespace wire {
namespace {
enum class ValueKind : quint8 { Value = 0, Missing = 1 };

QVariant travelling(const QVariant& v) {
    if (!v.isValid()) return v;
    if (v.metaType().flags() & QMetaType::PointerToQObject) return {};
    if (!v.metaType().hasRegisteredDataStreamOperators()) return {};
    return v;
}
}  // namespace

void prepare(QDataStream& s) { s.setVersion(QDataStream::Qt_6_4); }

void writeValues(QDataStream& out, const QVariantList& values) {
    out << quint32(values.size());
    for (const QVariant& v : values) {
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
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        QVariant v;
        in >> kind >> v;
        values.push_back(kind == quint8(ValueKind::Missing) ? missing() : v);
    }
    return values;
}

QByteArray readBlock(QLocalSocket& socket, bool wait) {
    QDataStream in(&socket);
    prepare(in);
    for (;;) {
        in.startTransaction();
        QByteArray block;
        in >> block;
        if (in.commitTransaction()) return block;
        if (!wait || !socket.waitForReadyRead(-1)) return {};
    }
}

bool writeBlock(QLocalSocket& socket, const QByteArray& block, bool wait) {
    QDataStream out(&socket);
    prepare(out);
    out << block;
    if (!wait) {
        socket.flush();
        return true;
    }
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(-1)) return false;
    return true;
}

}  // namespace wire

namespace {
[[noreturn]] void disconnected() {
    throw err::Error(Disconnected, QStringLiteral("The object invoked has disconnected from its clients."));
}
}  // namespace

RemoteObject::RemoteObject(std::unique_ptr<QLocalSocket> socket) : socket_(std::move(socket)) {}

RemoteObject::~RemoteObject() = default;

QVariant RemoteObject::request(RemoteOp op, const QString& member, QVariantList& args) {
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    wire::prepare(out);
    out << quint8(op) << id_ << member;
    wire::writeValues(out, args);
    if (socket_->state() != QLocalSocket::ConnectedState || !wire::writeBlock(*socket_, block, true))
        disconnected();
    const QByteArray reply = wire::readBlock(*socket_, true);
    if (reply.isNull()) disconnected();

    QDataStream in(reply);
    wire::prepare(in);
    bool ok = false;
    in >> ok;
    const QVariantList values = wire::readValues(in);
    qint64 number = 0;
    QString description;
    in >> number >> description;
    if (!ok) throw err::Error(number, description);
    for (int i = 0; i < args.size() && i + 1 < values.size(); ++i)
        if (!isMissing(args[i])) args[i] = values[i + 1];
    const QVariant result = values.value(0);
    if (op == RemoteOp::Create) id_ = result.toLongLong();
    return result;
}

}  // namespace com
