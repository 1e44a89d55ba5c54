/*
 * Turns loan, ledger and client rows into a CSV return, a fee list kept as both CSV and report
 * pages, and one page set per branch. Queries are prepared once and bound again for each loan or
 * client, and loan balances are summed in whole cents. The branch report also writes: it copies
 * the branch's clients out of a short read transaction, then works loan by loan in units of a
 * write batch. That batch has to be finished before the next section opens its read transaction.
 * Both sections add to one cover record, so the closing totals come last.
 */
#pragma once
// The insurer's returns as plain programs, each in one read transaction unless it writes:
//   - the credit-life return: the loans in key order (the columns it needs), each loan's
//     ledger rows as the range of its key, its client looked up by the client key for a loan
//     that qualifies, the lines written by the project's CSV writer;
//   - the monthly fees: the ledger's rows of the period in key order (the columns it needs; the
//     date tested on the key's entry, so a row outside the period is never read from the table),
//     the loan of an issued fee looked up by its key, the lines written to the file and to the
//     report's pages;
//   - the FSB / NCR report: per branch, the branch's clients by the branch index and each
//     client's loans as the range of its key; in the current section each loan's ledger rows
//     and statement charges read once, inside write batches that let a posting station in,
//     the charged totals brought up to date from them (written only when one changed) and
//     the loan's cover worked out from the same rows; the new section in one read transaction.
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "insurer/credit_life_return.h"
#include "insurer/insurance_information.h"
#include "plain_db.h"
#include "plain_loan_figures.h"
#include "platform/csv_writer.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"

