#pragma once
// A client's NLR enquiry and registration numbers typed by hand (obtained outside the
// program's own enquiry): kept on the client as the Short Term set and copied onto the
// client's latest Short Term loan, where the bureau reports and the batch exchange read them.

#include <string>

#include "dictionary/day_number.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

struct NlrNumbers {
    std::string enquiry;        // CLI:ST_NLR_REG
    std::string registration;   // CLI:ST_MFRC_REG
    DayNumber expiry = 0;       // CLI:ST_DATE; 0 blank
};

enum class NlrRefusal {
    None,
    EnquiryBlank,   // a registration number without an enquiry number
    ExpiryPast,     // an enquiry number whose expiry is before today (blank counts as before)
};

NlrRefusal checkNlrNumbers(const NlrNumbers& numbers, DayNumber today);

// The client's stored numbers; Err::NotFound when the client is not on file.
store::Status readNlrNumbers(store::Database& db, const std::string& clientId, NlrNumbers& numbers);

// Stores the numbers on the client (blanks included) and, when the enquiry number is not
// blank, on the client's Short Term loan added last; no Short Term loan leaves the loans as
// they are. One transaction: a failure leaves the client and the loan as they were.
store::Status saveNlrNumbers(store::Database& db, const std::string& clientId, const NlrNumbers& numbers);

}  // namespace tova::bureau
