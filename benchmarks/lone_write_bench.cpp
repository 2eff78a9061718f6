// A write alone on the server: "&Conferir Registos" of the sub-account card over an
// extract of 2,000 lines, which stores each line's mark on its own (one UPDATE outside a
// transaction through ado::Connection, as the card sends it). Reported, with no target:
// "us_per_mark" is one write alone. Straight to the server on loopback, and through a
// relay in this process that holds what passes 0.75 ms in each direction, so that a trip
// takes about 1.5 ms more, as on an office network with a slower link.
//
// Needs scripts/pg-server.sh's server (CONTAB_TEST_PG_*); nothing is registered without it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ado/Connection.h"
#include "platform/events/Application.h"
#include "tests/support/TestDatabase.h"

namespace {

constexpr int Lines = 2000;

// A TCP relay on 127.0.0.1 in front of the server that passes each piece of data on
// `delay` after it arrived, in each direction.
class SlowRelay {
public:
    SlowRelay(int targetPort, std::chrono::microseconds delay) : target_(targetPort), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        accepting_ = std::thread([this] { accept(); });
    }
    ~SlowRelay() {
        stop_ = true;
        accepting_.join();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : pumps_) t.join();
        for (int fd : sockets_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int in = ::accept(listener_, nullptr, nullptr);
            if (in < 0) continue;
            const int out = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(target_));
            if (::connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(in);
                ::close(out);
                continue;
            }
            const int one = 1;
            for (int fd : {in, out}) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const std::lock_guard<std::mutex> lock(mutex_);
            sockets_.push_back(in);
            sockets_.push_back(out);
            pumps_.emplace_back([this, in, out] { pump(in, out); });
            pumps_.emplace_back([this, in, out] { pump(out, in); });
        }
    }
    void pump(int from, int to) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            if (n <= 0) break;
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + delay_);
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t w = ::write(to, buffer + sent, size_t(n - sent));
                if (w <= 0) return;
                sent += w;
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    int target_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
};

std::unique_ptr<testdb::TestDatabase>& database() {
    static std::unique_ptr<testdb::TestDatabase> db;
    if (!db) {
        db = testdb::create(testdb::Engine::Server);
        ado::Connection c;
        c.open(db->program);
        c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, debito, credito, "
                                 "conciliado) SELECT i, 1, 10, 0, 0 FROM generate_series(1, %1) i")
                      .arg(Lines));
    }
    return db;
}

// Marks every line, one write alone each, as the card's "&Conferir Registos" does.
void BM_ConferirRegistos(benchmark::State& state, bool relayed) {
    ado::ConnectionValues values = database()->program;
    std::unique_ptr<SlowRelay> relay;
    if (relayed) {
        relay = std::make_unique<SlowRelay>(qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT"),
                                            std::chrono::microseconds(750));
        values.dataSource = QStringLiteral("127.0.0.1:%1").arg(relay->port());
    }
    ado::Connection c;
    c.open(values);
    int mark = 0;
    double seconds = 0;
    for (auto _ : state) {
        mark = 1 - mark;
        const auto start = std::chrono::steady_clock::now();
        for (int line = 1; line <= Lines; ++line)
            c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conciliado = %1 WHERE diario_id = %2")
                          .arg(mark)
                          .arg(line));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    c.close();
    state.counters["us_per_mark"] = seconds * 1e6 / (double(state.iterations()) * Lines);
}

}  // namespace

int main(int argc, char** argv) {
    events::CoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST")) {
        benchmark::RegisterBenchmark("ConferirRegistos/Loopback", BM_ConferirRegistos, false)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark("ConferirRegistos/Relay1.5ms", BM_ConferirRegistos, true)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database().reset();
    return 0;
}
