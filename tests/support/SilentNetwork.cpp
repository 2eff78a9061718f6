/*
 * Builds and removes a Linux network namespace joined to this one by a virtual link, by running
 * iproute2's ip as child processes. The network-only constructor makes the namespace and the two
 * addressed link ends. The relay constructor builds on it, opens a listening socket inside the
 * namespace and hands it to a LinkRelay; silence and restore set the namespace's end down and up.
 * ServerInside needs a finished SilentNetwork: it prepares a folder owned by postgres, initialises
 * a cluster there and starts it inside the namespace, and stop shuts it down and removes the
 * folder.
 */
#include "tests/support/SilentNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pwd.h>
#include <sys/stat.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace lostlinks {
namespace {

// True only for a normal exit with code 0 within timeoutMs. Output is discarded and errors pass to
// the test's stderr; a program that hangs or never starts is killed and counts as failed.
bool run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ip(const QStringList& args) { return run(QStringLiteral("ip"), args); }

// A socket listening on `address` inside the namespace `ns`: made by a thread of its own
// that enters the namespace, so that this process stays where it is.
int listenerInside(const QString& ns, const QString& address) {
    // fd is shared with the thread by reference and read only after the join; the socket stays in
    // the namespace after the thread ends. The result is -1 when the namespace file cannot be
    // opened or entered, or when the socket cannot be made, bound or set listening (backlog 64).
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

SilentNetwork::SilentNetwork() {
    const int pid = int(::getpid());
    // With pid 123456 and the first network, n is 1: the namespace is contab-silent-123456-1 and
    // the link ends are cs123456o1 and cs123456i1.
    const int n = ++made;
    ns_ = QStringLiteral("contab-silent-%1-%2").arg(pid).arg(n);
    // Interface names hold at most 15 characters.
    outer_ = QStringLiteral("cs%1o%2").arg(pid % 1000000).arg(n % 100);
    inner_ = QStringLiteral("cs%1i%2").arg(pid % 1000000).arg(n % 100);
    // A /30 of its own for each process and network.
    const QString prefix = QStringLiteral("10.%1.%2.").arg(200 + n % 50).arg((pid >> 6) & 255);
    // The base is a multiple of 4 from 0 to 252, so base+1 and base+2 are the two host addresses
    // of one /30 block. pid 123456 with n 1 gives the parts 201 and 137 and a base of 0, hence .1
    // outside and .2 inside.
    const int base = (pid & 63) * 4;
    const QString outerAddress = prefix + QString::number(base + 1);
    const QString innerAddress = prefix + QString::number(base + 2);
    // The steps stop at the first failure, in this order: the namespace; the link pair, with its
    // inner end moved into the namespace; each end's address and up state; and the loopback. The
    // -n steps run inside the namespace.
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
    // Deleting the namespace takes the link with it; the object never exists, so no destructor
    // runs.
    if (!ok) {
        ip({QStringLiteral("netns"), QStringLiteral("del"), ns_});
        throw std::runtime_error("silent network: could not be made");
    }
    innerAddress_ = innerAddress;
}

SilentNetwork::SilentNetwork(const std::string& targetHost, int targetPort) : SilentNetwork() {
    const int listener = listenerInside(ns_, innerAddress_);
    if (listener < 0) {
        ip({QStringLiteral("netns"), QStringLiteral("del"), ns_});
        throw std::runtime_error("silent network: could not listen inside");
    }
    relay_ = std::make_unique<LinkRelay>(targetHost, targetPort, listener);
}

SilentNetwork::~SilentNetwork() {
    // The relay goes first, while the namespace its listening socket was made in still exists.
    relay_.reset();
    // The namespace takes its end of the link with it, and the other end goes too.
    ip({QStringLiteral("netns"), QStringLiteral("del"), ns_});
}

QString SilentNetwork::dataSource() const {
    // Empty for a network made without a relay; otherwise the inner address and the relay's port,
    // joined by a colon.
    return relay_ ? innerAddress_ + QLatin1Char(':') + QString::number(relay_->port()) : QString();
}

void SilentNetwork::silence() {
    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"), inner_, QStringLiteral("down")});
}

void SilentNetwork::restore() {
    ip({QStringLiteral("-n"), ns_, QStringLiteral("link"), QStringLiteral("set"), inner_, QStringLiteral("up")});
}

namespace {

// The newest installed server's programs, as scripts/pg-server.sh finds them.
QString serverPrograms() {
    // Folder names sort by numeric value, so 9.6, 12 and 16 order as numbers rather than as text.
    // The newest is tried first, and the first that holds both initdb and pg_ctl wins; the result
    // is empty when none does.
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

// The server listens on this port of its own address, and names its Unix socket by it.
constexpr int InsidePort = 5432;

}  // namespace

QString ServerInside::unavailable() {
    if (serverPrograms().isEmpty()) return QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
    if (!::getpwnam("postgres")) return QStringLiteral("no `postgres` user to run a server of the test's own");
    return QString();
}

ServerInside::ServerInside(const SilentNetwork& network) : address_(network.innerAddress()) {
    const QString bin = serverPrograms();
    const passwd* owner = ::getpwnam("postgres");
    if (bin.isEmpty() || !owner) throw std::runtime_error("server inside: " + unavailable().toStdString());
    QByteArray folder("/tmp/contab-inside-XXXXXX");
    if (!::mkdtemp(folder.data())) throw std::runtime_error("server inside: no folder");
    dir_ = QString::fromLocal8Bit(folder);
    // The server runs as postgres and writes its data, log and socket here; a throwing constructor
    // runs no destructor, so the folder is removed by hand.
    if (::chown(folder.constData(), owner->pw_uid, owner->pw_gid) != 0) {
        QDir(dir_).removeRecursively();
        throw std::runtime_error("server inside: the folder cannot be given to postgres");
    }
    const QString data = dir_ + QStringLiteral("/data");
    const QString asOwner[] = {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
    QStringList init(std::begin(asOwner), std::end(asOwner));
    // initdb runs as postgres through runuser and makes the superuser postgres, with password-free
    // logins, UTF-8 and the C.UTF-8 locale; --no-sync skips waiting for disk writes.
    init << bin + QStringLiteral("/initdb") << QStringLiteral("-D") << data << QStringLiteral("-U")
         << QStringLiteral("postgres") << QStringLiteral("--auth=trust") << QStringLiteral("-E")
         << QStringLiteral("UTF8") << QStringLiteral("--locale=C.UTF-8") << QStringLiteral("--no-sync");
    bool ok = run(QStringLiteral("runuser"), init, 120000);
    if (ok) {
        // Logins from the workstation's side of the link.
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        // The host line appended after initdb's own lets TCP logins from any IPv4 address in
        // without a password.
        ok = hba.open(QIODevice::Append) && hba.write("host all all 0.0.0.0/0 trust\n") > 0;
    }
    if (ok) {
        // ip netns exec starts the server inside the namespace, so its TCP socket sits on the link
        // that goes silent. -w waits until the server accepts connections; -o passes the port, the
        // Unix socket folder, the namespace's address as the only listen address, and fsync off.
        QStringList start{QStringLiteral("netns"), QStringLiteral("exec"), network.name(), QStringLiteral("runuser")};
        start << QStringList(std::begin(asOwner), std::end(asOwner)) << bin + QStringLiteral("/pg_ctl")
              << QStringLiteral("-D") << data << QStringLiteral("-l") << dir_ + QStringLiteral("/server.log")
              << QStringLiteral("-w") << QStringLiteral("-o")
              << QStringLiteral("-p %1 -k %2 -c listen_addresses=%3 -c fsync=off")
                     .arg(InsidePort)
                     .arg(dir_, address_)
              << QStringLiteral("start");
        ok = run(QStringLiteral("ip"), start, 120000);
        running_ = ok;
    }
    if (!ok) {
        // The log is read before stop removes the folder with it, and stop runs here because the
        // throw skips the destructor.
        QFile log(dir_ + QStringLiteral("/server.log"));
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        stop();
        throw std::runtime_error("server inside: could not be started. " + said.toStdString());
    }
}

ServerInside::~ServerInside() { stop(); }

// Shuts down immediately, and only when a server was started. The folder is removed and dir_
// cleared either way, so a second call does nothing more.
void ServerInside::stop() {
    if (running_)
        run(QStringLiteral("runuser"),
            {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
             serverPrograms() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir_ + QStringLiteral("/data"),
             QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            60000);
    running_ = false;
    if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
    dir_.clear();
}

ado::ConnectionValues ServerInside::overTheLink() const {
    ado::ConnectionValues v;
    v.dataSource = address_ + QLatin1Char(':') + QString::number(InsidePort);
    v.initialCatalog = QStringLiteral("postgres");
    v.user = QStringLiteral("postgres");
    v.password = QStringLiteral("trusted");
    v.timeoutSeconds = 5;
    return v;
}

QByteArray ServerInside::local() const {
    // A host given as a folder path makes the client library use the Unix socket in that folder,
    // named by the port, rather than the link.
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(dir_).arg(InsidePort).toUtf8();
}

}  // namespace lostlinks
