#pragma once
// The steps the account adjustments (write-offs, refund, discount, deletions and their
// reversals) share: the opening (the frame, the loan and client read again in it, the stop
// messages), the first failed write of a routine, the loan's rows added with a fresh stamp
// and their paid copy, a row's status set on it and its copy, the schedule laid anew, and
// the end of a routine's frame (commit, or the file-error report and nothing written).

#include <functional>
#include <string>
#include <vector>

#include "accounts/account_queries.h"
#include "accounts/loan_rows.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/held_messages.h"
#include "store/database.h"
#include "store/file.h"
#include "store/file_failure.h"

namespace tova::accounts::steps {

// With security on, the Query buttons' right (GLO:RIGHT_XOFF) is needed; true when refused
// (the refusal was shown).
bool rightRefused(ActionContext& ctx, const char* title);

// A stamp that neither TRANSACT nor PAID holds for the session's branch.
store::Status freeStamp(store::Database& db, Session& s, std::string& text);

// Adds the row with a fresh stamp and the user's stamps, then its paid copy.
bool addWithCopy(store::Database& db, Session& s, rec::TRANSACT& t, store::FileFailure& f);

// Gives the row in the buffer of `tra` (as read) and its paid copy a status.
bool setRowStatus(store::Database& db, store::File<rec::TRANSACT>& tra, const std::string& status, store::FileFailure& f);

// Reads a row; false when it is missing or the read failed (then `f` holds the failure).
bool readLoan(const LoanKey& key, store::File<rec::LOANS>& loans, store::FileFailure& f);
bool readClient(store::Database& db, const std::string& clientId, store::File<rec::CLIENT>& clients, store::FileFailure& f);
bool readByStamp(store::File<rec::TRANSACT>& tra, const std::string& branch, const std::string& stamp, store::FileFailure& f);
void missingLoan(ActionContext& ctx, const char* title);

// The last kept row of the loan with the status `code`, read into `keep`; false when there is
// none or the read failed.
bool findKept(const LoanKey& key, const std::string& code, store::File<rec::ADJKEEP>& keep, store::FileFailure& f);

// What a routine's questions read before its frame, told: done when the loan was `found` and
// no read failed; failed (the file-error report shown) or refused (the missing loan told under
// `title`) otherwise.
core::Result<> readBeforeFrame(ActionContext& ctx, bool found, const store::FileFailure& f, const char* title);

// Shows the stop message `text` under `title`; the routine is refused.
core::Result<> refuse(ActionContext& ctx, const std::string& title, const std::string& text);

// Ends a routine's frame: commits when every write landed, otherwise shows the file-error
// report (unless a called step showed it already) and leaves everything unwritten.
core::Result<> finish(ActionContext& ctx, store::Transaction& frame, store::FileFailure& f, bool reported = false);

// An adjustment's opening: the session's short-term loan, the first failed write and the
// frame every write lands in (rolled back unless `end` commits it). When a step below
// returns false, `outcome` is what the routine returns (its message or report was shown).
// Once it is made, the routine talks to the clerk through `ctx`, whose messages are held
// while the frame is open and told when the Adjustment ends, after its frame (so the clerk
// reading them keeps no other station waiting); a question is asked before it is made.
struct Adjustment {
    explicit Adjustment(ActionContext& c);
    HeldMessages told;
    ActionContext ctx;   // the caller's, talking through `told`
    const LoanKey key;
    store::FileFailure f;
    store::Transaction frame;
    store::File<rec::LOANS> loans;
    core::Result<> outcome = core::Result<>::refused();

    // The frame began.
    bool begun();
    // The loan read into `loans`; a missing loan is told under `title`.
    bool loanRead(const char* title);
    // The session's client read into `clients`; a missing client is told as a missing loan.
    bool clientRead(store::File<rec::CLIENT>& clients, const char* title);
    core::Result<> end(bool reported = false) { return finish(ctx, frame, f, reported); }

private:
    // A row that was read goes on; a missing one is told as a missing loan, a failed read
    // is reported.
    bool found(bool read, const char* title);
};

// A row of the session's loan dated on the session's end date, the rest blank.
rec::TRANSACT loanRow(const Session& s, const LoanKey& key);

// The paid copy of `row` (found by its branch and stamp), when there is one, changed by
// `change` and marked unsent.
bool changePaidCopy(store::Database& db, const rec::TRANSACT& row, store::FileFailure& f,
                    const std::function<void(rec::PAID&)>& change);

// The loan's schedule laid anew: received amounts and paid dates cleared and `payments` laid
// in their order; a loan without rows first gets its rows from ORIGSCED.
bool relaySchedule(store::Database& db, const LoanKey& key, const std::vector<rec::TRANSACT>& payments, store::FileFailure& f);

// The loan's payments that count and are laid on its schedule, in ledger order, and their sum.
bool livePayments(store::Database& db, const LoanKey& key, std::vector<rec::TRANSACT>& payments, std::int64_t& sum,
                  store::FileFailure& f);

}  // namespace tova::accounts::steps
