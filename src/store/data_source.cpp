#include "store/data_source.h"

namespace tova::store {

namespace {
constexpr const char* kSection = "Data";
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
    if (login.database.empty() || login.user.empty())
        problem = "The workstation settings name the data server " + login.host + " but not its Database and User.";
    return login;
}

ProfileStatus setServerLogin(WorkstationSettings& settings, const ServerLogin& login) {
    for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"Host", login.host},
                                      {"Port", login.port},
                                      {"Database", login.database},
                                      {"User", login.user},
                                      {"SslMode", login.sslMode},
                                      {"SslRootCert", login.sslRootCert}}) {
        if (auto st = settings.setValue(kSection, name, value); !st) return st;
    }
    return settings.setSecret(kSection, "Password", login.password);
}

}  // namespace tova::store
