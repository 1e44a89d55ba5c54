#pragma once
// The branch code repair of the lay-bye report and the ABC list: a client's branch code is
// the first three characters of its account number. A client whose stored code differs gets
// that code and is marked unsent, in a short store transaction of its own on the row as it
// stands then (another station's change since the list read it is kept, never overwritten
// from the old copy).

#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/database.h"

namespace tova::reports {

// The branch code the account number gives.
std::string branchOfAccount(const rec::CLIENT& client);

// Repairs the client read as `client` when its branch code differs from its account number's.
// On success `client` holds the repaired code; a failure is added to `failures`, naming the
// client, and `client` is left as read.
void repairBranchCode(store::Database& db, rec::CLIENT& client, std::int64_t rowId, std::vector<std::string>& failures);

}  // namespace tova::reports
