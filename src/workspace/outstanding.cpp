#include "workspace/outstanding.h"

#include "accounts/loan_account.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::workspace {

std::vector<OutstandingLoan> outstandingLoans(store::Database& db, const std::string& clientId) {
    std::vector<OutstandingLoan> due;
    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    if (!loans.set(rec::LOANS::Key::BY_CLIENT)) return due;
    while (loans.next() && loans.rec.CLIENT_ID == clientId) {
        if (loans.rec.STATUS == "DEL" || loans.rec.STATUS == "BAD") continue;
        accounts::LoanLedger ledger;
        if (!accounts::readLoanLedger(db, loans.rec, ledger)) ledger = {};
        std::int64_t owed = accounts::outstandingCents(loans.rec, ledger);
        if (owed > 1) due.push_back({loans.rec.LOAN_NO, static_cast<double>(owed) / 100.0});
    }
    return due;
}

std::optional<ContractValues> contractValues(store::Database& db, const std::string& clientId, int loanNo) {
    store::File<rec::LOANS> loan(db);
    loan.clear();
    loan.rec.CLIENT_ID = clientId;
    loan.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    loan.rec.LOAN_TYPE = "Short Term";
    if (!loan.get(rec::LOANS::Key::BY_CLIENT)) return std::nullopt;
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = clientId;
    if (!client.get(rec::CLIENT::Key::BY_CLIENT)) client.clear();

    ContractValues v;
    const auto& c = client.rec;
    v.firstNames = c.MIDDLENAME.view().empty() ? c.FIRSTNAME.str() : c.FIRSTNAME.str() + " " + c.MIDDLENAME.str();
    v.clientName = c.INITIALS.str() + " " + c.SURNAME.str();
    const int perMonth = c.SALARY_FREQUENCY == "Monthly" ? 1 : c.SALARY_FREQUENCY == "Fortnightly" ? 2
                         : c.SALARY_FREQUENCY == "Weekly"                                      ? 4
                                                                                               : 0;
    // The term is kept in WRITEOFF_AMOUNT.
    v.instalments = static_cast<int>(loan.rec.WRITEOFF_AMOUNT * perMonth);
    v.saleDate = loan.rec.LOAN_DATE;

    store::File<rec::SCHEDULE> sched(db);
    sched.clear();
    sched.rec.CLIENT_ID = clientId;
    sched.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    sched.rec.LOAN_TYPE = "Short Term";
    if (sched.set(rec::SCHEDULE::Key::BY_CLIENT)) {
        while (sched.next() && sched.rec.CLIENT_ID == clientId && sched.rec.LOAN_NO == loanNo &&
               sched.rec.LOAN_TYPE == "Short Term") {
            if (v.firstDate == 0) v.firstDate = sched.rec.ZDATE;
            v.lastDate = sched.rec.ZDATE;
            if (v.instalment == 0 && sched.rec.AMOUNT != 0) v.instalment = sched.rec.AMOUNT;
        }
    }
    return v;
}

}  // namespace tova::workspace
