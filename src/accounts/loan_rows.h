#pragma once
// The rows of one loan in a file read by its client key (client id, loan number, loan type):
// where to position, whether a row still belongs to the loan, and the walk over them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/session.h"
#include "dictionary/loan_type.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::accounts {

struct LoanKey {
    std::string clientId;
    int loanNo = 0;
    std::string loanType;

    static LoanKey of(const rec::LOANS& loan) { return {loan.CLIENT_ID.str(), loan.LOAN_NO, loan.LOAN_TYPE.str()}; }
    // A sale of the client, of the one type this system writes (dictionary/loan_type.h).
    static LoanKey shortTerm(std::string clientId, int loanNo) { return {std::move(clientId), loanNo, kShortTerm}; }
    // The session's loan; the account actions address it as "Short Term" whatever
    // session.LOAN_TYPE holds.
    static LoanKey shortTerm(const Session& s) { return shortTerm(s.CLIENT_ID, s.LOAN_NO); }
};

// Clears the buffer and fills the key fields of the loan.
template <class R>
void keyTo(store::File<R>& f, const LoanKey& k) {
    f.clear();
    f.rec.CLIENT_ID = k.clientId;
    f.rec.LOAN_NO = static_cast<decltype(f.rec.LOAN_NO)>(k.loanNo);
    f.rec.LOAN_TYPE = k.loanType;
}

template <class R>
bool belongsTo(const R& row, const LoanKey& k) {
    return row.CLIENT_ID == k.clientId && row.LOAN_NO == k.loanNo && row.LOAN_TYPE == k.loanType;
}

// How many parts of `key` of R hold the loan's fields (client id, loan number, loan type) at its
// start: 3, or 0 when the key does not begin with all of them (worked out once per file for all
// its keys: this runs for every loan of a run).
template <class R>
int loanKeyParts(typename R::Key key) {
    static const std::vector<int> loanParts = [] {
        std::vector<int> parts;
        for (std::size_t k = 0; k < R::def().keys.size(); ++k)
            parts.push_back(store::keyBeginsWith(R::def(), static_cast<int>(k), {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE"}));
        return parts;
    }();
    return loanParts[static_cast<std::size_t>(key)];
}

// Calls `each(row)` for the loan's rows in the order of `key`: the store's walk over the loan's
// range, so a read that fails on the way is returned, never taken for the loan's last row.
template <class R, class F>
store::Status forEachLoanRow(store::File<R>& f, typename R::Key key, const LoanKey& k, F each) {
    keyTo(f, k);
    // Read only the loan's rows when the key begins with the loan's fields.
    return store::forEachInRange(f, key, loanKeyParts<R>(key), [&](const R& row) {
        // A key that does not begin with the loan's fields reads on past them: stop at the first
        // row of another loan.
        if (!belongsTo(row, k)) return store::Walk::Stop;
        each(f.rec);
        return store::Walk::Next;
    });
}

// Tells `f` that its rows of these loans by `key` are read next, in this order, each the range
// of the key's first `parts` values (store::FileBase::expectRanges): on the data server they
// come in a few statements instead of one a loan. With `parts` 0 the file is told nothing.
template <class R>
void expectLoanRows(store::File<R>& f, typename R::Key key, int parts, const std::vector<const rec::LOANS*>& loans) {
    if (parts < 1 || loans.empty()) return;
    f.expectRanges(static_cast<int>(key), parts, static_cast<int>(loans.size()),
                   [&](int i) { keyTo(f, LoanKey::of(*loans[static_cast<std::size_t>(i)])); });
}

// The row identities of the loan's rows, for a walk that changes them.
template <class R>
store::Status loanRowIds(store::File<R>& f, typename R::Key key, const LoanKey& k, std::vector<std::int64_t>& ids) {
    return forEachLoanRow(f, key, k, [&](const R&) { ids.push_back(f.rowId()); });
}

}  // namespace tova::accounts
