/*
 * Relays TCP links from a loopback port to a server, all on one background thread that the
 * constructor starts. That thread polls the listening socket, a wake pipe and both ends of every
 * link. Other threads steer it only through atomics and the mutex-guarded refused text. setPassing
 * and refuse decide how each link taken afterwards is handled, cutAll raises a counter that the
 * thread answers by closing every link, and the destructor sets stop_, each followed by a byte on
 * the pipe so poll returns without waiting out its one-second timeout.
 */
#include "tests/support/LinkRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lostlinks {

namespace {

// Binds with port 0 so the system picks a free port, which the relay reads back with getsockname;
// a failed bind or listen gives -1, and the relay's constructor then throws.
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

// Loops because write may take only part of the buffer; it gives false as soon as a write returns
// zero or an error.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Reads a 4-byte network-order field at any alignment, as the protocol's length and code fields
// are laid out.
uint32_t bigEndian(const char* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return ntohl(v);
}

// Goes through unsigned char so bytes above 127 never reach tolower as negative values; both
// refused_ and each statement pass through here, which makes the match blind to letter case.
std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The answer of a server that refuses a statement outside a transaction: an error, then
// ready for the next one.
std::string refusal() {
    // Each field ends with a zero byte, and one more zero byte ends the list.
    std::string fields;
    for (const char* f : {"SERROR", "VERROR", "C42704", "Munrecognized configuration parameter"}) {
        fields += f;
        fields += '\0';
    }
    fields += '\0';
    std::string out = "E";
    // The length counts its own 4 bytes and the fields but not the type byte: fields of n bytes
    // give a length of n + 4.
    const uint32_t size = htonl(uint32_t(fields.size() + 4));
    out.append(reinterpret_cast<const char*>(&size), 4);
    out += fields;
    // A whole 6-byte ready message follows, so the client sees its statement end as if a server
    // had refused it.
    out += std::string("Z\0\0\0\5I", 6);
    return out;
}

// What a client sends on one link, cut into the protocol's messages, so that a
// statement can be answered in the server's place: the first packets bear no type (the
// requests for encryption, which keep it so, and the startup), the rest a type byte.
struct Messages {
    // Matched against the lowered text of each simple query, after its 5-byte header.
    std::string part;  // the statements' text refused (lower case); empty: none
    // False until the startup has gone by; it decides whether a header is 4 or 5 bytes.
    bool typed = false;
    // Bytes not yet making a whole message; a message split over several reads waits here.
    std::string pending;
    // Passes on the whole messages of `data` (to `server`), answering those refused (to
    // `client`); false when either side is gone.
    bool pass(const char* data, size_t n, int client, int server, std::atomic<long long>& sent) {
        pending.append(data, n);
        for (;;) {
            // Example: a typed message whose length field is 20 is whole at 1 + 20 = 21 bytes.
            const size_t head = typed ? 5 : 4;
            if (pending.size() < head) return true;
            const uint32_t length = bigEndian(pending.data() + head - 4);
            const size_t whole = head - 4 + length;
            // A length below 4 cannot count itself; either bound gives false, which closes the
            // pair instead of waiting for bytes that make no message.
            if (length < 4 || length > (1u << 30)) return false;
            if (pending.size() < whole) return true;
            const std::string message = pending.substr(0, whole);
            pending.erase(0, whole);
            if (!typed) {
                // A packet too short for a code counts as the startup; the two codes checked keep
                // the link untyped, so the next packet is read with a 4-byte header again.
                const uint32_t code = message.size() >= 8 ? bigEndian(message.data() + 4) : 0;
                typed = code != 80877103 && code != 80877104;
            } else if (message[0] == 'Q' && lowered(message.substr(5)).find(part) != std::string::npos) {
                // Never reaches the server, so it is never counted in sent.
                const std::string answer = refusal();
                if (!writeAll(client, answer.data(), answer.size())) return false;
                continue;
            }
            if (!writeAll(server, message.data(), message.size())) return false;
            // Only whole messages passed on are counted, so bytes still pending and refused
            // statements are left out.
            sent += (long long)message.size();
        }
    }
};

}  // namespace

// If the fresh listener is -1, the delegated constructor throws.
LinkRelay::LinkRelay(const std::string& host, int port) : LinkRelay(host, port, loopbackListener()) {}

// Read by run only when it accepts a link, so links already open keep what they had; an empty text
// turns refusal off for new links.
void LinkRelay::refuse(const std::string& part) {
    const std::lock_guard<std::mutex> lock(refusedMutex_);
    refused_ = lowered(part);
}

