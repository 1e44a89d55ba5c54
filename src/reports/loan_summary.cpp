#include "reports/loan_summary.h"

#include <algorithm>

#include "accounts/loan_account.h"
#include "dictionary/status_sets.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::reports {

namespace {

// The loan line's mark: early settlement when the interest as issued is above the interest
// the loan now carries, penalty interest when it is below.
std::string settlementMark(const rec::LOANS& loan) {
    auto issued = cents(loan.INTEREST_ORG), now = cents(loan.INTEREST_AMOUNT);
    if (issued > now) return "$";
    if (issued < now) return "!!";
    return {};
}

// Everything the loan costs beside its capital, as contracted: interest, diverse costs,
// insurance, fees, VAT and optional insurance.
Cents contractCosts(const rec::LOANS& loan) {
    auto totals = accounts::contractTotals(loan);
    return totals.sum() - totals[accounts::Part::Capital];
}

// The marker of a row a write-off coded (or posted): any of the four write-off codes.
bool writtenOffRow(const rec::TRANSACT& t) { return statusIn(t.STATUS.view(), kWriteOffCodes); }

bool givesTransactionLine(const rec::TRANSACT& t) {
    if (t.TYPE == "Loan" || t.TYPE == "Deposit" || t.TYPE == "LayBye") return false;
    // A write-off's own rows (its hidden payment, its "Admin" debit and their reversals) are
    // the summary's one "Write Off" line.
    if (t.REMARKS == "Bad Debt Write Off" || accounts::writeOffOwnRow(t)) return false;
    if (t.TYPE == "Payment") return paymentCounts(t);
    return !statusIn(t.STATUS.view(), {"DEL", "JNL"});
}

SummaryLine lineOf(const rec::TRANSACT& t, const char* type) {
    SummaryLine l;
    l.date = t.ZDATE;
    l.type = type;
    l.loanType = t.LOAN_TYPE.str();
    l.loanNo = t.LOAN_NO;
    return l;
}

// The lines one "Loan" posting gives: the loan itself, or the three cost lines of a
// letter-of-demand fee.
void addLoanLines(const rec::TRANSACT& t, const rec::LOANS* loan, std::vector<SummaryLine>& lines) {
    if (t.REMARKS == "LOD Fee") {
        for (auto [type, amount] : {std::pair{"LOD", t.DIVERSE}, {"Mth Fee", t.MTH_FEE}, {"VAT", t.VAT_AMOUNT}}) {
            auto l = lineOf(t, type);
            l.costs = cents(amount);
            lines.push_back(l);
        }
        return;
    }
    auto l = lineOf(t, "Loan");
    l.capital = cents(t.DEBIT);
    if (loan) {
        l.costs = contractCosts(*loan);
        l.marker = settlementMark(*loan);
    }
    if (writtenOffRow(t)) l.marker = "**";
    lines.push_back(l);
}

SummaryLine transactionLine(const rec::TRANSACT& t) {
    auto l = lineOf(t, "");
    l.type = t.TYPE.str();
    const bool early = t.REMARKS == "Early Settlement Deducted";
    l.capital = cents(t.DEBIT);
    l.received = cents(early ? t.FINANCE : t.CREDIT);
    if (writtenOffRow(t))
        l.marker = "**";
    else if (t.STATUS == "REC")
        l.marker = "#";
    else if (early)
        l.marker = "$";
    return l;
}

// The line that ends a written-off loan at what it owes: dated the write-off's date, its costs
// what the loan owes by the loan account less the balance of the other lines. The "Loan" line
// costs the contract's charges and the write-off owes the charges made by its date, so the
// costs are the charges made by then less the contract's (negative when less was charged).
SummaryLine writeOffLine(const rec::LOANS& loan, Cents owed, const std::vector<SummaryLine>& others) {
    SummaryLine l;
    l.date = loan.WRITEOFF_DATE;
    l.type = "Write Off";
    l.loanType = loan.LOAN_TYPE.str();
    l.loanNo = loan.LOAN_NO;
    Cents balance = 0;
    for (const auto& o : others) balance += o.capital + o.costs - o.received - o.discount;
    l.costs = owed - balance;
    l.marker = "**";
    return l;
}

}  // namespace

