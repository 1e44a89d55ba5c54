#include "insurer/credit_life_return.h"

#include <algorithm>
#include <chrono>

#include "accounts/loan_account.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "dictionary/status_sets.h"
#include "insurer/return_money.h"
#include "platform/csv_writer.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::insurer {
namespace {

constexpr const char* kLongDate = "d06";

std::vector<CsvColumn> columns() {
    const std::pair<const char*, const char*> captions[] = {
        {"CONTRACTNO", "Contract No"}, {"CLIENTNAME", "Client Name"}, {"CLIENTID", "Client ID"},
        {"SALARY", "Salary"},          {"CREDAMT", "Credit Life"},   {"DOB", "Date of Birth"},
        {"GENDER", "Gender"},          {"INSPAID", "Premium"},       {"PAYOVER", "Pay Over"},
        {"RETAIN", "Retain"},          {"LOANAMT", "Loan Amt"},      {"LOANDATE", "Loan Date"},
        {"STATUS", "Status"},          {"TERM", "Term"}};
    std::vector<CsvColumn> out;
    const auto& def = rec::CREDIT_LIFE_CSV::def();
    for (const auto& [name, caption] : captions)
        out.push_back({name, static_cast<std::size_t>(def.field(name)->width), caption});
    return out;
}

// A transaction status that takes the loan out of the return (written off, deleted, ...).
bool disqualifies(std::string_view status) { return statusIn(status, kOutOfCreditLifeReturn); }

struct LoanScan {
    bool qualifies = true;
    Cents paid = 0;
};

// Walks the loan's own transactions (client, number and type): any disqualifying status
// anywhere, and the payments that count up to the period's end.
store::Status scanTransactions(store::File<rec::TRANSACT>& tra, const rec::LOANS& loan, DayNumber end,
                               LoanScan& scan) {
    tra.clear();
    tra.rec.CLIENT_ID = loan.CLIENT_ID;
    tra.rec.LOAN_NO = loan.LOAN_NO;
    tra.rec.LOAN_TYPE = loan.LOAN_TYPE;
    store::Status st = tra.setRange(rec::TRANSACT::Key::BY_CLIENT, 3);
    while (st && (st = tra.next()) && tra.rec.CLIENT_ID == loan.CLIENT_ID.view() && tra.rec.LOAN_NO == loan.LOAN_NO &&
           tra.rec.LOAN_TYPE == loan.LOAN_TYPE.view()) {
        if (disqualifies(tra.rec.STATUS.view())) scan.qualifies = false;
        if (tra.rec.TYPE == "Payment" && tra.rec.ZDATE <= end && paymentCounts(tra.rec))
            scan.paid += cents(tra.rec.CREDIT);
    }
    return st.code == store::Err::EndOfFile || st ? store::Status::success() : st;
}

std::string sub(std::string_view s, std::size_t from, std::size_t count) {
    return from < s.size() ? std::string(s.substr(from, count)) : std::string();
}

}  // namespace

Period creditLifePeriod(DayNumber today) {
    using namespace std::chrono;
    const year_month_day t = calendarDate(today);
    const year_month previous = year_month{t.year(), t.month()} - months{1};
    const DayNumber start = dayNumber(year_month_day{previous / day{1}});
    return {start, monthEnd(start)};
}

DayNumber ageCutOff(DayNumber today) {
    using namespace std::chrono;
    const year_month_day t = calendarDate(today);
    const year y = t.year() - years{65};
    year_month_day cut{y, t.month(), t.day()};
    if (!cut.ok()) cut = year_month_day_last{y, month_day_last{t.month()}};
    return dayNumber(cut);
}

