#pragma once
// The prepared enquiries of C5BATCH waiting for the user's confirmation: marking a client
// loan's enquiries as cancelled, and carrying the others into the enquiry queue; and marking
// a client loan's queued enquiries as to be processed.

#include <string>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// Flips the cancel mark (TOBPROC: 0 becomes 1, anything else 0) of every C5BATCH row of the
// client loan, so that the loan's enquiries are marked or unmarked together.
store::Status markClientLoan(store::Database& db, const std::string& clientId, int loanNo,
                             const std::string& loanType);

// The queue row a prepared enquiry becomes: its head, body and loan identity; no pass flag,
// no gender, no expiry date.
rec::C5ENQ_GL queuedEnquiry(const rec::C5BATCH& prepared);

// Carries every C5BATCH row not marked cancelled into C5ENQ_GL with a C5EHIST row (today, the
// clock, JOBID 0, not online) and deletes every C5BATCH row. Each row's delete lands with its
// adds in one transaction; the first failure stops the run and names its file in `failedFile`.
store::Status confirmEnquiryBatch(store::Database& db, DayNumber today, ClockCount now, std::string& failedFile);

// Sets C5EG:TOBPROC to 1 on every C5ENQ_GL row of the client, loan number and loan type,
// read in file order. A row that cannot be written is passed over and the scan goes on; a read
// that fails ends it with its status.
store::Status markEnquiriesToProcess(store::Database& db, const std::string& clientId, int loanNo,
                                     const std::string& loanType);

}  // namespace tova::bureau
