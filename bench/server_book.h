#pragma once
// The benches' rows with the store on a data server: the server of a sitting is the one whose
// server.env (the file scripts/pg-test-server writes) TOVA_BENCH_SERVER names; without it the
// benches time the embedded store alone. A book is copied to the server once a sitting, untimed,
// into a database of its own that serves as the template of every run's fresh copy (CREATE
// DATABASE ... TEMPLATE: a file copy on the server, a fraction of a second), so that a run that
// writes never leaves its changes to the next.
//
// The bench connects with its own settings: no TLS (the test server has none; sslmode=disable,
// gssencmode=disable), whatever a workstation's default is. The databases are the bench's own,
// named by the bench, on a throw-away server; their names are quoted all the same.
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "store/data_copy.h"
#include "store/database.h"
#include "store/postgres_backend.h"

namespace tova::bench::server {

namespace fs = std::filesystem;

// The key=value lines of a server.env file (the file scripts/pg-test-server writes); `read`
// tells whether the file could be read.
inline std::map<std::string, std::string> serverEnvValues(const std::string& file, bool& read) {
    std::ifstream in(file);
    read = static_cast<bool>(in);
    std::map<std::string, std::string> v;
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    return v;
}

// The login a server.env file names, with the bench's own connection settings; nothing when it
// names no server (`why` then says why).
inline std::optional<store::ServerLogin> serverEnvLogin(const std::string& file, std::string& why) {
    bool read = false;
    auto v = serverEnvValues(file, read);
    if (v["host"].empty()) {
        why = read ? v["unavailable"] : "no file " + file;
        return std::nullopt;
    }
    store::ServerLogin login;
    login.host = v["host"];
    login.port = v["port"];
    login.user = v["user"];
    login.password = Secret(v["password"]);
    login.database = v["database"];
    login.sslMode = "disable";
    login.extra = {{"gssencmode", "disable"}};
    return login;
}

// The server of the sitting, or nothing when TOVA_BENCH_SERVER is not set; a server.env that
// names no server stops the bench.
inline std::optional<store::ServerLogin> sittingServer() {
    const char* file = std::getenv("TOVA_BENCH_SERVER");
    if (!file || !*file) return std::nullopt;
    std::string why;
    auto login = serverEnvLogin(file, why);
    if (!login) {
        std::fprintf(stderr, "TOVA_BENCH_SERVER names no server (%s): %s\n", file, why.c_str());
        std::exit(2);
    }
    return login;
}

// Whether the sitting's server also takes connections by TCP on 127.0.0.1, at its port
// (server.env's tcp=127.0.0.1: scripts/pg-test-server started with TOVA_PG_TCP=on).
// The file is read once a process (every run asks).
inline bool sittingServerOnTcp() {
    static const bool onTcp = [] {
        const char* file = std::getenv("TOVA_BENCH_SERVER");
        if (!file || !*file) return false;
        bool read = false;
        return serverEnvValues(file, read)["tcp"] == "127.0.0.1";
    }();
    return onTcp;
}

// A libpq connection of the bench's own with the login's settings (no TLS), for what the bench
// and its plain programs do on the server; a failure stops the bench.
inline PGconn* connectPlain(const store::ServerLogin& login) {
    const std::string password = login.password.reveal();
    // The planner's page costs as the store sets them for its sessions, so that the plain
    // programs' reads are planned as the store's are.
    const std::string options = std::string("-c random_page_cost=") + store::PostgresBackend::kRandomPageCost;
    const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "gssencmode", "options", nullptr};
    const char* values[] = {login.host.c_str(), login.port.c_str(), login.database.c_str(), login.user.c_str(),
                            password.c_str(), "disable", "disable", options.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bench server: connect to %s: %s", login.database.c_str(), PQerrorMessage(conn));
        std::exit(2);
    }
    return conn;
}

// The server's Unix socket (its host is the socket's folder): what the LAN proxy forwards to.
inline std::string socketPath(const store::ServerLogin& login) {
    return login.host + "/.s.PGSQL." + (login.port.empty() ? std::string("5432") : login.port);
}

// The same login through the LAN proxy listening on `port` of 127.0.0.1.
inline store::ServerLogin throughProxy(store::ServerLogin login, int port) {
    login.host = "127.0.0.1";
    login.port = std::to_string(port);
    return login;
}

inline store::ServerLogin onDatabase(store::ServerLogin login, const std::string& database) {
    login.database = database;
    return login;
}

// A libpq connection of the bench's own for what only the bench does on the server (making and
// dropping its databases); any failure stops the bench, which would otherwise time nothing.
class Admin {
public:
    explicit Admin(const store::ServerLogin& login) : conn_(connectPlain(login)) {
        // "database ... does not exist, skipping" is no news to the bench.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~Admin() { PQfinish(conn_); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    PGconn* raw() { return conn_; }

    std::string quoted(const std::string& name) {
        char* q = PQescapeIdentifier(conn_, name.c_str(), name.size());
        if (!q) fail("quote " + name);
        std::string s = q;
        PQfreemem(q);
        return s;
    }

    void exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok) fail(sql);
    }

    bool databaseExists(const std::string& name) {
        const char* values[] = {name.c_str()};
        PGresult* r = PQexecParams(conn_, "SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", 1, nullptr, values,
                                   nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            fail("pg_database");
        }
        const bool exists = PQntuples(r) > 0;
        PQclear(r);
        return exists;
    }

    [[noreturn]] void fail(const std::string& what) {
        std::fprintf(stderr, "bench server: %s: %s\n", what.c_str(), PQerrorMessage(conn_));
        std::exit(2);
    }

