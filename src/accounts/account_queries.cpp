/*
 * Carries out the write-offs, deletions, refunds, repossessions and discounts of a loan, and the
 * reversals that exist for them. Both actions put the loan's key into the session, let the user
 * choose a row of a table, test the loan's status against that row and ask for confirmation.
 * runRoutine then looks up the row's routine by name and runs it in one store transaction with the
 * policy update and the bureau rows the row calls for, so they land together or not at all. The
 * session carries the client, loan number, loan type and prepared answers between these steps, so
 * it must be filled before the loan is read.
 */
#include "accounts/account_queries.h"

#include "accounts/loan_account.h"
#include "accounts/payment_bureau.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// One button of a question and everything that follows from it. The two tables use `code` in
// opposite ways: Query_Action refuses a loan that already has this status, Reverse_Query_Action
// refuses one that does not have it.
struct Choice {
    const char* code;          // the loan status the action gives (or requires)
    const char* refusalTitle;  // nullptr: no refusal
    const char* refusalText;
    const char* confirmTitle;
    const char* confirmText;
    const char* routine;
    // Otherwise the value, 0 or 1, is written to the policy's XACTIVE.
    int policyActive;          // -1: the funeral policy is not touched
    // When true, runRoutine holds the session's date and time and queues the bureau rows after the
    // routine.
    bool bureauRows;
};

// The rows stand in the order of the captions in Query_Action, because choose() turns the button's
// number straight into an index. A row added or moved here needs the same change in the captions
// and the question's text.
const Choice kQuery[] = {
    {"BAD", "Bad Debt ERROR", "This Bad Debt has already been captured!", "Bad Debt",
     "Are you absolutely sure you want to Write-Off?|", "Write_Off_Bad_Debt", 0, true},
    {"DEL", "Delete Sale ERROR", "This Sale has already been deleted!", "Delete Sale",
     "Are you absolutely sure you want to Delete the Sale?|", "Delete_Sale", 0, false},
    {"DEL", "Delete Transaction ERROR", "This Transaction has already been deleted!", "Delete Transaction",
     "Are you absolutely sure you want to Delete the Transaction?|", "Delete_Transaction", 1, false},
    {"CV", "Refund ERROR", "Refund already taken place!", "Refund", "Are you absolutely sure you want to Refund?|",
     "Refund_Sale", -1, false},
    {"REP", "Repossession ERROR", "Repossession already taken place!", "Repossession",
     "Are you absolutely sure you want to Repossess?|", "Repossess_Loan", 0, true},
    {"DIS", "Sales Discount ERROR", "Sales Discount already taken place!", "Sales Discount",
     "Are you absolutely sure you want to give Sales Discount?|", "Give_Sales_Discount", -1, false},
    {"SBX", "Small Balance Write-Off ERROR", "This balance has already been written off!", "Small Balance Write-Off",
     "Are you absolutely sure you want to write off this balance?|", "Small_Bal_Write_Off", 0, true},
    {"XOF", "Write Off Loan ERROR", "This Loan has already been written off!", "Write Off Loan",
     "Are you absolutely sure you want to write off this loan?|", "Write_Off_Loan", 0, true},
};

// The order must match the captions in Reverse_Query_Action. The refund and discount rows have an
// empty code and no refusal title, so they are offered whatever the loan's status is. No row
// touches the policy or queues bureau rows, and the two deletions have no reversal here.
const Choice kReverse[] = {
    {"BAD", "Bad Debt ERROR", "This Sale has not yet been written off as Bad Debt!", "Bad Debt",
     "Are you absolutely sure you want to REVERSE the Write-Off?|", "Reverse_Bad_Debt", -1, false},
    {"", nullptr, nullptr, "Refund", "Are you absolutely sure you want to REVERSE the Refund?|", "Reverse_Refund", -1,
     false},
    {"REP", "Repossession ERROR", "No Repossession has taken place!", "Repossession",
     "Are you absolutely sure you want to REVERSE the Repossess?|", "Reverse_Repossession", -1, false},
    {"", nullptr, nullptr, "Sales Discount", "Are you absolutely sure you want to REVERSE the Sales Discount?|",
     "Reverse_Sales_Discount", -1, false},
    {"SBX", "Small Balance Write-Off ERROR", "This balance has not been written off!", "Small Balance Write-Off",
     "Are you absolutely sure you want to REVERSE the write off of this balance?|", "Reverse_Small_Bal_Write_Off", -1,
     false},
    {"XOF", "Write Off Loan ERROR", "This Loan has not been written off!", "Write Off Loan",
     "Are you absolutely sure you want to REVERSE the write off of this loan?|", "Reverse_Write_Off", -1, false},
};

