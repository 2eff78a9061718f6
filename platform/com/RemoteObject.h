#pragma once
// The proxy of an object that lives in another process, and the wire form both sides
// share (see ObjectServer.h). Used by the calls by name; nothing else needs it.
//
// One connection per proxy. Every message is one QByteArray block:
//   request: op, object number, member, values (arguments); op Ping alone asks
//            whether the server lives
//   answer:  kind Ack (the request arrived), Alive (the answer to a ping), or Reply
//            followed by ok, values (result, then the arguments as the member left
//            them), error number, error description
#include <QObject>
#include <QVariant>
#include <memory>

class QDataStream;
class QLocalSocket;

namespace com {

enum class RemoteOp : quint8 { Create = 1, Call, Get, Set, Has, Ping };
enum class AnswerKind : quint8 { Ack = 1, Alive, Reply };

class RemoteObject : public QObject {
    Q_OBJECT
public:
    explicit RemoteObject(std::unique_ptr<QLocalSocket> socket);
    ~RemoteObject() override;  // closing the connection releases the object

    // Runs one request in the serving process; by-reference arguments come back in
    // `args`. Throws the serving side's error, com::Disconnected, or com::NotAnswering
    // when the server stays silent (no acknowledgement, no sign of life) for AnswerMs.
    // Create (member: the class identifier) makes the object this proxy stands for.
    QVariant request(RemoteOp op, const QString& member, QVariantList& args);

private:
    std::unique_ptr<QLocalSocket> socket_;
    qint64 id_ = 0;  // the object's number in the serving process, set by Create
};

// The bound on silence (AnswerMs unless a test shortened it) and the user id a peer must
// run under (ObjectServer.h).
int answerTimeMs();
long acceptedPeerUid();

namespace wire {
void prepare(QDataStream& s);
// Values with the missing marker kept; objects and types without a wire form go as Null.
void writeValues(QDataStream& out, const QVariantList& values);
QVariantList readValues(QDataStream& in);
// One block; a null array when it has not all arrived within `waitMs` (0: what has
// arrived already) or the connection closed.
QByteArray readBlock(QLocalSocket& socket, int waitMs);
// Writes one block; with `waitMs` waits that long at most for it to leave.
bool writeBlock(QLocalSocket& socket, const QByteArray& block, int waitMs);
// The user id of the process at the other end of a connected socket; -1 when unknown.
long peerUid(const QLocalSocket& socket);
}  // namespace wire

}  // namespace com
