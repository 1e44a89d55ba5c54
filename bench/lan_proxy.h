#pragma once
// A branch's LAN between the program and its data server, simulated on one machine: a proxy
// that listens on TCP on 127.0.0.1 and forwards each connection to the server's Unix socket,
// delivering every chunk it reads `delay` after it arrived, in both directions. Each chunk's
// delivery time is its own arrival plus the delay: a chunk never waits behind another chunk's
// delay (a line of chunks in flight, as on a wire), only behind its delivery.
//
// The proxy also counts the round trips the program makes: a turn each time the client sends
// after the server has answered, from the connection's first ReadyForQuery on (the login's
// exchange is not the program's work) and leaving out the client's Terminate. It follows the
// protocol's message frames (a type byte and a length) for that alone and never changes a byte.
// A login without TLS is assumed (sslmode=disable, gssencmode=disable): the first client
// message is the untyped startup packet and the server answers with typed messages only.
//
// A timer wakes a sleeping thread late (tens of microseconds on a virtual machine, more under
// load): the delay line aims early by the lateness its own wake-ups have shown (a running
// mean), so that chunks are delivered at their due time on average; the mean of delivery less
// due time, of the chunks that found the line empty, is kept for the bench to show.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tova::bench {

class LanProxy {
public:
    // Forwards to the server whose Unix socket is `socketPath` (<socket folder>/.s.PGSQL.<port>).
    LanProxy(std::string socketPath, std::chrono::microseconds delay) : socket_(std::move(socketPath)), delay_(delay) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            std::perror("lan proxy");
            std::exit(2);
        }
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { accept(); });
    }

    ~LanProxy() {
        (void)!::write(stop_[1], "x", 1);
        acceptor_.join();
        for (auto& c : links_) c->close();
        links_.clear();
        ::close(listen_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    LanProxy(const LanProxy&) = delete;
    LanProxy& operator=(const LanProxy&) = delete;

    int port() const { return port_; }
    // The round trips counted so far, over every connection.
    std::int64_t turns() const { return turns_.load(); }
    // How late the chunks that found the line empty were delivered on average, in microseconds
    // past their due time (negative: early): what the simulated LAN adds to its delay.
    double meanLatenessUs() const {
        const auto n = delivered_.load();
        return n ? static_cast<double>(latenessNs_.load()) / 1000.0 / static_cast<double>(n) : 0.0;
    }

private:
    using Clock = std::chrono::steady_clock;

    // The protocol's message frames of one direction, followed only far enough to see where
    // each message begins: `seen(type)` is told the type byte of each (0 for the startup packet).
    struct Frames {
        bool untypedFirst = false;
        unsigned char header[5] = {};
        int have = 0;
        std::int64_t remaining = 0;

        template <class Seen>
        void read(const unsigned char* p, std::size_t n, Seen seen) {
            while (n > 0) {
                if (remaining > 0) {
                    const auto skip = static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(n)));
                    p += skip;
                    n -= skip;
                    remaining -= static_cast<std::int64_t>(skip);
                    continue;
                }
                const int size = untypedFirst ? 4 : 5;
                if (have == 0) seen(untypedFirst ? 0 : *p);
                header[have++] = *p++;
                --n;
                if (have < size) continue;
                const unsigned char* len = header + (untypedFirst ? 0 : 1);
                const std::int64_t length = (std::int64_t{len[0]} << 24) | (len[1] << 16) | (len[2] << 8) | len[3];
                remaining = length - 4;
                have = 0;
                untypedFirst = false;
            }
        }
    };

    // One direction of a connection: a reader that stamps each chunk with its arrival and a
    // writer that delivers it when due (with no delay the reader writes it at once).
    struct Direction {
        int from = -1, to = -1;
        std::mutex m;
        std::condition_variable cv;
        struct Chunk {
            Clock::time_point due;
            std::vector<unsigned char> bytes;
            bool alone = false;  // the line was empty when it arrived
        };
        std::deque<Chunk> line;
        bool writing = false;  // a chunk is being written
        bool ended = false;
    };

    struct Link {
        LanProxy* proxy = nullptr;
        int client = -1, server = -1;
        Direction up, down;  // client to server, server to client
        std::atomic<bool> ready{false}, answered{false};
        std::vector<std::thread> threads;

        void start() {
            up.from = client;
            up.to = server;
            down.from = server;
            down.to = client;
            Frames clientFrames;
            clientFrames.untypedFirst = true;
            threads.emplace_back([this, clientFrames]() mutable {
                read(up, [&](const unsigned char* p, std::size_t n) {
                    clientFrames.read(p, n, [&](unsigned char type) {
                        if (type != 'X' && ready.load() && answered.exchange(false)) proxy->turns_.fetch_add(1);
                    });
                });
            });
            threads.emplace_back([this] {
                Frames serverFrames;
                read(down, [&](const unsigned char* p, std::size_t n) {
                    serverFrames.read(p, n, [&](unsigned char type) {
                        if (type == 'Z') ready.store(true);
                    });
                    if (ready.load()) answered.store(true);
                });
            });
            if (proxy->delay_.count() > 0) {
                threads.emplace_back([this] { deliver(up); });
                threads.emplace_back([this] { deliver(down); });
            }
        }

        template <class Seen>
        void read(Direction& d, Seen seen) {
            std::vector<unsigned char> buf(64 * 1024);
            for (;;) {
                const ssize_t n = ::read(d.from, buf.data(), buf.size());
                if (n <= 0) break;
                const auto arrived = Clock::now();
                // Counted before it is passed on: the answer is seen before the client can reply to it.
                seen(buf.data(), static_cast<std::size_t>(n));
                if (proxy->delay_.count() == 0) {
                    if (!writeAll(d.to, buf.data(), static_cast<std::size_t>(n))) break;
                    continue;
                }
                {
                    std::lock_guard lock(d.m);
                    // Only a chunk that finds the line empty tells how late delivery is: one behind
                    // others may wait for the receiver to take them.
                    d.line.push_back({arrived + proxy->delay_, std::vector<unsigned char>(buf.begin(), buf.begin() + n),
                                      d.line.empty() && !d.writing});
                }
                d.cv.notify_one();
            }
            {
                std::lock_guard lock(d.m);
                d.ended = true;
            }
            d.cv.notify_one();
            if (proxy->delay_.count() == 0) ::shutdown(d.to, SHUT_WR);
        }

        void deliver(Direction& d) {
            std::chrono::nanoseconds early{0};  // how much sooner than due a wake-up is asked for
            // Sleeps end on time to the microsecond, not after the default 50 µs of timer slack.
            prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
            for (;;) {
                Direction::Chunk chunk;
                {
                    std::unique_lock lock(d.m);
                    d.writing = false;
                    d.cv.wait(lock, [&] { return !d.line.empty() || d.ended; });
                    if (d.line.empty()) break;
                    chunk = std::move(d.line.front());
                    d.line.pop_front();
                    d.writing = true;
                }
                const auto aim = chunk.due - early;
                const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(aim.time_since_epoch());
                timespec ts{static_cast<time_t>(at.count() / 1000000000), static_cast<long>(at.count() % 1000000000)};
                if (aim > Clock::now())
                    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
                const auto woke = Clock::now();
                if (chunk.alone) {
                    // The wake-up's own lateness moves the aim (a mean over the last few dozen).
                    early += (std::chrono::duration_cast<std::chrono::nanoseconds>(woke - aim) - early) / 32;
                    proxy->latenessNs_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(woke - chunk.due).count());
                    proxy->delivered_.fetch_add(1);
                }
                if (!writeAll(d.to, chunk.bytes.data(), chunk.bytes.size())) break;
            }
            ::shutdown(d.to, SHUT_WR);
        }

        static bool writeAll(int fd, const unsigned char* p, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);  // a closed peer ends the link, not the program
                if (w <= 0) return false;
                p += w;
                n -= static_cast<std::size_t>(w);
            }
            return true;
        }

        void close() {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            for (auto& t : threads) t.join();
            ::close(client);
            ::close(server);
        }
    };

    void accept() {
        for (;;) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int one = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
            if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                std::perror("lan proxy: the server's socket");
                ::close(client);
                if (server >= 0) ::close(server);
                continue;
            }
            auto link = std::make_unique<Link>();
            link->proxy = this;
            link->client = client;
            link->server = server;
            link->start();
            links_.push_back(std::move(link));
        }
    }

    std::string socket_;
    std::chrono::microseconds delay_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<std::int64_t> turns_{0}, latenessNs_{0}, delivered_{0};
    std::vector<std::unique_ptr<Link>> links_;
    std::thread acceptor_;
};

}  // namespace tova::bench
