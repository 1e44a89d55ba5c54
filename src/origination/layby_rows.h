#pragma once
// The lay-bye deposits of a sale number that still stand: its "LayBye" TRANSACT rows whose
// status is neither "DEL" nor "JNL". The form's "Deposit already paid", the cash sale and
// every copy of the deposits into LAY2DEP (the quotation's posting, the loan's issue) use
// these same rows.

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::origination {

bool isLiveLayBye(const rec::TRANSACT& row);

store::Status liveLayByes(store::Database& db, std::string_view clientId, int saleNo, std::string_view loanType,
                          std::vector<rec::TRANSACT>& rows);

// Copies the sale number's live lay-bye deposits into LAY2DEP, dated `date`; the first failed
// add is returned with its file in `failedFile`.
store::Status takeOverLayByes(store::Database& db, const Session& session, std::string_view clientId, int saleNo,
                              std::string_view loanType, DayNumber date, std::string& failedFile);

}  // namespace tova::origination
