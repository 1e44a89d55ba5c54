/*
 * Prints lists of loans that fail a consistency test, and a sales listing grouped by branch. The
 * five checks share one driver, runLoanCheck: a row of the table in checks() sets the walk order,
 * the lookups, the columns and the cells, while loanFailsCheck decides whether a loan is printed.
 * The driver bundles the loan with its looked-up records in a CheckedLoan, which goes first to the
 * test and then to the row's cell function. runSales works differently: it gathers its loans,
 * sorts them by branch and then prints. Both runs read under a snapshot, note a failed read on the
 * report, and give no pages when the user stops them.
 */
#include "reports/loan_checks.h"

#include <algorithm>
#include <vector>

#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "reports/book_reading.h"
#include "platform/busy_bar.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

using Cells = std::vector<std::string>;

// A column by caption and width; the columns are laid out left to right from these.
struct ColumnSpec {
    const char* caption;
    double width;
    report::Align align = report::Align::Left;
};

// A column starts where the one before it ends, plus a gap of 4. Widths 70, 40, 60 and 70 give the
// positions 0, 74, 118 and 182, so changing one width moves the columns to its right.
std::vector<report::Column> laidOut(std::initializer_list<ColumnSpec> specs) {
    std::vector<report::Column> columns;
    double x = 0;
    for (const auto& s : specs) {
        columns.push_back({s.caption, x, s.width, s.align});
        x += s.width + 4;
    }
    return columns;
}

constexpr auto kRight = report::Align::Right;

// Shared by the VAT and insurance checks. The cash sales check and the sales report name their own
// statuses, so a change to this set does not reach them.
bool writtenOffOrDeleted(const rec::LOANS& l) { return statusIn(l.STATUS.view(), kLoanOutOfBook); }

std::string loanNo(const rec::LOANS& l) { return std::to_string(l.LOAN_NO); }

// One checking report: what it reads and how, which loans it prints, and how.
struct CheckDef {
    LoanCheck check;
    const char* procedure;
    const char* title;
    const char* progressText;
    bool fileOrder;    // the file's record order; otherwise LOA:BY_CLIENT
    bool busyBar;      // a busy bar; otherwise a bar over the number of loans
    bool withClient;   // reads the loan's client
    // Must be set for a check whose cells read c.quote, as the pointer stays null otherwise.
    bool withQuote;    // reads the loan's quotation, and passes over loans without one
    bool withAddress;  // the configuration's address under the title
    std::vector<report::Column> columns;
    // Gives one row's texts in the order of `columns`; a column added there needs its cell here.
    Cells (*cells)(const CheckedLoan&);
};

