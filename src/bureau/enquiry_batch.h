#pragma once
// Marking the queued batch enquiries of one client loan as to be processed.

#include <string>

#include "store/database.h"

namespace tova::bureau {

// Sets C5EG:TOBPROC to 1 on every C5ENQ_GL row of the client, loan number and loan type,
// read in file order. A row that cannot be written is passed over and the scan goes on.
void markEnquiriesToProcess(store::Database& db, const std::string& clientId, int loanNo, const std::string& loanType);

}  // namespace tova::bureau
