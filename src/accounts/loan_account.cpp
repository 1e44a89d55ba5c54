/*
 * Works out what a loan has been charged, paid and still owes, in whole cents, from its stored row
 * and its transaction and charge rows. LoanRowReader walks those rows into a LoanRowsTally, whose
 * ledger and live payment status come together as LoanRows. applyLoanRows copies these sums into
 * the loan row and loanFigures then reads both, so the two must run in that order. A standing
 * write-off, found by replaying the rows in the order posted, sends every balance down its own
 * path. retotalLoan runs the whole chain in one transaction and hands the result to the session.
 */
#include "accounts/loan_account.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accounts/loan_rows.h"
#include "accounts/payment_split.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// The monthly share of a contract total over the loan's term, to the cent; none for a term
// below one month.
std::int64_t monthly(double total, double term) {
    // The test is negated so that a term that is not a number also ends here. The -1 stands for no
    // monthly share, so a charge of 0.00 cannot match a loan without a term. 1200.00 over 12 gives
    // 10000 cents.
    if (!(term >= 1)) return -1;
    return cents(total / term);
}

}  // namespace

DayNumber cutOverDate() { return dayNumber(2009, 2, 16); }

bool liveForInterest(const rec::LOANS& loan) { return !statusIn(loan.STATUS.view(), kLoanOutOfBook); }

ChargeTotal chargeTotal(std::string_view type) {
    type = clip(type);
    if (type == "Int" || type == "Interest" || type == "Mth Fee") return ChargeTotal::IntCalc;
    if (type == "Insure") return ChargeTotal::InsCalc;
    // The last comparison is against "Funeral Po", the first ten characters, which lets both the
    // full and the shortened name through.
    if (type == "Opt Ins" || type == "Funeral Policy" || type == std::string_view("Funeral Policy").substr(0, 10))
        return ChargeTotal::OptInsCalc;
    return ChargeTotal::None;
}

bool chargeTypeIs(const rec::CSTAT& row, const char* name) { return row.TYPE == decltype(row.TYPE)(name); }

bool isInterestRow(std::string_view type) {
    type = clip(type);
    return type == "Int" || type == "Interest";
}

// Returns a reference into `loan`, so the caller changes the stored total directly. None lands on
// INTCALC by the default branch; a caller that must leave unknown types out has to test for None
// first.
double& chargeTotalField(rec::LOANS& loan, ChargeTotal total) {
    switch (total) {
    case ChargeTotal::InsCalc: return loan.INSCALC;
    case ChargeTotal::OptInsCalc: return loan.OPTINSCALC;
    default: return loan.INTCALC;
    }
}

// The amounts are added as doubles and rounded once at the end, unlike chargedToDate, which rounds
// each field. The opening amounts (INT1602, INS1602, OPTINS1602) are not part of this base.
std::int64_t interestBaseCents(const rec::LOANS& l) {
    return cents(l.LOAN_GRANTED + l.INTCALC + l.INSCALC + l.INIT_FEE + l.OPTINSCALC + l.VAT + l.DIVERSE_COSTS +
                 l.HAND_FEE);
}

std::int64_t feeVatCents(const rec::LOANS& l, double ratePercent) {
    return cents(vatOn(l.INIT_FEE + l.MTH_FEE + l.HAND_FEE, ratePercent));
}

// Code, remark and type must all agree. A visible "Payment" row with a write-off code fails the
// last test, so a client's payment that was given the code later is not mistaken for the
// write-off's own.
bool writeOffOwnRow(const rec::TRANSACT& t) {
    if (!isWriteOffCode(t.STATUS.view())) return false;
    const auto& kinds = writeOffKinds();
    const bool remark = std::any_of(kinds.begin(), kinds.end(), [&](const WriteOffText& k) { return t.REMARKS == k.remark; });
    return remark && (t.TYPE == "Admin" || (t.TYPE == "Payment" && t.HIDDEN != 0));
}

bool isWriteOffCode(std::string_view status) { return statusIn(status, kWriteOffCodes); }

// The sign does the netting: a refund of 50.00 gives 5000, its reversal gives -5000, and the two
// add up to nothing without being matched to each other.
std::int64_t refundCents(const rec::TRANSACT& t) {
    if (!(t.TYPE == "Sales") || t.STATUS == "DEL") return 0;
    if (!(t.REMARKS == "Refund") && !(t.REMARKS == "Refund Rev")) return 0;
    return cents(t.DEBIT) - cents(t.CREDIT);
}

