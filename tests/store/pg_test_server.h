#pragma once
// The throw-away PostgreSQL server of the test run (see scripts/pg-test-server): its login
// from the file TOVA_TEST_PG names, and one fresh schema per test so that cases running at
// the same time never see each other's tables.

#include <string>

#include "store/postgres_backend.h"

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

private:
    bool available_ = false;
    std::string reason_;
    ServerLogin admin_;
};

}  // namespace tova::store::testing
