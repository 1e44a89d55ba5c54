#pragma once
// Register All Clients: the bureau registration rows of every client of the installation
// (client, home address, home, work and cell telephone, employer), queued for the next batch
// so that it registers the whole client base. Every run queues a full new set; rows already
// queued are not looked at.

#include <string>

#include "core/session.h"
#include "platform/progress.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// Clients whose rows land together in one store frame.
inline constexpr int kClientsPerFrame = 200;

// Queues the six rows of every client in CLIENT_ID order (active, inactive and black-listed
// alike). The first failure stops the run: the clients before it stay queued, the failing
// client queues nothing, and `failedFile` names the file that refused.
store::Status registerAllClients(store::Database& db, const Session& session, Progress& progress,
                                 std::string& failedFile);

}  // namespace tova::bureau
