#pragma once
// The client's loans that still owe money (Outstanding), and the values of a sale's
// contract document (the branch workspace's "Print &Contract").

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::workspace {

struct OutstandingLoan {
    int loanNo = 0;
    double totalDue = 0;   // the contract's totals and the refunds less the amount repaid
};
// Every loan type, loans marked "DEL" or "BAD" left out; a loan short by a cent or less
// counts as paid. In Loa:By_Client order. A read that fails is told once (the file-error
// report) and the loans read before it are kept.
std::vector<OutstandingLoan> outstandingLoans(store::Database& db, Prompter& prompter, const std::string& clientId);

struct ContractValues {
    std::string firstNames;    // FIRSTNAMES: first name and middle name
    std::string clientName;    // CLIENTNAME: initials and surname
    int instalments = 0;       // NO_INST: the term in the client's salary periods
    double instalment = 0;     // INSTALAMT: the first instalment that is not zero
    DayNumber firstDate = 0;   // INSDATE1
    DayNumber lastDate = 0;    // INSDATE2
    DayNumber saleDate = 0;    // MDATE
};
// The sale (clientId, loanNo, "Short Term"); done with nothing when there is no such sale;
// failed when a read failed.
core::Result<std::optional<ContractValues>> contractValues(store::Database& db, const std::string& clientId,
                                                          int loanNo);

}  // namespace tova::workspace
