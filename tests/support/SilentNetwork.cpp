#include "tests/support/SilentNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace lostlinks {
namespace {

bool ip(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A socket listening on `address` inside the namespace `ns`: made by a thread of its own
// that enters the namespace, so that this process stays where it is.
int listenerInside(const QString& ns, const QString& address) {
    int fd = -1;
    std::thread([&] {
        const int nsfd = ::open(QStringLiteral("/var/run/netns/%1").arg(ns).toLocal8Bit().constData(),
                                O_RDONLY | O_CLOEXEC);
        if (nsfd < 0) return;
        if (::setns(nsfd, CLONE_NEWNET) == 0) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
            if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0)) {
                ::close(fd);
                fd = -1;
            }
        }
        ::close(nsfd);
    }).join();
    return fd;
}

std::atomic<int> made{0};

}  // namespace

QString SilentNetwork::unavailable() {
    if (::geteuid() != 0) return QStringLiteral("a network namespace of the test's own needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("no `ip` (iproute2) on this machine");
    return QString();
}

SilentNetwork::SilentNetwork(const std::string& targetHost, int targetPort) {
    const int pid = int(::getpid());
    const int n = ++made;
    ns_ = QStringLiteral("contab-silent-%1-%2").arg(pid).arg(n);
    // Interface names hold at most 15 characters.
    outer_ = QStringLiteral("cs%1o%2").arg(pid % 1000000).arg(n % 100);
    inner_ = QStringLiteral("cs%1i%2").arg(pid % 1000000).arg(n % 100);
    // A /30 of its own for each process and network.
    prefix_ = QStringLiteral("10.%1.%2.").arg(200 + n % 50).arg((pid >> 6) & 255);
    const int base = (pid & 63) * 4;
    const QString outerAddress = prefix_ + QString::number(base + 1);
    const QString innerAddress = prefix_ + QString::number(base + 2);
    const bool ok = ip({QStringLiteral("netns"), QStringLiteral("add"), ns_}) &&
                    ip({QStringLiteral("link"), QStringLiteral("add"), outer_, QStringLiteral("type"),
                        QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), inner_,
                        QStringLiteral("netns"), ns_}) &&
                    ip({QStringLiteral("addr"), QStringLiteral("add"), outerAddress + QStringLiteral("/30"),
                        QStringLiteral("dev"), outer_}) &&
                    ip({QStringLiteral("link"), QStringLiteral("set"), outer_, QStringLiteral("up")}) &&
                    ip({QStringLiteral("-n"), ns_, QStringLiteral("addr"), QStringLiteral("add"),
                        innerAddress + QStringLiteral("/30"), QStringLiteral("dev"), inner_}) &&
                    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"), inner_,
                        QStringLiteral("up")}) &&
                    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"),
                        QStringLiteral("lo"), QStringLiteral("up")});
    const int listener = ok ? listenerInside(ns_, innerAddress) : -1;
    if (listener < 0) {
        ip({QStringLiteral("netns"), QStringLiteral("del"), ns_});
        throw std::runtime_error("silent network: could not be made");
    }
    prefix_ = innerAddress;
    relay_ = std::make_unique<LinkRelay>(targetHost, targetPort, listener);
}

SilentNetwork::~SilentNetwork() {
    relay_.reset();
    // The namespace takes its end of the link with it, and the other end goes too.
    ip({QStringLiteral("netns"), QStringLiteral("del"), ns_});
}

QString SilentNetwork::dataSource() const { return prefix_ + QLatin1Char(':') + QString::number(relay_->port()); }

void SilentNetwork::silence() {
    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"), inner_, QStringLiteral("down")});
}

void SilentNetwork::restore() {
    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"), inner_, QStringLiteral("up")});
}

}  // namespace lostlinks
