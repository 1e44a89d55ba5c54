#pragma once
// A loan's figures, computed in one place: every window, report, run and posting that shows
// or uses a loan's balance takes it from here, so a client sees one balance everywhere.
//
// Stored totals and what they mean:
//   LOA:INTCALC      interest and monthly fees charged on the statement after the cut-over
//                    (16/02/2009): "Int", "Interest" and "Mth Fee" rows, and rows of other
//                    types classified as interest by amount;
//   LOA:INSCALC      insurance charged after the cut-over ("Insure");
//   LOA:OPTINSCALC   optional insurance charged after the cut-over ("Opt Ins", "Funeral Policy");
//   LOA:INT1602, INS1602, OPTINS1602  the opening amounts (never counted twice: CSTAT rows
//                    dated 16/02/2009 are opening rows and are skipped);
//   LOA:AMOUNT_REPAID  the payments that count (paymentCounts()).
//
// Refunds (money paid back to the client) and their reversals leave every stored total as it
// is, but they move money on the account: the balance a list or a statement shows, the
// settlement amount and the outstanding amount count the refunds net of their reversals as
// capital charged (refundCents()). A sales discount lowers LOA:LOAN_GRANTED instead, so a
// balance takes it through the capital only.
//
// A write-off replaces the loan's eight charge totals by what was outstanding of them (and its
// reversal puts back what it kept in ADJKEEP), but it does not change what the loan owes: a
// written-off loan owes the amount written off, the refunds posted since, less the discounts
// posted since and the money received since (StandingWriteOff). No figure of a written-off
// loan takes the replaced totals as charged.
//
// Every sum is in whole cents (std::int64_t); amounts are read from the records through
// dictionary/money.h and written back as cents / 100.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/loan_components.h"
#include "dictionary/money.h"
#include "dictionary/money_received.h"
#include "dictionary/records.h"
#include "dictionary/written_off_loan.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::accounts {

// The cut-over date: statement rows of this day are opening rows.
DayNumber cutOverDate();

// The nine components, their tables and the contract totals' one sum are the dictionary's
// (dictionary/loan_components.h), shared with the bureau's paid-up tests; the module's names.
using tova::Components;
using tova::contractTotalCents;
using tova::contractTotals;
using tova::copyParts;
using tova::kContractFields;
using tova::kParts;
using tova::Part;
using tova::PartFields;
using tova::partsOf;
using tova::setParts;

// A payment row's parts: TRA:CAPITAL ... TRA:VAT_AMOUNT, TRA:DIVERSE.
extern const PartFields<rec::TRANSACT> kPaymentFields;
// The contract totals a write-off replaces and its reversal puts back: all but the capital.
extern const PartFields<rec::LOANS> kChargeFields;
// The same charge totals as kept for the reversal.
extern const PartFields<rec::ADJKEEP> kKeptChargeFields;
// The outstanding amount per component the session carries (OUT_CAPITAL ... OUT_DIVERSE).
extern const PartFields<Session> kOutstandingFields;

// Which payment rows are money received (paymentCounts) and which are a write-off's hidden
// row (writeOffHiddenRow): dictionary/money_received.h, the one rule the re-total, the
// components paid, the schedule laying and every later reader use.
// A write-off's own rows (its hidden payment and its "Admin" row, and their reversals: the
// kind's code and remark) are no money received and are never laid on a schedule, whether the
// write-off stands or not.
bool writeOffOwnRow(const rec::TRANSACT& row);
// One of the write-off codes, kWriteOffCodes (dictionary/status_sets.h).
bool isWriteOffCode(std::string_view status);

// A refund's part of the money paid back to the client, in cents: a "Sales" row with the
// remark "Refund" debits the amount paid back, its reversal (remark "Refund Rev") credits it
// again; whatever status a later reversal or write-off gives the row, only a deleted row
// ("DEL") is no refund. The row's debit less its credit; 0 for any other row.
std::int64_t refundCents(const rec::TRANSACT& row);
// A sales discount's part of the capital taken off the loan, in cents: the discount row (a
// "Sales" row with status "DIS") credits it, its reversal debits it back. The row's credit
// less its debit; 0 for any other row. LOA:LOAN_GRANTED already holds the discounts.
std::int64_t discountCents(const rec::TRANSACT& row);

