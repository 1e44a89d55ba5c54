/*
 * Reads a loan and its client afresh and queues the follow-up row or rows from them. The three
 * queue routines all start with readCurrentLoan, which separates a failed read, which stops the
 * routine, from a missing row, which leaves a record of keys alone. Loan registrations reuse the
 * row built after an enquiry, client registrations go to the shared client routine, and loan
 * records are built here.
 */
#include "bureau/reregistration.h"

#include "bureau/client_registration.h"
#include "bureau/loan_registration.h"
#include "bureau/loan_totals.h"
#include "bureau/queue_rows.h"
#include "dictionary/money.h"
#include "store/file.h"

namespace tova::bureau {

store::Status readCurrentLoan(store::Database& db, const LoanKey& key, rec::CLIENT& client, rec::LOANS& loan) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = key.clientId;
    const store::ReadStatus clientRead = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (clientRead.failed()) return clientRead;
    // The record is rebuilt after a miss, so the caller gets the key and cleared fields, not
    // whatever the read left behind.
    if (clientRead.found() == store::Found::NoRow) {
        clients.clear();
        clients.rec.CLIENT_ID = key.clientId;
    }
    client = clients.rec;
    store::File<rec::LOANS> loans(db);
    // Used twice: to set the key for the read, and to restore a keys-only record when no loan is
    // found.
    auto keys = [&] {
        loans.clear();
        loans.rec.CLIENT_ID = key.clientId;
        loans.rec.LOAN_NO = key.loanNo;
        loans.rec.LOAN_TYPE = key.loanType;
    };
    keys();
    const store::ReadStatus loanRead = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (loanRead.failed()) return loanRead;
    if (loanRead.found() == store::Found::NoRow) keys();
    loan = loans.rec;
    return store::Status::success();
}

store::Status queueLoanReregistration(store::Database& db, const LoanKey& key, DayNumber today, ClockCount now,
                                      ZuniqueGenerator& stamps, const WrittenOffOf& writtenOffOf) {
    rec::CLIENT client;
    rec::LOANS loan;
    if (auto st = readCurrentLoan(db, key, client, loan); !st) return st;
    std::int32_t monthly = 0;
    if (auto st = monthlyInstalment(db, loan, monthly); !st) return st;
    std::optional<WrittenOffLoan> writtenOff;
    if (auto st = writtenOffOf(loan, writtenOff); !st) return st;
    store::File<rec::C5NLR_LR> regs(db);
    // The loan's stored NLR_REG goes in as the enquiry reference, since no new enquiry number is
    // at hand.
    regs.rec = registrationAfterEnquiry(loan, client, loan.NLR_REG.str(), monthly, today, now, writtenOff);
    // Has to follow the line above, which fills this field from LOAN_DATE.
    regs.rec.DATE_LOAN_DISBURSED = createdDate(today);
    return addQueueRow(regs, stamps);
}

store::Status queueClientReregistration(store::Database& db, const std::string& clientId, DayNumber today,
                                        ClockCount now) {
    rec::CLIENT client;
    rec::LOANS loan;
    // Only the client matters here. The loan key of 0 and blank is a filler and its record is not
    // used, though a failed loan read still ends the routine.
    if (auto st = readCurrentLoan(db, {clientId, 0, ""}, client, loan); !st) return st;
    // Needed by the call but not passed on: the caller learns the status, not the file's name.
    std::string failedFile;
    return queueClientRegistration(db, client, today, now, failedFile, BlankAddressLine2::KeepBlank);
}

rec::C5REG_LO loanRecordRow(const rec::LOANS& loan, const rec::CLIENT& client, std::int32_t monthly, DayNumber today,
                            ClockCount now) {
    rec::C5REG_LO r;
    startRow(r, today, now);
    r.IDENTITY_NUMBER = client.ID_NUMBER.view();
    // The issue date is the day of queueing, not the loan's own LOAN_DATE.
    r.LOAN_ISSUED_DATE = createdDate(today);
    r.LOAN_DUE_DATE = createdDate(loan.REPAY_DATE);
    // Worked from grant and rate: 1000 at a rate of 30 gives 1300, whatever charges the loan
    // carries.
    r.LOAN_TOT_AMT_REPAYABLE = wholeRand(loanRecordRepayableCents(loan));
    r.LOAN_INST_AMT = monthly;
    r.LOAN_REF_NO = loanReference(loan.CLIENT_ID.view(), loan.LOAN_TYPE.view(), loan.LOAN_NO);
    return r;
}

store::Status queueLoanRecord(store::Database& db, const LoanKey& key, DayNumber today, ClockCount now) {
    rec::CLIENT client;
    rec::LOANS loan;
    if (auto st = readCurrentLoan(db, key, client, loan); !st) return st;
    std::int32_t monthly = 0;
    if (auto st = monthlyInstalment(db, loan, monthly); !st) return st;
    store::File<rec::C5REG_LO> records(db);
    records.rec = loanRecordRow(loan, client, monthly, today, now);
    // A plain add() is enough, as C5REG_LO is not one of the files whose rows take a ZUNIQUE
    // stamp.
    return records.add();
}

}  // namespace tova::bureau
