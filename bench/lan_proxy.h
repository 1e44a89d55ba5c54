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
// A chunk's arrival is the moment the kernel received it, where the kernel stamps it (a TCP
// socket, SO_TIMESTAMPNS), not the later moment the proxy's thread woke to read it: the delay line
// adds its delay and nothing of the proxy's own waking. The proxy reaches the server by TCP on
// 127.0.0.1 when the server listens there (scripts/pg-test-server with TOVA_PG_TCP=on), as a
// station reaches a branch's server; else by its Unix socket, whose arrivals are not stamped. A
// proxy that slept until the server's answer came on a Unix socket was woken late: each round
// trip through it cost about 0.3 ms more than its delay here, against about 0.1 ms by TCP
// (bench_lan_proxy_bench times both).
//
// Its own cost is kept small, so that a run through it with no delay times what a run straight
// to the server times: one thread serves both directions of a connection on non-blocking
// sockets, so that a round trip is one thread's work rather than hand-offs between four, and
// with no delay it goes on polling without sleeping for a short while after each chunk (kSpin),
// so that the answer to a quick statement and the client's next statement are taken at once:
// waking a blocked thread costs tens of microseconds on a virtual machine, more under load.
// With a delay, a chunk's delivery is waited for by sleeping until shortly before it is due
// (aiming early by the lateness the thread's own wake-ups have shown, a running mean) and
// polling the rest of the way; the mean of delivery less due time, of the chunks that found the
// line empty, is kept for the bench to show.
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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tova::bench {

class LanProxy {
public:
    // Where the server takes connections: its Unix socket (<socket folder>/.s.PGSQL.<port>) or,
    // when `tcpPort` is set, that port of 127.0.0.1.
    struct Server {
        std::string socketPath;
        int tcpPort = 0;
    };

    LanProxy(Server server, std::chrono::microseconds delay) : server_(std::move(server)), delay_(delay) {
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

    // With no delay, how long the connection's thread polls on without sleeping after a chunk
    // came or went. With a delay it sleeps between chunks (polling on then made the runs slower
    // here, the other programs' wake-ups the later) and polls only the last stretch before a
    // delivery: from kMargin and the lateness its wake-ups have shown before the chunk is due.
    static constexpr std::chrono::microseconds kSpin{200};
    static constexpr std::chrono::microseconds kMargin{30};

    // One direction of a connection: the chunks read and not yet due, and the bytes due that the
    // receiver has not taken yet.
    struct Direction {
        int from = -1, to = -1;
        struct Chunk {
            Clock::time_point due;
            std::vector<unsigned char> bytes;
            bool alone = false;  // nothing was in flight or waiting when it arrived
        };
        std::deque<Chunk> line;
        std::vector<unsigned char> out;  // due, not taken yet: out[sent...]
        std::size_t sent = 0;
        bool ended = false;   // `from` closed: nothing more comes
        bool broken = false;  // `to` failed: nothing more goes (what comes is dropped)
        bool shut = false;    // `to` told that nothing more comes

        bool idle() const { return line.empty() && sent == out.size(); }
    };

    // A connection: the client's socket and the server's, served by one thread.
    struct Link {
        LanProxy* proxy = nullptr;
        int client = -1, server = -1;
        Direction up, down;  // client to server, server to client
        Frames clientFrames, serverFrames;
        bool ready = false, answered = false;
        std::chrono::nanoseconds early{0};  // how much sooner than due a wake-up is asked for
        std::thread thread;

        void start() {
            up.from = client;
            up.to = server;
            down.from = server;
            down.to = client;
            clientFrames.untypedFirst = true;
            for (int fd : {client, server}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            thread = std::thread([this] { run(); });
        }

        void run() {
            // Sleeps end on time to the microsecond, not after the default 50 µs of timer slack.
            prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
            std::vector<unsigned char> buf(256 * 1024);
            auto busyUntil = Clock::now();
            for (;;) {
                auto now = Clock::now();
                bool moved = deliverDue(up, now) | deliverDue(down, now);
                // A direction whose sender closed is closed on to its receiver once all of it
                // went; one whose receiver went is closed at once.
                for (Direction* d : {&up, &down}) {
                    if (!d->shut && (d->broken || (d->ended && d->idle()))) {
                        ::shutdown(d->to, SHUT_WR);
                        d->shut = true;
                    }
                }
                if (up.shut && down.shut) break;
                pollfd fds[2] = {watch(client, up, down), watch(server, down, up)};
                // The earliest chunk due, and how soon the thread would have to wake for it.
                Clock::time_point due = Clock::time_point::max();
                for (const Direction* d : {&up, &down})
                    if (!d->line.empty()) due = std::min(due, d->line.front().due);
                const auto aim = due == Clock::time_point::max() ? due : due - early - kMargin;
                int ready = 0;
                if (now < busyUntil || now >= aim) {
                    ready = ::poll(fds, 2, 0);
                } else {
                    timespec wait{};
                    timespec* timeout = nullptr;
                    if (aim != Clock::time_point::max()) {
                        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(aim - now).count();
                        wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
                        timeout = &wait;
                    }
                    ready = ::ppoll(fds, 2, timeout, nullptr);
                    now = Clock::now();
                    // A timed sleep that ended with nothing to read tells how late wake-ups are.
                    if (ready == 0 && timeout) early += (std::chrono::duration_cast<std::chrono::nanoseconds>(now - aim) - early) / 32;
                }
                if (ready > 0) {
                    now = Clock::now();
                    constexpr short kIn = POLLIN | POLLHUP | POLLERR, kOut = POLLOUT | POLLHUP | POLLERR;
                    if (fds[0].revents & kIn)
                        moved |= receive(up, buf, now, [&](const unsigned char* p, std::size_t n) { seenFromClient(p, n); });
                    if (fds[1].revents & kIn)
                        moved |= receive(down, buf, now, [&](const unsigned char* p, std::size_t n) { seenFromServer(p, n); });
                    if (fds[0].revents & kOut) flush(down);
                    if (fds[1].revents & kOut) flush(up);
                }
                if (moved && proxy->delay_.count() == 0) busyUntil = Clock::now() + kSpin;
            }
        }

        // What the thread waits for on `fd`: what `from` sends while it is open, and room for
        // what `to` has due.
        static pollfd watch(int fd, const Direction& from, const Direction& to) {
            short events = 0;
            if (!from.ended) events |= POLLIN;
            if (to.sent < to.out.size()) events |= POLLOUT;
            return {events ? fd : -1, events, 0};
        }

        // A client message begins a turn when the server has answered since the last.
        void seenFromClient(const unsigned char* p, std::size_t n) {
            clientFrames.read(p, n, [&](unsigned char type) {
                if (type != 'X' && ready && answered) {
                    answered = false;
                    proxy->turns_.fetch_add(1);
                }
            });
        }
        void seenFromServer(const unsigned char* p, std::size_t n) {
            serverFrames.read(p, n, [&](unsigned char type) {
                if (type == 'Z') ready = true;
            });
            if (ready) answered = true;
        }

        // Reads what `d.from` has, stamped with its arrival (`arrived`, when the thread took it,
        // or the kernel's earlier stamp of the bytes read): counted before it is passed on
        // (the answer is seen before the client can reply to it), then sent at once with no
        // delay, else put in line. True when anything came.
        template <class Seen>
        bool receive(Direction& d, std::vector<unsigned char>& buf, Clock::time_point arrived, Seen seen) {
            bool came = false;
            while (!d.ended) {
                Clock::time_point stamp = arrived;
                const ssize_t n = readStamped(d.from, buf, stamp);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return came;
                if (n <= 0) {
                    d.ended = true;
                    return true;
                }
                came = true;
                seen(buf.data(), static_cast<std::size_t>(n));
                if (d.broken) continue;  // the receiver went: nothing more is delivered
                if (proxy->delay_.count() == 0) {
                    send(d, buf.data(), static_cast<std::size_t>(n));
                } else {
                    // Only a chunk that finds nothing in flight or waiting tells how late delivery
                    // is: one behind others may wait for the receiver to take them.
                    d.line.push_back(
                        {stamp + proxy->delay_, std::vector<unsigned char>(buf.begin(), buf.begin() + n), d.idle()});
                }
                if (static_cast<std::size_t>(n) < buf.size()) return came;
            }
            return came;
        }

        // Reads into `buf`; when the kernel stamped the bytes' arrival, `stamp` becomes that moment
        // on the steady clock (the stamp is on the real-time clock: taken as so long before now).
        static ssize_t readStamped(int fd, std::vector<unsigned char>& buf, Clock::time_point& stamp) {
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            iovec iov{buf.data(), buf.size()};
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fd, &m, 0);
            if (n <= 0) return n;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
                timespec at{};
                std::memcpy(&at, CMSG_DATA(c), sizeof at);
                timespec real{};
                ::clock_gettime(CLOCK_REALTIME, &real);
                const auto ago =
                    std::chrono::seconds(real.tv_sec - at.tv_sec) + std::chrono::nanoseconds(real.tv_nsec - at.tv_nsec);
                // A stamp in the future or long gone (the clock set meanwhile) is not believed.
                if (ago.count() >= 0 && ago < std::chrono::seconds(1))
                    stamp = std::min(stamp, Clock::now() - std::chrono::duration_cast<Clock::duration>(ago));
            }
            return n;
        }

        // Hands the receiver the chunks due by `now`. True when any was.
        bool deliverDue(Direction& d, Clock::time_point now) {
            bool any = false;
            while (!d.broken && !d.line.empty() && d.line.front().due <= now) {
                Direction::Chunk& chunk = d.line.front();
                if (chunk.alone) {
                    proxy->latenessNs_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(now - chunk.due).count());
                    proxy->delivered_.fetch_add(1);
                }
                send(d, chunk.bytes.data(), chunk.bytes.size());
                d.line.pop_front();
                any = true;
            }
            if (d.broken) d.line.clear();
            return any;
        }

        // Sends what the receiver takes now, keeping the rest (after what is already kept) for
        // when it has room.
        void send(Direction& d, const unsigned char* p, std::size_t n) {
            if (d.broken) return;
            if (d.sent == d.out.size()) {
                d.out.clear();
                d.sent = 0;
                const std::size_t w = sendSome(d, p, n);
                p += w;
                n -= w;
            }
            if (!d.broken) d.out.insert(d.out.end(), p, p + n);
        }
        void flush(Direction& d) {
            d.sent += sendSome(d, d.out.data() + d.sent, d.out.size() - d.sent);
            if (d.broken) {
                d.out.clear();
                d.sent = 0;
            }
        }

        // What `d.to` took of p[0, n); a receiver that closed ends the direction, not the program.
        static std::size_t sendSome(Direction& d, const unsigned char* p, std::size_t n) {
            std::size_t done = 0;
            while (done < n && !d.broken) {
                const ssize_t w = ::send(d.to, p + done, n - done, MSG_NOSIGNAL);
                if (w > 0) {
                    done += static_cast<std::size_t>(w);
                } else if (w < 0 && errno == EINTR) {
                    continue;
                } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    break;
                } else {
                    d.broken = true;
                    return n;  // dropped with the rest of the direction
                }
            }
            return done;
        }

        void close() {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            if (thread.joinable()) thread.join();
            ::close(client);
            ::close(server);
        }
    };

    // A TCP socket sends each write at once and has the kernel stamp what it receives.
    static void stampedTcp(int fd) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    }

    // A connection to the server, or -1.
    int connectServer() const {
        const bool tcp = server_.tcpPort > 0;
        const int fd = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        int connected = -1;
        if (tcp) {
            stampedTcp(fd);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(server_.tcpPort));
            connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", server_.socketPath.c_str());
            connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        if (connected == 0) return fd;
        ::close(fd);
        return -1;
    }

    void accept() {
        for (;;) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            stampedTcp(client);
            const int server = connectServer();
            if (server < 0) {
                std::perror("lan proxy: the server's socket");
                ::close(client);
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

    Server server_;
    std::chrono::microseconds delay_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<std::int64_t> turns_{0}, latenessNs_{0}, delivered_{0};
    std::vector<std::unique_ptr<Link>> links_;
    std::thread acceptor_;
};

}  // namespace tova::bench