// The sign is the opposite of refundCents: a discount is a credit and comes out positive here, so
// balances subtract it where they add refunds.
std::int64_t discountCents(const rec::TRANSACT& t) {
    if (!(t.TYPE == "Sales") || !(t.STATUS == "DIS")) return 0;
    return cents(t.CREDIT) - cents(t.DEBIT);
}

// In the order of Part: Capital, Finance, Insurance, OptIns, InitFee, HandFee, MthFee, Vat, Diverse.
const PartFields<rec::TRANSACT> kPaymentFields{
    &rec::TRANSACT::CAPITAL,  &rec::TRANSACT::FINANCE,  &rec::TRANSACT::INSURANCE,
    &rec::TRANSACT::OPT_INS,  &rec::TRANSACT::INIT_FEE, &rec::TRANSACT::HAND_FEE,
    &rec::TRANSACT::MTH_FEE,  &rec::TRANSACT::VAT_AMOUNT, &rec::TRANSACT::DIVERSE};
// Built from the contract table with only the capital slot emptied, so a change of a contract
// field carries over. The null marks a part that has no field here.
const PartFields<rec::LOANS> kChargeFields = [] {
    auto f = kContractFields;
    f[static_cast<int>(Part::Capital)] = nullptr;
    return f;
}();
// The slots follow the order of Part and the capital slot is null as in kChargeFields.
// chargedBeforeWriteOff copies slot to slot between the two tables, so a swapped entry would put
// one fee into another.
const PartFields<rec::ADJKEEP> kKeptChargeFields{
    nullptr,                  &rec::ADJKEEP::INTEREST_AMOUNT, &rec::ADJKEEP::INSURANCE_AMOUNT,
    &rec::ADJKEEP::OPT_INS,   &rec::ADJKEEP::INIT_FEE,        &rec::ADJKEEP::HAND_FEE,
    &rec::ADJKEEP::MTH_FEE,   &rec::ADJKEEP::VAT,             &rec::ADJKEEP::DIVERSE_COSTS};
const PartFields<Session> kOutstandingFields{
    &Session::OUT_CAPITAL,  &Session::OUT_FINANCE,  &Session::OUT_INSURANCE,
    &Session::OUT_OPT_INS,  &Session::OUT_INIT_FEE, &Session::OUT_HAND_FEE,
    &Session::OUT_MTH_FEE,  &Session::OUT_VAT,      &Session::OUT_DIVERSE};

Components paymentParts(const rec::TRANSACT& t) { return partsOf(t, kPaymentFields); }

void setPaymentParts(rec::TRANSACT& t, const Components& c) { setParts(t, kPaymentFields, c); }

// Each stored amount becomes cents before it is added, so the parts and their sum agree exactly.
// Call it on a row that applyLoanRows has updated when the charge totals must match the statement.
Components chargedToDate(const rec::LOANS& l) {
    Components c;
    c[Part::Capital] = cents(l.LOAN_GRANTED);
    c[Part::Finance] = cents(l.INT1602) + cents(l.INTCALC);
    c[Part::Insurance] = cents(l.INS1602) + cents(l.INSCALC);
    c[Part::OptIns] = cents(l.OPTINS1602) + cents(l.OPTINSCALC);
    c[Part::InitFee] = cents(l.INIT_FEE);
    c[Part::HandFee] = cents(l.HAND_FEE);
    c[Part::MthFee] = 0;
    c[Part::Vat] = cents(l.VAT);
    c[Part::Diverse] = cents(l.DIVERSE_COSTS);
    return c;
}