// The table is built on the first call and then kept, so the references and text pointers that
// defOf and its callers hand out stay valid between calls.
const std::vector<CheckDef>& checks() {
    static const std::vector<CheckDef> table = {
        {LoanCheck::VatErrors, "Print_VAT_Errors", "VAT ERRORS", "Printing VAT Errors, please wait ...", false, true,
         true, false, true,
         laidOut({{"Account No", 60}, {"Seq #", 30, kRight}, {"First Name", 106}, {"Surname", 132},
                  {"Existing VAT", 70, kRight}, {"New Calculated VAT", 92, kRight}}),
         [](const CheckedLoan& c) -> Cells {
             // The last cell calls the same function with the same rate as the test in
             // loanFailsCheck, so the row shows the very figure the stored VAT was compared with.
             return {c.loan.CLIENT_ID.str(), loanNo(c.loan), c.client.FIRSTNAME.str(), c.client.SURNAME.str(),
                     report_kit::formatAmount(c.loan.VAT), report_kit::formatAmount(fromCents(accounts::feeVatCents(c.loan, c.vatRate)))};
         }},
        {LoanCheck::PossibleCashSales, "Print_Possible_Cash_Sales", "Possible Cash Sales",
         "Printing Loan Errors, please wait ...", false, false, false, false, false,
         laidOut({{"Client Ref #", 70}, {"Loan No", 40, kRight}, {"Date", 60}, {"Sale", 70, kRight}}),
         [](const CheckedLoan& c) -> Cells {
             return {c.loan.CLIENT_ID.str(), loanNo(c.loan), report_kit::formatDate(c.loan.LOAN_DATE),
                     report_kit::formatAmount(c.loan.PURCHASE)};
         }},
        {LoanCheck::LoanErrors, "Print_Loan_Errors", "Loan Errors", "Printing Loan Errors, please wait ...", true,
         false, false, false, false, laidOut({{"Client Ref #", 70}, {"Loan No", 40, kRight}}),
         [](const CheckedLoan& c) -> Cells { return {c.loan.CLIENT_ID.str(), loanNo(c.loan)}; }},
        {LoanCheck::InsuranceErrors, "Print_Insurance_Errors", "Insurance Errors",
         "Printing Insurance Errors, please wait ...", true, false, false, false, false,
         laidOut({{"Client Ref #", 60}, {"", 24, kRight}, {"Date", 52}, {"", 24}, {"Ins 1602", 56, kRight},
                  {"Ins Calc", 56, kRight}, {"Ins Amount", 56, kRight}, {"Opt 1602", 56, kRight},
                  {"Opt Calc", 56, kRight}, {"Opt Amount", 56, kRight}}),
         [](const CheckedLoan& c) -> Cells {
             const auto& l = c.loan;
             return {l.CLIENT_ID.str(),         loanNo(l),
                     report_kit::formatDate(l.LOAN_DATE),   l.STATUS.str(),
                     report_kit::formatAmount(l.INS1602),   report_kit::formatAmount(l.INSCALC),
                     report_kit::formatAmount(l.INSURANCE_AMOUNT), report_kit::formatAmount(l.OPTINS1602),
                     report_kit::formatAmount(l.OPTINSCALC), report_kit::formatAmount(l.OPT_INS)};
         }},
        {LoanCheck::QLoanErrors, "Print_QLoan_Errors", "QLoan / Loan Errors", "Printing Loan Errors, please wait ...",
         false, false, false, true, false,
         laidOut({{"Client Ref #", 60}, {"Loan No", 38, kRight}, {"Date", 52}, {"Purchase Price|QLoan", 70, kRight},
                  {"|Loan", 70, kRight}, {"Loan Granted|QLoan", 70, kRight}, {"|Loan", 70, kRight}}),
         [](const CheckedLoan& c) -> Cells {
             // The quotation is used without a null test because a row is made only after
             // loanFailsCheck returned true, which for this check requires a quotation.
             return {c.loan.CLIENT_ID.str(),        loanNo(c.loan),
                     report_kit::formatDate(c.loan.LOAN_DATE),  report_kit::formatAmount(c.quote->PURCHASE),
                     report_kit::formatAmount(c.loan.PURCHASE), report_kit::formatAmount(c.quote->LOAN_GRANTED),
                     report_kit::formatAmount(c.loan.LOAN_GRANTED)};
         }},
    };
    return table;
}

// A check without a table row falls back to the first row, so a new LoanCheck value needs its own
// row to get its own title, columns and cells.
const CheckDef& defOf(LoanCheck check) {
    for (const auto& d : checks())
        if (d.check == check) return d;
    return checks().front();
}

// Fills in what the checks and the sales report have in common; the title, columns and any
// headings are left to the caller, which must set them before it creates the writer.
report::Layout layoutOf(const rec::CONFIG& config, const Session& session, DayNumber runDate, ClockCount runTime) {
    report::Layout layout;
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    return layout;
}

}  // namespace

// Works on the passed records alone, without reading a file. Amounts are converted to cents before
// they are compared, not compared as stored.
bool loanFailsCheck(LoanCheck check, const CheckedLoan& c) {
    const auto& l = c.loan;
    switch (check) {
        case LoanCheck::VatErrors:
            return !writtenOffOrDeleted(l) && cents(l.VAT) != accounts::feeVatCents(l, c.vatRate);
        case LoanCheck::PossibleCashSales:
            // All the conditions must hold together. A loan granted at 1000.00 with a handling fee
            // of 50.00, repaid 1050.00 on its own date at rate 0, is listed because 100000 + 5000
            // equals 105000 cents. The nonzero test keeps out loans with nothing granted, which
            // would otherwise match when fee and repayment are both zero.
            return !statusIn(l.STATUS.view(), {"BAD", "DEL"}) && cents(l.LOAN_GRANTED) != 0 &&
                   l.LOAN_DATE == l.REPAY_DATE && l.INTEREST_RATE == 0 &&
                   cents(l.LOAN_GRANTED) + cents(l.HAND_FEE) == cents(l.AMOUNT_REPAID);
        case LoanCheck::LoanErrors:
            // Status plays no part here, so deleted and written-off loans are listed too.
            return l.LOAN_NO == 0 && cents(l.LOAN_GRANTED) == 0;
        case LoanCheck::InsuranceErrors: {
            if (writtenOffOrDeleted(l)) return false;
            const auto charged = accounts::chargedToDate(l);
            // One of the two insurances falling short is enough. Equality passes: a contract
            // amount of 120.00 against 120.00 charged is not listed, against 120.01 it is.
            return cents(l.INSURANCE_AMOUNT) < charged[accounts::Part::Insurance] ||
                   cents(l.OPT_INS) < charged[accounts::Part::OptIns];
        }
        case LoanCheck::QLoanErrors:
            return c.quote && (cents(l.LOAN_GRANTED) != cents(c.quote->LOAN_GRANTED) ||
                               cents(l.PURCHASE) != cents(c.quote->PURCHASE));
    }
    return false;
}

