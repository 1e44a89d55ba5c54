/*
 * Reads a test server's login from a file of name=value lines and runs SQL against it through
 * libpq. The constructor settles once whether there is a server, leaving either a filled login or
 * a reason. Statements each open a connection of their own and close it afterwards, so no session
 * state carries from one to the next. Fresh schemas and roles are built on that, and a second
 * class drives a private server by shell script and reads its login the same way.
 */
#include "pg_test_server.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

namespace tova::store::testing {

const TestServer& TestServer::get() {
    const char* file = std::getenv("TOVA_TEST_PG");
    // The first call fixes the file for the whole process; a variable set but empty counts as
    // unset.
    static const TestServer server(file && *file ? file : TOVA_TEST_PG_FILE);
    return server;
}

TestServer::TestServer(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        reason_ = "no PostgreSQL test server: " + file +
                  " is missing (ctest starts the server through scripts/pg-test-server)";
        return;
    }
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        // Splits at the first equals sign only, so "password=a=b" gives the value "a=b"; a line
        // without one is skipped.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (values.count("unavailable")) {
        reason_ = "no PostgreSQL test server: " + values["unavailable"];
        return;
    }
    if (!values.count("host")) {
        reason_ = "no PostgreSQL test server: " + file + " holds no server";
        return;
    }
    admin_.host = values["host"];
    admin_.port = values["port"];
    admin_.user = values["user"];
    admin_.password = Secret(values["password"]);
    admin_.database = values["database"];
    admin_.sslMode = "disable";  // a Unix socket of this machine
    available_ = true;
}

bool TestServer::execute(const std::string& sql, const std::string& schema) const {
    PGconn* conn = session(schema);
    bool ok = conn != nullptr;
    if (ok) {
        PGresult* res = PQexec(conn, sql.c_str());
        // Several statements in one string run as one transaction, and the result is that of the
        // last one run, so an error anywhere gives false.
        ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
    }
    PQfinish(conn);
    return ok;
}

PGconn* TestServer::session(const std::string& schema) const {
    ServerLogin login = admin_;
    std::vector<const char*> keywords{"host", "port", "user", "password", "dbname", "sslmode"};
    std::vector<const char*> values{login.host.c_str(),     login.port.c_str(),     login.user.c_str(),
                                    login.password.reveal().c_str(), login.database.c_str(), "disable"};
    // Declared outside the branch because the values hold only a pointer into it until the connect
    // call.
    const std::string options = "-c search_path=" + schema;
    if (!schema.empty()) {
        keywords.push_back("options");
        values.push_back(options.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return nullptr;
    }
    // Without this, libpq prints notices to stderr, such as those of DROP IF EXISTS.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return conn;
}

ServerLogin TestServer::freshSchema(std::string& schema) const {
    std::random_device rd;
    // The leading letter makes the digits a valid unquoted identifier.
    schema = "t" + std::to_string(rd()) + std::to_string(rd());
    execute("CREATE SCHEMA " + schema);
    ServerLogin login = admin_;
    login.extra.emplace_back("options", "-c search_path=" + schema);
    return login;
}

ServerLogin TestServer::freshRole(std::string& role) const {
    std::random_device rd;
    role = "r" + std::to_string(rd()) + std::to_string(rd());
    const std::string password = "p" + std::to_string(rd()) + std::to_string(rd());
    execute("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'; CREATE SCHEMA " + role + " AUTHORIZATION " +
            role);
    ServerLogin login = admin_;
    login.user = role;
    login.password = Secret(password);
    return login;
}

void TestServer::dropRole(const std::string& role) const {
    // The schema goes first, as PostgreSQL refuses to drop a role that still owns objects.
    execute("DROP SCHEMA IF EXISTS " + role + " CASCADE; DROP ROLE IF EXISTS " + role);
}

void TestServer::dropSchema(const std::string& schema) const { execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE"); }

OwnServer::OwnServer() {
    std::random_device rd;
    state_ = std::filesystem::temp_directory_path() / ("tova-pg-own-" + std::to_string(rd()));
    started_ = script("start");
    // Must follow the start, since the login file is read right here.
    server_ = std::make_unique<TestServer>((state_ / "server.env").string());
}

OwnServer::~OwnServer() {
    (void)script("stop");
    std::filesystem::remove_all(state_);
}

bool OwnServer::script(const std::string& action) {
    const std::string command = "bash '" TOVA_PG_TEST_SCRIPT "' " + action + " '" + state_.string() + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace tova::store::testing