namespace {

// What a written-off loan owes by its standing write-off, sign kept: the amount written off,
// the refunds since, less the discounts and the money received since.
std::int64_t writtenOffBalance(const StandingWriteOff& wo) { return wo.amount + wo.refunds - wo.discounts - wo.received; }

// The figures of a written-off loan (loanFigures).
LoanFigures figuresByWriteOff(const rec::LOANS& loan, const LoanLedger& ledger) {
    // The components plus the capital correction add up to amount + refunds - discounts, whatever
    // the payment row held. With 1000.00 written off, parts of 900.00, refunds of 50.00 and
    // discounts of 20.00 since, capital gains 130.00 and the whole is 1030.00.
    const StandingWriteOff& wo = ledger.writeOff;
    LoanFigures f;
    Components owed = wo.parts;
    // What was written off beyond the payment's components (or the credit of a loan written
    // off in credit) is capital, and so are the refunds and discounts posted since.
    owed[Part::Capital] += wo.amount - wo.parts.sum() + wo.refunds - wo.discounts;
    // Taken before the loop below clears negative parts, so `charged` still shows a component's
    // credit with its sign.
    f.charged = owed;
    // A credit left in a component is laid over the others, as the money received is.
    std::int64_t credit = wo.received;
    // Moves each negative part into the credit to be laid. Capital 100.00, finance -30.00 and
    // 50.00 received give a credit of 80.00, which leaves 20.00 of the capital owing, the same as
    // adding the three with their signs.
    for (auto& c : owed.cents) {
        if (c < 0) credit -= c;
        c = std::max<std::int64_t>(0, c);
    }
    const bool withVat = wo.parts[Part::Vat] != 0;
    std::vector<Part> order;
    for (Part p : paymentOrder(withVat)) {
        if (p == Part::Capital) order.push_back(Part::Vat);
        order.push_back(p);
    }
    for (Part p : order) {
        // A part takes no more than it owes and no more than the credit still left. Credit beyond
        // all the parts stays unlaid, and then shows only as a negative balance.
        const std::int64_t laid = std::min(credit, owed[p]);
        f.paid[p] += laid;
        credit -= laid;
    }
    for (int i = 0; i < kParts; ++i) f.outstanding.cents[i] = owed.cents[i] - f.paid.cents[i];
    f.settlement = f.outstanding.sum();
    // The outstanding amount keeps a credit's sign, as a live loan's does; the settlement (and
    // with it the proposal's cap and a payment's limit) is 0.00 for it.
    f.balance = writtenOffBalance(wo);
    f.amountLeft = f.balance;
    f.writtenOff = true;
    // These two cover the loan's whole life, while `paid` above holds only what was laid since the
    // write-off. They are not expected to add up to one another.
    f.repaid = cents(loan.AMOUNT_REPAID);
    f.refunds = ledger.refunds;
    return f;
}

}  // namespace

bool writtenOff(const rec::LOANS& loan, const LoanLedger& ledger) {
    return isWriteOffCode(loan.STATUS.view()) && ledger.writeOff.stands();
}

std::int64_t outstandingCents(const rec::LOANS& loan, const LoanLedger& ledger) {
    if (writtenOff(loan, ledger)) return std::max<std::int64_t>(0, writtenOffBalance(ledger.writeOff));
    return contractOwedCents(loan) + ledger.refunds;
}

std::int64_t listBalanceCents(const rec::LOANS& loan, const LoanLedger& ledger) {
    if (writtenOff(loan, ledger)) return writtenOffBalance(ledger.writeOff);
    return chargedToDate(loan).sum() + ledger.refunds - cents(loan.AMOUNT_REPAID);
}

SchedulePrintFigures schedulePrintFigures(const rec::LOANS& loan, bool repayPrint) {
    // The parts left out are zeroed before the sum, so value, costs and balance all rest on the
    // same reduced total. The amount repaid is taken off whole, including any of it that went to a
    // part left out.
    Components c = contractTotals(loan);
    c[Part::HandFee] = 0;
    if (repayPrint) {
        c[Part::OptIns] = 0;
        c[Part::Diverse] = 0;
    }
    SchedulePrintFigures f;
    f.loanValue = c.sum();
    f.loanCosts = f.loanValue - c[Part::Capital];
    f.balance = f.loanValue - contractPaidCents(loan);
    return f;
}