ReturnOutcome writeCreditLifeReturn(store::Database& db, const std::filesystem::path& folder, DayNumber today,
                                    const std::string& version, Progress& progress) {
    // The figures of one moment; the return writes nothing to the book while it reads.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsOnly);
    ReturnOutcome out;
    // The return is never written, and sent, under a blank branch because its configuration
    // could not be read; an empty file leaves the names blank.
    rec::CONFIG con;
    if (auto st = core::readConfig(db, con); st.failed()) out.status = st;
    const Period period = creditLifePeriod(today);
    const DayNumber cutOff = ageCutOff(today);
    out.file = folder / ("Cred" + std::string(con.BRANCH_ID.view()) + ".csv");
    if (!out.status) return out;

    CsvWriter csv(out.file, columns());
    csv.create();
    const std::string name(con.NAME.view());
    csv.write(csv.blankRow()
                  .set("CONTRACTNO", sub(name, 0, 25))
                  .set("CLIENTNAME", sub(name, 25, 25))
                  .set("CLIENTID", "CREDIT LIFE SCHEME")
                  .set("SALARY", "Period")
                  .set("CREDAMT", format(period.start, kLongDate))
                  .set("DOB", "     to     ")
                  .set("GENDER", format(period.end, kLongDate))
                  .set("LOANDATE", version));
    csv.write(csv.blankRow().set("CONTRACTNO", con.SH_NAME.str()).set("CLIENTID", con.BRANCH_ID.str()));
    csv.writeHeader();

    store::File<rec::LOANS> loans(db);
    store::File<rec::TRANSACT> tra(db);
    store::File<rec::CLIENT> clients(db);
    // Only what the return reads is decoded: the term, premium and date, the totals charged to
    // date (accounts::chargedToDate); a transaction's status, type, date, hidden mark and
    // credit (paymentCounts); the client's columns of the line. Each handle reads by
    // its client key alone, so the fields of the files' other keys (a client's branch code far
    // along its row, a transaction's unique number) are not decoded either.
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                {"WRITEOFF_AMOUNT", "INSURANCE_AMOUNT", "LOAN_DATE", "LOAN_GRANTED", "INT1602",
                                 "INTCALC", "INS1602", "INSCALC", "OPTINS1602", "OPTINSCALC", "INIT_FEE", "HAND_FEE",
                                 "VAT", "DIVERSE_COSTS"});
    (void)tra.readFieldsByKey(rec::TRANSACT::Key::BY_CLIENT, {"STATUS", "TYPE", "ZDATE", "HIDDEN", "CREDIT"});
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT,
                                  {"ZDOB", "SURNAME", "FIRSTNAME", "ID_NUMBER", "GROSS", "GENDER"});
    ProgressCounter counter(progress, loans.count());
    const auto& loan = loans.rec;
    store::Status st = loans.set(rec::LOANS::Key::BY_CLIENT);
    while (st && (st = loans.next())) {
        counter.step();
        // A term of 1 is no credit-life contract; a term of 0 has no premium.
        if (loan.WRITEOFF_AMOUNT == 1 || loan.WRITEOFF_AMOUNT == 0) continue;
        LoanScan scan;
        if (auto s = scanTransactions(tra, loan, period.end, scan); !s) {
            out.status = s;
            break;
        }
        if (!scan.qualifies) continue;
        const Cents outstanding = accounts::chargedToDate(loan).sum() - scan.paid;
        const Cents premium = cents(loan.INSURANCE_AMOUNT / loan.WRITEOFF_AMOUNT);
        const Cents retain = cents(fromCents(premium) * 0.64);
        const Cents payOver = premium - retain;

        // The key is the client number alone, so only it is set for the look-up: the fields
        // the line prints are all read from the row found, and a client not found is not printed.
        clients.rec.CLIENT_ID = loan.CLIENT_ID;
        if (const store::ReadStatus read = clients.get(rec::CLIENT::Key::BY_CLIENT); !read) {
            // A client that could not be read ends the return with the read's failure.
            if (read.failed()) {
                out.status = read;
                break;
            }
            out.missingClients.push_back(loan.CLIENT_ID.str());
            continue;
        }
        const auto& cli = clients.rec;
        if (cli.ZDOB <= cutOff) continue;
        if (outstanding <= 0 || premium <= 0) continue;

        const std::string balance = format(fromCents(outstanding), kReturnMoney);
        csv.write({con.BRANCH_ID.str() + loan.CLIENT_ID.str() + "ST" + plainNumber(loan.LOAN_NO),
                   cli.SURNAME.str() + ", " + cli.FIRSTNAME.str(), cli.ID_NUMBER.str(), format(cli.GROSS, kReturnMoney),
                   balance, format(cli.ZDOB, kLongDate), cli.GENDER.str(), format(fromCents(premium), kReturnMoney),
                   format(fromCents(payOver), kReturnMoney), format(fromCents(retain), kReturnMoney), balance,
                   format(loan.LOAN_DATE, kLongDate), "Liberty", plainNumber(loan.WRITEOFF_AMOUNT)});
        ++out.rows;
    }
    if (st.code != store::Err::EndOfFile && !st) out.status = st;
    if (!out.status) {
        // A return cut short by a failed read is never left to be sent as the whole.
        csv.discard();
        return out;
    }
    csv.write(csv.blankRow());
    if (!csv.close()) out.fileError = csv.error();
    return out;
}

}  // namespace tova::insurer