// The nine parts of a TRANSACT payment row, and setting them from cents.
Components paymentParts(const rec::TRANSACT& row);
void setPaymentParts(rec::TRANSACT& row, const Components& parts);

// The write-off that stands on a loan, as the loan's rows tell it. In the order the rows were
// posted, the first write-off "Admin" row of a code writes the loan off and the next one of the
// same code is its reversal's, whatever their amounts (a write-off of nothing owing, or of a
// credit, is reversed like any other). The one left standing names the amount written off (its
// debit: the balance the loan had just before) and the write-off payment posted with it (its
// components). Told by being posted after those rows, not by their dates: the refunds, the
// discounts and the money received while it stands. Monthly runs skip a written-off loan, so
// no charge follows it.
struct StandingWriteOff {
    std::string code;             // blank: no write-off stands
    std::string branch, stamp;    // the Admin row's TRA:BRANCH_ID and TRA:ZUNIQUE (its kept row names them)
    std::int64_t amount = 0;      // the Admin row's debit
    Components parts;             // the components of the write-off payment
    std::int64_t refunds = 0;     // refundCents of the rows posted after
    std::int64_t discounts = 0;   // discountCents of the rows posted after
    std::int64_t received = 0;    // credits of the payments that count posted after ("REC")
    bool stands() const { return !code.empty(); }
};

// What a balance takes from the loan's TRANSACT rows beside the loan row.
struct LoanLedger {
    std::int64_t refunds = 0;     // refundCents of the rows: the refunds net of their reversals
    std::int64_t repaid = 0;      // credits of the payments that count
    StandingWriteOff writeOff;
};

// The ledger of the loan's TRANSACT rows, fed one by one with their place in the order they
// were posted (the store's row identity). A reader that holds only the rows in key order may
// feed that order instead: the key puts a day's rows in the order posted.
class LoanLedgerTally {
public:
    void see(const rec::TRANSACT& row, std::int64_t posted);
    LoanLedger ledger() const;
    // Whether a write-off "Admin" row of the code was seen (its write-off has its rows).
    bool sawWriteOff(std::string_view code) const;

private:
    enum class Kind { WriteOffPayment, WriteOffAdmin, Refund, Discount, Received };
    struct Posted {
        std::int64_t at;
        Kind kind;
        std::int64_t cents;      // a refund's, a discount's or a receipt's
        std::size_t own;         // a write-off's own row: its copy in `own_`
    };
    std::vector<Posted> posted_;
    std::vector<rec::TRANSACT> own_;
    LoanLedger sums_;
};

// Reads the loan's ledger (its TRANSACT rows, read only).
store::Status readLoanLedger(store::Database& db, const rec::LOANS& loan, LoanLedger& ledger);

// Whether the loan's figures are those of its standing write-off: its status is a write-off
// code and its rows show a write-off standing. A loan whose status says written off but whose
// rows hold no standing write-off (older data without its rows) is figured from its stored
// totals as before.
bool writtenOff(const rec::LOANS& loan, const LoanLedger& ledger);

// What the contract still asks (contractTotalCents and the loan's refunds less
// LOA:AMOUNT_REPAID; paid up at 0 or less) and a list's balance (charged to date and the
// refunds less LOA:AMOUNT_REPAID, sign kept), in cents, from the loan row as it stands. A
// written-off loan asks what it owes by its standing write-off (never below 0.00), and its
// list balance is that with its sign. A reader takes the ledger from rows it reads anyway, or
// from readLoanLedger().
std::int64_t outstandingCents(const rec::LOANS& loan, const LoanLedger& ledger);
std::int64_t listBalanceCents(const rec::LOANS& loan, const LoanLedger& ledger);

// The header figures of the two repayment schedule prints, in cents. The schedule list's
// print (repayPrint false) values the loan at its contract totals without the handling fee;
// the workspace's print (repayPrint true) leaves out optional insurance, diverse costs and the
// handling fee. Each balance is the value less what was repaid (contractPaidCents): a sales
// discount lowered the capital, so it is not taken off again. Costs are the value less the
// capital.
struct SchedulePrintFigures {
    std::int64_t loanValue = 0;
    std::int64_t loanCosts = 0;
    std::int64_t balance = 0;
};
SchedulePrintFigures schedulePrintFigures(const rec::LOANS& loan, bool repayPrint);