void LivePaymentStatus::see(const rec::TRANSACT& row) {
    // Deleted and journalled rows are passed over before any state changes, so they neither give a
    // code nor reverse one.
    if (!(row.TYPE == "Payment") || row.STATUS == "DEL" || row.STATUS == "JNL") return;
    const bool hidden = writeOffHiddenRow(row);
    // A hidden row of 0.00 looks the same whether it writes off or reverses. Only `writtenOff_`
    // tells them apart: the first such row sets it and the next one is read as the reversal, which
    // is why the rows must come in order.
    const bool nothing = cents(row.DEBIT) == 0 && cents(row.CREDIT) == 0;
    // A reversal debits what its row credited, a write-off of a credit a negative amount.
    const bool reversal = (cents(row.DEBIT) != 0 && cents(row.CREDIT) == 0) || (hidden && nothing && writtenOff_);
    if (reversal) {
        code_.clear();
        fromWriteOffRow_ = false;
        // Only a hidden row ends the write-off. Reversing an ordinary payment clears the code but
        // must leave this flag, or the next nil hidden row would be read as a new write-off.
        if (hidden) writtenOff_ = false;
        return;
    }
    // The latest live payment decides alone: one with any other status blanks a code that an
    // earlier payment gave.
    code_ = isWriteOffCode(row.STATUS.view()) ? row.STATUS.str() : std::string{};
    fromWriteOffRow_ = hidden;
    if (hidden) writtenOff_ = true;
}

Part chargeKind(const rec::CSTAT& row, const rec::LOANS& loan) {
    const auto type = row.TYPE.view();
    if (type == "Int" || type == "Interest" || type == "Mth Fee") return Part::Finance;
    if (type == "Insure") return Part::Insurance;
    // The type field holds "Funeral Policy" cut to its width.
    if (type == "Opt Ins" || row.TYPE == decltype(row.TYPE)("Funeral Policy")) return Part::OptIns;
    const auto debit = cents(row.DEBIT);
    // An unnamed type is matched by amount, with WRITEOFF_AMOUNT used as the term in months:
    // optional insurance of 600.00 over 12 matches a debit of 50.00. It is tested before
    // insurance, so when both monthly shares are equal the charge counts as optional insurance.
    if (debit == monthly(loan.OPT_INS, loan.WRITEOFF_AMOUNT)) return Part::OptIns;
    if (debit == monthly(loan.INSURANCE_AMOUNT, loan.WRITEOFF_AMOUNT)) return Part::Insurance;
    return Part::Finance;
}

store::Status readLoanRows(store::Database& db, const rec::LOANS& loan, LoanRows& rows) {
    return LoanRowReader(db).read(loan, rows);
}

// Refunds and repayments are summed at once, since their totals do not depend on order. They are
// also noted with their place in the posting order, so that ledger() can later tell which came
// after a write-off.
void LoanLedgerTally::see(const rec::TRANSACT& t, std::int64_t posted) {
    auto note = [&](Kind kind, std::int64_t c) { posted_.push_back({posted, kind, c, 0}); };
    if (const std::int64_t refund = refundCents(t); refund != 0) {
        sums_.refunds += refund;
        note(Kind::Refund, refund);
    }
    if (const std::int64_t discount = discountCents(t); discount != 0) note(Kind::Discount, discount);
    if (paymentCounts(t)) {
        sums_.repaid += cents(t.CREDIT);
        note(Kind::Received, cents(t.CREDIT));
    } else if (writeOffOwnRow(t)) {
        // The copy goes in first so that size() - 1 is its index. An index stays good as the
        // vector grows, where a pointer would not.
        own_.push_back(t);
        posted_.push_back({posted, t.TYPE == "Admin" ? Kind::WriteOffAdmin : Kind::WriteOffPayment, 0, own_.size() - 1});
    }
}

bool LoanLedgerTally::sawWriteOff(std::string_view code) const {
    return std::any_of(own_.begin(), own_.end(), [&](const rec::TRANSACT& t) { return t.TYPE == "Admin" && t.STATUS == code; });
}

