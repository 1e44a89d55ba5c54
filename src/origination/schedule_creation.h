#pragma once
// Create_Loan_Schedule: gives an issued loan that has no repayment schedule its schedule
// (SCHEDULE), lays the loan's payments on the earliest instalments and keeps an untouched
// copy as the initial schedule (ORIGSCED), all in one store transaction. The test for an
// existing schedule runs inside that transaction, so two workstations cannot both create a
// schedule for one loan.
//
// The loan is scheduled by the calculation of its quotation (repayment_schedule.h) from its
// stored figures: its first repayment date and salary frequency as quoted, its stored fees,
// VAT and insurance, and the quoted instalment when the quotation's schedule is at hand, so
// the client is asked the instalments the quotation showed.

#include "core/result.h"
#include "core/session.h"
#include "origination/repayment_schedule.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

// What a done creation did.
enum class ScheduleCreation {
    Created,           // the rows were written
    NoLoan,            // the loan does not exist: nothing said, nothing written
    AlreadyScheduled,  // the loan has its schedule: nothing written
};

// The loan named by session.CLIENT_ID, session.LOAN_NO and session.LOAN_TYPE. Refuses with
// "This Schedule need not be updated" (title "Schedule Create") a deleted, bad-debt,
// repossessed or written-off loan and a term of 0; with "Interest Rate Error" a rate of 0
// or below; with "Salary Frequency Error" a frequency other than "Weekly", "Fortnightly"
// or "Monthly". A failed write shows the file-error report (the user may try again); nothing
// is written.
core::Result<ScheduleCreation> Create_Loan_Schedule(store::Database& db, const Session& session, Prompter& prompter);

}  // namespace tova::origination
