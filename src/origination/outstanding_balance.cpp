/*
 * Captures a sale known only by its outstanding balance. The form's QLOANS buffer is primed,
 * filled from the chosen client and checked; the posting then works on a private copy of it and
 * adds the LOANS, ORIGLOAN, TRANSACT and QLOANS rows under one commit. The sale number is tested
 * twice, by the check and again inside the commit, since another user may take it in between.
 */
#include "origination/outstanding_balance.h"

#include "dictionary/file_def.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "origination/captured_sale.h"
#include "origination/client_attributes.h"
#include "origination/row_stamp.h"

namespace tova::origination {

void primeOutstandingBalance(rec::QLOANS& q, const Session& session, const std::string& branch) {
    q = rec::QLOANS{};
    q.LOAN_NO = 0;
    q.LOAN_TYPE = kShortTerm;
    q.LOAN_DATE = session.today();
    q.GRANTED = 1;
    q.BRANCH_ID = branch;
}

void takeClientAttributes(rec::QLOANS& q, const rec::CLIENT& client) {
    q.CLIENT_ID = client.CLIENT_ID.view();
    takeClientFields(q, client, SaleFrequency::ClientSalary);
}

BalanceField checkOutstandingBalance(store::Database& db, const rec::QLOANS& q, Prompter& prompter) {
    if (clientRefused(db, q.CLIENT_ID.str(), prompter)) return BalanceField::ClientId;
    if (saleNumberRefused(db, q.CLIENT_ID.str(), q.LOAN_NO, prompter)) return BalanceField::LoanNo;
    // In whole cents, so a balance of 0.004 counts as not entered.
    if (cents(q.LOAN_GRANTED) == 0) {
        prompter.inform("Outstanding Balance Error", "Please enter the Outstanding Balance", Icon::Stop);
        return BalanceField::Balance;
    }
    return BalanceField::None;
}

namespace {

template <class R>
bool addedRow(store::File<R>& f, CaptureFailure& failure) {
    if (auto st = f.add(); !st) {
        // Only a duplicate key on QLOANS sets the last member; a duplicate in another file leaves
        // it false and is passed on by its status.
        failure = {f.label(), st, f.label() == "QLOANS" && st.code == store::Err::DupKey};
        return false;
    }
    return true;
}

}  // namespace

store::Status postOutstandingBalance(store::Database& db, const Session& session, Prompter& prompter,
                                     store::File<rec::QLOANS>& sale) {
    // Kept apart from the buffer because the body ends by writing into `sale.rec`; a body run
    // again starts from what was typed.
    const rec::QLOANS typed = sale.rec;
    return commitCapture(db, prompter, sale, [&](CaptureFailure& failure) {
        rec::QLOANS q = typed;
        q.LOAN_TYPE = kShortTerm;
        if (!saleNumberStillFree(db, q, failure)) return false;
        std::string branch;
        if (auto st = capturingBranch(db, session, branch); st.failed()) {
            failure = {"CONFIG", st};
            return false;
        }
        // The branch read at posting replaces the one primed into the form.
        q.BRANCH_ID = branch;
        q.X_TIME = session.clock();
        q.X_DATE = session.today();
        q.X_ID = session.LOGPROG.substr(0, 10);

        // The loan and its copy carry the sale's fields up to the invoice number; the
        // interest-run state, the cut-over balances and the deposit fields after it stay
        // empty (the sale's own are empty too).
        store::File<rec::LOANS> loan(db);
        loan.rec = rec::LOANS{};
        dict::copyByName(rec::QLOANS::def(), &q, rec::LOANS::def(), &loan.rec);
        if (!addedRow(loan, failure)) return false;
        store::File<rec::ORIGLOAN> copy(db);
        copy.rec = rec::ORIGLOAN{};
        dict::copyByName(rec::QLOANS::def(), &q, rec::ORIGLOAN::def(), &copy.rec);
        // Must follow the copy by name, which could otherwise overwrite the 0.
        copy.rec.LOAN_APPLIED = 0;
        if (!addedRow(copy, failure)) return false;

        store::File<rec::TRANSACT> transact(db);
        std::int64_t stamp = 0;
        if (auto st = nextFreeStamp(transact, branch, *session.stamps, stamp); !st) {
            failure = {transact.label(), st};
            return false;
        }
        captureLoanTransaction(transact.rec, q, session, branch, stamp);
        if (!addedRow(transact, failure)) return false;

        // The body touches the form's buffer only here, once the other three rows are in, so an
        // earlier failure in it leaves the typed values alone.
        sale.rec = q;
        return addedRow(sale, failure);
    });
}

}  // namespace tova::origination