LoanLedger LoanLedgerTally::ledger() const {
    LoanLedger ledger = sums_;
    // Without a write-off row of its own no write-off can stand, so the plain sums are the whole
    // answer and the sort is saved.
    if (own_.empty()) return ledger;
    std::vector<Posted> order = posted_;
    // Rows arrive in key order, which follows dates and may differ from the order posted. The
    // stable sort keeps the fed order for rows given the same place.
    std::stable_sort(order.begin(), order.end(), [](const Posted& a, const Posted& b) { return a.at < b.at; });
    // Per code: whether a write-off of it stands, and the last write-off payment of it.
    std::vector<std::string> standing;
    std::vector<std::pair<std::string, Components>> lastPayment;
    // Finds or adds the components for a code; a write-off without a payment row gets empty ones.
    // The reference must be used at once, because adding another code can move the vector's
    // contents.
    auto paymentOf = [&](const std::string& code) -> Components& {
        for (auto& [c, parts] : lastPayment)
            if (c == code) return parts;
        return lastPayment.emplace_back(code, Components{}).second;
    };
    StandingWriteOff& wo = ledger.writeOff;
    for (const auto& p : order) {
        switch (p.kind) {
            case Kind::WriteOffPayment: {
                const auto& t = own_[p.own];
                paymentOf(t.STATUS.str()) = paymentParts(t);
                break;
            }
            case Kind::WriteOffAdmin: {
                const auto& t = own_[p.own];
                const std::string code = t.STATUS.str();
                auto it = std::find(standing.begin(), standing.end(), code);
                // Admin rows of one code work as a switch: the first writes off, the second
                // reverses, a third writes off again.
                if (it == standing.end()) {
                    standing.push_back(code);
                    // The components are copied at this moment, so the payment row has to be
                    // posted before its Admin row. Replacing the whole struct also restarts
                    // refunds, discounts and receipts at 0.
                    wo = StandingWriteOff{code, t.BRANCH_ID.str(), t.ZUNIQUE.str(), cents(t.DEBIT), paymentOf(code)};
                } else {
                    standing.erase(it);
                    // Reversing a code other than the one held leaves the current write-off as it
                    // is.
                    if (wo.code == code) wo = StandingWriteOff{};
                }
                break;
            }
            case Kind::Refund:
                // Movements before the write-off are already inside the amount written off.
                // Counting them here would take them twice, so only rows that follow a standing
                // write-off are added.
                if (wo.stands()) wo.refunds += p.cents;
                break;
            case Kind::Discount:
                if (wo.stands()) wo.discounts += p.cents;
                break;
            case Kind::Received:
                if (wo.stands()) wo.received += p.cents;
                break;
        }
    }
    return ledger;
}

store::Status readLoanLedger(store::Database& db, const rec::LOANS& loan, LoanLedger& ledger) {
    // Cleared first and filled only after a complete walk, so a failed read leaves an empty ledger
    // and not a partial one.
    ledger = {};
    LoanLedgerTally tally;
    store::File<rec::TRANSACT> tra(db);
    auto st = forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(loan),
                             [&](const rec::TRANSACT& t) { tally.see(t, tra.rowId()); });
    if (st) ledger = tally.ledger();
    return st;
}

void LoanRowsTally::see(const rec::TRANSACT& t, std::int64_t posted) {
    if (t.ZDATE > asAt_) return;
    // The ledger sees the row before deleted and journalled rows are dropped, because refundCents
    // applies its own rule: a refund with status "JNL" still counts, one with "DEL" does not.
    ledger_.see(t, posted);
    if (t.STATUS == "DEL" || t.STATUS == "JNL") return;
    live_.see(t);
    if (t.TYPE == "Deposit") rows_.deposit += cents(t.CREDIT);
    if (paymentCounts(t)) rows_.paid += paymentParts(t);
}

void LoanRowsTally::see(const rec::CSTAT& c) {
    if (c.ZDATE == cutOverDate() || c.ZDATE > asAt_) return;
    switch (chargeKind(c, loan_)) {
        case Part::Insurance: rows_.insCalc += cents(c.DEBIT); break;
        case Part::OptIns: rows_.optInsCalc += cents(c.DEBIT); break;
        default: rows_.intCalc += cents(c.DEBIT); break;
    }
}

LoanRows LoanRowsTally::rows() const {
    LoanRows rows = rows_;
    // Assigns the ledger base alone; the deposit, paid parts and charge sums copied from `rows_`
    // stay as they are.
    static_cast<LoanLedger&>(rows) = ledger_.ledger();
    rows.writeOffCode = live_.code();
    // The last write-off row by date may be one that a reversal posted later undid.
    const bool standsOfCode = rows.writeOff.stands() && rows.writeOff.code == rows.writeOffCode;
    // A write-off posted with date the 10th and reversed with date the 5th comes last in key
    // order, so `live_` still holds its code; the posting order shows it reversed and the code is
    // dropped. When no Admin row was seen there is nothing to contradict the code, and it stays.
    if (live_.fromWriteOffRow() && !standsOfCode && ledger_.sawWriteOff(rows.writeOffCode)) rows.writeOffCode.clear();
    return rows;
}

