/*
 * Turns a loan, its client and an enquiry reference into a LOANREG row and queues it.
 * queueRegistrationAfterEnquiry first collects what the row needs from elsewhere, the monthly
 * instalment from the schedule and any write-off figures from the callback, and only then builds
 * and adds it. A failure in either lookup therefore queues nothing. Amounts are worked in cents
 * and made whole rand at the end.
 */
#include "bureau/registration_after_enquiry.h"

#include "bureau/bureau_codes.h"
#include "bureau/loan_totals.h"
#include "bureau/queue_rows.h"
#include "dictionary/money.h"
#include "origination/instalment_dates.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

rec::C5NLR_LR registrationAfterEnquiry(const rec::LOANS& loan, const rec::CLIENT& client, const std::string& reference,
                                       std::int32_t monthlyInstalment, DayNumber today, ClockCount now,
                                       const std::optional<WrittenOffLoan>& writtenOff) {
    rec::C5NLR_LR r;
    startRow(r, today, now);
    // Charges are read from c, which for a written-off loan has to give the figures from before
    // the write-off; the loan's own terms still come from loan.
    const rec::LOANS& c = chargedTotals(loan, writtenOff);
    const std::int64_t total = registrationTotalCents(c);
    // Both choices are in cents, so a single conversion serves a live and a written-off loan.
    const std::int32_t balance = wholeRand(writtenOff ? writtenOff->owed : total);
    r.ACCOUNT_NO = client.ID_NUMBER.view();
    // WRITEOFF_AMOUNT is used here as the number of periods, not as money: 1 gives type 1 and a
    // period of 1, while 6 gives type 2 and a period of 6.
    r.LOAN_TYPE = loan.WRITEOFF_AMOUNT == 1 ? "1" : "2";
    r.DATE_LOAN_DISBURSED = createdDate(loan.LOAN_DATE);
    r.TOTAL_AMOUNT_REPAYABLE = wholeRand(total);
    r.MONTHLY_INSTALMENT = monthlyInstalment;
    r.LOAN_PURPOSE = purposeCode(loan.PURPOSE.view());
    r.CURRENT_BALANCE = balance;
    r.CURRENT_BALANCE_INDICATOR = "D";
    r.LOAN_AMOUNT = wholeRand(cents(loan.LOAN_GRANTED));
    r.LOAN_AMOUNT_INDICATOR = "D";
    r.REPAYMENT_PERIOD = static_cast<std::int32_t>(loan.WRITEOFF_AMOUNT);
    r.INTEREST_RATE_TYPE = "F";
    // The loan's rate is already annual: its fraction is dropped.
    r.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = static_cast<std::int32_t>(loan.INTEREST_RATE);
    r.RAND_VALUE_INTEREST_CHARGE = wholeRand(cents(c.INTEREST_AMOUNT));
    // Subtracted in cents and made whole once; making each part whole first could move the result
    // by a rand.
    r.RAND_VALUE_TOT_CHARGE_OF_CREDIT = wholeRand(total - cents(c.LOAN_GRANTED));
    r.SETTLEMENT_AMOUNT = balance;
    r.NLR_ENQ_REF_NO = reference;
    r.CLIENT_ID = loan.CLIENT_ID;
    r.LOAN_NO = static_cast<std::int16_t>(loan.LOAN_NO);
    r.LOAN_TYPE1 = loan.LOAN_TYPE;
    return r;
}

store::Status firstScheduleAmount(store::Database& db, const rec::LOANS& loan, double& amount) {
    store::File<rec::SCHEDULE> sch(db);
    sch.clear();
    sch.rec.CLIENT_ID = loan.CLIENT_ID;
    sch.rec.LOAN_NO = loan.LOAN_NO;
    sch.rec.LOAN_TYPE = loan.LOAN_TYPE;
    // Set before the walk, so a loan with no schedule rows, or only zero ones, yields 0.
    amount = 0;
    // The 3 limits the walk to rows that share all three key fields set above, that is, this
    // loan's own schedule.
    return store::forEachInRange(sch, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) {
        if (row.AMOUNT == 0) return store::Walk::Next;
        amount = row.AMOUNT;
        return store::Walk::Stop;
    });
}

store::Status monthlyInstalment(store::Database& db, const rec::LOANS& loan, std::int32_t& monthly) {
    const auto frequency = origination::salaryFrequency(loan.PAYMENT_FREQUENCY.view());
    // An unrecognised payment frequency counts as one instalment a month.
    const int perMonth = frequency ? origination::instalmentsPerMonth(*frequency) : 1;
    double first = 0;
    if (auto st = firstScheduleAmount(db, loan, first); !st) return st;
    // Multiplies before cutting to rand: a weekly 250.75 is 25075 x 4 / 100 = 1003, where cutting
    // first would give 1000.
    monthly = static_cast<std::int32_t>(cents(first) * perMonth / 100);
    return store::Status::success();
}

store::Status queueRegistrationAfterEnquiry(store::Database& db, const rec::LOANS& loan, const rec::CLIENT& client,
                                            const std::string& reference, DayNumber today, ClockCount now,
                                            ZuniqueGenerator& stamps, const WrittenOffOf& writtenOffOf) {
    std::int32_t monthly = 0;
    if (auto st = monthlyInstalment(db, loan, monthly); !st) return st;
    std::optional<WrittenOffLoan> writtenOff;
    if (auto st = writtenOffOf(loan, writtenOff); !st) return st;
    store::File<rec::C5NLR_LR> regs(db);
    regs.rec = registrationAfterEnquiry(loan, client, reference, monthly, today, now, writtenOff);
    // C5NLR_LR is one of the stamped files, so the row must go through addQueueRow and not a plain
    // add().
    return addQueueRow(regs, stamps);
}

}  // namespace tova::bureau