// Charged to date: capital, finance = INT1602 + INTCALC (monthly fees inside), insurance =
// INS1602 + INSCALC, optional insurance = OPTINS1602 + OPTINSCALC, the one-off fees, VAT and
// diverse costs as contracted; the monthly fee is 0 (it is charged inside finance).
Components chargedToDate(const rec::LOANS& loan);

// The write-off code that the last payment gives a loan with a blank status: a payment row's
// write-off code counts only while no later row reverses it (a reversal row has credit and
// debit swapped: a "Payment" row with a debit and no credit). A write-off of a nil balance
// posts a hidden row of nothing, and so does its reversal: such a row reverses the write-off
// standing before it. Fed with the loan's rows in date order.
class LivePaymentStatus {
public:
    void see(const rec::TRANSACT& row);
    const std::string& code() const { return code_; }
    // The code came from a write-off's own hidden row (not from a payment it re-coded).
    bool fromWriteOffRow() const { return fromWriteOffRow_; }

private:
    std::string code_;
    bool fromWriteOffRow_ = false;
    bool writtenOff_ = false;   // the last write-off's hidden row is not reversed yet
};

// What the loan's TRANSACT and CSTAT rows add up to: the ledger (refunds, repaid, the
// standing write-off) and the rest.
struct LoanRows : LoanLedger {
    std::int64_t deposit = 0;      // "Deposit" credits, status other than "DEL" and "JNL"
    Components paid;               // the parts of the payments that count
    std::string writeOffCode;      // LivePaymentStatus of the payments
    std::int64_t intCalc = 0;      // statement charges after the cut-over, by meaning above
    std::int64_t insCalc = 0;
    std::int64_t optInsCalc = 0;
};

// The CSTAT row's charge kind by its type (and, for other types, by its amount against the
// monthly optional insurance and insurance of the loan's term).
Part chargeKind(const rec::CSTAT& row, const rec::LOANS& loan);

// What the loan's rows add up to as at a date, fed with rows already read: the loan's TRANSACT
// rows in key order (LivePaymentStatus needs their order), its CSTAT rows in any order. A code
// that LivePaymentStatus takes from a write-off's own row is dropped when the write-off's
// rows, in the order posted, show it reversed (a reversal may be dated before its write-off). Rows
// dated after the date are passed over; the walks below and every reader that holds the rows
// already (a report that reads a client's rows once for all its figures) total them here.
class LoanRowsTally {
public:
    LoanRowsTally(const rec::LOANS& loan, DayNumber asAt) : loan_(loan), asAt_(asAt) {}
    // `posted`: the row's place in the order the rows were posted (LoanLedgerTally).
    void see(const rec::TRANSACT& row, std::int64_t posted);
    // A row fed in key order, that order taken as the order posted.
    void see(const rec::TRANSACT& row) { see(row, ++fed_); }
    void see(const rec::CSTAT& row);
    LoanRows rows() const;

private:
    const rec::LOANS& loan_;
    DayNumber asAt_;
    LoanRows rows_;
    LivePaymentStatus live_;
    LoanLedgerTally ledger_;
    std::int64_t fed_ = 0;
};

// Walks the loan's rows (read only).
store::Status readLoanRows(store::Database& db, const rec::LOANS& loan, LoanRows& rows);
// The same, of the rows dated on or before `asAt` only.
store::Status readLoanRowsAsAt(store::Database& db, const rec::LOANS& loan, DayNumber asAt, LoanRows& rows);

// The same walk for a run over many loans: its two file handles (and the rows they read
// ahead) serve one loan after another instead of being set up for each. `seeRow`, when
// given, is shown each of the loan's TRANSACT rows as it is walked, whatever its date or
// status, so that a caller needing more of those rows than LoanRows sums reads them once.
class LoanRowReader {
public:
    explicit LoanRowReader(store::Database& db);
    store::Status read(const rec::LOANS& loan, DayNumber asAt, LoanRows& rows,
                       const std::function<void(const rec::TRANSACT&)>& seeRow = nullptr);
    store::Status read(const rec::LOANS& loan, LoanRows& rows,
                       const std::function<void(const rec::TRANSACT&)>& seeRow = nullptr);

private:
    store::File<rec::TRANSACT> tra_;
    store::File<rec::CSTAT> charges_;
};

