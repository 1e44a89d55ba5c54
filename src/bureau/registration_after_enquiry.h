#pragma once
// The loan registration queued once a loan's enquiry number has arrived: the loan's figures as
// the bureau's LOANREG line carries them, sent with the next batch.

#include <optional>
#include <string>

#include "bureau/account_figures.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The registration row of `loan` of `client`, its enquiry reference `reference`;
// `monthlyInstalment` is the loan's first instalment as a monthly figure, whole rand. The total
// repayable is the registration's total T (registrationTotalCents, bureau/loan_totals.h) and
// the credit charge T less the amount granted, both in whole rand of their sum in cents; the
// current balance and the settlement amount are T for a live loan and what it owes for a
// written-off one (`writtenOff`), whose charges are those it had before its write-off.
rec::C5NLR_LR registrationAfterEnquiry(const rec::LOANS& loan, const rec::CLIENT& client, const std::string& reference,
                                       std::int32_t monthlyInstalment, DayNumber today, ClockCount now,
                                       const std::optional<WrittenOffLoan>& writtenOff = std::nullopt);

// The loan's first non-zero schedule amount in stored order into `amount`, 0 without one; the
// failed read's status when the schedule cannot be read.
store::Status firstScheduleAmount(store::Database& db, const rec::LOANS& loan, double& amount);

// The loan's first non-zero schedule amount as a monthly figure (times 4 for a weekly loan,
// 2 for a fortnightly one), cut to whole rand, into `monthly`; 0 without a schedule. The failed
// read's status when the schedule cannot be read.
store::Status monthlyInstalment(store::Database& db, const rec::LOANS& loan, std::int32_t& monthly);

// Queues that row, the loan's write-off figures asked of `writtenOffOf`.
store::Status queueRegistrationAfterEnquiry(store::Database& db, const rec::LOANS& loan, const rec::CLIENT& client,
                                            const std::string& reference, DayNumber today, ClockCount now,
                                            ZuniqueGenerator& stamps, const WrittenOffOf& writtenOffOf);

}  // namespace tova::bureau
