// What the LAN proxy (lan_proxy.h) itself costs and whether it counts round trips right: on the
// sitting's data server (TOVA_BENCH_SERVER, the server.env of scripts/pg-test-server), 5,000
// round trips of one small statement each (SELECT 1), then 500 statements sent together in one
// pipeline (one round trip), then answers of some megabytes (many rows, and one long value),
// straight to the server's Unix socket, through the proxy with no
// delay and through it at the LAN's delay (TOVA_BENCH_LAN_US, 250 µs). Prints each way's time a
// round trip, the proxy's count of round trips against the statements', the proxy's mean
// lateness and whether the large answers came through it as they came straight. Alternating
// rounds, medians of 5. A server that takes TCP too (server.env's tcp=127.0.0.1) is reached by
// the proxy both ways, by TCP (what the rows use) and by its Unix socket, each at the delay:
// what the proxy adds beyond its delay either way.
//   TOVA_BENCH_SERVER=.../server.env build/bench/bench/bench_lan_proxy_bench
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "lan_proxy.h"
#include "server_book.h"
#include "server_race.h"

namespace {

using namespace tova;
using Clock = std::chrono::steady_clock;

constexpr int kTrips = 5000;
constexpr int kPipelined = 500;

struct Way {
    double usPerTrip = 0;
    std::int64_t turns = -1, pipelineTurns = -1;
    double latenessUs = 0;
    std::string large;  // the large answers' values, one after the other
};

// Answers of some megabytes, many rows and one long value, as their values read.
std::string largeAnswers(PGconn* c) {
    std::string values;
    for (const char* sql : {"SELECT i, md5(i::text) FROM generate_series(1, 20000) i",
                            "SELECT repeat(md5('lan'), 100000)"}) {
        PGresult* r = PQexec(c, sql);
        for (int row = 0; row < PQntuples(r); ++row)
            for (int col = 0; col < PQnfields(r); ++col) values.append(PQgetvalue(r, row, col)).push_back('|');
        PQclear(r);
    }
    return values;
}

// One way's round trips; `delay` < 0: straight to the server; `unixSocket`: the proxy reaches
// the server by its Unix socket even when it takes TCP.
Way measure(const store::ServerLogin& login, int delayUs, bool unixSocket = false) {
    std::optional<bench::LanProxy> proxy;
    store::ServerLogin reach = login;
    if (delayUs >= 0) {
        auto server = bench::server::proxiedServer(login);
        if (unixSocket) server.tcpPort = 0;
        proxy.emplace(server, std::chrono::microseconds(delayUs));
        reach = bench::server::throughProxy(login, proxy->port());
    }
    PGconn* c = bench::server::connectPlain(reach);
    PQclear(PQprepare(c, "one", "SELECT 1", 0, nullptr));
    Way w;
    const auto before = proxy ? proxy->turns() : 0;
    const auto a = Clock::now();
    for (int i = 0; i < kTrips; ++i) PQclear(PQexecPrepared(c, "one", 0, nullptr, nullptr, nullptr, 0));
    w.usPerTrip = std::chrono::duration<double, std::micro>(Clock::now() - a).count() / kTrips;
    if (proxy) w.turns = proxy->turns() - before;
    // Statements whose answers nothing waits on, sent together: one round trip.
    const auto pipelineBefore = proxy ? proxy->turns() : 0;
    PQenterPipelineMode(c);
    for (int i = 0; i < kPipelined; ++i) PQsendQueryPrepared(c, "one", 0, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(c);
    for (int i = 0; i < kPipelined; ++i) {
        while (PGresult* r = PQgetResult(c)) PQclear(r);
    }
    while (PGresult* r = PQgetResult(c)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(c);
    if (proxy) {
        w.pipelineTurns = proxy->turns() - pipelineBefore;
        w.latenessUs = proxy->meanLatenessUs();
    }
    w.large = largeAnswers(c);
    PQfinish(c);
    return w;
}

void BM_LanProxy(benchmark::State& state) {
    const auto login = bench::server::sittingServer();
    if (!login) {
        state.SkipWithError("no data server: set TOVA_BENCH_SERVER");
        for (auto _ : state) {}
        return;
    }
    const int lan = static_cast<int>(bench::server::lanDelay().count());
    const bool tcp = bench::server::sittingServerOnTcp();
    std::vector<double> direct, zero, delayed, delayedUnix;
    Way s, z, d;
    bool same = true;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            s = measure(*login, -1);
            direct.push_back(s.usPerTrip);
            z = measure(*login, 0);
            zero.push_back(z.usPerTrip);
            d = measure(*login, lan);
            delayed.push_back(d.usPerTrip);
            same = same && !s.large.empty() && z.large == s.large && d.large == s.large;
            if (tcp) delayedUnix.push_back(measure(*login, lan, true).usPerTrip);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::string unixLeg;
    if (tcp) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "  by the server's Unix socket %.1f us (+%.1f)", median(delayedUnix),
                      median(delayedUnix) - median(direct));
        unixLeg = buf;
    }
    std::printf(
        "lan proxy  %d round trips of SELECT 1: straight %.1f us a trip  proxy, no delay %.1f us (+%.1f)  "
        "proxy at %d us %.1f us (+%.1f, lateness %.0f us, %s)%s  proxy turns %lld and %lld of %d  "
        "pipeline of %d statements: %lld and %lld turns  round trips %s  large answers (%zu bytes) %s\n",
        kTrips, median(direct), median(zero), median(zero) - median(direct), lan, median(delayed),
        median(delayed) - median(direct), d.latenessUs, tcp ? "the server by TCP" : "the server's Unix socket",
        unixLeg.c_str(), static_cast<long long>(z.turns), static_cast<long long>(d.turns), kTrips, kPipelined,
        static_cast<long long>(z.pipelineTurns), static_cast<long long>(d.pipelineTurns),
        z.turns == kTrips && d.turns == kTrips && z.pipelineTurns == 1 && d.pipelineTurns == 1 ? "agree" : "DIFFER",
        s.large.size(), same ? "the same" : "DIFFER");
    std::fflush(stdout);
    state.counters["direct_us"] = median(direct);
    state.counters["proxy_us"] = median(zero);
    state.counters["lan_us"] = median(delayed);
    if (tcp) state.counters["lan_unix_us"] = median(delayedUnix);
}

}  // namespace

BENCHMARK(BM_LanProxy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
