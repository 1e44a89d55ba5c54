#include "accounts/statement.h"

#include <algorithm>
#include <cstddef>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "dictionary/status_sets.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// Rows that are no money and no charge on a statement: deleted, journal and the rows of the
// write-offs (by the status the row reads with).
bool excluded(std::string_view status) { return statusIn(status, kNoMoneyReceived); }

std::string chargeLabel(const rec::CSTAT& c, const rec::LOANS& loan) {
    if (c.TYPE == "Mth Fee") return "Monthly Fee";
    switch (chargeKind(c, loan)) {
        case Part::Insurance: return "Life Insurance";
        case Part::OptIns:
            return c.TYPE == "Opt Ins" && c.ZDATE > dayNumber(2017, 7, 31) ? "Opt Ins" : "Funeral Policy";
        default: return "Finance Charges";
    }
}

// Deletes the loan's "Insure" charges that are not dated on the 16th of their month.
store::Status removeStrayInsurance(store::Database& db, const LoanKey& key) {
    store::File<rec::CSTAT> charges(db);
    std::vector<std::int64_t> stray;
    auto st = forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, key, [&](const rec::CSTAT& c) {
        if (c.TYPE == "Insure" && dayOf(c.ZDATE) != 16) stray.push_back(charges.rowId());
    });
    if (!st) return st;
    for (auto id : stray) {
        if (st = charges.reget(id); !st) return st;
        if (st = charges.del(); !st) return st;
    }
    return store::Status::success();
}

store::Status readSchedule(store::Database& db, const Session& session, Statement& s) {
    store::File<rec::SCHEDULE> schedule(db);
    const DayNumber today = session.today();
    auto st = forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::of(s.loan), [&](const rec::SCHEDULE& r) {
        if (s.installment == 0) {
            s.installment = cents(r.AMOUNT);
            s.firstInstallmentDate = r.ZDATE;
        }
        s.finalInstallment = cents(r.AMOUNT);
        s.lastInstallmentDate = r.ZDATE;
        if (r.ZDATE < today) s.nowDue += cents(r.AMOUNT);
    });
    if (!st) return st;
    s.arrears = std::max<std::int64_t>(0, s.nowDue - cents(s.loan.AMOUNT_REPAID));
    // Interest charged beyond the contract's, as contracted before a write-off replaced it.
    s.penaltyInterest = std::max<std::int64_t>(0, cents(s.loan.INTCALC) - cents(s.charged.INTEREST_AMOUNT));
    return store::Status::success();
}

// Old loans (before the cut-over) that carry charges are due in full.
store::Status oldLoanDueInFull(store::Database& db, Statement& s) {
    if (s.loan.LOAN_DATE >= cutOverDate()) return store::Status::success();
    bool charged = false;
    store::File<rec::CSTAT> charges(db);
    auto st = forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, LoanKey::of(s.loan), [&](const rec::CSTAT& c) {
        if (c.ZDATE != cutOverDate()) charged = true;
    });
    if (st && charged) s.nowDue = s.arrears = s.balance;
    return st;
}

void notFound(Prompter& prompter, const Session& session) {
    prompter.inform("Statement Error",
                    "Loan " + std::to_string(session.LOAN_NO) + " of client " + session.CLIENT_ID + " was not found",
                    Icon::Stop);
}

// What a statement's transactions add up beside their lines.
struct TransactionTally {
    std::int64_t deposits = 0;
    std::int64_t discounts = 0;
    // The fees a plain loan's "Loan" rows hold: a cash sale's row holds its handling fee and
    // VAT beside the capital (its debit is above its capital), an issued or captured loan's row
    // the capital only.
    std::int64_t heldInitFee = 0, heldHandFee = 0, heldVat = 0;
};

void addLine(Statement& s, DayNumber date, std::string type, std::string ref, std::int64_t debit,
             std::int64_t credit) {
    s.lines.push_back({date, std::move(type), std::move(ref), debit, credit});
}

