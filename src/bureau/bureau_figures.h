#pragma once
// The figures of the bureau reports: which loans they print and the enquiry success totals.

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The loan still owes: a written-off loan (`writtenOffOwed`, in cents, what the loan account
// says it owes by its write-off: accounts::writtenOffOwed) anything by its write-off; any other,
// when its contract totals (granted, finance and every fee) still ask something beyond what
// was repaid (contractOwedCents: a sales discount is in the capital already), compared in
// whole cents. A write-off replaced the stored totals by what was outstanding of the charges,
// so they are never set against what the loan repaid before it.
bool loanStillOwes(const rec::LOANS& loan, const std::optional<std::int64_t>& writtenOffOwed);

// Printed as a loan without bureau numbers: neither "BAD" nor "DEL", no enquiry and no
// registration number, and still owing (loanStillOwes). What a loan whose status is a write-off
// code owes by it is the loan account's; any other loan has none. It is asked for, not
// defaulted: a caller that left it out would drop every written-off loan that owes.
bool lacksNlrNumbers(const rec::LOANS& loan, const std::optional<std::int64_t>& writtenOffOwed);
// The part of lacksNlrNumbers() that reads STATUS, NLR_REG and MFRC_REG alone, which most
// loans fail: a walk's first test.
bool lacksNlrNumbersByStatus(const rec::LOANS& loan);

// Counted by the enquiry success report: dated from `start` to `end` (inclusive), neither
// "BAD" nor "DEL". It reads the date and the status alone.
bool countsForEnquirySuccess(const rec::LOANS& loan, DayNumber start, DayNumber end);

// "Batch not sent yet" for a batch enquiry without a job number; blank otherwise.
std::string enquiryRemark(const rec::C5EHIST& enquiry);

// "75.00%": part of whole, two decimals; "0.00%" when whole is 0.
std::string percentText(int part, int whole);

struct EnquirySuccess {
    int loans = 0;           // loans dated in the period, neither "BAD" nor "DEL"
    int enquiries = 0;       // of them, with an enquiry number
    int registrations = 0;   // of them, with a registration number
};

// Counts the loans dated from `start` to `end` (inclusive).
store::Status countEnquirySuccess(store::Database& db, DayNumber start, DayNumber end, EnquirySuccess& totals);

}  // namespace tova::bureau
