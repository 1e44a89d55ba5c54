#pragma once
// Register Client on CompuScan: the bureau registration rows of one client (client, home
// address, home, work and cell telephone, employer), queued for the next batch.

#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The second address line of a blank CLI:H_ADDR2: the workspace's button repeats the first
// line, the bulk registration of every client sends it blank.
enum class BlankAddressLine2 { RepeatLine1, KeepBlank };

// Adds the six rows for `client` in one transaction; on failure nothing is queued and
// `failedFile` names the file that refused.
store::Status queueClientRegistration(store::Database& db, const rec::CLIENT& client, DayNumber today,
                                      ClockCount now, std::string& failedFile,
                                      BlankAddressLine2 line2 = BlankAddressLine2::RepeatLine1);

// Reads the client `clientId` and queues its rows; a client that cannot be read queues
// nothing (the status says why, `failedFile` is CLIENT).
store::Status registerClient(store::Database& db, const Session& session, const std::string& clientId,
                             std::string& failedFile);

}  // namespace tova::bureau