// Opening amounts of the cut-over, then (once the "Loan" rows are read) the fees' lines and
// the contract's diverse costs: answers where the fees' lines go.
std::size_t addOpeningLines(const rec::LOANS& loan, Statement& s) {
    const DayNumber cut = cutOverDate();
    if (cents(loan.INT1602) > 0) addLine(s, cut, "Finance Charges", "", cents(loan.INT1602), 0);
    if (cents(loan.INS1602) > 0) addLine(s, cut, "Life Insurance", "", cents(loan.INS1602), 0);
    if (cents(loan.OPTINS1602) > 0) addLine(s, cut, "Funeral Policy", "", cents(loan.OPTINS1602), 0);
    const std::size_t feesAt = s.lines.size();
    if (cents(loan.DIVERSE_COSTS) != 0) addLine(s, loan.LOAN_DATE, "Diverse Costs", "", cents(loan.DIVERSE_COSTS), 0);
    return feesAt;
}

// The status a row reads with: a row the standing write-off (`standing`, its code) coded reads
// as it did before it, its own rows as they are.
std::string_view statusOf(const rec::TRANSACT& t, const std::string& standing) {
    if (!standing.empty() && t.STATUS == standing && !writeOffOwnRow(t)) return {};
    return t.STATUS.view();
}

// The line of one transaction of the loan, if it is money on a statement.
void addTransactionLine(const rec::TRANSACT& t, bool plain, const std::string& standing, Statement& s,
                        TransactionTally& tally) {
    const std::string ref = t.RECEIPT_NO.str();
    if (paymentCounts(t)) {
        addLine(s, t.ZDATE, "Payment", ref, 0, cents(t.CREDIT));
        return;
    }
    if (t.TYPE == "Deposit" && !(t.STATUS == "DEL") && !(t.STATUS == "JNL")) {
        addLine(s, t.ZDATE, "Deposit", ref, 0, cents(t.CREDIT));
        tally.deposits += cents(t.CREDIT);
        return;
    }
    // A refund and its reversal move the account whatever status a write-off gave them since.
    if (refundCents(t) != 0) {
        addLine(s, t.ZDATE, "CV", ref, cents(t.DEBIT), cents(t.CREDIT));
        return;
    }
    // The capital already holds a discount: it shows as its own line on a statement that opens
    // at the price before it.
    if (const std::int64_t discount = discountCents(t); discount != 0) {
        addLine(s, t.ZDATE, discount > 0 ? "Discount" : "Discount Rev", ref, std::max<std::int64_t>(0, -discount),
                std::max<std::int64_t>(0, discount));
        tally.discounts += discount;
        return;
    }
    // A plain loan's sale stays charged when a write-off codes its row.
    if (t.TYPE == "Loan" && plain && !(t.STATUS == "DEL") && !(t.STATUS == "JNL")) {
        addLine(s, t.ZDATE, "Loan", "", cents(t.DEBIT), 0);
        if (cents(t.DEBIT) > cents(t.CAPITAL)) {
            tally.heldInitFee += cents(t.INIT_FEE);
            tally.heldHandFee += cents(t.HAND_FEE);
            tally.heldVat += cents(t.VAT_AMOUNT);
        }
        return;
    }
    if (excluded(statusOf(t, standing))) return;
    if (t.TYPE == "Sales") addLine(s, t.ZDATE, "CV", ref, cents(t.DEBIT), cents(t.CREDIT));
    else if (t.TYPE == "LayBye") addLine(s, t.ZDATE, "LayBye", ref, cents(t.DEBIT), cents(t.CREDIT));
}