store::Status readLoanRowsAsAt(store::Database& db, const rec::LOANS& loan, DayNumber asAt, LoanRows& rows) {
    return LoanRowReader(db).read(loan, asAt, rows);
}

LoanRowReader::LoanRowReader(store::Database& db) : tra_(db), charges_(db) {}

store::Status LoanRowReader::read(const rec::LOANS& loan, LoanRows& rows,
                                  const std::function<void(const rec::TRANSACT&)>& seeRow) {
    // The largest day number lets every row through, so the undated read shares the one walk.
    return read(loan, std::numeric_limits<DayNumber>::max(), rows, seeRow);
}

store::Status LoanRowReader::read(const rec::LOANS& loan, DayNumber asAt, LoanRows& rows,
                                  const std::function<void(const rec::TRANSACT&)>& seeRow) {
    // The result is handed over only after both walks succeed; on a failure the caller is left
    // with empty totals.
    rows = {};
    LoanRowsTally tally(loan, asAt);
    auto st = forEachLoanRow(tra_, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::TRANSACT& t) {
        if (seeRow) seeRow(t);
        tally.see(t, tra_.rowId());
    });
    if (!st) return st;
    st = forEachLoanRow(charges_, rec::CSTAT::Key::BY_CLIENT, LoanKey::of(loan),
                        [&](const rec::CSTAT& c) { tally.see(c); });
    if (!st) return st;
    rows = tally.rows();
    return store::Status::success();
}

namespace {

// Stores `value` cents into `field` when it differs; tells whether it did.
bool storeCents(double& field, std::int64_t value) {
    // Compared in cents, so a difference too small to show does not count as a change and cause a
    // needless write.
    if (cents(field) == value) return false;
    field = fromCents(value);
    return true;
}

}  // namespace

bool applyChargeTotals(rec::LOANS& loan, const LoanRows& rows) {
    bool changed = storeCents(loan.INTCALC, rows.intCalc);
    // The store stands left of the `||` on purpose: the other way round, an earlier change would
    // short-circuit it and leave this total unwritten.
    changed = storeCents(loan.INSCALC, rows.insCalc) || changed;
    return storeCents(loan.OPTINSCALC, rows.optInsCalc) || changed;
}

bool chargeTotalsDiffer(const rec::LOANS& loan, const LoanRows& rows) {
    // Must test the same three totals as applyChargeTotals, or a caller asking first would get a
    // different answer from the one that writes.
    return cents(loan.INTCALC) != rows.intCalc || cents(loan.INSCALC) != rows.insCalc ||
           cents(loan.OPTINSCALC) != rows.optInsCalc;
}

bool applyLoanRows(rec::LOANS& loan, const LoanRows& rows) {
    bool changed = storeCents(loan.DEPOSIT, rows.deposit);
    // Only a blank status takes the code; a status already set is kept, and a reversed write-off
    // does not blank it here.
    if (loan.STATUS.blank() && !rows.writeOffCode.empty()) {
        loan.STATUS = rows.writeOffCode;
        changed = true;
    }
    changed = storeCents(loan.AMOUNT_REPAID, rows.repaid) || changed;
    changed = applyChargeTotals(loan, rows) || changed;
    if (changed) loan.SENT = 0;
    return changed;
}

LoanFigures loanFigures(const rec::LOANS& loan, const LoanRows& rows) {
    if (writtenOff(loan, rows)) return figuresByWriteOff(loan, rows);
    LoanFigures f;
    f.charged = chargedToDate(loan);
    // Money paid back to the client is owed again as capital, before the floor: a credit in
    // capital that a refund paid out leaves nothing to settle.
    f.charged[Part::Capital] += rows.refunds;
    f.refunds = rows.refunds;
    f.paid = rows.paid;
    for (int i = 0; i < kParts; ++i)
        f.outstanding.cents[i] = std::max<std::int64_t>(0, f.charged.cents[i] - f.paid.cents[i]);
    f.repaid = cents(loan.AMOUNT_REPAID);
    f.amountLeft = outstandingCents(loan, rows);
    // Each part was floored at 0 before this sum, so an overpaid part does not help another.
    // Capital 1000.00 with 1100.00 paid and finance 200.00 unpaid settles at 200.00, while the
    // balance below nets the two to 100.00.
    f.settlement = f.outstanding.sum();
    f.balance = f.charged.sum() - f.repaid;
    return f;
}

