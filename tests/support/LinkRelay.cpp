#include "tests/support/LinkRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace lostlinks {

namespace {

int loopbackListener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LinkRelay::LinkRelay(const std::string& host, int port) : LinkRelay(host, port, loopbackListener()) {}

LinkRelay::LinkRelay()
    : LinkRelay(qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString(),
                qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT")) {}

ado::ConnectionValues through(const ado::ConnectionValues& values, const LinkRelay& relay, int timeoutSeconds) {
    ado::ConnectionValues v = values;
    v.dataSource = QStringLiteral("127.0.0.1:%1").arg(relay.port());
    v.timeoutSeconds = timeoutSeconds;
    return v;
}

LinkRelay::LinkRelay(const std::string& host, int port, int listener)
    : host_(host), targetPort_(port), listener_(listener) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("relay: no socket");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

LinkRelay::~LinkRelay() {
    stop_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LinkRelay::setPassing(bool passing) { passing_ = passing; }

void LinkRelay::cutAll() {
    const int asked = ++cuts_;
    (void)!::write(wake_[1], "x", 1);
    while (cutsDone_ < asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LinkRelay::run() {
    struct Pair {
        int client, server;  // server -1: held, never answered
    };
    std::vector<Pair> pairs;
    auto closeAll = [&] {
        for (const Pair& p : pairs) {
            ::close(p.client);
            if (p.server >= 0) ::close(p.server);
        }
        pairs.clear();
    };
    int cutsSeen = 0;
    char buf[16384];
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, p.server >= 0 ? short(POLLIN) : short(0), 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[1].revents) (void)!::read(wake_[0], buf, sizeof buf);
        if (cuts_ != cutsSeen) {
            cutsSeen = cuts_;
            closeAll();
            cutsDone_ = cutsSeen;
            continue;
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                int server = -1;
                if (passing_) {
                    server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in t{};
                    t.sin_family = AF_INET;
                    t.sin_port = htons(uint16_t(targetPort_));
                    ::inet_pton(AF_INET, host_.c_str(), &t.sin_addr);
                    if (::connect(server, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0) {
                        ::close(server);
                        ::close(client);
                        continue;
                    }
                }
                pairs.push_back({client, server});
            }
        }
        std::vector<size_t> gone;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd& c = fds[2 + 2 * i];
            const pollfd& s = fds[3 + 2 * i];
            bool closed = false;
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(pairs[i].client, buf, sizeof buf);
                if (n <= 0)
                    closed = true;
                else if (pairs[i].server >= 0 && ::write(pairs[i].server, buf, size_t(n)) != n)
                    closed = true;
            }
            if (!closed && pairs[i].server >= 0 && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(pairs[i].server, buf, sizeof buf);
                if (n <= 0 || ::write(pairs[i].client, buf, size_t(n)) != n) closed = true;
            }
            if (closed) gone.push_back(i);
        }
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            ::close(pairs[*it].client);
            if (pairs[*it].server >= 0) ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    closeAll();
}

}  // namespace lostlinks
