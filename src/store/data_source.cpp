/*
 * Turns the [Data] section of the workstation settings into a server login and writes a login back
 * to it. Reading gives nothing when no host is named, and otherwise a login even when it is
 * incomplete, so a caller must look at `problem` as well as the result. The time bounds are kept
 * as seconds in the settings and as milliseconds in the login.
 */
#include "store/data_source.h"

#include <exception>
#include <string>

namespace tova::store {

namespace {
constexpr const char* kSection = "Data";
constexpr int kMostBoundSeconds = 3600;

// A bound in whole seconds (1 to an hour) kept as milliseconds; unset keeps `ms` as it is.
bool readBound(const WorkstationSettings& settings, const char* name, int& ms, std::string& problem) {
    const std::string text = settings.value(kSection, name).value_or("");
    if (text.empty()) return true;
    int seconds = 0;
    std::size_t used = 0;
    try {
        seconds = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoi stops at the first character it cannot use, so `used` must reach the end: "30s"
    // gives 30 with 2 of 3 characters used and is refused. Text that does not parse or overflows
    // leaves `used` at 0, which no non-empty text matches.
    if (used != text.size() || seconds < 1 || seconds > kMostBoundSeconds) {
        problem = std::string("The workstation settings' ") + name + " must be a whole number of seconds from 1 to " +
                  std::to_string(kMostBoundSeconds) + ".";
        return false;
    }
    ms = seconds * 1000;
    return true;
}
}  // namespace

std::optional<ServerLogin> serverLogin(const WorkstationSettings& settings, std::string& problem) {
    problem.clear();
    auto text = [&](const char* name) { return settings.value(kSection, name).value_or(""); };
    ServerLogin login;
    login.host = text("Host");
    if (login.host.empty()) return std::nullopt;
    login.port = text("Port");
    login.database = text("Database");
    login.user = text("User");
    if (auto mode = text("SslMode"); !mode.empty()) login.sslMode = mode;
    login.sslRootCert = text("SslRootCert");
    if (auto password = settings.secret(kSection, "Password")) login.password = *password;
    // The second bound is read only when the first is good, so `problem` keeps the first fault
    // found.
    if (login.database.empty() || login.user.empty())
        problem = "The workstation settings name the data server " + login.host + " but not its Database and User.";
    else if (readBound(settings, "FrameIdleSeconds", login.frameIdleMs, problem))
        (void)readBound(settings, "LinkTimeoutSeconds", login.linkTimeoutMs, problem);
    return login;
}

ProfileStatus setServerLogin(WorkstationSettings& settings, const ServerLogin& login) {
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"Host", login.host},
                                      {"Port", login.port},
                                      {"Database", login.database},
                                      {"User", login.user},
                                      {"SslMode", login.sslMode},
                                      {"SslRootCert", login.sslRootCert},
                                      {"FrameIdleSeconds", std::to_string(login.frameIdleMs / 1000)},
                                      {"LinkTimeoutSeconds", std::to_string(login.linkTimeoutMs / 1000)}}) {
        // The first failure ends the loop before the password is stored; values already set are
        // not undone here.
        if (auto st = settings.setValue(kSection, name, value); !st) return st;
    }
    return settings.setSecret(kSection, "Password", login.password);
}

}  // namespace tova::store
