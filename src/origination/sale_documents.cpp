/*
 * Builds the printed documents of a quoted sale from its stored rows: tax invoice, contract,
 * quotation, affordability form and repayment schedule. Each page builder first calls readSale
 * with the session's client and loan number, then does its own reads, and writes its lines from
 * top to bottom. All reads of one document report to the same Sale::failure, which
 * noteIfIncomplete puts on the page just before finish. The Print_ functions build and preview a
 * document when the session's PRINT_FLAG is set, and otherwise return before any read.
 */
#include "origination/sale_documents.h"

#include <cmath>
#include <vector>

#include "core/config_row.h"
#include "dictionary/day_number.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "dictionary/text.h"
#include "origination/instalment_dates.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/file.h"
#include "store/file_failure.h"
#include "store/walk.h"

namespace tova::origination {
namespace {

// The rows every document of the sale reads; a row that is missing stays blank. The first
// read that failed, here or in a document's own reads, is kept in `failure`: the document's
// page then says it could not be read to its end.
struct Sale {
    rec::QLOANS q{};
    rec::CLIENT c{};
    rec::BDETAL lender{};
    std::vector<rec::QSCHED> rows;
    store::FileFailure failure;

    // Rows without an amount are passed over: amounts of 0.00, 450.00 and 450.00 give 450.00. The
    // result is 0 when there are no rows or none has an amount.
    double firstInstalment() const {
        for (const auto& r : rows)
            if (cents(r.AMOUNT) != 0) return r.AMOUNT;
        return 0;
    }
    // First and last mean the order in which readSale's walk delivered the rows; nothing is sorted
    // here. A date of 0 stands for no date, which the callers print as blank.
    DayNumber firstDate() const { return rows.empty() ? 0 : rows.front().ZDATE; }
    DayNumber lastDate() const { return rows.empty() ? 0 : rows.back().ZDATE; }
    double lastInstalment() const { return rows.empty() ? 0 : rows.back().AMOUNT; }
    std::string firstNames() const {
        std::string s(c.FIRSTNAME.view());
        if (!c.MIDDLENAME.blank()) s += " " + c.MIDDLENAME.str();
        return s;
    }
    std::string shortName() const { return c.INITIALS.str() + " " + c.SURNAME.str(); }
    // 0 means the client's salary frequency was not recognised. Each caller has to live with that:
    // regularInstalments returns 0, and the affordability form counts such a client as paying once
    // a month.
    int perMonth() const {
        auto f = salaryFrequency(c.SALARY_FREQUENCY.view());
        return f ? instalmentsPerMonth(*f) : 0;
    }
};

// A get whose row is not there leaves the part blank; one that failed is kept in `failure`
// (its part blank too), and the document then says on its page that it is not whole.
template <class R>
void readRow(store::File<R>& f, typename R::Key key, R& out, store::FileFailure& failure) {
    // The caller clears the record buffer and fills the key fields before the call, as the get
    // looks the row up by them. `out` is assigned only when a row was read, so it must come in
    // blank for a missing row to print as blank.
    const store::ReadStatus st = f.get(key);
    if (st.failed()) failure.set(f.label(), st);
    if (st) out = f.rec;
}

// The first row of a file of one row (the branch details, the configuration).
template <class R>
void readOnlyRow(store::File<R>& f, R& out, store::FileFailure& failure) {
    // The first row is reached by setting the file order and stepping once. If setting the order
    // fails, the step is skipped and that first status is the one recorded.
    store::ReadStatus st = f.setFileOrder();
    if (st) st = f.next();
    if (st.failed()) failure.set(f.label(), st);
    if (st) out = f.rec;
}

// Reads the quotation, the client, the lender's details and the schedule rows, in that order; the
// order decides which failure is kept when several reads fail. A failed read does not stop the
// ones after it, so the document still shows what could be read.
Sale readSale(store::Database& db, const std::string& clientId, int loanNo) {
    Sale s;
    store::File<rec::QLOANS> q(db);
    q.clear();
    q.rec.CLIENT_ID = clientId;
    // The key field takes a 16-bit number, so `loanNo` must lie between -32768 and 32767 to find
    // its own row.
    q.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    q.rec.LOAN_TYPE = kShortTerm;
    readRow(q, rec::QLOANS::Key::BY_CLIENT, s.q, s.failure);
    store::File<rec::CLIENT> c(db);
    c.clear();
    c.rec.CLIENT_ID = clientId;
    readRow(c, rec::CLIENT::Key::BY_CLIENT, s.c, s.failure);
    store::File<rec::BDETAL> b(db);
    readOnlyRow(b, s.lender, s.failure);
    store::File<rec::QSCHED> r(db);
    r.clear();
    r.rec.CLIENT_ID = clientId;
    r.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    r.rec.LOAN_TYPE = kShortTerm;
    // The 3 goes with the three key fields filled above, client, loan number and loan type, which
    // keeps the walk inside one loan. Each row is copied into the vector because the file's record
    // buffer is reused for the next one.
    s.failure.set(r.label(), store::forEachInRange(r, rec::QSCHED::Key::BY_CLIENT, 3,
                                                   [&](const rec::QSCHED& row) { s.rows.push_back(row); }));
    return s;
}

// For figures that may be absent: an amount of 0 cents gives an empty text, so item() prints its
// label alone. Totals and charges that must show a zero build their "R " text directly instead.
std::string moneyOrBlank(double amount) { return cents(amount) == 0 ? "" : "R " + report_kit::formatAmount(amount); }
// Day number 0 is "no date" throughout these documents and must not reach the formatter as if it
// were a day.
std::string date(DayNumber d) { return d == 0 ? "" : report_kit::formatDate(d); }

// The settings the documents share. Page numbers are off here; the affordability form and the
// repayment schedule switch them on and add the branch to the footer before they construct their
// writer.
report::Layout documentLayout(const Session& s, const std::string& title) {
    report::Layout layout;
    layout.title = title;
    layout.fontSize = 9;
    layout.lineHeight = 12;
    layout.footer.date = report_kit::formatDate(s.today());
    layout.footer.time = report_kit::formatTime(s.clock());
    layout.footer.version = s.VERSION;
    layout.footer.pageNumber = false;
    return layout;
}

// A label and its value on one line.
void item(report::ReportWriter& w, const std::string& label, const std::string& value, bool bold = false) {
    // An empty value prints the label without the separating blank.
    w.text(value.empty() ? label : label + " " + value, bold);
}

// Indexed by month number less one, so month 1 is "January"; the order of the names must not
// change.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Returns the receipt number of the last deposit that still counts. Each matching row overwrites
// the one before, so with deposits 101, 102 and 103 in key order, and 103 marked "DEL", the result
// is 102. Without a match it is empty. The key is filled from the quotation row in `s`, so
// readSale has to come first.
std::string lastDepositReceipt(store::Database& db, const Sale& s, store::FileFailure& failure) {
    store::File<rec::TRANSACT> t(db);
    t.clear();
    t.rec.CLIENT_ID = s.q.CLIENT_ID.view();
    t.rec.LOAN_NO = s.q.LOAN_NO;
    t.rec.LOAN_TYPE = kShortTerm;
    std::string receipt;
    failure.set(t.label(), store::forEachInRange(t, rec::TRANSACT::Key::BY_CLIENT, 3, [&](const rec::TRANSACT& row) {
        // Rows with status "DEL" or "JNL" do not count as deposits received.
        if (row.TYPE == "Deposit" && !(row.STATUS == "DEL") && !(row.STATUS == "JNL")) receipt = row.RECEIPT_NO.str();
    }));
    return receipt;
}

// Gives the address as exactly four texts, which lets the invoice take entry 0 and loop over the
// rest without checking the size.
std::vector<std::string> invoiceAddress(const rec::CLIENT& c) {
    struct Lines {
        std::string a, b, c;
        int code;
    };
    // The first line alone decides which address is used: the H_ lines, else the P_ lines, else
    // the W_ lines. A set whose first line is blank is passed over even when its other lines are
    // filled, and the W_ set is taken untested, so it may be blank. The postal code always comes
    // from the same set as the lines.
    Lines l = !c.H_ADDR1.blank()   ? Lines{c.H_ADDR1.str(), c.H_ADDR2.str(), c.H_ADDR3.str(), c.H_CODE}
              : !c.P_ADDR1.blank() ? Lines{c.P_ADDR1.str(), c.P_ADDR2.str(), c.P_ADDR3.str(), c.P_CODE}
                                   : Lines{c.W_ADDR1.str(), c.W_ADDR2.str(), c.W_ADDR3.str(), c.W_CODE};
    // The code prints as the clerk knows it, with its four digits ("0002").
    const std::string code = report_kit::postalCodeText(l.code);
    // When the second line is blank the others close up and the empty entry goes last: "1 Oak
    // Street", "", "Town" and code 2 become "1 Oak Street", "Town", "0002", "".
    if (!l.b.empty()) return {l.a, l.b, l.c, code};
    return {l.a, l.c, code, ""};
}

// Counts the instalments printed as "amount x count". The last one is left out because the invoice
// shows it on its own as LAST PAYMENT. A term of 12 months gives 11 when paid monthly and 12 x 2 -
// 1 = 23 when paid twice a month.
int regularInstalments(const Sale& s) {
    // The term in months is read from WRITEOFF_AMOUNT; the cast drops any fraction.
    const int term = static_cast<int>(s.q.WRITEOFF_AMOUNT);
    const int k = s.perMonth();
    if (k == 0) return 0;
    // A single monthly instalment is both the first and the last; it is counted as 1, so the terms
    // line does not read "x 0".
    if (k == 1) return term - 1 == 0 ? 1 : term - 1;
    return term * k - 1;
}

// The tax invoice's page; a sale's contract (terms given) takes its date and its terms from
// the issued loan and its schedule instead of the quotation's.
report::PageSet invoicePages(store::Database& db, const Session& session, const std::string& datePicture,
                             const ContractTerms* terms) {
    Sale s = readSale(db, session.CLIENT_ID, session.LOAN_NO);
    const auto& q = s.q;
    // This search adds its own failure to the sale's, so an unread deposit also marks the page as
    // incomplete. The number is used twice: on the REC line and on the "Less Receipt" line.
    const std::string receipt = lastDepositReceipt(db, s, s.failure);
    report::ReportWriter w(documentLayout(session, "TAX INVOICE"));
    const DayNumber saleDate = terms ? terms->saleDate : q.LOAN_DATE;
    // The first three characters of the client's id are printed as the branch. A shorter or blank
    // id is no error, as substr from position 0 takes what there is.
    item(w, "BRANCH", s.c.CLIENT_ID.str().substr(0, 3));
    item(w, "INVOICE No", q.INVNO.str());
    item(w, "DATE", saleDate == 0 ? "" : format(saleDate, datePicture));
    item(w, "ACCOUNT", s.c.CLIENT_ID.str() + " " + std::to_string(q.LOAN_NO));
    item(w, "ID NUMBER", s.c.ID_NUMBER.str());
    item(w, "SURNAME", s.c.SURNAME.str());
    item(w, "FIRST NAMES", s.firstNames());
    item(w, "REC", receipt);
    const auto address = invoiceAddress(s.c);
    item(w, "ADDRESS", address[0]);
    // The continuation lines carry nine blanks, the width of "ADDRESS" and its separator rounded
    // up by one. An empty last entry still prints a line, so the address always takes the same
    // height.
    for (std::size_t i = 1; i < address.size(); ++i) w.text("         " + address[i]);
    w.blank();
    // Every sub-total is kept in cents, so the printed figures add up on paper.
    std::int64_t total = cents(q.PURCHASE);
    item(w, "DESCRIPTION", q.SALES_DESCRIP.str());
    item(w, "PRICE", "R " + report_kit::formatAmount(q.PURCHASE));
    // A line that adds `added` cents to the total, and the running total printed under it.
    auto addLine = [&](const char* label, const std::string& shown, std::int64_t added) {
        // `total` is captured by reference, so the order of the addLine calls sets every running
        // total printed. The helper does not compare `shown` with `added`; each call has to pass
        // the same figure in both.
        item(w, label, shown);
        total += added;
        w.text("R " + report_kit::formatAmount(fromCents(total)));
    };
    addLine("Handling Fee", "R " + report_kit::formatAmount(q.HAND_FEE), cents(q.HAND_FEE));
    const double deposit = q.DEPOSIT + q.CASHDEP;
    // The deposit is shown as a positive figure but added as a negative one. With a price of
    // 1000.00, a handling fee of 50.00 and deposits of 100.00 the running totals read 1050.00 and
    // then 950.00.
    addLine("Less Receipt", receipt + "  " + ("R " + report_kit::formatAmount(deposit)), -cents(deposit));
    addLine("Interest @",
            report_kit::formatAmount(q.INTEREST_RATE) + " % per annum  " +
                ("R " + report_kit::formatAmount(q.INTEREST_AMOUNT)),
            cents(q.INTEREST_AMOUNT));
    addLine("Credit Life", "R " + report_kit::formatAmount(q.INSURANCE_AMOUNT), cents(q.INSURANCE_AMOUNT));
    addLine("Initiation Fee", "R " + report_kit::formatAmount(q.INIT_FEE), cents(q.INIT_FEE));
    // The service fees the schedule collects month by month belong to what the client pays.
    addLine("Monthly Service Fee", "R " + report_kit::formatAmount(q.MTH_FEE), cents(q.MTH_FEE));
    addLine("Optional Insurance", "R " + report_kit::formatAmount(q.OPT_INS), cents(q.OPT_INS));
    // VAT is added by hand instead of through addLine, because the bold Total follows at once and
    // a running total in between would print the same figure twice.
    item(w, "VAT", "R " + report_kit::formatAmount(q.VAT));
    total += cents(q.VAT);
    item(w, "Total", "R " + report_kit::formatAmount(fromCents(total)), true);
    w.blank();
    auto pictured = [&](DayNumber d) { return d == 0 ? std::string() : format(d, datePicture); };
    // The issued loan's own count is used when the contract terms carry one; otherwise the count
    // is worked out from the quotation's term and the client's salary frequency.
    const int count = terms && terms->instalments ? *terms->instalments : regularInstalments(s);
    item(w, "TERMS",
         "R " + report_kit::formatAmount(terms ? terms->instalment : s.firstInstalment()) + " x " +
             std::to_string(count) +
             " MONTHS  Date of deductions 1st: " + pictured(terms ? terms->firstDate : s.firstDate()));
    item(w, "LAST PAYMENT",
         "R " + report_kit::formatAmount(s.lastInstalment()) +
             " Last: " + pictured(terms ? terms->lastDate : s.lastDate()));
    w.blank();
    w.text(s.lender.BUS_NAME.str(), true);
    item(w, "TAX INVOICE VAT No", s.lender.VAT_REG.str());
    w.blank();
    w.text("SALESPERSON ______________________________");
    item(w, "CUSTOMER", s.shortName());
    w.text("SIGNATURE ______________________________");
    // Has to follow the last read of the document, since a failure recorded after this point would
    // not show on the page.
    report_kit::noteIfIncomplete(w, s.failure);
    return w.finish();
}

}  // namespace

// Null terms select the quotation's own date, instalment and dates of deduction.
report::PageSet taxInvoicePages(store::Database& db, const Session& session, const std::string& datePicture) {
    return invoicePages(db, session, datePicture, nullptr);
}

// The contract has a fixed date picture, while the tax invoice takes its picture from the caller.
// `terms` is passed by address and is needed only for the length of the call.
report::PageSet contractPages(store::Database& db, const Session& session, const ContractTerms& terms) {
    return invoicePages(db, session, "@d06", &terms);
}

// The flag is tested before the pages are built, so a session that does not print costs no file
// reads. The same flag is then handed on to the preview.
void Print_Tax_Invoice(store::Database& db, const Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return;
    output.preview(taxInvoicePages(db, session), session.PRINT_FLAG);
}

namespace {

// The lender's representative named on the agreement.
rec::BUSERS representative(store::Database& db, const Session& session, const Sale& s, store::FileFailure& failure) {
    // The agreement names the user logged in, unless QUOTE_FLAG is 1: then it names the user
    // recorded on the loan's "Loan" transaction.
    std::string user = session.LOGPROG;
    if (session.QUOTE_FLAG == 1) {
        // Emptied before the search so that, if no "Loan" row turns up, the agreement names nobody
        // and not the user who happens to be logged in.
        user.clear();
        store::File<rec::TRANSACT> t(db);
        t.clear();
        t.rec.CLIENT_ID = s.q.CLIENT_ID.view();
        t.rec.LOAN_NO = s.q.LOAN_NO;
        t.rec.LOAN_TYPE = kShortTerm;
        // The walk stops at the first "Loan" row, so a later one cannot replace the user found.
        failure.set(t.label(), store::forEachInRange(t, rec::TRANSACT::Key::BY_CLIENT, 2, [&](const rec::TRANSACT& row) {
            if (!(row.TYPE == "Loan")) return store::Walk::Next;
            user = row.X_ID.str();
            return store::Walk::Stop;
        }));
    }
    store::File<rec::BUSERS> users(db);
    users.clear();
    // Copied from the cleared buffer, this is the blank record returned when there is no user name
    // or no row for it. The caller tells the two outcomes apart by a blank USERNAME.
    rec::BUSERS found = users.rec;
    if (user.empty()) return found;
    users.rec.USERNAME = user;
    readRow(users, rec::BUSERS::Key::KEYUSERNAME, found, failure);
    return found;
}

// Headings and texts alternate, and quotationPages steps through them two at a time, so every
// heading needs a text, even an empty one. Neighbouring literals without a comma join into one
// text; a comma lost or added there would shift all the pairs after it. The headings of clauses 12
// and 19 are also compared word for word in quotationPages and must be changed in both places.
const char* const kClauses[] = {
    "9. Early Settlement:", "The Borrower may settle the loan at any time by paying the amount then outstanding.",
    "10. Proposed loan agreement:", "This quotation is binding on the Lender for five business days, during which "
                                    "the Borrower may consider it.",
    "11. Interest rate:", "The interest rate stated above is fixed for the term of the loan.",
    "12. Settlement of loan:", "Instalments are paid on the dates above from the account below.",
    "13. Penalty clause:", "Arrears carry penalty interest of 5% and a registered-letter fee of R33.93 + VAT.",
    "14. Lender's right to terminate agreement:", "The Lender may end the agreement when the Borrower is in default, "
                                                  "charging a default service fee of R50.00 + VAT per month.",
    "15. Marketing option:", "The Borrower may refuse to receive marketing material from the Lender.",
    "16. Document provided and available:", "A copy of this agreement is given to the Borrower.",
    "17. Conditions, rights and obligations:", "The parties' rights are those of the National Credit Act.",
    "18. Account statements:", "A statement is provided every third month free of charge, and otherwise at "
                               "R3.50 per page.",
    "19. Administration and other Orders:", "",
    "20. Dispute resolution:", "Disputes may be referred to the National Credit Regulator or an ombud.",
    "21. Cession:", "The Lender may cede its rights under this agreement.",
    "22. Registration:", "The loan is registered with the National Loans Register.",
};

}  // namespace

// Sets out the quotation in three parts, each started on a new page: the parties with the numbered
// cost lines, the clauses, and the signatures with the declaration and the item slip.
report::PageSet quotationPages(store::Database& db, const Session& session) {
    Sale s = readSale(db, session.CLIENT_ID, session.LOAN_NO);
    const auto& q = s.q;
    const auto& b = s.lender;
    report::ReportWriter w(documentLayout(session, b.BUS_NAME.str()));
    w.text("QUOTATION & PRE LOAN AGREEMENT", true);
    item(w, "NCR Reg. No.:", b.NCR_REG.str());
    item(w, "Email address:", b.EMAIL.str());
    std::string lenderAddress;
    // Blank parts are skipped and the comma is put in only once something stands before it: "1
    // Main Road", "" and "Town" give "1 Main Road, Town".
    for (const auto* part : {&b.PHYS1, &b.PHYS2, &b.PHYS3})
        if (!part->blank()) lenderAddress += (lenderAddress.empty() ? "" : ", ") + part->str();
    lenderAddress += (lenderAddress.empty() ? "" : ", ") + b.CODE.str();
    item(w, "[The Lender]", lenderAddress);
    item(w, "Telephone:", b.TELEPHONE.str() + "   Fax: " + b.FAX.str());
    item(w, "SURNAME [Mr. / Mrs. / Ms.]:", s.c.SURNAME.str() + "   [The Borrower]");
    item(w, "FIRST NAMES:", s.firstNames());
    item(w, "ID Number:", s.c.ID_NUMBER.str() + "   Tel. No.: " + s.c.PHONE_HOME.str() +
                              "   Tel. No (W).: " + s.c.PHONE_WORK.str());
    item(w, "ADDRESS", s.c.W_ADDR1.str());
    w.text("        " + s.c.W_ADDR2.str());
    w.text("        " + s.c.W_ADDR3.str() + "   Postal Code: " + report_kit::postalCodeText(s.c.W_CODE));
    item(w, "Client ID", s.c.CLIENT_ID.str() + "   Loan # " + std::to_string(q.LOAN_NO));
    w.blank();

    const int term = static_cast<int>(q.WRITEOFF_AMOUNT);
    const double vatOnFees = roundCents((q.INIT_FEE + q.MTH_FEE) * session.VAT_RATE / 100);
    item(w, "1.1 LOAN AMOUNT", "R " + report_kit::formatAmount(q.LOAN_GRANTED));
    // All instalments are counted, the last one included, unlike regularInstalments: 12 months at
    // two a month print 24.
    item(w, "1.2 Number of Installments", std::to_string(term * s.perMonth()));
    item(w, "1.3 Installment Amount", "R " + report_kit::formatAmount(s.firstInstalment()));
    item(w, "1.4 Installments payable", s.c.SALARY_FREQUENCY.str());
    item(w, "1.5 Date first", date(s.firstDate()));
    item(w, "1.6 Date last", date(s.lastDate()));
    // The rate is compared in hundredths, so 500 stands for a rate of 5.00. A rate of exactly 5.00
    // or 0.00 prints the label alone, while 5.01 is printed.
    const bool showRate = !(cents(q.INTEREST_RATE) == 500 || cents(q.INTEREST_RATE) == 0);
    item(w, "Annual Interest Rate of Unsecured Loan", showRate ? report_kit::formatAmount(q.INTEREST_RATE) + " %" : "");
    item(w, "2.1 Amount of Interest charged", "R " + report_kit::formatAmount(q.INTEREST_AMOUNT));
    item(w, "2.2 Initiation Fee", "R " + report_kit::formatAmount(q.INIT_FEE));
    item(w, "2.3 Total Monthly Service Fee", "R " + report_kit::formatAmount(q.MTH_FEE));
    item(w, "2.4 Value Added Tax on Initiation Fee and Monthly Service Fee",
         "R " + report_kit::formatAmount(vatOnFees));
    // Each part is turned into cents before adding, so the sum agrees with the lines printed above
    // it: 1200.00 + 100.00 + 300.00 + 60.00 gives 1660.00.
    item(w, "2.5 RAND VALUE OF TOTAL CHARGE OF CREDIT [2.1 to 2.4]",
         "R " + report_kit::formatAmount(
                    fromCents(cents(q.INTEREST_AMOUNT) + cents(q.INIT_FEE) + cents(q.MTH_FEE) + cents(vatOnFees))));
    item(w, "3. Credit Life Insurance", "R " + report_kit::formatAmount(q.INSURANCE_AMOUNT));
    item(w, "4. Optional Insurance", "R " + report_kit::formatAmount(q.OPT_INS));
    item(w, "5. Handling Fee", "R " + report_kit::formatAmount(q.HAND_FEE));
    item(w, "6. VAT", "R " + report_kit::formatAmount(q.VAT));
    item(w, "7. GRAND TOTAL REPAYABLE [1.1 + 2.1 + 2.2 + 2.3 + 3 + 4 + 5 + 6]",
         "R " + report_kit::formatAmount(fromCents(cents(q.LOAN_GRANTED) + cents(q.INTEREST_AMOUNT) +
                                                   cents(q.INIT_FEE) + cents(q.MTH_FEE) + cents(q.INSURANCE_AMOUNT) +
                                                   cents(q.VAT) + cents(q.OPT_INS) + cents(q.HAND_FEE))),
         true);

    w.newPage();
    // `i` stands on a heading and `i + 1` on its text; the bound keeps both inside the array.
    for (std::size_t i = 0; i + 1 < std::size(kClauses); i += 2) {
        w.text(kClauses[i], true);
        // Wrapping the heading in a string_view compares the characters; comparing the two
        // pointers would compare addresses.
        if (std::string_view(kClauses[i]) == "12. Settlement of loan:") {
            w.text(kClauses[i + 1]);
            item(w, "Account Holder:", s.shortName());
            w.text("Account Number: ____________________  User Code: ________");
            w.text("Bank: ____________________  Branch Code: ________");
        } else if (std::string_view(kClauses[i]) == "19. Administration and other Orders:") {
            // The text kept in kClauses for this clause is empty because the sentence needs a
            // figure of this loan: 15% of the amount granted, so 2000.00 gives R 300.00.
            w.text("The Borrower consents to an emoluments attachment order of " +
                   ("R " + report_kit::formatAmount(roundCents(q.LOAN_GRANTED * 0.15))) +
                   " should the Borrower default.");
        } else {
            w.text(kClauses[i + 1]);
        }
    }

    w.newPage();
    // The town is taken from the third line of the lender's physical address, cut to 20
    // characters.
    const std::string town = b.PHYS3.str().substr(0, 20);
    // Each piece of the date is tested on its own. A quotation without a date leaves gaps in the
    // sentence, and kMonths is not indexed with a month taken from day number 0. The one text
    // serves both signature blocks.
    const std::string signedAt = "Signed at " + town + " on this " + (q.LOAN_DATE ? std::to_string(dayOf(q.LOAN_DATE)) : std::string()) +
                                 " day of " + (q.LOAN_DATE ? kMonths[monthOf(q.LOAN_DATE) - 1] : std::string()) +
                                 " " + (q.LOAN_DATE ? std::to_string(yearOf(q.LOAN_DATE)) : std::string());
    // Looked up before the closing note is written, so a failure here is still reported on this
    // document.
    const rec::BUSERS rep = representative(db, session, s, s.failure);
    w.text("CONDITIONS ACCEPTED BY BORROWER", true);
    w.text(signedAt);
    w.text(s.shortName() + "   " + s.c.ID_NUMBER.str());
    w.text("BORROWER");
    w.text("WITNESS ____________________   WITNESS ____________________");
    w.blank();
    w.text("CONDITIONS ACCEPTED BY LENDER", true);
    w.text(signedAt);
    std::string repName;
    // A blank USERNAME means no user was found, and the name stays empty. Otherwise it is two
    // initials and the surname: "Jane", "Ruth" and "Doe" print as "JR Doe".
    if (!rep.USERNAME.blank())
        repName = rep.NAME1.str().substr(0, 1) + rep.NAME2.str().substr(0, 1) + " " + rep.SURNAME.str();
    w.text(repName + "   " + rep.IDNUMBER.str());
    w.text("LENDER");
    w.text("WITNESS ____________________   WITNESS ____________________");
    w.blank();
    w.text("DECLARATION:", true);
    w.text("I declare that the information I have given is true and complete.");
    w.text("I have received a copy of this quotation and understand its costs.");
    w.text("I can afford the instalment after my living expenses.");
    w.text("I am not under debt review or administration.");
    w.text("I consent to the Lender's enquiries at the credit bureaux.");
    w.blank();
    w.text("- - - - - - - - - - - - - - - - Cut here - - - - - - - - - - - - - - - -");
    w.text("Complimentary Item Slip: Braai", true);
    // The same line is printed twice, once for each half of the slip.
    for (int half = 0; half < 2; ++half)
        w.text("Date " + report_kit::formatDate(session.today()) + "  Time " + report_kit::formatTime(session.clock()) +
               "  Client No " + s.c.CLIENT_ID.str() + "  Sale No " + std::to_string(q.LOAN_NO));
    report_kit::noteIfIncomplete(w, s.failure);
    return w.finish();
}

void Print_Quotation(store::Database& db, const Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return;
    output.preview(quotationPages(db, session), session.PRINT_FLAG);
}

namespace {

// Ties a printed letter and label to the figure of the AFFACT record it shows, so the form's
// income and expense lines are a table and not a row of separate calls.
struct IncomeLine {
    const char* letter;
    const char* label;
    // A pointer to a member: it names the field without a record, and affordabilityPages applies
    // it to the record it has read.
    double rec::AFFACT::*field;
};

// The lines print in this order, not by letter, which is why X stands before S. The totals D, S
// and T are stored figures like the others; adding a line here prints it but does not change them.
const IncomeLine kIncomeLines[] = {
    {"A", "Basic monthly salary as on Payslip", &rec::AFFACT::A_TOT},
    {"B", "Regular allowances/bonusses/overtime (Monthly)", &rec::AFFACT::B_TOT},
    {"C", "Spouse's Salary", &rec::AFFACT::C_TOT},
    {"D", "Total Income [A]", &rec::AFFACT::D_TOT},
    {"E", "Micro - and other loans", &rec::AFFACT::E_TOT},
    {"F", "Municipal Services", &rec::AFFACT::F_TOT},
    {"G", "Maintenance Payments", &rec::AFFACT::G_TOT},
    {"H", "Provision for Groceries", &rec::AFFACT::H_TOT},
    {"I", "Provision for Transport", &rec::AFFACT::I_TOT},
    {"J", "Provision for Housing", &rec::AFFACT::J_TOT},
    {"K", "Provision for Clothing", &rec::AFFACT::K_TOT},
    {"L", "Hire Purchase Instalments", &rec::AFFACT::L_TOT},
    {"M", "Insurance Premiums", &rec::AFFACT::M_TOT},
    {"N", "Telephone / Cell Phone", &rec::AFFACT::N_TOT},
    {"O", "Pocket money", &rec::AFFACT::O_TOT},
    {"P", "School Fees", &rec::AFFACT::P_TOT},
    {"Q", "Medical", &rec::AFFACT::Q_TOT},
    {"R", "Other", &rec::AFFACT::R_TOT},
    {"X", "Credit Card", &rec::AFFACT::X_TOT},
    {"S", "Total Expenses [B]", &rec::AFFACT::S_TOT},
    {"T", "Disposable Income [A] - [B]", &rec::AFFACT::T_TOT},
};

}  // namespace

// The session is not const here because the user's full name is written back to it. The form joins
// the sale's rows with the AFFACT row of the same loan, the logged-in user and the configuration.
report::PageSet affordabilityPages(store::Database& db, Session& session) {
    Sale s = readSale(db, session.CLIENT_ID, session.LOAN_NO);
    store::File<rec::AFFACT> af(db);
    af.clear();
    af.rec.CLIENT_ID = session.CLIENT_ID;
    af.rec.LOAN_NO = static_cast<std::int16_t>(session.LOAN_NO);
    af.rec.LOAN_TYPE = kShortTerm;
    rec::AFFACT a{};
    readRow(af, rec::AFFACT::Key::BY_CLIENT, a, s.failure);
    store::File<rec::BUSERS> users(db);
    users.clear();
    users.rec.USERNAME = session.LOGPROG;
    rec::BUSERS user{};
    readRow(users, rec::BUSERS::Key::KEYUSERNAME, user, s.failure);
    // Remains in the session after the pages are built; the "Username" line further down reads it
    // from there.
    session.USENAM = user.NAME1.str() + " " + user.NAME2.str() + " " + user.SURNAME.str();
    rec::CONFIG config{};
    // This read does not go through readRow, so its failure is recorded by hand under the file's
    // name.
    if (auto st = core::readConfig(db, config); st.failed()) s.failure.set("CONFIG", st);

    report::Layout layout = documentLayout(session, "Debtors Financial Circumstances");
    layout.footer.branchId = config.BRANCH_ID.str();
    layout.footer.pageNumber = true;
    report::ReportWriter w(layout);
    const std::string clientName = s.c.INITIALS.str() + " " + s.c.SURNAME.str();
    item(w, "Client Name", clientName);
    item(w, "ID Number", s.c.ID_NUMBER.str());
    // The joined text of client, loan number and loan type is cut to 25 characters, so a long
    // client id shortens the loan type first.
    item(w, "Account Number", (std::string(clip(session.CLIENT_ID)) + " " + std::to_string(session.LOAN_NO) + " " +
                               session.LOAN_TYPE).substr(0, 25));
    item(w, "Enquiry No", a.NLR_REG.str());
    item(w, "Payslip Date", date(a.PAYSLIP_DATE) + "  " + a.REMARKS.str());
    // A figure of zero prints as its letter and label only, so the form keeps the same lines for
    // every client.
    for (const auto& l : kIncomeLines)
        w.text(std::string(l.letter) + " " + l.label + " " + moneyOrBlank(a.*(l.field)));
    w.blank();
    w.text("Affordability Calculation & Quotation", true);
    w.text("Loan Details", true);
    // Credit-life insurance of a client up to 65 years old.
    const bool insurable = s.c.ZDOB != 0 && session.today() - s.c.ZDOB <= 23741.25;
    // The age limit above is 65 x 365.25 = 23741.25 days, and a client without a date of birth
    // does not count as insurable. A T_TOT of 10000.00 gives 10000 / 1000 x 2.56 = 25.60, plus 5,
    // so 30.60. For the others the 0 prints as a blank.
    const double insurance = insurable ? roundCents(a.T_TOT / 1000 * 2.56) + 5 : 0;
    // The instalment quoted, and its monthly equivalent against the disposable income.
    const double instalment = s.firstInstalment();
    // Two instalments of 500.00 a month weigh as 1000.00. The lower bound of 1 matters when the
    // salary frequency is not recognised: a factor of 0 would make the instalment vanish from the
    // balance below.
    const double monthly = instalment * std::max(s.perMonth(), 1);
    item(w, "Insurance", moneyOrBlank(insurance));
    item(w, "Term", std::to_string(a.TERM));
    item(w, "Interest Rate", report_kit::formatAmount(a.INT_RATE) + " %");
    item(w, "Loan Amount", moneyOrBlank(a.LOAN_AMOUNT));
    item(w, "Installment", moneyOrBlank(instalment));
    // Subtracted in cents and printed even when it is zero: a disposable income of 3000.00 less
    // 1000.00 a month leaves 2000.00.
    item(w, "Balance of Disposable Income",
         "R " + report_kit::formatAmount(fromCents(cents(a.T_TOT) - cents(monthly))));
    w.blank();
    w.text("Other Income and Expenditure", true);
    item(w, "Spouse", moneyOrBlank(a.SPOUSE_NET));
    item(w, "Other", moneyOrBlank(a.OTHER_NET));
    item(w, "Rent/Boarding", moneyOrBlank(a.RENT));
    item(w, "Maintenance", moneyOrBlank(a.MAINTENANCE));
    item(w, "Municipal", moneyOrBlank(a.MUNICIPAL));
    item(w, "Food (Total)", moneyOrBlank(a.FOOD));
    item(w, "School Fees", moneyOrBlank(a.SCHOOL_FEES));
    item(w, "Transport/Petrol", moneyOrBlank(a.TRANSPORT));
    item(w, "Medical", moneyOrBlank(a.MEDICAL));
    item(w, "Other", moneyOrBlank(a.OTHER_1));
    // The total is the stored one; it is not added up from the lines above.
    item(w, "Total", moneyOrBlank(a.V_TOT));
    w.blank();
    w.text("Documents Submitted and Attached", true);
    item(w, "Copy of ID", a.COPY_ID.str());
    item(w, "Copy of Payslip", a.COPY_PAYSLIP.str());
    item(w, "2 Months Bank Statements", a.BANK_STAT.str());
    item(w, "Copy of Spouse Payslip", a.COPY_SPOUSE.str());
    item(w, "Loan Status (Applicants Details)", a.LS_APPLICANT.str());
    item(w, "Loan Status (Total Household Details)", a.LS_TOT_HOUSE.str());
    w.text(a.REMARKS.str());
    w.blank();
    w.text("I declare that after paying the instalment above I shall have sufficient means for my living expenses.");
    w.text("Borrower : __________________________");
    w.text(clientName + "   " + s.c.ID_NUMBER.str());
    w.blank();
    w.text("I completed this form from the documents supplied by the client, the NLR and the CCA.");
    item(w, "Username :", session.USENAM);
    w.text("On behalf of " + s.lender.BUS_NAME.str() + "  __________________________");
    item(w, "Date :", report_kit::formatDate(session.today()) + "   Time : " + report_kit::formatTime(session.clock()));
    w.text("Name : ____________________   Signature : ____________________");
    report_kit::noteIfIncomplete(w, s.failure);
    return w.finish();
}

// When the flag is not set the session's USENAM also stays as it was, since only the page builder
// fills it.
void Print_Affordability(store::Database& db, Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return;
    output.preview(affordabilityPages(db, session), session.PRINT_FLAG);
}

// Prints one line per schedule row under a heading with the loan's value, costs and balance. The
// sums are kept in cents, so no rounding builds up from row to row.
report::PageSet quoteSchedulePages(store::Database& db, const Session& session) {
    Sale s = readSale(db, session.CLIENT_ID, session.LOAN_NO);
    const auto& q = s.q;
    // The loan value holds every component the schedule collects, so the balance reaches 0
    // once every instalment is received.
    const std::int64_t value = cents(q.LOAN_GRANTED) + cents(q.INTEREST_AMOUNT) + cents(q.INSURANCE_AMOUNT) +
                               cents(q.MTH_FEE) + cents(q.VAT) + cents(q.INIT_FEE) + cents(q.DIVERSE_COSTS) +
                               cents(q.OPT_INS) + cents(q.HAND_FEE);
    // A part of the value above, shown beside it in the heading. The amount granted, the optional
    // insurance and the handling fee are in the value but not in these costs.
    const std::int64_t costs = cents(q.INIT_FEE) + cents(q.INTEREST_AMOUNT) + cents(q.INSURANCE_AMOUNT) +
                               cents(q.MTH_FEE) + cents(q.VAT) + cents(q.DIVERSE_COSTS);
    rec::CONFIG config{};
    if (auto st = core::readConfig(db, config); st.failed()) s.failure.set("CONFIG", st);
    // Money actually received, used for the balance in the heading. The Balance column below falls
    // by the instalments due instead, paid or not: with a value of 1200.00, three instalments of
    // 400.00 and one of them received, the heading says 800.00 and the column runs 800.00, 400.00,
    // 0.00.
    std::int64_t received = 0;
    for (const auto& r : s.rows) received += cents(r.RECEIVED);

    report::Layout layout = documentLayout(session, "Repayment Schedule");
    layout.footer.branchId = config.BRANCH_ID.str();
    layout.footer.pageNumber = true;
    layout.headings = {
        "Client No: " + q.CLIENT_ID.str() + "   Loan No: " + std::to_string(q.LOAN_NO),
        "Client Name: " + (s.c.SURNAME.str() + ", " + s.c.INITIALS.str()).substr(0, 25),
        "Loan Date: " + date(q.LOAN_DATE),
        "Loan Value: " + ("R " + report_kit::formatAmount(fromCents(value))) +
            "   Loan Costs: " + ("R " + report_kit::formatAmount(fromCents(costs))),
        "Balance: " + ("R " + report_kit::formatAmount(fromCents(value - received))),
    };
    // The five columns stand in the order of the five cells given to w.detail below; a change to
    // one needs the same change to the other.
    layout.columns = {{"Date to Pay", 0, 80}, {"Amount to Pay", 90, 80, report::Align::Right},
                      {"Date Paid", 190, 80}, {"Amount Paid", 280, 80, report::Align::Right},
                      {"Balance", 370, 80, report::Align::Right}};
    report::ReportWriter w(layout);
    std::int64_t owing = value;
    for (const auto& r : s.rows) {
        // Subtracted before the line is written, so each row shows what is left after its own
        // instalment.
        owing -= cents(r.AMOUNT);
        // A row without a payment has no paid date and no amount received, and both cells stay
        // blank.
        w.detail({date(r.ZDATE), "R " + report_kit::formatAmount(r.AMOUNT), date(r.PAID_DATE), moneyOrBlank(r.RECEIVED),
                  "R " + report_kit::formatAmount(fromCents(owing))});
    }
    report_kit::noteIfIncomplete(w, s.failure);
    return w.finish();
}

void Print_Quote_Schedule(store::Database& db, const Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return;
    output.preview(quoteSchedulePages(db, session), session.PRINT_FLAG);
}

}  // namespace tova::origination
