#pragma once
// A bench row run with the store on the sitting's data server (server_book.h) three ways, each
// on a fresh copy of the row's data and in a process of its own: straight to the server's Unix
// socket, through the LAN proxy with no delay (what the proxy itself costs) and through the
// proxy at the LAN's delay (lan_proxy.h; TOVA_BENCH_LAN_US, 250 µs by default). Each run's
// round trips are counted twice, by the store (Backend::traffic: the times it waited on the
// server, and the statements it sent) and by the proxy, and each run's output is checked
// against the embedded store's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "lan_proxy.h"
#include "output_check.h"
#include "process_usage.h"
#include "server_book.h"

namespace tova::bench::server {

// What one run on the server measured.
struct Timing {
    double ms = 0, cpuMs = 0, peakMb = 0;
    std::int64_t waits = 0, statements = 0;  // the store's count (Backend::traffic)
    std::int64_t turns = -1;                 // the proxy's count of round trips (-1: no proxy)
    double latenessUs = 0;                   // how late the proxy delivered, on average
    bool failed = false;
};

// The LAN's delay: each chunk delivered this long after it arrived.
inline std::chrono::microseconds lanDelay() {
    const char* v = std::getenv("TOVA_BENCH_LAN_US");
    return std::chrono::microseconds(v && *v ? std::atoi(v) : 250);
}

// What the LAN proxy forwards to: the server's port on 127.0.0.1 when the sitting's server takes
// TCP there, as a station reaches a branch's server; else its Unix socket.
inline LanProxy::Server proxiedServer(const store::ServerLogin& login) {
    LanProxy::Server server{socketPath(login)};
    if (sittingServerOnTcp()) server.tcpPort = std::atoi(login.port.c_str());
    return server;
}

// The modes of a row's server runs.
enum class Way { Direct, Proxy, Lan };
inline const char* wayName(Way w) { return w == Way::Direct ? "server" : w == Way::Proxy ? "proxy" : "lan"; }

// The working folder of this process's run on the server (the store's own files beside the
// server's data), removed once the run is over.
inline fs::path runFolder() {
    return fs::temp_directory_path() / ("tova-bench-server-run-" + std::to_string(getpid()));
}

// Runs `work(login, counted)` in a child process: `login` reaches the server the way asked
// (through a proxy started in the child), and `counted(traffic, part)` times `part`, the
// program's own count of its waits (`traffic()`, a store's Backend::traffic) and the proxy's
// taken around it; a run that times several parts gets their sums.
template <class Work>
Timing run(const store::ServerLogin& login, Way way, Work work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // What the bench printed so far goes out once, not again from the child's copy of the buffer.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::optional<LanProxy> proxy;
        store::ServerLogin reach = login;
        if (way != Way::Direct) {
            proxy.emplace(proxiedServer(login), way == Way::Lan ? lanDelay() : std::chrono::microseconds(0));
            reach = throughProxy(login, proxy->port());
        }
        Timing t;
        if (proxy) t.turns = 0;
        auto counted = [&](auto traffic, auto part) {
            const store::ServerTraffic before = traffic();
            const auto turns = proxy ? proxy->turns() : 0;
            const double cpu = processProcessorMs();
            const auto a = std::chrono::steady_clock::now();
            auto result = part();
            t.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
            t.cpuMs += processProcessorMs() - cpu;
            const store::ServerTraffic after = traffic();
            t.waits += after.waits - before.waits;
            t.statements += after.statements - before.statements;
            if (proxy) {
                t.turns += proxy->turns() - turns;
                t.latenessUs = proxy->meanLatenessUs();
            }
            return result;
        };
        t.failed = !work(reach, counted);
        std::error_code gone;
        fs::remove_all(runFolder(), gone);
        (void)!write(fds[1], &t, sizeof t);
        std::fflush(stdout);
        // The proxy's connections end with the process.
        _exit(0);
    }
    close(fds[1]);
    Timing t;
    if (read(fds[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t.failed = true;
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    t.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return t;
}

// The store opened on the server for one run (the process stops when it cannot be).
inline std::unique_ptr<store::Database> openRun(const store::ServerLogin& login) {
    const fs::path work = runFolder();
    fs::create_directories(work);
    store::Status st;
    auto db = store::Database::openServer(work, login, store::Database::Mode::OpenExisting, st);
    if (!db) {
        std::fprintf(stderr, "bench server: open %s: %s (%s)\n", login.database.c_str(), st.text.c_str(), st.detail.c_str());
        _exit(2);
    }
    return db;
}

// What a store's connections waited on the server: the count `counted` takes.
inline auto trafficOf(store::Database& db) {
    return [&db] { return db.backend().traffic(); };
}

// A row's three server runs and their checks.
struct Round {
    Timing direct, proxy, lan;
    OutputCheck check;  // the first failing run's check, else the last
    std::string failedWay;

    // The round trips of the LAN run as the store and the proxy counted them agree.
    bool tripsAgree() const { return lan.turns == lan.waits; }
};

// The three runs of a row, each on a fresh copy of the database `source` (the row's data) on the
// server of `login`, dropped once the run is checked: `one(copy, way, output)` makes the run,
// leaving its output in `output`, which is compared with the embedded store's `embedded` (by
// `compare`, compareOutputs by default).
template <class One, class Compare>
Round race(const std::string& name, const store::ServerLogin& login, const std::string& source, One one,
           const fs::path& embedded, Compare compare) {
    Round r;
    for (Way way : {Way::Direct, Way::Proxy, Way::Lan}) {
        const fs::path out = outputPath(name, wayName(way));
        fs::remove_all(out);
        const store::ServerLogin copy = freshCopy(login, source);
        const Timing t = one(copy, way, out);
        dropCopy(login, copy);
        (way == Way::Direct ? r.direct : way == Way::Proxy ? r.proxy : r.lan) = t;
        const OutputCheck c = t.failed ? OutputCheck{false, 0, 1, "the run failed"} : compare(embedded, out);
        if (r.failedWay.empty()) r.check = c;
        if (!c.same && r.failedWay.empty()) r.failedWay = wayName(way);
    }
    return r;
}

template <class One>
Round race(const std::string& name, const store::ServerLogin& login, const std::string& source, One one,
           const fs::path& embedded) {
    return race(name, login, source, one, embedded,
                [](const fs::path& a, const fs::path& b) { return compareOutputs(a, b); });
}

// The row's line: '<name> on the server  embedded X ms  server Y ms  proxy Z ms  lan W ms
// waits ... statements ...  round trips agree  output the same (...)'; with `per` the times and
// counts are those of one of `per` actions the runs repeated.
inline std::string line(const std::string& name, double embeddedMs, const Round& r, const std::string& what = "output",
                        const std::string& unit = "lines", int per = 1) {
    char buf[768];
    const auto ratio = [&](double ms) { return embeddedMs > 0 ? ms / embeddedMs : 0.0; };
    const auto count = [&](std::int64_t n) {
        char c[32];
        if (n % per == 0)
            std::snprintf(c, sizeof c, "%lld", static_cast<long long>(n / per));
        else
            std::snprintf(c, sizeof c, "%.2f", static_cast<double>(n) / per);
        return std::string(c);
    };
    std::snprintf(buf, sizeof buf,
                  "%s on the server  embedded %.3f ms  server %.3f ms  proxy %.3f ms  lan %.3f ms  "
                  "server/embedded %.2f  lan/embedded %.2f  waits %s  lan waits %s  proxy turns %s  "
                  "statements %s  processor %.1f ms  lateness %.0f us  peak %.1f MB  round trips %s  ",
                  name.c_str(), embeddedMs, r.direct.ms / per, r.proxy.ms / per, r.lan.ms / per, ratio(r.direct.ms / per),
                  ratio(r.lan.ms / per), count(r.direct.waits).c_str(), count(r.lan.waits).c_str(),
                  count(r.lan.turns).c_str(), count(r.lan.statements).c_str(), r.direct.cpuMs / per, r.lan.latenessUs,
                  r.direct.peakMb, r.tripsAgree() ? "agree" : "DIFFER");
    std::string s = buf;
    s += r.failedWay.empty() ? r.check.text(what, unit) : r.failedWay + " " + r.check.text(what, unit);
    return s;
}

}  // namespace tova::bench::server
