#pragma once
// A network of the test's own in which the server's link goes silent, as a pulled cable
// or a host switched off leaves it: a network namespace joined to this one by a virtual
// link, with a relay listening inside it that passes on to the test server. Setting the
// far end of the link down leaves every packet sent to it unanswered, and nothing closes
// the link. Needs root and iproute2's `ip`; removed with the object.
#include <QString>
#include <memory>
#include <string>

#include "tests/support/LinkRelay.h"

namespace lostlinks {

class SilentNetwork {
public:
    // Why no such network can be made here (not root, no `ip`, no namespaces); empty
    // when one can.
    static QString unavailable();

    SilentNetwork(const std::string& targetHost, int targetPort);
    ~SilentNetwork();
    SilentNetwork(const SilentNetwork&) = delete;
    SilentNetwork& operator=(const SilentNetwork&) = delete;

    // "address:port" of the relay inside, for a connection's data source.
    QString dataSource() const;
    // The far end of the link down: nothing sent to it is answered or acknowledged.
    void silence();
    // And up again.
    void restore();

private:
    QString ns_, outer_, inner_, prefix_;
    std::unique_ptr<LinkRelay> relay_;
};

}  // namespace lostlinks