std::string_view loanCheckProcedure(LoanCheck check) { return defOf(check).procedure; }
std::string_view loanCheckProgressText(LoanCheck check) { return defOf(check).progressText; }

std::optional<report::PageSet> runLoanCheck(LoanCheck check, store::Database& db, Session& session,
                                            Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    const CheckDef& def = defOf(check);
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    // A read that fails ends the list there; its page says so.
    store::FileFailure incomplete;
    const rec::CONFIG config = report_kit::readHeaderConfig(db, incomplete);
    // The VAT check weighs every loan at the configured rate: without it no loan is checked.
    const bool checkable = check != LoanCheck::VatErrors || !incomplete.failed();
    // The rate is put into the session because the walk below takes it from there for each
    // CheckedLoan; the session keeps it after the run.
    if (check == LoanCheck::VatErrors && checkable) session.VAT_RATE = config.VATRATE;

    report::Layout layout = layoutOf(config, session, runDate, runTime);
    layout.title = def.title;
    if (def.withAddress) layout.company = report_kit::headerAddress(config);
    layout.columns = def.columns;
    report::ReportWriter writer(layout);

    store::File<rec::LOANS> loans(db);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::QLOANS> quotes(db);
    BusyBar busy(progress);
    // Both progress displays exist, but the walk steps just the one the table row selects; the
    // loan count is not asked for when the busy bar is used.
    ProgressCounter counter(progress, def.busyBar ? 0 : loans.count());
    loans.clear();
    const rec::CLIENT noClient{};
    bool stopped = false;
    auto each = [&](const rec::LOANS& loan) {
        if (!(def.busyBar ? busy.step() : counter.step())) {
            stopped = true;
            return store::Walk::Stop;
        }
        rec::CLIENT client = def.withClient ? findClient(clients, loan.CLIENT_ID.view(), incomplete) : noClient;
        const rec::QLOANS* quote = nullptr;
        if (def.withQuote) {
            const bool found = findQuote(quotes, loan, incomplete);
            // The failure is tested before `found`, so that a quotation that could not be read
            // ends the list instead of passing for a loan without one.
            if (incomplete.failed()) return store::Walk::Stop;
            if (!found) return store::Walk::Next;
            // Points into the file's own record buffer, which the next lookup reuses, so it must
            // not be kept beyond this loan.
            quote = &quotes.rec;
        }
        CheckedLoan checked{loan, client, quote, session.VAT_RATE};
        if (loanFailsCheck(check, checked)) writer.detail(def.cells(checked));
        return incomplete.failed() ? store::Walk::Stop : store::Walk::Next;
    };
    if (checkable) {
        store::Status st = def.fileOrder ? store::forEachInFileOrder(loans, each)
                                         : store::forEach(loans, rec::LOANS::Key::BY_CLIENT, each);
        incomplete.set(loans.label(), st);
    }
    // Leaves before finish(), so the rows already written are dropped and the caller can tell a
    // stopped run from an empty list.
    if (stopped) return std::nullopt;
    report_kit::noteIfIncomplete(writer, incomplete);
    return writer.finish();
}

// A run date of 17 March gives 1 March to 17 March; on the first of a month both ends are the same
// day.
std::pair<DayNumber, DayNumber> salesPeriod(DayNumber runDate) {
    return {dayNumber(yearOf(runDate), monthOf(runDate), 1), runDate};
}