private:
    PGconn* conn_ = nullptr;
};

// The database `name` holds the data of the embedded store in `folder`: copied there by the
// store's own copy (store::copyData) the first time a sitting asks for it, under a temporary
// name that takes `name` only once the copy is whole.
inline void copyToServer(const store::ServerLogin& login, const std::string& name, const fs::path& folder,
                         const std::string& password) {
    Admin admin(login);
    if (admin.databaseExists(name)) return;
    const std::string part = name + "_part";
    admin.exec("DROP DATABASE IF EXISTS " + admin.quoted(part));
    admin.exec("CREATE DATABASE " + admin.quoted(part));
    const auto a = std::chrono::steady_clock::now();
    // The copy runs in a process of its own: the memory it takes would otherwise stay with this
    // process, and every run forked from it after the copy would start its peak from there.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) admin.fail("fork for the copy");
    if (pid == 0) {
        const auto failed = [](const std::string& what) {
            std::fprintf(stderr, "bench server: %s\n", what.c_str());
            std::fflush(stderr);
            _exit(2);
        };
        store::Status st;
        auto from = store::Database::open(folder, password, store::Database::Mode::OpenExisting, st);
        if (!from) failed("open " + folder.string() + ": " + st.text);
        from->waitForPageCheck();
        const fs::path work = fs::temp_directory_path() / ("tova-bench-server-copy-" + name);
        fs::create_directories(work);
        auto to = store::Database::openServer(work, onDatabase(login, part), store::Database::Mode::CreateNew, st);
        if (!to) failed("open " + part + ": " + st.text + " (" + st.detail + ")");
        const auto result = store::copyData(*from, *to, store::storeFiles());
        if (!result.ok) failed("copy to " + part + ": " + result.failedFile + ": " + result.error);
        to.reset();
        from.reset();
        fs::remove_all(work);
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        admin.fail("the copy of " + folder.string() + " to " + part + " failed");
    // The copy's statistics, as the server's autovacuum would gather them a minute after a
    // branch's copy: without them the planner takes a key's range for a few rows and sorts the
    // whole table instead of walking its index, and a run's timing would hang on whether the
    // autovacuum came before it. The runs' copies (freshCopy) take them along.
    {
        Admin copy(onDatabase(login, part));
        copy.exec("ANALYZE");
    }
    admin.exec("ALTER DATABASE " + admin.quoted(part) + " RENAME TO " + admin.quoted(name));
    std::printf("copied %s to the server as %s in %.1f s\n", folder.c_str(), name.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    std::fflush(stdout);
}

// A fresh database made from `source` for a run of this process (the one of the same name
// dropped first): the login of the run's own data.
inline store::ServerLogin freshCopy(const store::ServerLogin& login, const std::string& source) {
    const std::string copy = "run_" + std::to_string(getpid());
    Admin admin(login);
    admin.exec("DROP DATABASE IF EXISTS " + admin.quoted(copy));
    // A copy of the files (no write-ahead log of every page): the quick way for a server that
    // only lives for a sitting.
    admin.exec("CREATE DATABASE " + admin.quoted(copy) + " TEMPLATE " + admin.quoted(source) + " STRATEGY FILE_COPY");
    const store::ServerLogin run = onDatabase(login, copy);
    // The copy's tables and indexes in the server's cache, as a branch's data is on a server
    // that works on it all day (and as the embedded row finds its file in the system's cache):
    // a fresh copy is read from disk first, which timed the disk, not the store.
    {
        Admin warm(run);
        warm.exec("CREATE EXTENSION IF NOT EXISTS pg_prewarm");
        warm.exec("SELECT pg_catalog.count(pg_prewarm(c.oid)) FROM pg_catalog.pg_class c "
                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE c.relkind IN ('r', 'i') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                  "AND n.nspname NOT LIKE 'pg_toast%'");
    }
    return run;
}

// Drops a run's copy (`copy`'s database), once the run and its checks are done.
inline void dropCopy(const store::ServerLogin& admin, const store::ServerLogin& copy) {
    Admin a(admin);
    a.exec("DROP DATABASE IF EXISTS " + a.quoted(copy.database));
}

// The data of a database on the server copied back into an embedded store in `folder` (made
// fresh), for the checks that compare a run's rows with the embedded store's.
inline void copyFromServer(const store::ServerLogin& login, const fs::path& folder, const std::string& password,
                           const std::vector<const dict::FileDef*>& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path work = folder.string() + "-server";
    fs::create_directories(work);
    store::Status st;
    auto from = store::Database::openServer(work, login, store::Database::Mode::OpenExisting, st);
    if (!from) {
        std::fprintf(stderr, "bench server: open %s: %s (%s)\n", login.database.c_str(), st.text.c_str(), st.detail.c_str());
        std::exit(2);
    }
    auto to = store::Database::open(folder, password, store::Database::Mode::CreateNew, st);
    if (!to) {
        std::fprintf(stderr, "bench server: create %s: %s\n", folder.c_str(), st.text.c_str());
        std::exit(2);
    }
    const auto result = store::copyData(*from, *to, files);
    if (!result.ok) {
        std::fprintf(stderr, "bench server: copy back %s: %s\n", result.failedFile.c_str(), result.error.c_str());
        std::exit(2);
    }
    from.reset();
    fs::remove_all(work);
}

}  // namespace tova::bench::server
