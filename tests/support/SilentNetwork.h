#pragma once
// A network of the test's own in which the server's link goes silent, as a pulled cable
// or a host switched off leaves it: a network namespace joined to this one by a virtual
// link, with a relay listening inside it that passes on to the test server, or with a
// server of the test's own running inside it (ServerInside). Setting the far end of the
// link down leaves every packet sent to it unanswered, and nothing closes the link.
// Needs root and iproute2's `ip`; removed with the object.
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

#include "platform/ado/Connection.h"
#include "tests/support/LinkRelay.h"

namespace lostlinks {

class SilentNetwork {
public:
    // Why no such network can be made here (not root, no `ip`, no namespaces); empty
    // when one can.
    static QString unavailable();

    SilentNetwork(const std::string& targetHost, int targetPort);
    // The network alone, with no relay: for a server inside it (ServerInside).
    SilentNetwork();
    ~SilentNetwork();
    SilentNetwork(const SilentNetwork&) = delete;
    SilentNetwork& operator=(const SilentNetwork&) = delete;

    // "address:port" of the relay inside, for a connection's data source.
    QString dataSource() const;
    // The namespace's name, and the address of its end of the link.
    QString name() const { return ns_; }
    QString innerAddress() const { return innerAddress_; }
    // The far end of the link down: nothing sent to it is answered or acknowledged.
    void silence();
    // And up again.
    void restore();

private:
    QString ns_, outer_, inner_, innerAddress_;
    std::unique_ptr<LinkRelay> relay_;
};

// A PostgreSQL server of the test's own, started inside a silent network's namespace and
// listening on its end of the link alone: the server's own sockets are on the link that
// goes silent, as when the cable of a workstation whose session holds locks is pulled and
// the server is left to notice. The test's other connections reach it through a Unix
// socket in its folder, which the silence does not touch. It trusts every login (the
// network and the folder are the test's own). Made anew for each object (the server's own
// programs, run as the `postgres` user), and stopped and removed with it.
class ServerInside {
public:
    // Why no such server can be started here (no server programs, no `postgres` user);
    // empty when one can.
    static QString unavailable();

    explicit ServerInside(const SilentNetwork& network);
    ~ServerInside();
    ServerInside(const ServerInside&) = delete;
    ServerInside& operator=(const ServerInside&) = delete;

    // A workstation's connection values over the link (the `postgres` login, its database).
    ado::ConnectionValues overTheLink() const;
    // The client library's connection text of a link through the Unix socket.
    QByteArray local() const;

private:
    void stop();
    QString dir_, address_;
    bool running_ = false;
};

}  // namespace lostlinks
