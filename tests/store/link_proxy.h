#pragma once
// A station's link to the data server that a test can silence: a proxy on 127.0.0.1 that
// forwards each connection to the server's Unix socket and passes the bytes both ways, the
// station's alone, or none (they wait in the proxy until it passes them again). Being a program
// of this machine, it acknowledges at the TCP level whatever it holds back: it tests the bounds
// the program and the server keep themselves, not TCP's.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace tova::store::testing {

class LinkProxy {
public:
    enum class Pass { Both, ToServer, None };

    // `socketPath`: the server's socket (<folder>/.s.PGSQL.<port>).
    explicit LinkProxy(std::string socketPath) : socketPath_(std::move(socketPath)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, 8) == 0 &&
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LinkProxy() {
        stop_ = true;
        thread_.join();
        for (auto& l : links_) {
            if (l.station >= 0) ::close(l.station);
            if (l.server >= 0) ::close(l.server);
        }
        if (listen_ >= 0) ::close(listen_);
    }
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    int port() const { return port_; }
    void pass(Pass p) { pass_ = p; }
    // Closes the station's end of every link, as a link lost for good: what was held goes.
    // Returns once it is closed.
    void cut() {
        cut_ = true;
        for (int i = 0; i < 500 && cut_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    struct Link {
        int station = -1;
        int server = -1;
    };

    static bool forward(int from, int to) {
        char buffer[65536];
        const ssize_t n = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = ::send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
            if (w <= 0) return true;   // the other end went: what it was sent is lost, as on a wire
            sent += w;
        }
        return true;
    }

    int connectServer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, socketPath_.c_str(), sizeof a.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    void serve() {
        while (!stop_) {
            if (cut_) {
                for (auto& l : links_)
                    if (l.station >= 0) {
                        ::close(l.station);
                        l.station = -1;
                    }
                cut_ = false;
            }
            const Pass pass = pass_;
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const auto& l : links_) {
                const bool up = pass != Pass::None && l.station >= 0 && l.server >= 0;
                fds.push_back({up ? l.station : -1, POLLIN, 0});
                fds.push_back({up && pass == Pass::Both ? l.server : -1, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int station = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (station >= 0) links_.push_back({station, connectServer()});
            }
            for (std::size_t i = 0; i + 1 < fds.size(); i += 2) {
                Link& l = links_[i / 2];
                if (fds[i + 1].revents && !forward(l.station, l.server)) {
                    ::close(l.server);
                    l.server = -1;
                }
                if (fds[i + 2].revents && !forward(l.server, l.station)) {
                    // The server ended the session: the station learns it once its bytes came.
                    ::close(l.station);
                    l.station = -1;
                }
            }
        }
    }

    std::string socketPath_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<Pass> pass_{Pass::Both};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stop_{false};
    std::vector<Link> links_;
    std::thread thread_;
};

}  // namespace tova::store::testing
