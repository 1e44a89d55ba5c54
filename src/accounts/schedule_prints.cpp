/*
 * Builds the pages of a loan's repayment schedule in memory, from the client, the loan and its
 * instalments. The session's key selects the records, and all reads are finished before the first
 * line is laid out. The loan then goes through chargedBeforeWriteOff() and schedulePrintFigures()
 * to give the header amounts, while the instalments become the detail lines. The kind of print
 * affects just two things: those figures and the source of the balance column. Missing client,
 * loan or configuration rows leave blanks, whereas a failed read ends the print.
 */
#include "accounts/schedule_prints.h"

#include <vector>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

using report_kit::formatAmount;
using report_kit::formatDate;

// Joins two labelled values into one heading line, with four spaces between them.
std::string pair(const char* label, const std::string& value, const char* label2, const std::string& value2) {
    return std::string(label) + " " + value + "    " + label2 + " " + value2;
}

}  // namespace

// A cancel returns false without touching `error`, so pass it in empty to tell a cancel from a
// failed read. `pages` is assigned only on success.
bool schedulePrintPages(store::Database& db, const Session& s, SchedulePrintKind kind, Progress& progress,
                        report::PageSet& pages, std::string& error) {
    const LoanKey key{s.CLIENT_ID, s.LOAN_NO, s.LOAN_TYPE};
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = s.CLIENT_ID;
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); !st && st.code != store::Err::NotFound) {
        error = client.label() + ": " + st.text;
        return false;
    } else if (!st) {
        // The buffer still holds the key that was looked for; clearing it lets the print go on
        // with a blank client, whose name then comes out as just the comma.
        client.clear();
    }
    store::File<rec::LOANS> loan(db);
    keyTo(loan, key);
    if (auto st = loan.get(rec::LOANS::Key::BY_CLIENT); !st && st.code != store::Err::NotFound) {
        error = loan.label() + ": " + st.text;
        return false;
    } else if (!st) {
        // As with the client, a loan that is not found goes on as a cleared row, and the header
        // figures are worked out from that.
        loan.clear();
    }
    std::vector<rec::SCHEDULE> lines;
    store::File<rec::SCHEDULE> schedule(db);
    if (auto st = forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, key,
                                 [&](const rec::SCHEDULE& r) { lines.push_back(r); });
        !st) {
        error = schedule.label() + ": " + st.text;
        return false;
    }

    // Chooses both the header figures and the balance column, so the two stay matched to the same
    // print.
    const bool repay = kind == SchedulePrintKind::RepaySchedule;
    // A written-off loan is valued at its charges before the write-off, not the totals the
    // write-off replaced.
    rec::LOANS charged;
    if (auto st = chargedBeforeWriteOff(db, loan.rec, charged); !st) {
        error = "TRANSACT: " + st.text;
        return false;
    }
    const auto figures = schedulePrintFigures(charged, repay);
    // The company's address heads the print; an empty configuration file leaves it blank.
    rec::CONFIG config;
    const auto configRead = core::readConfig(db, config);
    if (configRead.failed()) {
        error = rec::CONFIG::def().label + ": " + configRead.text;
        return false;
    }
    report::Layout layout;
    if (configRead.found() == store::Found::Row) layout.company = report_kit::headerAddressWithoutBlanks(config);
    layout.title = "Repayment Schedule";
    const std::string name = std::string(client.rec.SURNAME.view()) + ", " + std::string(client.rec.INITIALS.view());
    layout.headings = {pair("Client No:", s.CLIENT_ID, "Loan No:", std::to_string(s.LOAN_NO)),
                       pair("Client Name:", name, "Loan Type:", s.LOAN_TYPE),
                       pair("Loan Date:", report_kit::formatDate(loan.rec.LOAN_DATE),
                            "Loan Value:", report_kit::formatAmount(fromCents(figures.loanValue))),
                       pair("Loan Costs:", report_kit::formatAmount(fromCents(figures.loanCosts)),
                            "Balance:", report_kit::formatAmount(fromCents(figures.balance)))};
    layout.columns = {{"Date to Pay", 0, 80},
                      {"Amount to Pay", 90, 90, report::Align::Right},
                      {"Date Paid", 200, 80},
                      {"Amount Paid", 290, 90, report::Align::Right},
                      {"Balance", 390, 100, report::Align::Right}};
    layout.footer = report_kit::standardFooter(s, s.today(), s.clock());
    report::ReportWriter w(layout);

    ProgressCounter counter(progress, static_cast<std::int64_t>(lines.size()));
    std::int64_t running = 0;
    for (const auto& r : lines) {
        if (!counter.step()) return false;
        // Summed in cents so that no rounding builds up over the lines. Instalments of 500.00 with
        // 500.00, 200.00 and 0.00 received give balances of 0.00, 300.00 and 800.00.
        running += cents(r.AMOUNT) - cents(r.RECEIVED);
        const std::int64_t balance = repay ? running : cents(r.RUNNING_TOTAL);
        // The cells must follow the order of layout.columns. A PAID_DATE of 0 means no payment
        // date and prints as blank.
        w.detail({report_kit::formatDate(r.ZDATE), report_kit::formatAmount(r.AMOUNT),
                  r.PAID_DATE ? report_kit::formatDate(r.PAID_DATE) : std::string{},
                  report_kit::amountOrBlank(r.RECEIVED), report_kit::formatAmount(fromCents(balance))});
    }
    pages = w.finish();
    return true;
}

}  // namespace tova::accounts