// The fees and their VAT as the loan charges them now, at `at`: inside the opening of a charged
// loan (VAT as a line of its own); on a plain loan a line each for what its "Loan" rows do not
// hold (a credit where a write-off has since taken a fee off).
void insertFeeLines(const rec::LOANS& loan, bool plain, const TransactionTally& tally, std::size_t at, Statement& s) {
    std::vector<StatementLine> fees;
    auto fee = [&](const char* type, double value, std::int64_t held) {
        const std::int64_t rest = cents(value) - held;
        if (rest != 0)
            fees.push_back({loan.LOAN_DATE, type, "", std::max<std::int64_t>(0, rest), std::max<std::int64_t>(0, -rest)});
    };
    if (plain) fee("Initiation Fee", loan.INIT_FEE, tally.heldInitFee);
    if (plain) fee("Handling Fee", loan.HAND_FEE, tally.heldHandFee);
    fee("VAT", loan.VAT, plain ? tally.heldVat : 0);
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), fees.begin(), fees.end());
}

// The lines of the loan's charges; its rows of the cut-over are the opening amounts.
store::Status addChargeLines(store::Database& db, const rec::LOANS& loan, Statement& s) {
    const DayNumber cut = cutOverDate();
    store::File<rec::CSTAT> charges(db);
    return forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::CSTAT& c) {
        if (c.ZDATE == cut) return;
        addLine(s, c.ZDATE, chargeLabel(c, loan), "", cents(c.DEBIT), 0);
    });
}

// The lines in date order (same-date lines as collected) and their sums with the opening.
void totalLines(Statement& s) {
    std::stable_sort(s.lines.begin(), s.lines.end(),
                     [](const StatementLine& a, const StatementLine& b) { return a.date < b.date; });
    s.totalDebit = s.totalCredit = 0;
    for (const auto& l : s.lines) {
        s.totalDebit += l.debit;
        s.totalCredit += l.credit;
    }
    s.balance = s.opening + s.totalDebit - s.totalCredit;
}

}  // namespace

bool isChargedLoan(const rec::LOANS& l) { return cents(l.INTEREST_RATE) != 0 || cents(l.INTEREST_AMOUNT) != 0; }
bool isPlainLoan(const rec::LOANS& l) { return !isChargedLoan(l); }

store::Status collectStatementLines(store::Database& db, const rec::LOANS& stored, Statement& s) {
    s.lines.clear();
    // A written-off loan reads with the charges it had before its write-off, and the rows its
    // write-off coded read as they did before it (its own rows stay out).
    LoanLedger ledger;
    if (auto st = readLoanLedger(db, stored, ledger); !st) return st;
    bool kept = false;
    if (auto st = chargedBeforeWriteOff(db, stored, ledger, s.charged, kept); !st) return st;
    const rec::LOANS& loan = s.charged;
    const std::string standing = writtenOff(stored, ledger) ? ledger.writeOff.code : std::string{};
    const bool plain = isPlainLoan(loan);

    const std::size_t feesAt = addOpeningLines(loan, s);
    TransactionTally tally;
    store::File<rec::TRANSACT> tra(db);
    auto st = forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(loan),
                             [&](const rec::TRANSACT& t) { addTransactionLine(t, plain, standing, s, tally); });
    if (!st) return st;
    insertFeeLines(loan, plain, tally, feesAt, s);
    // The opening is the purchase price with the fees: the capital granted plus the deposits
    // this statement lists, so it agrees with the loan account whether the deposit was taken
    // as a row (an issued loan) or taken off the capital (a captured sale, which grants the
    // price without VAT less its deposit and lists no deposit row), and plus the discounts
    // its lines show, so that it is the price before any discount.
    s.opening = plain ? 0
                      : cents(loan.LOAN_GRANTED) + tally.discounts + tally.deposits + cents(loan.INIT_FEE) +
                            cents(loan.HAND_FEE);
    if (st = addChargeLines(db, loan, s); !st) return st;
    totalLines(s);
    return store::Status::success();
}