std::string LinkRelay::refused() const {
    const std::lock_guard<std::mutex> lock(refusedMutex_);
    return refused_;
}

LinkRelay::LinkRelay()
    : LinkRelay(qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString(),
                qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT")) {}

// Bound but never listened on, so connections to the port are refused while the port stays taken.
ServerAway::ServerAway() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("server away: no socket");
    }
    port_ = ntohs(a.sin_port);
}

// After back(), the relay holds fd_ as its listener and closes it itself.
ServerAway::~ServerAway() {
    if (relay_) relay_.reset();  // the relay closes the socket it took
    else ::close(fd_);
}

QString ServerAway::dataSource() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

// Listening on the socket already bound makes the same port that dataSource gave start answering.
void ServerAway::back() {
    if (relay_) return;
    if (::listen(fd_, 64) != 0) throw std::runtime_error("server away: cannot listen");
    relay_ = std::make_unique<LinkRelay>(qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString(),
                                         qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT"), fd_);
}

ado::ConnectionValues through(const ado::ConnectionValues& values, const LinkRelay& relay, int timeoutSeconds) {
    ado::ConnectionValues v = values;
    v.dataSource = QStringLiteral("127.0.0.1:%1").arg(relay.port());
    v.timeoutSeconds = timeoutSeconds;
    return v;
}

// The pipe exists before the thread starts, since run polls its read end from the first pass.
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

// stop_ is set before the wake byte so the thread's next loop test ends it; the join comes before
// the descriptors it polls are closed.
LinkRelay::~LinkRelay() {
    stop_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LinkRelay::setPassing(bool passing) { passing_ = passing; }

// Each call waits for a cut numbered at least its own request, sleeping in 1 ms steps, so a cut
// made before the call cannot satisfy it.
void LinkRelay::cutAll() {
    const int asked = ++cuts_;
    (void)!::write(wake_[1], "x", 1);
    while (cutsDone_ < asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LinkRelay::run() {
    struct Pair {
        int client, server;  // server -1: held, never answered
        std::shared_ptr<Messages> looked;  // null: passed on as it comes
    };
    // Pair i's client and server sit at poll entries 2 + 2i and 3 + 2i, after the listener at 0
    // and the pipe at 1.
    std::vector<Pair> pairs;
    auto closeAll = [&] {
        for (const Pair& p : pairs) {
            ::close(p.client);
            if (p.server >= 0) ::close(p.server);
        }
        pairs.clear();
    };
    // Several cutAll calls between two passes are met by one closing, and cutsDone_ jumps to the
    // latest number.
    int cutsSeen = 0;
    char buf[16384];
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            // A held pair's server entry is -1, which poll ignores, but it keeps the two-per-pair
            // layout.
            fds.push_back({p.server, p.server >= 0 ? short(POLLIN) : short(0), 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        // Drained so the pipe does not stay readable and keep poll from waiting.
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
                // If the connect fails, the client is closed at once, so it sees its link end.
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
                std::shared_ptr<Messages> looked;
                // Each refused link gets its own Messages, since buffered bytes belong to one
                // link.
                if (const std::string part = refused(); !part.empty()) {
                    looked = std::make_shared<Messages>();
                    looked->part = part;
                }
                pairs.push_back({client, server, looked});
            }
        }
        std::vector<size_t> gone;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd& c = fds[2 + 2 * i];
            const pollfd& s = fds[3 + 2 * i];
            bool closed = false;
            // Hangups and errors also lead to read, whose zero or negative result marks the pair
            // closed.
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(pairs[i].client, buf, sizeof buf);
                if (n <= 0) {
                    closed = true;
                } else if (pairs[i].server < 0) {
                    // Held: nothing is answered.
                } else if (pairs[i].looked) {
                    closed = !pairs[i].looked->pass(buf, size_t(n), pairs[i].client, pairs[i].server, sent_);
                } else if (::write(pairs[i].server, buf, size_t(n)) != n) {
                    closed = true;
                } else {
                    sent_ += n;
                }
            }
            // Bytes from the server always go straight to the client, unparsed.
            if (!closed && pairs[i].server >= 0 && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(pairs[i].server, buf, sizeof buf);
                if (n <= 0 || ::write(pairs[i].client, buf, size_t(n)) != n) closed = true;
            }
            if (closed) gone.push_back(i);
        }
        // Erased from the last index to the first so the earlier indices in gone stay valid.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            ::close(pairs[*it].client);
            if (pairs[*it].server >= 0) ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    closeAll();
}

}  // namespace lostlinks