namespace tova::bench::plain {

// The columns of a return file, their widths from the file's record layout.
inline std::vector<CsvColumn> csvColumns(const dict::FileDef& def,
                                         std::initializer_list<std::pair<const char*, const char*>> captions) {
    // Columns keep the order of the captions, and rows written further on as plain lists of cells
    // rely on it. Each name has to be a field of the layout, because its width is read straight
    // from the field found.
    std::vector<CsvColumn> out;
    for (const auto& [name, caption] : captions)
        out.push_back({name, static_cast<std::size_t>(def.field(name)->width), caption});
    return out;
}

// Walks the loans once and puts the cheapest tests first: the term on the loan row, then the
// ledger statuses, and the client lookup last, so a loan already rejected costs no client read.
// Payments, premium and its split are held in cents until the line is formatted.
inline void creditLifeReturn(Db& db, const std::filesystem::path& file, DayNumber today, const std::string& version,
                             const rec::CONFIG& con) {
    constexpr const char* kMoney = "n~R~-_12.2";
    constexpr const char* kLongDate = "d06";
    ReadTransaction snapshot(db);
    const insurer::Period period = insurer::creditLifePeriod(today);
    const DayNumber cutOff = insurer::ageCutOff(today);
    CsvWriter csv(file, csvColumns(rec::CREDIT_LIFE_CSV::def(),
                                   {{"CONTRACTNO", "Contract No"}, {"CLIENTNAME", "Client Name"},
                                    {"CLIENTID", "Client ID"},     {"SALARY", "Salary"},
                                    {"CREDAMT", "Credit Life"},    {"DOB", "Date of Birth"},
                                    {"GENDER", "Gender"},          {"INSPAID", "Premium"},
                                    {"PAYOVER", "Pay Over"},       {"RETAIN", "Retain"},
                                    {"LOANAMT", "Loan Amt"},       {"LOANDATE", "Loan Date"},
                                    {"STATUS", "Status"},          {"TERM", "Term"}}));
    csv.create();
    const std::string name(con.NAME.view());
    // Starting past the end of a string makes substr throw, so a short name yields an empty piece
    // instead. A name of 30 characters gives 25 for the first column and 5 for the second.
    auto sub = [&](std::size_t from, std::size_t count) {
        return from < name.size() ? name.substr(from, count) : std::string();
    };
    // The heading row borrows the detail columns: the period's start sits in CREDAMT, its end in
    // GENDER and the version in LOANDATE. It and the next row go out before the captions.
    csv.write(csv.blankRow()
                  .set("CONTRACTNO", sub(0, 25))
                  .set("CLIENTNAME", sub(25, 25))
                  .set("CLIENTID", "CREDIT LIFE SCHEME")
                  .set("SALARY", "Period")
                  .set("CREDAMT", format(period.start, kLongDate))
                  .set("DOB", "     to     ")
                  .set("GENDER", format(period.end, kLongDate))
                  .set("LOANDATE", version));
    csv.write(csv.blankRow().set("CONTRACTNO", con.SH_NAME.str()).set("CLIENTID", con.BRANCH_ID.str()));
    csv.writeHeader();

    // The four loan columns take positions 0 to 3, so the totals columns start at 4, the offset
    // handed to readLoanTotals. A column added ahead of them has to move that offset.
    Query loans(db, std::string("SELECT CLIENT_ID,LOAN_NO,LOAN_TYPE,LOAN_DATE,") + kLoanTotalsColumns +
                        " FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    Query ledger(db, "SELECT STATUS,TYPE,ZDATE,HIDDEN,CREDIT FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                     "AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
    Query client(db, "SELECT SURNAME,FIRSTNAME,ID_NUMBER,GROSS,ZDOB,GENDER FROM CLIENT WHERE CLIENT_ID=?1 "
                     "ORDER BY _rid LIMIT 1");
    const std::string branch(con.BRANCH_ID.view());
    while (loans.step()) {
        const LoanTotals t = readLoanTotals(loans, 4);
        const double term = t.term;
        // A term of 0 would divide by zero in the premium below; a loan with a term of 1 is left
        // out of the return as well.
        if (term == 1 || term == 0) continue;
        const auto id = loans.t(0);
        const auto no = loans.i(1);
        bool qualifies = true;
        Cents paid = 0;
        ledger.bind(1, id).bind(2, no).bind(3, loans.t(2));
        // The ledger is read to its end even after a row has disqualified the loan, so the query
        // has run out before the next loan binds it. One row with such a status drops the loan,
        // whatever the row's type or date.
        while (ledger.step()) {
            const auto status = ledger.t(0);
            if (status == "BAD" || status == "DEL" || status == "REP" || status == "DIS" || status == "SBX" ||
                status == "XOF")
                qualifies = false;
            // LedgerRow is filled by position as date, type, status, hidden and credit, while this
            // SELECT starts with the status, so the column numbers are deliberately out of
            // sequence.
            const LedgerRow r{static_cast<DayNumber>(ledger.i(2)), ledger.t(1), status, {}, ledger.i(3) != 0,
                              ledger.d(4)};
            // A payment dated after the period's end does not lower the balance reported for the
            // period.
            if (r.type == "Payment" && r.date <= period.end && paymentCounts(r)) paid += cents(r.credit);
        }
        if (!qualifies) continue;
        const Cents outstanding = chargedCents(t) - paid;
        // The premium is one month's share of the insurance, and the pay-over is what remains
        // after the 64 percent retained, so the two parts add up to the premium to the cent.
        // Insurance of 300.00 over 12 months gives 25.00, of which 16.00 is retained and 9.00 paid
        // over.
        const Cents premium = cents(t.insurance / term);
        const Cents retain = cents(fromCents(premium) * 0.64);
        const Cents payOver = premium - retain;
        // A loan whose client row is missing is passed over without a line. The query has then
        // returned no row, so there is nothing to reset.
        if (!client.bind(1, id).step()) continue;
        const auto dob = static_cast<DayNumber>(client.i(4));
        // The client must be born strictly after the cut-off day. A share that comes to no whole
        // cent also fails: 0.03 over 12 months is a premium of 0.
        if (dob > cutOff && outstanding > 0 && premium > 0) {
            const std::string balance = format(fromCents(outstanding), kMoney);
            // The cells follow the column list above by position. The contract number joins
            // branch, client id, the letters ST and the loan number without separators, and the
            // balance fills both CREDAMT and LOANAMT.
            csv.write({branch + std::string(id) + "ST" + plainNumber(static_cast<double>(no)),
                       std::string(client.t(0)) + ", " + std::string(client.t(1)), std::string(client.t(2)),
                       format(client.d(3), kMoney), balance, format(dob, kLongDate), std::string(client.t(5)),
                       format(fromCents(premium), kMoney), format(fromCents(payOver), kMoney),
                       format(fromCents(retain), kMoney), balance, format(static_cast<DayNumber>(loans.i(3)), kLongDate),
                       "Liberty", plainNumber(term)});
        }
        // LIMIT 1 leaves the query standing on its row, so it is reset before the next loan uses
        // it.
        client.reset();
    }
    csv.write(csv.blankRow());
    csv.close();
}

// One pass over the ledger feeds the CSV and the pages together, so both list the same rows in the
// same order and close with the same totals.
inline report::PageSet monthlyFees(Db& db, const std::filesystem::path& file, const insurer::Period& period,
                                   DayNumber runDate, std::int32_t runClock) {
    constexpr const char* kFee = "n_9.2";
    ReadTransaction snapshot(db);
    using report::Align;
    report::Layout layout;
    layout.title = "Monthly Fee";
    layout.headings = {"Selection: " + format(period.start, "d06") + " to " + format(period.end, "d06")};
    layout.columns = {{"Client ID", 0, 80},          {"Loan #", 85, 40, Align::Right},
                      {"Issued|Date", 135, 60},      {"|Mth Fee", 200, 60, Align::Right},
                      {"Received|Date", 275, 60},    {"|Mth Fee", 340, 60, Align::Right}};
    layout.footer = {format(runDate, "d06"), format(runClock, "t01"), "", "", true};
    report::ReportWriter page(layout);
    CsvWriter csv(file, csvColumns(rec::MONTHLY_FEES_CSV::def(),
                                   {{"CLIENTID", "Client ID"},
                                    {"LOAN_NO", "Loan No"},
                                    {"ZDATE1", "Issue Date"},
                                    {"MTH_ISSUE", "Issue Mth Fee"},
                                    {"ZDATE2", "Receive Date"},
                                    {"MTH_REC", "Receive Mth Fee"}}));
    csv.create();
    csv.write({"Monthly Fee", "Start", format(period.start, "d06"), "End", format(period.end, "d06"), ""});
    csv.writeHeader();
    // INDEXED BY makes SQLite refuse the statement when that index cannot serve it, rather than
    // quietly choosing another plan. Dropping or renaming the index therefore breaks this query.
    Query ledger(db, "SELECT ZDATE,STATUS,MTH_FEE,TYPE,CLIENT_ID,LOAN_NO,LOAN_TYPE FROM TRANSACT INDEXED BY "
                     "TRANSACT__BY_CLIENT WHERE ZDATE BETWEEN ?1 AND ?2 ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    ledger.bind(1, static_cast<std::int64_t>(period.start)).bind(2, static_cast<std::int64_t>(period.end));
    Query term(db, "SELECT WRITEOFF_AMOUNT FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 LIMIT 1");
    double issuedTotal = 0, receivedTotal = 0;
    while (ledger.step()) {
        const auto date = static_cast<DayNumber>(ledger.i(0));
        const double fee = ledger.d(2);
        // Written as a negated comparison, the test drops zero and negative fees and also a value
        // that is not a number.
        if (ledger.t(1) == "DEL" || !(fee > 0)) continue;
        const bool issue = ledger.t(3) == "Loan", receipt = ledger.t(3) == "Payment";
        const std::string id(ledger.t(4));
        const int no = static_cast<int>(ledger.i(5));
        double issued = 0, received = 0;
        // The lookup runs for an issue only, since the condition stops at the first false part. A
        // loan row's fee covers the whole term, so it is divided by the loan's months: 120.00 over
        // 6 gives 20.00. A missing loan or a term of 0 leaves the issued amount at 0.
        if (issue && term.bind(1, std::string_view(id)).bind(2, no).bind(3, ledger.t(6)).step()) {
            const double months = term.d(0);
            term.reset();
            if (months != 0) issued = fee / months;
        }
        if (receipt) received = fee;
        // Only the side that applies is filled in the CSV. A row that is neither a loan nor a
        // payment is still listed, with both sides empty.
        csv.write({id, std::to_string(no), issue ? format(date, "d06") : "", issue ? format(issued, kFee) : "",
                   receipt ? format(date, "d06") : "", receipt ? format(received, kFee) : ""});
        page.detail({id, format(no, "n_4"), format(date, "d06"), format(issued, kFee), format(date, "d06"),
                     format(received, kFee)});
        // The unrounded shares are added up, so the total can differ by a cent from the printed
        // lines: three shares of 100.00 over 3 print as 33.33 each but total 100.00.
        issuedTotal += issued;
        receivedTotal += received;
    }
    csv.write({"", "", "", format(issuedTotal, kFee), "", format(receivedTotal, kFee)});
    csv.close();
    page.total({"Total", "", "", format(issuedTotal, kFee), "", format(receivedTotal, kFee)});
    return page.finish();
}

namespace fsb {

// Tested against the loan's own status. DIS is not in this list, although a ledger row with that
// status drops a loan from the credit-life return.
inline bool closedStatus(std::string_view s) { return s == "DEL" || s == "BAD" || s == "REP" || s == "SBX" || s == "XOF"; }

// The six cells follow the four leading cells of a detail or total line, so their order has to
// match the page's columns: sum, monthly and annual for death, then the same for goods.
inline std::vector<std::string> valueCells(const insurer::CoverValues& v) {
    auto money = [](Cents c, const char* picture) { return format(fromCents(c), picture); };
    return {money(v.deathSum, "n_12.2"), money(v.deathMonthly, "n_10.2"), money(v.deathAnnual, "n_10.2"),
            money(v.goodsSum, "n_12.2"), money(v.goodsMonthly, "n_10.2"), money(v.goodsAnnual, "n_10.2")};
}

// Holds its own copies of the text, so the list outlives the query and the read transaction it
// came from.
struct Client {
    std::string id, surname, initials, address;
};

using Loan = LoanRow;

// Keeps its statements, the write batch and the loan buffer for the whole run, so branches are
// worked one at a time. The two sections share the same reading methods and differ in which loans
// they take and in whether they write.
class Report {
public:
    // Session and config are held by reference and have to outlive the report. The pair comparison
    // on loan number and type takes all types of loans numbered above 0, but for loan 0 only types
    // that sort at or after 'Short Term'. The last instalment is the row stored last, not the one
    // with the latest date.
    Report(Db& db, const Session& session, const rec::CONFIG& config)
        : db_(db), session_(session), config_(config), batch_(db),
          clients_(db, "SELECT CLIENT_ID,SURNAME,INITIALS,H_ADDR1,H_ADDR3,H_CODE FROM CLIENT WHERE BRANCH_CODE=?1 "
                       "AND INACTIVE<>1 AND FIRSTNAME<>'CASH SALE' AND SURNAME<>'CASH SALE' "
                       "ORDER BY SURNAME,FIRSTNAME,_rid"),
          loans_(db, "SELECT " + loanRowColumns() +
                         " FROM LOANS WHERE CLIENT_ID=?1 AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') "
                         "AND STATUS<>'DEL' ORDER BY LOAN_NO,LOAN_TYPE,_rid"),
          ledger_(db, "SELECT ZDATE,TYPE,STATUS,HIDDEN,CREDIT FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                      "AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid"),
          charges_(db, "SELECT ZDATE,TYPE,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                       "ORDER BY ZDATE,_rid"),
          lastInstalment_(db, "SELECT ZDATE,AMOUNT,RECEIVED FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                              "AND LOAN_TYPE=?3 ORDER BY _rid DESC LIMIT 1"),
          putTotals_(db, "UPDATE LOANS SET INTCALC=?2,INSCALC=?3,OPTINSCALC=?4,SENT=0,_ver=_ver+1 WHERE _rid=?1") {}

    // Every branch's pages, one after the other.
    std::vector<report::PageSet> run() {
        // The branches are copied out first so that this read transaction has ended before a
        // branch begins its own transactions. An empty session branch selects all of them.
        std::vector<std::pair<std::string, std::string>> branches;
        {
            ReadTransaction snapshot(db_);
            Query q(db_, "SELECT BRANCH_ID,SHORTNAME FROM BRANCH ORDER BY BRANCH_ID,_rid");
            while (q.step())
                if (session_.BRANCH.empty() || q.t(0) == session_.BRANCH) branches.emplace_back(q.t(0), q.t(1));
        }
        std::vector<report::PageSet> out;
        for (const auto& [id, shortName] : branches) out.push_back(branch(id, shortName));
        return out;
    }

private:
    // The report's own page: the plain program differs in how it reads, not in what it prints.
    report::Layout layout(const std::string& shortName) const {
        report::Layout l = insurer::insuranceInformationPage(shortName);
        // The standard footer is taken whole and then its branch id is replaced by the config's,
        // so the order of these two lines matters.
        l.footer = report_kit::standardFooter(session_, session_.today(), session_.clock());
        l.footer.branchId = config_.BRANCH_ID.str();
        return l;
    }
    std::vector<std::string> headings(const char* section) const {
        return {section, "From " + report_kit::formatDate(session_.START_DATE) + " to " +
                             report_kit::formatDate(session_.END_DATE)};
    }

    // Runs the current section, then the new one, then the totals. The cover record is local, so
    // each branch starts its counts afresh.
    report::PageSet branch(const std::string& id, const std::string& shortName) {
        insurer::BranchCover cover;
        report::ReportWriter writer(layout(shortName));
        writer.setHeadings(headings("CURRENT DEBTORS"));
        section(id, true, cover, writer);
        // Lands what the last batch still holds. SQLite does not nest transactions on one
        // connection, so this has to come before the read transaction below.
        batch_.finish();
        writer.newPage();
        writer.setHeadings(headings("NEW BUSINESS FOR THE MONTH"));
        {
            ReadTransaction snapshot(db_);
            section(id, false, cover, writer);
        }
        // The two empty strings keep the caption and the count in their columns ahead of the six
        // value cells. With no values given, the line stops after the count.
        auto line = [&](const char* caption, long count, const insurer::CoverValues* values) {
            std::vector<std::string> cells = {"", caption, "", format(static_cast<double>(count), "n_6")};
            if (values)
                for (auto& v : valueCells(*values)) cells.push_back(std::move(v));
            writer.total(cells);
        };
        writer.blank();
        line("Current Debtors", cover.currentCount, &cover.current);
        line("New Business for the Month", cover.newCount, &cover.newBusiness);
        line("Paid up Accounts for period", cover.paidUpCount, &cover.paidUp);
        line("Total Accounts", cover.totalCount, nullptr);
        writer.newPage();
        return writer.finish();
    }

    // The branch's clients (inside the caller's read transaction).
    std::vector<Client> clientsOf(const std::string& branch) {
        // The whole list is gathered before any loan is read, because the current section must
        // close its read transaction before it writes. The joined address is cut to 90 bytes.
        std::vector<Client> out;
        clients_.bind(1, branch);
        while (clients_.step())
            out.push_back({std::string(clients_.t(0)), std::string(clients_.t(1)), std::string(clients_.t(2)),
                           (std::string(clients_.t(3)) + ", " + std::string(clients_.t(4)) + ", " +
                            report_kit::postalCodeText(clients_.i(5)))
                               .substr(0, 90)});
        return out;
    }

    void readLoans(const std::string& clientId) {
        // The loops over the buffer go by the row count in n_ and not by the vector's size, since
        // the vector is kept between clients.
        loans_.bind(1, std::string_view(clientId));
        n_ = readLoanRows(loans_, loans, [](Loan&) {});
    }

    // The loan's payments that count: all, and those before the period.
    void payments(const std::string& clientId, const Loan& l, Cents& paid, Cents& paidBefore) {
        paid = paidBefore = 0;
        ledger_.bind(1, std::string_view(clientId)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (ledger_.step()) {
            const LedgerRow r{static_cast<DayNumber>(ledger_.i(0)), ledger_.t(1), ledger_.t(2), {}, ledger_.i(3) != 0,
                              ledger_.d(4)};
            if (!paymentCounts(r)) continue;
            paid += cents(r.credit);
            // A payment on the start date itself counts as paid but not as paid before. With a
            // period from 1 March, 100.00 on 28 February and 50.00 on 1 March give 150.00 paid and
            // 100.00 paid before.
            if (r.date < session_.START_DATE) paidBefore += cents(r.credit);
        }
    }

    // The loan's charged totals brought up to date from its statement charges.
    void retotal(const std::string& clientId, Loan& l) {
        RowTally tally;
        charges_.bind(1, std::string_view(clientId)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (charges_.step())
            tally.seeCharge(static_cast<DayNumber>(charges_.i(0)), charges_.t(1), charges_.d(2), l.totals);
        auto& t = l.totals;
        bool changed = false;
        // Stored totals are compared in cents, so noise in a floating-point value causes no write.
        // If INTCALC holds 150.00 and the rows add up to 15250 cents, it becomes 152.50 both in
        // memory and in the table, and the cover is then worked out from the new figure.
        for (auto [total, rows] : {std::pair{&t.intCalc, tally.intCalc}, std::pair{&t.insCalc, tally.insCalc},
                                   std::pair{&t.optInsCalc, tally.optInsCalc}})
            if (cents(*total) != rows) *total = fromCents(rows), changed = true;
        if (!changed) return;
        // The savepoint groups the update inside the batch's transaction; releasing it folds the
        // change into that transaction.
        db_.exec("SAVEPOINT unit");
        putTotals_.bind(1, l.rid).bind(2, t.intCalc).bind(3, t.insCalc).bind(4, t.optInsCalc).run();
        db_.exec("RELEASE unit");
    }

    // Prints one section's loans and adds them to the cover record. The new-business call expects
    // the caller's read transaction to be open, while the current call opens its own and then
    // needs none open.
    void section(const std::string& branchId, bool current, insurer::BranchCover& cover, report::ReportWriter& writer) {
        std::vector<Client> clients;
        if (current) {
            ReadTransaction snapshot(db_);
            clients = clientsOf(branchId);
        } else {
            clients = clientsOf(branchId);
        }
        for (const auto& c : clients) {
            // Checked between clients, when no loan's unit is open, so a batch is not landed
            // halfway through a loan.
            if (current) batch_.landIfDue();
            readLoans(c.id);
            for (std::size_t i = 0; i < n_; ++i) {
                auto& l = loans[i];
                Cents paid = 0, paidBefore = 0;
                // Payments and totals are handled before the loan is tested, so closed loans and
                // loans dated inside the period get their totals refreshed too. The new-business
                // section, which reads the loans again afterwards, builds on those stored totals.
                if (current) {
                    batch_.beginUnit();
                    payments(c.id, l, paid, paidBefore);
                    retotal(c.id, l);
                    batch_.endUnit();
                }
                // For a period of 1 to 31 March, a loan of 28 February is current and one of 1
                // March or 31 March is new. A loan of 1 April belongs to neither section.
                const bool counts = !closedStatus(l.status) &&
                                    (current ? l.date < session_.START_DATE
                                             : l.date >= session_.START_DATE && l.date <= session_.END_DATE);
                if (!counts) continue;
                if (!current) payments(c.id, l, paid, paidBefore);
                const Cents owed = chargedCents(l.totals);
                const auto values = insurer::coverOf(owed, paidBefore, l.purchase);
                bool paidUp = false;
                // A settled loan is placed by its last instalment. For March, one dated 25
                // February leaves the loan out; one dated 20 March and fully received makes it
                // paid up; one dated 10 April keeps it listed but not paid up. Without a schedule
                // row the date stays 0, which falls before the period, so the loan is left out.
                if (owed <= paid) {
                    DayNumber last = 0;
                    Cents amount = 0, received = 0;
                    lastInstalment_.bind(1, std::string_view(c.id)).bind(2, l.no).bind(3, std::string_view(l.type));
                    if (lastInstalment_.step()) {
                        last = static_cast<DayNumber>(lastInstalment_.i(0));
                        amount = cents(lastInstalment_.d(1));
                        received = cents(lastInstalment_.d(2));
                        lastInstalment_.reset();
                    }
                    if (last < session_.START_DATE) continue;
                    paidUp = amount <= received && last <= session_.END_DATE;
                }
                if (paidUp) {
                    // A paid-up loan is added here and again in its own section below, but only
                    // once to the total count. The total is therefore the current and new counts
                    // together, without the paid-up ones.
                    cover.paidUp += values;
                    ++cover.paidUpCount;
                }
                std::vector<std::string> cells = {c.id, c.surname, c.initials, c.address};
                for (auto& v : valueCells(values)) cells.push_back(std::move(v));
                writer.detail(cells);
                (current ? cover.current : cover.newBusiness) += values;
                ++(current ? cover.currentCount : cover.newCount);
                ++cover.totalCount;
            }
        }
    }

    Db& db_;
    const Session& session_;
    const rec::CONFIG& config_;
    WriterBatch batch_;
    // Members are built in the order declared, so the batch and these statements come after the
    // database reference they are given.
    Query clients_, loans_, ledger_, charges_, lastInstalment_, putTotals_;
    std::vector<Loan> loans;   // the client's, kept from client to client
    std::size_t n_ = 0;
};

}  // namespace fsb

// The report object lives only for this call; the page sets returned do not depend on it.
inline std::vector<report::PageSet> fsbNcrReport(Db& db, const Session& session, const rec::CONFIG& config) {
    return fsb::Report(db, session, config).run();
}

}  // namespace tova::bench::plain