std::int64_t owedAfterReceipt(std::int64_t owed, std::int64_t credit) { return std::max<std::int64_t>(0, owed - credit); }

store::Status chargedBeforeWriteOff(store::Database& db, const rec::LOANS& loan, const LoanLedger& ledger,
                                    rec::LOANS& before, bool& kept) {
    before = loan;
    kept = false;
    if (!writtenOff(loan, ledger)) return store::Status::success();
    const StandingWriteOff& wo = ledger.writeOff;
    store::File<rec::ADJKEEP> keep(db);
    auto st = forEachLoanRow(keep, rec::ADJKEEP::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::ADJKEEP& k) {
        // Code, branch and stamp together tie the kept row to the write-off that stands, so one
        // kept for another write-off of the loan is passed over. The first match wins.
        if (kept || !(k.STATUS == wo.code) || !(k.BRANCH_ID == wo.branch) || !(k.ADMIN_UNIQUE == wo.stamp)) return;
        copyParts(before, kChargeFields, k, kKeptChargeFields);
        kept = true;
    });
    if (!st || kept) return st;
    // No kept row: the rows posted before the write-off add up, at the stored totals, to less
    // than it wrote off by what it took off the charges; that goes back on the initiation fee.
    // The discounts given since are out of the capital the loan had then.
    const std::int64_t atStoredTotals = chargedToDate(loan).sum() + wo.discounts + (ledger.refunds - wo.refunds) -
                                        (ledger.repaid - wo.received);
    // With stored totals of 900.00, 200.00 repaid before the write-off and no refunds or
    // discounts, the rows explain 700.00. If 750.00 was written off, the missing 50.00 is added to
    // the fee.
    before.INIT_FEE = fromCents(cents(loan.INIT_FEE) + wo.amount - atStoredTotals);
    const std::int64_t interest = cents(loan.INT1602) + cents(loan.INTCALC);
    before.INTEREST_AMOUNT = fromCents(std::max(cents(loan.INTEREST_AMOUNT), interest));
    return store::Status::success();
}

store::Status chargedBeforeWriteOff(store::Database& db, const rec::LOANS& loan, rec::LOANS& before) {
    before = loan;
    if (!isWriteOffCode(loan.STATUS.view())) return store::Status::success();
    LoanLedger ledger;
    if (auto st = readLoanLedger(db, loan, ledger); !st) return st;
    bool kept = false;
    return chargedBeforeWriteOff(db, loan, ledger, before, kept);
}

namespace {

// The loan's ledger when the loan stands written off (a write-off code and the write-off among
// its rows); none otherwise.
store::Status writtenOffLedger(store::Database& db, const rec::LOANS& loan, std::optional<LoanLedger>& ledger) {
    ledger.reset();
    if (!isWriteOffCode(loan.STATUS.view())) return store::Status::success();
    LoanLedger read;
    if (auto st = readLoanLedger(db, loan, read); !st) return st;
    if (writtenOff(loan, read)) ledger = std::move(read);
    return store::Status::success();
}

}  // namespace

store::Status writtenOffFigures(store::Database& db, const rec::LOANS& loan, std::optional<WrittenOffLoan>& figures) {
    figures.reset();
    std::optional<LoanLedger> ledger;
    // An empty ledger with a good status means the loan is not written off. The caller then gets
    // success and no figures, and must test both.
    if (auto st = writtenOffLedger(db, loan, ledger); !st || !ledger) return st;
    WrittenOffLoan w;
    w.owed = outstandingCents(loan, *ledger);
    bool kept = false;
    if (auto st = chargedBeforeWriteOff(db, loan, *ledger, w.charged, kept); !st) return st;
    figures = std::move(w);
    return store::Status::success();
}