// Reads the session's loan into `loans`; a read that failed for another reason than a
// missing loan is reported.
store::Status readLoan(ActionContext& ctx, store::File<rec::LOANS>& loans) {
    // The whole record is cleared before the three key fields are filled, so nothing from an
    // earlier read stays in it. The key comes from the session, not from the row the user
    // selected.
    loans.clear();
    loans.rec.CLIENT_ID = ctx.session.CLIENT_ID;
    loans.rec.LOAN_NO = static_cast<std::int16_t>(ctx.session.LOAN_NO);
    loans.rec.LOAN_TYPE = ctx.session.LOAN_TYPE;
    auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
    // NotFound goes back unreported, and unread() turns it into a quiet end. Callers must not
    // report the other failures again.
    if (!st && st.code != store::Err::NotFound) store::reportFileError(ctx.prompter, loans.label(), st);
    return st;
}

// The funeral policy of the client follows the loan it covers.
store::Status updatePolicy(ActionContext& ctx, int active) {
    store::File<rec::UNITY> unity(ctx.db);
    unity.clear();
    unity.rec.CLIENT_ID = ctx.session.CLIENT_ID;
    auto st = unity.get(rec::UNITY::Key::BY_CLIENT);
    // A client without a policy is no failure: returning success lets the transaction go on to its
    // commit.
    if (st.code == store::Err::NotFound) return store::Status::success();
    if (!st) return st;
    // The policy found may cover another loan of the same client. It is then left as it is, and
    // the action still succeeds.
    if (unity.rec.LOAN_NO != ctx.session.LOAN_NO) return store::Status::success();
    unity.rec.XACTIVE = static_cast<std::uint8_t>(active);
    unity.rec.DATEPAID = 0;
    unity.rec.SENT = 1;
    return unity.put();
}

store::Status queueWriteOffRows(ActionContext& ctx, const rec::LOANS& loan, double settlement) {
    auto& s = ctx.session;
    // The closure is queued only for a loan with a filled MFRC_REG. The payment registration below
    // is queued either way.
    if (!loan.MFRC_REG.blank()) {
        if (auto st = queueLoanClosure(ctx.db, s, loan, s.today(), "W"); !st) return st;
    }
    store::File<rec::CLIENT> clients(ctx.db);
    clients.clear();
    clients.rec.CLIENT_ID = loan.CLIENT_ID.view();
    // A missing client record does not stop the write-off. The client id handed on below is
    // therefore the loan's own, not the one in the client record.
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st && st.code != store::Err::NotFound) return st;
    // The settlement is rounded to whole rand before the cast, since the cast alone would drop the
    // cents and turn 99.99 into 99.
    return queuePaymentRegistration(ctx.db, s, clients.rec, loan.CLIENT_ID.view(), loan.LOAN_NO,
                                    loan.LOAN_TYPE.view(), s.today(),
                                    static_cast<std::int32_t>(roundRand(settlement)), true);
}

// Holds the session at one date and time while it lives (a session already held keeps its
// own). A write-off's rows and the bureau rows queued after it carry that one date and time:
// its reversal tells its bureau rows from the loan's own closing rows by them (bureau/
// write_off_rows.h).
class OneMoment {
public:
    // The old values are saved by the initialisers, before the body overwrites them with the
    // current date and time. Saving them afterwards would make the destructor restore the held
    // moment and leave the session's clock standing still.
    explicit OneMoment(Session& s) : s_(s), day_(s.fixedToday), clock_(s.fixedClock) {
        s.fixedToday = s.today();
        s.fixedClock = s.clock();
    }
    ~OneMoment() {
        s_.fixedToday = day_;
        s_.fixedClock = clock_;
    }
    // A copy would restore the old values from its own destructor, which could end the hold while
    // the first object still lives.
    OneMoment(const OneMoment&) = delete;
    OneMoment& operator=(const OneMoment&) = delete;

private:
    Session& s_;
    std::int32_t day_;
    std::int32_t clock_;
};

using QueryResult = core::Result<QueryRun>;

// A missing loan ends the query silently; a failed read was reported.
QueryResult unread(const store::Status& read) {
    return read.code == store::Err::NotFound ? QueryResult::done(QueryRun::NoLoan) : QueryResult::failed(read);
}

