#include "bureau/reregistration.h"

#include <cmath>

#include "bureau/client_registration.h"
#include "bureau/loan_registration.h"
#include "bureau/queue_rows.h"
#include "bureau/registration_after_enquiry.h"
#include "dictionary/money.h"
#include "origination/instalment_dates.h"
#include "store/file.h"

namespace tova::bureau {

void readCurrentLoan(store::Database& db, const LoanKey& key, rec::CLIENT& client, rec::LOANS& loan) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = key.clientId;
    if (!clients.get(rec::CLIENT::Key::BY_CLIENT).ok()) {
        clients.clear();
        clients.rec.CLIENT_ID = key.clientId;
    }
    client = clients.rec;
    store::File<rec::LOANS> loans(db);
    auto keys = [&] {
        loans.clear();
        loans.rec.CLIENT_ID = key.clientId;
        loans.rec.LOAN_NO = key.loanNo;
        loans.rec.LOAN_TYPE = key.loanType;
    };
    keys();
    if (!loans.get(rec::LOANS::Key::BY_CLIENT).ok()) keys();
    loan = loans.rec;
}

std::int32_t monthlyInstalment(store::Database& db, const rec::LOANS& loan) {
    const auto frequency = origination::salaryFrequency(loan.PAYMENT_FREQUENCY.view());
    const int perMonth = frequency ? origination::instalmentsPerMonth(*frequency) : 1;
    return static_cast<std::int32_t>(cents(firstScheduleAmount(db, loan)) * perMonth / 100);
}

store::Status queueLoanReregistration(store::Database& db, const LoanKey& key, DayNumber today, ClockCount now,
                                      ZuniqueGenerator& stamps) {
    rec::CLIENT client;
    rec::LOANS loan;
    readCurrentLoan(db, key, client, loan);
    store::File<rec::C5NLR_LR> regs(db);
    regs.rec = registrationAfterEnquiry(loan, client, loan.NLR_REG.str(), monthlyInstalment(db, loan), today, now);
    regs.rec.DATE_LOAN_DISBURSED = createdDate(today);
    return addQueueRow(regs, stamps);
}

store::Status queueClientReregistration(store::Database& db, const std::string& clientId, DayNumber today,
                                        ClockCount now) {
    rec::CLIENT client;
    rec::LOANS loan;
    readCurrentLoan(db, {clientId, 0, ""}, client, loan);
    std::string failedFile;
    return queueClientRegistration(db, client, today, now, failedFile, BlankAddressLine2::KeepBlank);
}

rec::C5REG_LO loanRecordRow(const rec::LOANS& loan, const rec::CLIENT& client, std::int32_t monthly, DayNumber today,
                            ClockCount now) {
    rec::C5REG_LO r;
    startRow(r, today, now);
    const Cents total = cents(loan.LOAN_GRANTED) + cents(loan.INTEREST_AMOUNT) + cents(loan.INSURANCE_AMOUNT) +
                        cents(loan.INIT_FEE) + cents(loan.MTH_FEE) + cents(loan.VAT);
    r.IDENTITY_NUMBER = client.ID_NUMBER.view();
    r.LOAN_ISSUED_DATE = createdDate(today);
    r.LOAN_DUE_DATE = createdDate(loan.REPAY_DATE);
    r.LOAN_TOT_AMT_REPAYABLE = static_cast<std::int32_t>(std::lround(fromCents(total)));
    r.LOAN_INST_AMT = monthly;
    r.LOAN_REF_NO = loanReference(loan.CLIENT_ID.view(), loan.LOAN_TYPE.view(), loan.LOAN_NO);
    return r;
}

store::Status queueLoanRecord(store::Database& db, const LoanKey& key, DayNumber today, ClockCount now) {
    rec::CLIENT client;
    rec::LOANS loan;
    readCurrentLoan(db, key, client, loan);
    store::File<rec::C5REG_LO> records(db);
    records.rec = loanRecordRow(loan, client, monthlyInstalment(db, loan), today, now);
    return records.add();
}

}  // namespace tova::bureau