// The owed alone comes from the ledger: the charges before the write-off (a look-up of the
// kept adjustment and the charge totals it falls back on) are not worked out for it.
store::Status writtenOffOwed(store::Database& db, const rec::LOANS& loan, std::optional<std::int64_t>& owed) {
    owed.reset();
    std::optional<LoanLedger> ledger;
    if (auto st = writtenOffLedger(db, loan, ledger); !st || !ledger) return st;
    owed = outstandingCents(loan, *ledger);
    return store::Status::success();
}

store::Status currentFigures(store::Database& db, const rec::LOANS& loan, LoanFigures& figures) {
    LoanRows rows;
    if (auto st = readLoanRows(db, loan, rows); !st) return st;
    rec::LOANS now = loan;
    // Applied to a copy, so nothing is stored, yet it must come before loanFigures, which takes
    // the amount repaid and the charge totals from the loan row and not from `rows`.
    applyLoanRows(now, rows);
    figures = loanFigures(now, rows);
    return store::Status::success();
}

store::Status balanceAsAt(store::Database& db, const rec::LOANS& loan, DayNumber asAt, std::int64_t& balance) {
    LoanRows rows;
    if (auto st = readLoanRowsAsAt(db, loan, asAt, rows); !st) return st;
    balance = balanceOfRows(loan, rows);
    return store::Status::success();
}

std::int64_t balanceOfRows(const rec::LOANS& loan, const LoanRows& rowsAsAt) {
    // The copy takes the sums as at the date, and the same rows go on to listBalanceCents. A
    // write-off dated later is not among them and so does not set the balance.
    rec::LOANS then = loan;
    applyLoanRows(then, rowsAsAt);
    return listBalanceCents(then, rowsAsAt);
}

void setSessionFigures(Session& s, const LoanFigures& f) {
    s.AMOUNT_LEFT = fromCents(f.amountLeft);
    s.SETTLEMENT_AMOUNT = fromCents(f.settlement);
    setParts(s, kOutstandingFields, f.outstanding);
}

// A failed read, write or commit is only noted inside the block and reported after it, so the
// transaction's scope has ended before the prompter is called.
core::Result<LoanRetotal> retotalLoan(store::Database& db, Session& session, Prompter& prompter,
                                      const std::string& clientId, int loanNo, const std::string& loanType,
                                      rec::LOANS& loan, LoanFigures& figures) {
    using Result = core::Result<LoanRetotal>;
    store::File<rec::LOANS> loans(db);
    LoanRows rows;
    std::string failedFile;
    store::Status failure;
    {
        store::Transaction frame(db);
        if (!frame.ok()) {
            store::reportFileError(prompter, loans.label(), frame.status());
            return Result::failed(frame.status());
        }
        keyTo(loans, {clientId, loanNo, loanType});
        const auto read = loans.get(rec::LOANS::Key::BY_CLIENT);
        // A missing loan is a finished result, not a failure: nothing is reported, and `loan`,
        // `figures` and the session keep what they held.
        if (read.code == store::Err::NotFound) return Result::done(LoanRetotal::NoLoan);
        if (!read) {
            failedFile = loans.label();
            failure = read;
        } else if (auto st = readLoanRows(db, loans.rec, rows); !st) {
            failedFile = "TRANSACT";
            failure = st;
        } else if (applyLoanRows(loans.rec, rows)) {
            // Reached only when a total or the status changed, so opening a loan that is up to
            // date does not rewrite its row.
            if (auto put = loans.put(); !put) {
                failedFile = loans.label();
                failure = put;
            }
        }
        if (failedFile.empty()) {
            if (auto st = frame.commit(); !st) {
                failedFile = loans.label();
                failure = st;
            }
        }
    }
    if (!failedFile.empty()) {
        store::reportFileError(prompter, failedFile, failure);
        return Result::failed(failure);
    }
    loan = loans.rec;
    // Tested after the commit, which is why a deleted loan keeps its new totals. `loan` is already
    // filled by then, but `figures` and the session are left untouched.
    if (loan.STATUS == "DEL") {
        prompter.inform("Statement Error", "This loan has been deleted", Icon::Stop);
        return Result::refused();
    }
    figures = loanFigures(loan, rows);
    setSessionFigures(session, figures);
    return Result::done(LoanRetotal::Retotalled);
}

}  // namespace tova::accounts
