/*
 * Picks the message from the status code and only builds the string; showing it is left to the
 * caller.
 */
#include "core/server_failure.h"

namespace tova::core {

std::string serverFailureText(const store::ServerLogin& server, const store::Status& status) {
    const std::string where = server.describe();
    switch (status.code) {
        // Startup::reportServerFailure answers System itself before calling here, so this wording
        // serves other callers.
        case store::Err::System:
            return "The data server could not be reached.|Data: " + where + "|" + status.detail;
        case store::Err::AccessDenied:
            return "The data server refused the login of " + server.user + ".|Data: " + where +
                   "|Check the User and Password of the [Data] section of the workstation settings.";
        case store::Err::NoFile:
            return "The data server's database holds no data of this program.|Data: " + where;
        // Other codes carry the store's own text, without the server's description.
        default:
            return "The data files could not be opened.|Error is " + status.text;
    }
}

}  // namespace tova::core