// Stores into `loan` what the rows say (deposit, repaid, the three charge totals and a
// write-off code into a blank status). Returns whether anything changed; a change sets
// LOA:SENT to 0.
bool applyLoanRows(rec::LOANS& loan, const LoanRows& rows);
// Stores only the three charge totals the rows give (LOA:INTCALC, LOA:INSCALC,
// LOA:OPTINSCALC); returns whether one changed (LOA:SENT is the caller's). A correction that
// deletes or adds charges ends with this, so a total holds exactly the rows that remain and
// never loses a row it did not count.
bool applyChargeTotals(rec::LOANS& loan, const LoanRows& rows);
// Whether applyChargeTotals would change the loan, asked without changing it.
bool chargeTotalsDiffer(const rec::LOANS& loan, const LoanRows& rows);

// The loan's figures from its (re-totalled) row and its rows' totals.
//
// A live loan: charged to date (the refunds added to capital), the parts of the payments
// that count, and per component the one less the other; the outstanding amount is the
// contract totals and the refunds less LOA:AMOUNT_REPAID.
//
// A written-off loan (writtenOff()) owes its standing write-off's amount, plus the refunds
// and less the discounts posted since, less the money received since: per component, the
// write-off payment's components (what was written off beyond them, or a credit written off,
// in capital), the refunds and discounts since in capital, and the money received since (and
// a credit a component is left with) laid over them in the order a payment is split. Its
// settlement amount is their sum. Its outstanding amount and its list balance are what it owes
// with the sign kept (a loan written off in credit shows the credit, as a live loan does), so
// the settlement equals the outstanding amount but for a credit, where it is 0.00; every other
// figure is never below 0.00. A loan written off with nothing owing owes 0.00.
struct LoanFigures {
    Components charged;       // what is charged per component (above)
    Components paid;          // what is laid on it
    Components outstanding;   // charged less paid per component, never below 0
    std::int64_t amountLeft = 0;   // the outstanding amount
    std::int64_t settlement = 0;   // the sum of `outstanding`
    std::int64_t balance = 0;      // a list's balance, sign kept
    std::int64_t repaid = 0;       // LOA:AMOUNT_REPAID
    std::int64_t refunds = 0;      // the refunds net of their reversals
    bool writtenOff = false;       // figured by its standing write-off (writtenOff())
};
LoanFigures loanFigures(const rec::LOANS& loan, const LoanRows& rows);

// What a written-off loan owes once a receipt of `credit` cents is taken on it, never below
// 0.00: the money received lowers what it owes. `owed` is what it owed before the receipt.
std::int64_t owedAfterReceipt(std::int64_t owed, std::int64_t credit);

// The loan as it was charged before the write-off that stands on it: its eight charge totals
// put back from what the write-off kept (ADJKEEP, the kept row naming the write-off's rows). A
// loan written off before the program kept them has no kept row: its totals are taken as
// stored and what the write-off took off them is put back on the initiation fee, so that the
// loan's charges up to the write-off add up to the amount its "Admin" row wrote off (the
// charges it took off each fee are not told apart), and its contract interest is taken as the
// interest charged (what it was is not known, so none of the finance shows as penalty). A
// loan with no standing write-off is returned as it is. `kept` tells whether a kept row was
// found.
store::Status chargedBeforeWriteOff(store::Database& db, const rec::LOANS& loan, const LoanLedger& ledger,
                                    rec::LOANS& before, bool& kept);
// The same, the loan's ledger read here (nothing is read for a loan whose status is no
// write-off code): the charges every client document prints of a loan.
store::Status chargedBeforeWriteOff(store::Database& db, const rec::LOANS& loan, rec::LOANS& before);

