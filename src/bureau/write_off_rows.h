#pragma once
// The bureau rows a write-off queues, the loan's closure (C5NLR_LC, close code "W") and its
// closing payment (C5REG_PA, type "F"), and what the write-off's reversal does with them. The
// rows carry the write-off's own date and time as their created date and time: by these the
// reversal tells them apart from the loan's own closing rows, which have the same loan
// reference (the payment file has no key and no stamp of its own).

#include <string_view>

#include "dictionary/day_number.h"
#include "store/database.h"
#include "store/file_failure.h"

namespace tova::bureau {

// The loan written off and the moment its rows were made.
struct WriteOffMoment {
    std::string_view clientId;
    std::string_view loanType;
    int loanNo = 0;
    DayNumber day = 0;
    ClockCount time = 0;
};

struct TakenBack {
    // The first read or delete that failed; what was deleted before it is the caller's frame's
    // to roll back.
    store::FileFailure failure;
    // Some of the rows are with the bureau (in a batch awaiting its answer, or sent) and stay.
    bool withBureau = false;
};

// Deletes the write-off's rows that no batch has taken to the bureau: queued (also those
// written into a batch that the bureau never took) or held back. Rows in a batch awaiting the
// bureau's answer, and rows sent, stay as they are.
TakenBack takeBackWriteOffRows(store::Database& db, const WriteOffMoment& writeOff);

}  // namespace tova::bureau
