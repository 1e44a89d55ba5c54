#pragma once
// Why a workstation could not open the data server's data, in the words the start-up halts
// with and the installer refuses with: the server, its database and the user are named, the
// password never.

#include <string>

#include "store/postgres_backend.h"
#include "store/status.h"

namespace tova::core {

// The reasons, one line each, separated by "|": the server could not be reached, refused the
// login, or its database holds no data of this program; anything else with the store's text.
std::string serverFailureText(const store::ServerLogin& server, const store::Status& status);

}  // namespace tova::core
