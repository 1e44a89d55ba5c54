#include "bureau/registration_after_enquiry.h"

#include <cmath>

#include "bureau/bureau_codes.h"
#include "bureau/queue_rows.h"
#include "bureau/reregistration.h"
#include "dictionary/money.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {
namespace {

std::int32_t rounded(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

rec::C5NLR_LR registrationAfterEnquiry(const rec::LOANS& loan, const rec::CLIENT& client, const std::string& reference,
                                       std::int32_t monthlyInstalment, DayNumber today, ClockCount now,
                                       const std::optional<WrittenOffLoan>& writtenOff) {
    rec::C5NLR_LR r;
    startRow(r, today, now);
    const rec::LOANS& c = chargedTotals(loan, writtenOff);
    const double total = c.LOAN_GRANTED + c.INTEREST_AMOUNT + c.INSURANCE_AMOUNT + c.INIT_FEE + c.MTH_FEE + c.VAT;
    const std::int32_t balance = writtenOff ? rounded(fromCents(writtenOff->owed)) : rounded(total);
    r.ACCOUNT_NO = client.ID_NUMBER.view();
    r.LOAN_TYPE = loan.WRITEOFF_AMOUNT == 1 ? "1" : "2";
    r.DATE_LOAN_DISBURSED = createdDate(loan.LOAN_DATE);
    r.TOTAL_AMOUNT_REPAYABLE = rounded(total);
    r.MONTHLY_INSTALMENT = monthlyInstalment;
    r.LOAN_PURPOSE = purposeCode(loan.PURPOSE.view());
    r.CURRENT_BALANCE = balance;
    r.CURRENT_BALANCE_INDICATOR = "D";
    r.LOAN_AMOUNT = rounded(loan.LOAN_GRANTED);
    r.LOAN_AMOUNT_INDICATOR = "D";
    r.REPAYMENT_PERIOD = static_cast<std::int32_t>(loan.WRITEOFF_AMOUNT);
    r.INTEREST_RATE_TYPE = "F";
    // The loan's rate is already annual: its fraction is dropped.
    r.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = static_cast<std::int32_t>(loan.INTEREST_RATE);
    r.RAND_VALUE_INTEREST_CHARGE = rounded(c.INTEREST_AMOUNT);
    r.RAND_VALUE_TOT_CHARGE_OF_CREDIT = rounded(total - c.LOAN_GRANTED);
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
    amount = 0;
    return store::forEachInRange(sch, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) {
        if (row.AMOUNT == 0) return store::Walk::Next;
        amount = row.AMOUNT;
        return store::Walk::Stop;
    });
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
    return addQueueRow(regs, stamps);
}

}  // namespace tova::bureau