// Runs the routine in a store transaction with what follows it; commits only when the
// routine did its work and every following write landed.
QueryResult runRoutine(ActionContext& ctx, const Choice& c, const RoutineTable& routines, const rec::LOANS& loan,
                       double settlement) {
    // The table is searched before anything is asked or written, so an unknown routine ends as a
    // cancelled action with no data touched.
    auto it = routines.find(c.routine);
    // Not reached from the workspace: its buttons wait for every routine.
    if (it == routines.end()) return QueryResult::cancelled();
    // The routine's questions come before the frame; the routine checks their answers again
    // inside it.
    ctx.session.routineAnswers = {};
    // The questions routine is optional: without an entry in the table the step is skipped. It
    // gets the real prompter, so the user is not kept waiting inside an open transaction, and a
    // cancelled or failed question ends the action before the frame is opened.
    if (auto ask = routines.find(questionsOf(c.routine)); ask != routines.end()) {
        if (const auto asked = ask->second(ctx); !asked) return QueryResult::passOn(asked);
    }
    store::Status failure;
    // A filled name is the sign that the store failed. The later steps and the final report test
    // this name, not `failure`.
    std::string failedFile;
    core::Result<> outcome = core::Result<>::cancelled();
    // What the routine tells in the frame is told once the frame has ended.
    HeldMessages told(ctx.prompter);
    {
        // Declared before the frame and so destroyed after it: the session keeps its held date and
        // time until the transaction has ended.
        std::optional<OneMoment> now;
        if (c.bureauRows) now.emplace(ctx.session);
        // The same context with the prompter exchanged for `told`, so the routine's messages wait.
        // `ctx` itself keeps the real prompter.
        ActionContext inFrame{ctx.db, ctx.session, told, ctx.transaction};
        store::Transaction frame(ctx.db);
        if (!frame.ok()) {
            failure = frame.status();
            failedFile = "TRANSACT";
        } else {
            outcome = it->second(inFrame);
            // A routine that was refused, cancelled or failed skips everything below, commit
            // included, and its outcome is passed on after the frame.
            if (outcome) {
                if (c.policyActive >= 0) {
                    if (auto st = updatePolicy(ctx, c.policyActive); !st) {
                        failure = st;
                        failedFile = "UNITY";
                    }
                }
                // Tested again so that a failed policy update is not followed by more writes, and
                // its file name stays the one reported.
                if (failedFile.empty() && c.bureauRows) {
                    if (auto st = queueWriteOffRows(ctx, loan, settlement); !st) {
                        failure = st;
                        failedFile = "C5REG_PA";
                    }
                }
                if (failedFile.empty()) {
                    if (auto st = frame.commit(); !st) {
                        failure = st;
                        failedFile = "TRANSACT";
                    }
                }
            }
        }
    }
    ctx.session.routineAnswers = {};
    // The routine's own messages come first, before a store error is reported.
    told.release();
    // This comes before the test of `outcome`, because the routine may have succeeded while a
    // following write or the commit failed. Such a run must not be returned as done.
    if (!failedFile.empty()) {
        store::reportFileError(ctx.prompter, failedFile, failure);
        return QueryResult::failed(failure);
    }
    if (!outcome) return QueryResult::passOn(outcome);
    return QueryResult::done(QueryRun::RoutineDone);
}

// The chosen button (1-based) of the question, or nothing when it was closed.
template <std::size_t N>
const Choice* choose(Prompter& prompter, const char* text, const char* buttons, const Choice (&choices)[N]) {
    // Splits the captions at the bars: "&Bad|Re&f" gives "&Bad" and "Re&f". There must be as many
    // captions as rows in `choices`. After the last bar find() returns npos, and substr() then
    // takes the rest of the text.
    std::vector<std::string> captions;
    std::string all = buttons;
    for (std::size_t start = 0;;) {
        auto bar = all.find('|', start);
        captions.push_back(all.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    int answer = prompter.ask({"Select Query", text, Icon::Question, captions, 1});
    // Any answer outside 1 to N counts as closing the question. Answer 3 of the first table gives
    // its index 2, Delete Transaction.
    if (answer < 1 || answer > static_cast<int>(N)) return nullptr;
    return &choices[answer - 1];
}

bool isWriteOffKind(const Choice& c) { return isWriteOffCode(c.code); }

}  // namespace

// The names Query_Action can ask the table for: the balance routine it runs first, then one for
// each row of kQuery. The list is built once, on the first call, and follows the table without
// further care.
const std::vector<std::string>& queryRoutines() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v{"Calc_Statement_Balance"};
        for (const auto& c : kQuery) v.push_back(c.routine);
        return v;
    }();
    return names;
}

// There is no balance routine in this list because Reverse_Query_Action does not run one.
const std::vector<std::string>& reverseQueryRoutines() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& c : kReverse) v.push_back(c.routine);
        return v;
    }();
    return names;
}

// "Refund_Sale" gives "Refund_Sale_Questions". A routine that asks something beforehand must be
// entered in the table under this name to be found.
std::string questionsOf(const std::string& routine) { return routine + "_Questions"; }

// True for an empty list. The questions routines are not in the two lists above, so their absence
// does not show here.
bool routinesPresent(const RoutineTable& table, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (!table.count(n)) return false;
    return true;
}

