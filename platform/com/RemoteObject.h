#pragma once
// The proxy of an object that lives in another process, and the wire form both sides
// share (see ObjectServer.h). Used by the calls by name; nothing else needs it.
//
// One connection per proxy. A request and its reply are each one QByteArray block:
//   request: op, object number, member, values (arguments)
//   reply:   ok, values (result, then the arguments as the member left them),
//            error number, error description
#include <QObject>
#include <QVariant>
#include <memory>

class QDataStream;
class QLocalSocket;

namespace com {

enum class RemoteOp : quint8 { Create = 1, Call, Get, Set, Has };

class RemoteObject : public QObject {
    Q_OBJECT
public:
    explicit RemoteObject(std::unique_ptr<QLocalSocket> socket);
    ~RemoteObject() override;  // closing the connection releases the object

    // Runs one request in the serving process; by-reference arguments come back in
    // `args`. Throws the serving side's error, or com::Disconnected. Create (member: the
    // class identifier) makes the object this proxy stands for.
    QVariant request(RemoteOp op, const QString& member, QVariantList& args);

private:
    std::unique_ptr<QLocalSocket> socket_;
    qint64 id_ = 0;  // the object's number in the serving process, set by Create
};

namespace wire {
void prepare(QDataStream& s);
// Values with the missing marker kept; objects and types without a wire form go as Null.
void writeValues(QDataStream& out, const QVariantList& values);
QVariantList readValues(QDataStream& in);
// One block; a null array when it has not all arrived (and `wait` is false) or the
// connection closed.
QByteArray readBlock(QLocalSocket& socket, bool wait);
bool writeBlock(QLocalSocket& socket, const QByteArray& block, bool wait);
}  // namespace wire

}  // namespace com
