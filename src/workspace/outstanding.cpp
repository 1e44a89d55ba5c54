/*
 * Gathers figures about a client's sales from the stored rows: the sales still owing, and the
 * values for the contract of one short-term sale. The first walks all the client's sales and works
 * out each balance from its ledger. The second combines the sale, the client and the payment
 * schedule, and leaves it to the caller to report errors, whereas the first reports them itself.
 */
#include "workspace/outstanding.h"

#include "accounts/loan_account.h"
#include "dictionary/loan_type.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::workspace {

std::vector<OutstandingLoan> outstandingLoans(store::Database& db, Prompter& prompter, const std::string& clientId) {
    std::vector<OutstandingLoan> due;
    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    // Holds the name for the error report; it changes to "TRANSACT" when a ledger read fails, so
    // the message names the file that caused it.
    std::string file = loans.label();
    auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& loan) {
        if (loan.STATUS == "DEL" || loan.STATUS == "BAD") return store::Status::success();
        accounts::LoanLedger ledger;
        if (auto read = accounts::readLoanLedger(db, loan, ledger); !read) {
            file = "TRANSACT";
            return read;
        }
        std::int64_t owed = accounts::outstandingCents(loan, ledger);
        // 12345 cents is stored as 123.45; a balance of one cent or less is left out.
        if (owed > 1) due.push_back({loan.LOAN_NO, static_cast<double>(owed) / 100.0});
        return store::Status::success();
    });
    if (!st) store::reportFileError(prompter, file, st);
    // After a failed read the list still holds the sales gathered up to then, so an empty one does
    // not prove that nothing is owed.
    return due;
}

core::Result<std::optional<ContractValues>> contractValues(store::Database& db, const std::string& clientId,
                                                          int loanNo) {
    using Result = core::Result<std::optional<ContractValues>>;
    store::File<rec::LOANS> loan(db);
    loan.clear();
    loan.rec.CLIENT_ID = clientId;
    loan.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    loan.rec.LOAN_TYPE = kShortTerm;
    // A failed read is an error, but a sale that does not exist is a done result without values.
    if (auto st = loan.get(rec::LOANS::Key::BY_CLIENT); st.failed()) return Result::failed(st);
    else if (!st) return Result::done(std::nullopt);
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = clientId;
    // A missing client does not stop the contract: the cleared record gives blank names and, with
    // no known salary frequency, 0 instalments.
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); st.failed()) return Result::failed(st);
    else if (!st) client.clear();

    ContractValues v;
    const auto& c = client.rec;
    v.firstNames = c.MIDDLENAME.view().empty() ? c.FIRSTNAME.str() : c.FIRSTNAME.str() + " " + c.MIDDLENAME.str();
    v.clientName = c.INITIALS.str() + " " + c.SURNAME.str();
    // A term of 6 gives 6 instalments when paid monthly, 12 fortnightly and 24 weekly; another
    // frequency gives 0.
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
    sched.rec.LOAN_TYPE = kShortTerm;
    // The dates rely on the order of the key: the first row visited sets firstDate and each row
    // overwrites lastDate. The instalment is the first amount that is not zero, so 0, 250, 300
    // gives 250.
    auto st = store::forEachInRange(sched, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) {
        if (v.firstDate == 0) v.firstDate = row.ZDATE;
        v.lastDate = row.ZDATE;
        if (v.instalment == 0 && row.AMOUNT != 0) v.instalment = row.AMOUNT;
    });
    if (!st) return Result::failed(st);
    return Result::done(v);
}

}  // namespace tova::workspace
