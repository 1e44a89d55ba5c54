/*
 * Lays out a prepared loan statement as report pages and sends them to preview. Print_Statement
 * has prepareStatement fill a Statement first, and that step writes: it cleans up and re-totals
 * the loan. The page builder then reads that Statement without touching the store, so it needs one
 * that is already prepared. Its amounts come in two forms, record fields formatted as they are and
 * int64 cents that must pass through fromCents.
 */
#include "accounts/statement_report.h"

#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

using report_kit::formatAmount;
using report_kit::formatDate;

// Puts four spaces between items. A blank value still prints its label, so the line is non-empty
// after the first item and the separator test holds for the rest.
std::string join(std::initializer_list<std::pair<const char*, std::string>> items) {
    std::string line;
    for (const auto& [label, value] : items) {
        if (!line.empty()) line += "    ";
        line += std::string(label) + " " + value;
    }
    return line;
}

// The client's home address as the head prints it: the lines and the postal code (four
// digits), blank parts left out.
std::string homeAddress(const rec::CLIENT& c) {
    return report_kit::joinAddress({c.H_ADDR1.view(), c.H_ADDR2.view(), c.H_ADDR3.view(),
                                    report_kit::postalCodeText(c.H_CODE)});
}

// The cut to 30 characters counts the comma and space, so a 28-character surname leaves no room
// for initials.
std::string clientName(const rec::CLIENT& c) {
    return (std::string(c.SURNAME.view()) + ", " + std::string(c.INITIALS.view())).substr(0, 30);
}

}  // namespace

// `date` is only printed in the head. The amounts due were worked out against session.today()
// during preparation, so passing another day does not move them.
report::PageSet statementPages(const Statement& s, const std::string& letterhead, DayNumber date) {
    const auto& l = s.loan;
    // The charges as the lines take them: a written-off loan's as they stood before its
    // write-off, not the totals the write-off replaced. Price, deposit and term are the loan's.
    const auto& charged = s.charged;
    const auto& c = s.client;
    const auto& b = s.branch;
    report::Layout layout;
    layout.company = letterhead;
    // The detail and total rows below fill these columns by position, six cells each; a column
    // added or moved here needs the same change in both.
    layout.columns = {{"Date", 0, 60},
                      {"Type", 65, 110},
                      {"Reference", 180, 90},
                      {"Debit", 275, 70, report::Align::Right},
                      {"Credit", 350, 70, report::Align::Right},
                      {"Balance", 425, 80, report::Align::Right}};
    layout.footer.pageNumber = true;
    report::ReportWriter w(layout);

    w.text(join({{"Tel:", std::string(b.TEL.view())}, {"Fax:", std::string(b.FAX.view())}, {"Invoice #:", std::string(l.INVNO.view())}}));
    w.text(clientName(c), true);
    w.text(join({{"Address:", homeAddress(c)}}));
    w.text(join({{"Branch:", std::string(b.SHORTNAME.view())}, {"Date:", report_kit::formatDate(date)}}));
    w.text(join({{"Account No:", std::string(c.CLIENT_ID.view())}, {"Loan No:", std::to_string(l.LOAN_NO)}}));
    w.text(join({{"Date of Invoice", report_kit::formatDate(l.LOAN_DATE)},
                 {"Purchase Price", report_kit::formatAmount(l.PURCHASE)},
                 {"Deposit", report_kit::formatAmount(l.DEPOSIT)}}));
    // Term is read from WRITEOFF_AMOUNT, and the cast drops any fraction.
    w.text(join({{"Finance Charges", report_kit::formatAmount(charged.INTEREST_AMOUNT)},
                 {"Life Insurance", report_kit::formatAmount(charged.INSURANCE_AMOUNT)},
                 {"Funeral Policy", report_kit::formatAmount(charged.OPT_INS)},
                 {"Term", std::to_string(static_cast<long long>(l.WRITEOFF_AMOUNT))}}));
    // These come from the first and last schedule rows; a loan without rows keeps the zero dates
    // and amounts.
    w.text(join({{"1st Installment Date", report_kit::formatDate(s.firstInstallmentDate)},
                 {"Installment", report_kit::formatAmount(fromCents(s.installment))},
                 {"Last Installment Date", report_kit::formatDate(s.lastInstallmentDate)},
                 {"Final Installment", report_kit::formatAmount(fromCents(s.finalInstallment))}}));
    w.text(join({{"Initiation Fee (Excl)", report_kit::formatAmount(charged.INIT_FEE)},
                 {"Handling Fee (Excl)", report_kit::formatAmount(charged.HAND_FEE)},
                 {"VAT", report_kit::formatAmount(charged.VAT)},
                 {"Monthly Fee (Excl)", report_kit::formatAmount(charged.MTH_FEE)}}));
    w.text(join({{"Now Due", report_kit::formatAmount(fromCents(s.nowDue))},
                 {"Penalty Interest", report_kit::formatAmount(fromCents(s.penaltyInterest))},
                 {"Arrears", report_kit::formatAmount(fromCents(s.arrears))},
                 {"Balance", report_kit::formatAmount(fromCents(s.balance))}}));
    w.text(std::string(l.SALES_DESCRIP.view()));
    w.blank();
    w.text("Opening Balance: " + report_kit::formatAmount(fromCents(s.opening)) +
           "    (Purchase Price + Handling Fee + Initiation Fee)");

    // Starts from the opening and takes the lines in their sorted order, so the last row ends at
    // s.balance. In cents, opening 100000, a debit of 5000 and a credit of 20000 show 1050.00,
    // then 850.00.
    std::int64_t running = s.opening;
    for (const auto& line : s.lines) {
        running += line.debit - line.credit;
        // Debit and credit columns are blank when 0.
        w.detail({report_kit::formatDate(line.date), line.type, line.reference,
                  report_kit::amountOrBlank(fromCents(line.debit)), report_kit::amountOrBlank(fromCents(line.credit)),
                  report_kit::formatAmount(fromCents(running))});
    }
    // The totals cover the lines only. The opening is not in them, so debits less credits differ
    // from the balance by that amount.
    w.total({"TOTALS:", "", "", report_kit::formatAmount(fromCents(s.totalDebit)),
             report_kit::formatAmount(fromCents(s.totalCredit)), ""});
    return w.finish();
}

report::PageSet statementPages(const Session& session, const Statement& s) {
    return statementPages(s, s.letterhead, session.today());
}

void showStatement(const Session& session, const Statement& s, report::ReportOutput& output) {
    output.preview(statementPages(session, s), true);
}

core::Result<> Print_Statement(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                               report::ReportOutput& output) {
    Statement s;
    // A refused or failed preparation goes back to the caller unchanged and no pages are shown;
    // the user has already had its message.
    if (auto prepared = prepareStatement(db, session, prompter, progress, s); !prepared) return prepared;
    showStatement(session, s, output);
    return core::Result<>::done();
}

}  // namespace tova::accounts