// What the statement shows, read in the frame of its clean-up and re-total, so that a read
// that fails takes those back too: the names on the pages (a client or branch no longer there
// is left blank; a read that fails stops the statement, which is never shown addressed to
// nobody), the letterhead and the loan's lines and instalments.
static core::Result<> readStatement(store::Database& db, Session& session, Prompter& prompter, const LoanKey& key,
                                    Statement& s) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = key.clientId;
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); st.found() == store::Found::Row) {
        s.client = clients.rec;
    } else if (st.failed()) {
        store::reportFileError(prompter, clients.label(), st);
        return core::Result<>::failed(st);
    }
    store::File<rec::BRANCH> branches(db);
    branches.clear();
    branches.rec.BRANCH_ID = s.client.BRANCH_CODE.str();
    if (auto st = branches.get(rec::BRANCH::Key::BY_BRANCHID); st.found() == store::Found::Row) {
        s.branch = branches.rec;
    } else if (st.failed()) {
        store::reportFileError(prompter, branches.label(), st);
        return core::Result<>::failed(st);
    }
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        store::reportFileError(prompter, rec::CONFIG::def().label, st);
        return core::Result<>::failed(st);
    }
    s.letterhead = std::string(config.NAME.view());

    store::Status st = collectStatementLines(db, s.loan, s);
    if (st) st = readSchedule(db, session, s);
    if (st) st = oldLoanDueInFull(db, s);
    if (!st) {
        store::reportFileError(prompter, "TRANSACT", st);
        return core::Result<>::failed(st);
    }
    return core::Result<>::done();
}

core::Result<> prepareStatement(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                                Statement& s) {
    session.CANCELLED = 1;
    s = Statement{};
    const LoanKey key = LoanKey::shortTerm(session);
    progress.step(0, 0);
    // What is told while the frame is open (a deleted loan, a missing one, a failed read) is
    // told once it has been committed or rolled back.
    HeldMessages told(prompter);
    {
        store::Transaction frame(db);
        store::File<rec::LOANS> loans(db);
        if (!frame.ok()) {
            store::reportFileError(told, loans.label(), frame.status());
            return core::Result<>::failed(frame.status());
        }
        keyTo(loans, key);
        if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) {
            if (st.code != store::Err::NotFound) {
                store::reportFileError(told, loans.label(), st);
                return core::Result<>::failed(st);
            }
            notFound(told, session);
            return core::Result<>::refused();
        }
        if (auto st = removeStrayInsurance(db, key); !st) {
            store::reportFileError(told, "CSTAT", st);
            return core::Result<>::failed(st);
        }
        LoanFigures figures;
        const auto retotal =
            retotalLoan(db, session, told, key.clientId, key.loanNo, key.loanType, s.loan, figures);
        if (retotal.isRefused()) {  // a deleted loan: its message was shown, the clean-up stands
            if (auto st = frame.commit(); !st) {
                store::reportFileError(told, loans.label(), st);
                return core::Result<>::failed(st);
            }
            return core::Result<>::refused();
        }
        if (retotal.isFailed()) return core::Result<>::passOn(retotal);
        if (retotal.isDoneWith(LoanRetotal::NoLoan)) {
            notFound(told, session);
            return core::Result<>::refused();
        }
        if (auto st = readStatement(db, session, told, key, s); !st) return st;
        if (auto st = frame.commit(); !st) {
            store::reportFileError(told, loans.label(), st);
            return core::Result<>::failed(st);
        }
    }
    ProgressCounter counter(progress, static_cast<std::int64_t>(s.lines.size()));
    for (std::size_t i = 0; i < s.lines.size(); ++i) counter.step();
    return core::Result<>::done();
}


core::Result<> Calc_Statement_Balance(ActionContext& ctx, Progress& progress) {
    Statement s;
    const auto prepared = prepareStatement(ctx.db, ctx.session, ctx.prompter, progress, s);
    ctx.session.STATEMENT_BALANCE = prepared ? fromCents(s.balance) : 0.0;
    return prepared;
}

}  // namespace tova::accounts
