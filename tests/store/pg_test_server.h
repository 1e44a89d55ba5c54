#pragma once
// The throw-away PostgreSQL server of the test run (see scripts/pg-test-server): its login
// from the file TOVA_TEST_PG names, and one fresh schema per test so that cases running at
// the same time never see each other's tables.

#include <filesystem>
#include <memory>
#include <string>

#include "store/postgres_backend.h"

struct pg_conn;

namespace tova::store::testing {

class TestServer {
public:
    // The run's server, read once.
    static const TestServer& get();
    // The server whose login the file (a server.env) holds.
    explicit TestServer(const std::string& file);

    bool available() const { return available_; }
    const std::string& reason() const { return reason_; }   // why there is none
    // The superuser login of the server (its "postgres" database).
    const ServerLogin& admin() const { return admin_; }

    // Creates an empty schema and gives a login that works in it.
    ServerLogin freshSchema(std::string& schema) const;
    void dropSchema(const std::string& schema) const;
    // Creates a role of its own with a schema of the same name (its first on the search
    // path): the login works there without further options, as a workstation's would.
    ServerLogin freshRole(std::string& role) const;
    void dropRole(const std::string& role) const;
    // Runs SQL as the superuser; false when it fails.
    bool execute(const std::string& sql, const std::string& schema = {}) const;
    // A superuser's connection of its own (in `schema` when given), for SQL the store never
    // sends (a transaction held open); the caller finishes it. Null when it could not connect.
    pg_conn* session(const std::string& schema = {}) const;

private:
    bool available_ = false;
    std::string reason_;
    ServerLogin admin_;
};

// A PostgreSQL server of a test's own (from the same script as the run's server), which it
// stops and starts again: the run's server goes on serving the cases that run beside it.
// (The test program defines TOVA_PG_TEST_SCRIPT, the script's path.)
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const TestServer& server() const { return *server_; }
    bool started() const { return started_; }
    // Shuts the server down as an administrator does: it ends every connection.
    bool halt() { return script("halt"); }
    // Starts it again; returns once it takes connections.
    bool resume() { return script("resume"); }

private:
    bool script(const std::string& action);
    std::filesystem::path state_;
    bool started_ = false;
    std::unique_ptr<TestServer> server_;
};

}  // namespace tova::store::testing