LoanSummary readLoanSummary(store::Database& db, const std::string& clientId, int loanNo, Progress& progress) {
    LoanSummary s;
    s.config = report_kit::readHeaderConfig(db, s.incomplete);
    store::File<rec::CLIENT> clients(db);
    s.client = findClient(clients, clientId, s.incomplete);

    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    loans.rec.LOAN_TYPE = kShortTerm;
    const store::ReadStatus loanRead = loans.get(rec::LOANS::Key::BY_CLIENT);
    s.incomplete.set(loans.label(), loanRead);
    const bool found = loanRead.found() == store::Found::Row;
    // Without the loan's row the summary's "Loan" lines are not known: nothing more is read.
    if (loanRead.failed()) return s;

    // The "Loan" postings first, then the other transactions; the sort below keeps that
    // order among lines of one date.
    std::vector<SummaryLine> loanLines, otherLines;
    std::vector<rec::TRANSACT> loanRows;
    accounts::LoanLedgerTally ledger;
    store::File<rec::TRANSACT> tra(db);
    tra.clear();
    tra.rec.CLIENT_ID = clientId;
    tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    tra.rec.LOAN_TYPE = kShortTerm;
    std::int64_t read = 0;
    auto st = store::forEachInRange(tra, rec::TRANSACT::Key::BY_CLIENT, 3, [&](const rec::TRANSACT& t) {
        progress.step(0, ++read);
        ledger.see(t, tra.rowId());
        if (t.TYPE == "Loan") {
            if (t.STATUS != "DEL") loanRows.push_back(t);
        } else if (givesTransactionLine(t)) {
            otherLines.push_back(transactionLine(t));
        }
    });
    s.incomplete.set(tra.label(), st);
    // A written-off loan's costs are its charges before the write-off, not the totals the
    // write-off replaced.
    rec::LOANS charged = loans.rec;
    bool kept = false;
    if (found && st)
        s.incomplete.set(rec::ADJKEEP::def().label,
                         accounts::chargedBeforeWriteOff(db, loans.rec, ledger.ledger(), charged, kept));
    for (const auto& t : loanRows) addLoanLines(t, found ? &charged : nullptr, loanLines);
    s.lines = std::move(loanLines);
    s.lines.insert(s.lines.end(), otherLines.begin(), otherLines.end());
    // A written-off loan ends at what it owes by its standing write-off (sign kept: a loan
    // written off in credit ends at its credit).
    if (found && st && accounts::writtenOff(loans.rec, ledger.ledger()))
        s.lines.push_back(
            writeOffLine(loans.rec, accounts::listBalanceCents(loans.rec, ledger.ledger()), s.lines));
    std::stable_sort(s.lines.begin(), s.lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
        if (a.loanNo != b.loanNo) return a.loanNo < b.loanNo;
        if (a.loanType != b.loanType) return a.loanType < b.loanType;
        return a.date < b.date;
    });
    return s;
}

Cents summaryBalance(const LoanSummary& summary) {
    Cents balance = 0;
    for (const auto& l : summary.lines) balance += l.capital + l.costs - l.received - l.discount;
    return balance;
}

report::PageSet loanSummaryPages(const LoanSummary& s, const Session& session, DayNumber runDate,
                                 ClockCount runTime) {
    report::Layout layout;
    layout.company = s.config.NAME.str();
    layout.title = "Client Loan Summary";
    layout.headings = {"T/A " + s.config.TRADING_NAME.str(),
                       "Client Name: " + s.client.SURNAME.str() + ", " + s.client.INITIALS.str(),
                       "Client No: " + s.client.CLIENT_ID.str()};
    layout.columns = {{"Date", 0, 50},
                      {"Type", 55, 50},
                      {"", 105, 50},
                      {"", 157, 16},
                      {"Loan#", 175, 30, report::Align::Right},
                      {"Loans|Capital", 210, 60, report::Align::Right},
                      {"|Costs", 275, 60, report::Align::Right},
                      {"Repayments|Received", 340, 60, report::Align::Right},
                      {"|Discount", 405, 50, report::Align::Right},
                      {"Balance", 460, 65, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = s.config.BRANCH_ID.str();
    report::ReportWriter w(layout);

    Cents capital = 0, costs = 0, received = 0, discount = 0, balance = 0;
    for (const auto& l : s.lines) {
        capital += l.capital;
        costs += l.costs;
        received += l.received;
        discount += l.discount;
        balance += l.capital + l.costs - l.received - l.discount;
        w.detail({report_kit::formatDate(l.date), l.type, l.loanType, l.marker, std::to_string(l.loanNo),
                  report_kit::amountOrBlank(fromCents(l.capital)), report_kit::amountOrBlank(fromCents(l.costs)),
                  report_kit::amountOrBlank(fromCents(l.received)), report_kit::formatAmount(fromCents(l.discount)),
                  report_kit::formatAmount(fromCents(balance))});
    }
    w.total({"TOTALS:", "", "", "", "", report_kit::formatAmount(fromCents(capital)),
             report_kit::formatAmount(fromCents(costs)), report_kit::formatAmount(fromCents(received)),
             report_kit::formatAmount(fromCents(discount)), report_kit::formatAmount(fromCents(balance))});
    report_kit::noteIfIncomplete(w, s.incomplete);
    w.blank();
    for (const char* legend : {"(** - denotes loan written off)", "(# - denotes payment received after write off)",
                               "($ - denotes early settlement)", "(% - denotes Add Hoc correction)",
                               "(!! - denotes penalty interest added))"})
        w.text(legend);
    w.blank();
    for (const char* notice :
         {"Printed without prejudice of rights",
          "The balance indicated on this summary is only applicable if the repayments are not in arrears as set out on the Loan",
          "Application and Agreement. Should any repayments be in arrears, your attention is drawn to Clause 10 - Penalty clause on",
          "the Quotation and Loan Agreement",
          "Penalty interest on repayments in arrears will be charged at the same interest rate as set out in the agreement. All attorney's",
          "or registered debt collectors costs will also be recovered from you. In addition an extra Monthly Fee of R50.00 will be added,",
          "and should a Letter of demand be sent those costs will also be recovered from you."})
        w.text(notice);
    return w.finish();
}

void Print_Loan_Summary(store::Database& db, Session& session, Progress& progress, report::ReportOutput& output) {
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    auto summary = readLoanSummary(db, session.CLIENT_ID, session.LOAN_NO, progress);
    output.preview(loanSummaryPages(summary, session, runDate, runTime), session.PRINT_FLAG);
}

}  // namespace tova::reports
