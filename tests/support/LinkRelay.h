#pragma once
// A TCP relay on 127.0.0.1 in front of a server, in a thread of its own, standing for the
// network between a workstation and the database: it passes everything on until told to
// cut the links it carries, or to become a black hole for new ones (taken, then never
// answered), as a host that went away does.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ado/Connection.h"

namespace lostlinks {

class LinkRelay {
public:
    LinkRelay(const std::string& host, int port);
    // In front of the tests' server (CONTAB_TEST_PG_HOST, CONTAB_TEST_PG_PORT).
    LinkRelay();
    // The same, taking `listener`: a socket already listening, in whatever network it
    // was made (a namespace of the test's own), which the relay closes at its end.
    LinkRelay(const std::string& host, int port, int listener);
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    int port() const { return port_; }
    // New links pass on (false: they are held and never answered).
    void setPassing(bool passing);
    // Closes every link it carries, and returns once they are closed.
    void cutAll();
    // How many bytes it has passed on to the server, over all its links.
    long long sentToServer() const { return sent_; }
    // On the links it takes from now on, a statement of the simple protocol whose text
    // holds `part` (in any letter case) is never passed on: the relay answers it itself
    // with an error, as a server or a pooler in between that does not take it would
    // (unrecognized configuration parameter, outside a transaction).
    void refuse(const std::string& part);

private:
    void run();
    std::string refused() const;

    std::string host_;
    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> passing_{true};
    std::atomic<int> cuts_{0};
    std::atomic<int> cutsDone_{0};
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    mutable std::mutex refusedMutex_;
    std::string refused_;
    std::thread thread_;
};

// An address on 127.0.0.1 where no server answers, as with a server stopped: a port kept
// bound and not listened on (so that nothing else takes it), where a connection is
// refused at once. back() brings the tests' server there, through a relay on that port.
class ServerAway {
public:
    ServerAway();
    ~ServerAway();
    ServerAway(const ServerAway&) = delete;
    ServerAway& operator=(const ServerAway&) = delete;

    // "127.0.0.1:<port>".
    QString dataSource() const;
    void back();

private:
    int fd_ = -1;
    int port_ = 0;
    std::unique_ptr<LinkRelay> relay_;
};

// `values` whose link goes through `relay`, with a connection timeout of `timeoutSeconds`.
ado::ConnectionValues through(const ado::ConnectionValues& values, const LinkRelay& relay, int timeoutSeconds = 2);

}  // namespace lostlinks
