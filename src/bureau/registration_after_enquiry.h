#pragma once
// The loan registration queued once a loan's enquiry number has arrived: the loan's figures as
// the bureau's LOANREG line carries them, sent with the next batch.

#include <string>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The registration row of `loan` of `client`, its enquiry reference `reference`;
// `monthlyInstalment` is the loan's first instalment as a monthly figure, whole rand.
rec::C5NLR_LR registrationAfterEnquiry(const rec::LOANS& loan, const rec::CLIENT& client, const std::string& reference,
                                       std::int32_t monthlyInstalment, DayNumber today, ClockCount now);

// The loan's first non-zero schedule amount in stored order into `amount`, 0 without one; the
// failed read's status when the schedule cannot be read.
store::Status firstScheduleAmount(store::Database& db, const rec::LOANS& loan, double& amount);

// Queues that row.
store::Status queueRegistrationAfterEnquiry(store::Database& db, const rec::LOANS& loan, const rec::CLIENT& client,
                                            const std::string& reference, DayNumber today, ClockCount now,
                                            ZuniqueGenerator& stamps);

}  // namespace tova::bureau