namespace {

struct SaleEntry {
    DayNumber date = 0;
    double purExcl = 0;
    double purchase = 0;
    // The branch comes from the client record, not from the loan.
    std::string branch;
};

}  // namespace

std::optional<report::PageSet> runSales(store::Database& db, Session& session, Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    // A read that fails ends the list there; its last page says so.
    store::FileFailure incomplete;
    const rec::CONFIG config = report_kit::readHeaderConfig(db, incomplete);
    const DayNumber start = session.START_DATE, end = session.END_DATE;

    std::vector<SaleEntry> entries;
    {
        store::File<rec::LOANS> loans(db);
        store::File<rec::CLIENT> clients(db);
        BusyBar busy(progress);
        bool stopped = false;
        auto st = store::forEach(loans, rec::LOANS::Key::BY_CLIENT, [&](const rec::LOANS& l) {
            if (!busy.step()) {
                stopped = true;
                return store::Walk::Stop;
            }
            // Both ends of the period are included. Filtering before the client lookup spares a
            // read for loans that are not listed.
            if (l.LOAN_DATE < start || l.LOAN_DATE > end || statusIn(l.STATUS.view(), {"BAD", "DEL"}))
                return store::Walk::Next;
            const rec::CLIENT client = findClient(clients, l.CLIENT_ID.view(), incomplete);
            // A loan whose client could not be read is left out, since its branch is unknown, and
            // the list ends before it.
            if (incomplete.failed()) return store::Walk::Stop;
            // Takes the VAT out of the inclusive price at the session's rate and rounds per sale:
            // at 15, a price of 100.00 gives 100 / 115 * 100 = 86.96. The totals add these rounded
            // figures, so they agree with the printed lines.
            entries.push_back({l.LOAN_DATE, roundCents(l.PURCHASE / (session.VAT_RATE + 100) * 100), l.PURCHASE,
                               client.BRANCH_CODE.str()});
            return store::Walk::Next;
        });
        if (stopped) return std::nullopt;
        incomplete.set(loans.label(), st);
    }
    // The page breaks below rely on the entries of a branch standing together. The stable sort
    // keeps the loans of a branch in the client order of the walk.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SaleEntry& a, const SaleEntry& b) { return a.branch < b.branch; });

    report::Layout layout = layoutOf(config, session, runDate, runTime);
    layout.title = "SALES";
    layout.headings = {"Period: " + report_kit::formatDate(start) + " to " + report_kit::formatDate(end)};
    layout.columns = laidOut({{"Date", 60}, {"Purchase Price (Excl)", 100, kRight}, {"Purchase Price (Incl)", 100, kRight}});
    report::ReportWriter writer(layout);
    CentSum branchExcl, branchIncl, grandExcl, grandIncl;
    std::string previous;
    // Marks that a line has been written. `previous` cannot show this by being empty, because
    // without the flag the first named branch would be preceded by an empty total and a page
    // break.
    bool printed = false;
    // Reads `previous` and the branch sums as they stand when it is called, so it has to run
    // before they are reset or moved on to the next branch.
    auto branchTotal = [&] {
        writer.total(
            {previous, report_kit::amountOrBlank(branchExcl.amount()), report_kit::formatAmount(branchIncl.amount())});
    };
    for (const auto& e : entries) {
        // For the branches A, A, B the third entry prints A's total, starts a page and clears the
        // branch sums; the grand sums run on.
        if (printed && e.branch != previous) {
            branchTotal();
            writer.newPage();
            branchExcl = {};
            branchIncl = {};
        }
        writer.detail({report_kit::formatDate(e.date), report_kit::amountOrBlank(e.purExcl),
                       report_kit::formatAmount(e.purchase)});
        branchExcl += e.purExcl;
        branchIncl += e.purchase;
        grandExcl += e.purExcl;
        grandIncl += e.purchase;
        previous = e.branch;
        printed = true;
    }
    // The loop closes a branch when another one begins, so the last branch is closed here. With no
    // entries this still writes a total line, without a branch name.
    branchTotal();
    writer.total({"Grand Total", report_kit::formatAmount(grandExcl.amount()), report_kit::formatAmount(grandIncl.amount())});
    report_kit::noteIfIncomplete(writer, incomplete);
    return writer.finish();
}

}  // namespace tova::reports