// What a written-off loan tells a peer (dictionary/written_off_loan.h): what it owes by its
// standing write-off, never below 0.00, and its charges as they stood before the write-off
// (chargedBeforeWriteOff); left empty for a loan that is not written off. The loan as stored,
// its ledger read here. The one answer for the funeral return's outstanding amount and every
// row for the bureau (the account records, the registrations); a payment taken while written
// off takes it before its own row is posted and lowers the owed by the receipt.
store::Status writtenOffFigures(store::Database& db, const rec::LOANS& loan, std::optional<WrittenOffLoan>& figures);
// Its owed alone, read from the loan's key, its status and its ledger.
store::Status writtenOffOwed(store::Database& db, const rec::LOANS& loan, std::optional<std::int64_t>& owed);

// The figures of the loan as its rows stand now, without writing anything: what a list, a
// panel or a report shows.
store::Status currentFigures(store::Database& db, const rec::LOANS& loan, LoanFigures& figures);

// A list's balance of the loan as at `asAt`, in cents, sign kept: the contract's capital,
// one-off fees, VAT (LOA:VAT as stored) and diverse costs, the opening amounts, the statement
// charges and the refunds dated on or before `asAt`, less the payments that count dated on or
// before it; a loan written off as at the date owes by its write-off. On a date after the
// loan's last row it is currentFigures' balance.
store::Status balanceAsAt(store::Database& db, const rec::LOANS& loan, DayNumber asAt, std::int64_t& balance);
// The same balance from the loan's rows as at the date, already totalled (LoanRowsTally).
std::int64_t balanceOfRows(const rec::LOANS& loan, const LoanRows& rowsAsAt);

// Copies the figures into the payment globals: AMOUNT_LEFT, SETTLEMENT_AMOUNT and the nine
// OUT_ values.
void setSessionFigures(Session& session, const LoanFigures& figures);

// What a done re-total did: the figures computed (and the loan written when its totals
// changed), or nothing (no such loan).
enum class LoanRetotal { Retotalled, NoLoan };

// The loan re-total of Make Payment and Query: reads the loan (client, number, type),
// totals its rows, writes what changed (in one store transaction, re-reading the row there),
// refuses a deleted loan with "Statement Error" / "This loan has been deleted" (the totals
// written stay), and sets the session's payment globals. `loan` and `figures` get the loan as
// stored and its figures. Failed: a read or the write failed, the file-error report was shown.
core::Result<LoanRetotal> retotalLoan(store::Database& db, Session& session, Prompter& prompter,
                                      const std::string& clientId, int loanNo, const std::string& loanType,
                                      rec::LOANS& loan, LoanFigures& figures);

// A live loan for the interest runs and their utilities: a loan not out of the book
// (kLoanOutOfBook).
bool liveForInterest(const rec::LOANS& loan);

// Which stored total a statement charge of this type adds to: "Int", "Interest" and "Mth Fee"
// to LOA:INTCALC, "Insure" to LOA:INSCALC, "Opt Ins" and "Funeral Policy" to LOA:OPTINSCALC.
enum class ChargeTotal { None, IntCalc, InsCalc, OptInsCalc };
// `type` as stored (the type field cuts "Funeral Policy" to its width).
ChargeTotal chargeTotal(std::string_view type);
// Whether the row's type is `name` as the type field holds it (cut to its width).
bool chargeTypeIs(const rec::CSTAT& row, const char* name);
// "Int" or "Interest": the rows that count as interest alone (the penalty base).
bool isInterestRow(std::string_view type);
// The stored total a charge of that kind adds to.
double& chargeTotalField(rec::LOANS& loan, ChargeTotal total);

// The interest base of a loan already charged a month: capital, the charges to date (interest
// and monthly fees through LOA:INTCALC, never LOA:MTH_FEE beside them), insurance, optional
// insurance, the one-off fees, VAT and diverse costs, to the cent. Payments are not taken off.
std::int64_t interestBaseCents(const rec::LOANS& loan);

// The loan's VAT by the one rule, at `ratePercent`: (initiation + monthly + handling fee) x
// rate / 100 to the cent; optional insurance carries no VAT. LOA:VAT takes fromCents() of it.
std::int64_t feeVatCents(const rec::LOANS& loan, double ratePercent);

}  // namespace tova::accounts