QueryResult Query_Action(ActionContext& ctx, const rec::LOANS& selected, const DateLoanPrompt& askDateLoan,
                         const RoutineTable& routines) {
    auto& s = ctx.session;
    // Only the client is taken from the selected row. The loan number is the one the session holds
    // once askDateLoan has returned.
    s.CLIENT_ID = selected.CLIENT_ID.str();
    s.END_DATE = s.today();
    if (!askDateLoan(s)) return QueryResult::cancelled();
    // The loan is read as this type, whatever type the selected row has.
    s.LOAN_TYPE = kShortTerm;
    auto statement = routines.find("Calc_Statement_Balance");
    // Not reached from the workspace: its buttons wait for every routine.
    if (statement == routines.end()) return QueryResult::cancelled();
    // The statement balance is worked out before the loan is read and before any question about
    // the action, and a result other than done ends the query here.
    if (const auto balance = statement->second(ctx); !balance) return QueryResult::passOn(balance);

    store::File<rec::LOANS> loans(ctx.db);
    if (auto st = readLoan(ctx, loans); !st) return unread(st);
    // Loans with these two statuses end the query without a message, just as a missing loan does.
    if (loans.rec.STATUS == "DEL" || loans.rec.STATUS == "JNL") return QueryResult::done(QueryRun::NoLoan);
    rec::LOANS current;
    LoanFigures figures;
    // From here on `current` and `figures` count, not the record read above: the refusal test, the
    // routine and the settlement all use the retotalled loan.
    const auto retotal = retotalLoan(ctx.db, s, ctx.prompter, s.CLIENT_ID, s.LOAN_NO, s.LOAN_TYPE, current, figures);
    if (retotal.isDoneWith(LoanRetotal::NoLoan)) return QueryResult::done(QueryRun::NoLoan);
    if (!retotal) return QueryResult::passOn(retotal);

    const Choice* c = choose(ctx.prompter,
                             "Bad Debt|Delete Sale|Delete Transaction|Refund|Repossession|Sales Discount|Small Balance "
                             "Write-Off|Write-Off?",
                             "&Bad|&Del Sale|&Del Tran|Re&fund|&Repo|&Disc|&S B X-Off|&X-Off", kQuery);
    if (!c) return QueryResult::cancelled();
    // A loan already written off in any way takes no further write-off.
    const bool refused = current.STATUS == c->code || (isWriteOffKind(*c) && isWriteOffCode(current.STATUS.view()));
    if (refused) {
        ctx.prompter.ask({c->refusalTitle, c->refusalText, Icon::Stop, {"&OK"}, 1});
        return QueryResult::refused();
    }
    if (!ctx.prompter.confirm(c->confirmTitle, c->confirmText)) return QueryResult::cancelled();
    // The figures are kept in cents, while runRoutine takes the settlement in rand.
    return runRoutine(ctx, *c, routines, current, fromCents(figures.settlement));
}

QueryResult Reverse_Query_Action(ActionContext& ctx, const rec::LOANS& selected, const DateLoanPrompt& askDateLoan,
                                 const RoutineTable& routines) {
    auto& s = ctx.session;
    s.CLIENT_ID = selected.CLIENT_ID.str();
    // Here the selected row's loan number is set before the prompt runs, unlike in Query_Action.
    // The loan read later is still whichever one the session holds after the prompt.
    s.LOAN_NO = selected.LOAN_NO;
    s.END_DATE = s.today();
    if (!askDateLoan(s)) return QueryResult::cancelled();
    s.LOAN_TYPE = kShortTerm;
    const Choice* c = choose(ctx.prompter,
                             "Bad Debt|Refund|Repossession|Sales Discount|Small Balance Write-Off|Write-Off?",
                             "&Bad|Re&f|&Repo|&Disc|&S B X-Off|&X-Off", kReverse);
    if (!c) return QueryResult::cancelled();
    store::File<rec::LOANS> loans(ctx.db);
    if (auto st = readLoan(ctx, loans); !st) return unread(st);
    // The reverse of Query_Action's test: undoing a repossession needs the status "REP" on the
    // loan. Rows without a refusal title skip the test.
    if (c->refusalTitle && !(loans.rec.STATUS == c->code)) {
        ctx.prompter.ask({c->refusalTitle, c->refusalText, Icon::Stop, {"&OK"}, 1});
        return QueryResult::refused();
    }
    if (!ctx.prompter.confirm(c->confirmTitle, c->confirmText)) return QueryResult::cancelled();
    // The settlement is used only for bureau rows, which no row of kReverse asks for, so 0 has no
    // effect.
    return runRoutine(ctx, *c, routines, loans.rec, 0);
}

}  // namespace tova::accounts
