/*
 * Builds the two funeral-plan CSV returns in one walk over the policy rows, with the same columns,
 * title and totals for both. Each policy first has to pass its return's test: the underwriter's
 * looks at the date of the client's last loan, the other searches the client's payments of the
 * period for one that qualifies. The store handles carry the state between steps, since a helper
 * leaves the client, loan or payment it found in its handle's record and the row is filled from
 * there. Policies that pass are written, summed and counted together. A failed read ends the walk
 * and discards the file, and the totals row is written only after a complete walk.
 */
#include "insurer/funeral_returns.h"

#include <chrono>

#include "accounts/loan_account.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "insurer/return_money.h"
#include "platform/csv_writer.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::insurer {
namespace {

// The order of the captions is the column order of the file. Each name must be a field of
// FUNERAL_RETURN_CSV, because its width is taken from that definition without a test for an
// unknown name.
std::vector<CsvColumn> funeralColumns() {
    const std::pair<const char*, const char*> captions[] = {
        {"CLIENTID", "Client No"},
        {"FIRSTNAMES", "Name"},
        {"SURNAME", "Surname"},
        {"IDNO", "ID Number"},
        {"INSUREDAMT", "Insured Amount Covered"},
        {"OUTSTANDAMT", "Outstanding Loan Amount"},
        {"CREDPROVNAME", "Credit Provider Name"},
        {"INSPREM", "Insurance Premium"},
        {"PREMCOST", "Premium Cost"},
        {"COMM", "Commission"},
        {"DATEPAYREC", "Payment Received Date"},
        {"POLENTRYDATE", "Policy Entry Date"},
        {"LOANENDDATE", "Loan End Date"},
        {"POLNO", "Policy Number"},
        {"EMPLOYER", "Employer"},
        {"CONTACT1", "Contact #1"},
        {"CONTACT2", "Contact #2"},
        {"ADDRESS", "Address"}};
    std::vector<CsvColumn> out;
    const auto& def = rec::FUNERAL_RETURN_CSV::def();
    for (const auto& [name, caption] : captions)
        out.push_back({name, static_cast<std::size_t>(def.field(name)->width), caption});
    return out;
}

// The first loan date that counts, for both returns: callers reject with `<`, so a loan dated 1
// August 2017 passes and one of 31 July 2017 does not.
DayNumber policyCutOver() { return dayNumber(2017, 8, 1); }

// A blank goes before a part only once there is text, so an empty first part adds nothing, while
// an empty later part still adds its blank: {"", "Ann"} gives "Ann" and {"Ann", "", "Lee"} gives
// "Ann", two blanks and "Lee". The parts are only viewed and need to live until the call returns.
std::string joinBlank(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

// The columns both returns fill from the client and the configuration.
CsvRow clientRow(const CsvWriter& csv, const rec::CLIENT& cli, const rec::CONFIG& con) {
    // The first contact is the cell number, else home, else work; the second is home, else work. A
    // client with only a work number therefore has it in both columns.
    const std::string_view cell = cli.PHONE_CELL.view(), home = cli.PHONE_HOME.view(), work = cli.PHONE_WORK.view();
    CsvRow row = csv.blankRow();
    row.set("CLIENTID", cli.CLIENT_ID.str())
        .set("FIRSTNAMES", joinBlank({cli.FIRSTNAME.view(), cli.MIDDLENAME.view()}))
        .set("SURNAME", cli.SURNAME.str())
        .set("IDNO", cli.ID_NUMBER.str())
        .set("INSUREDAMT", plainNumber(cli.UNPOL))
        .set("CREDPROVNAME", con.NAME.str())
        .set("INSPREM", format(cli.UNPREM, kReturnMoney))
        .set("PREMCOST", format(cli.UNCOST, kReturnMoney))
        .set("COMM", format(roundCents(cli.UNPREM - cli.UNCOST), kReturnMoney))
        .set("EMPLOYER", cli.EMPLOYER.str())
        .set("CONTACT1", std::string(!cell.empty() ? cell : !home.empty() ? home : work))
        .set("CONTACT2", std::string(!home.empty() ? home : work))
        .set("ADDRESS", joinBlank({cli.H_ADDR1.view(), cli.H_ADDR2.view(), cli.H_ADDR3.view(),
                                   plainNumber(cli.H_CODE)}));
    return row;
}

store::ReadStatus readClient(store::File<rec::CLIENT>& clients, const Text<10>& id) {
    clients.clear();
    clients.rec.CLIENT_ID = id;
    return clients.get(rec::CLIENT::Key::BY_CLIENT);
}

// The policy's client read into `clients`. False when it was not: a failed read is then the
// return's status (it ends the return), a missing client is listed and its policy passed over.
bool policyClientRead(store::File<rec::CLIENT>& clients, const Text<10>& id, ReturnOutcome& out) {
    const store::ReadStatus read = readClient(clients, id);
    if (read) return true;
    // Setting the status here is what lets the caller tell the two false answers apart: it stops
    // when `out.status` is bad and otherwise goes on to the next policy.
    if (read.failed()) out.status = read;
    else out.missingClients.push_back(id.str());
    return false;
}

// The title row (the return's name and its period) and the column captions.
void writeTitle(CsvWriter& csv, bool policies, const Period& period) {
    csv.write(csv.blankRow()
                  .set("CREDPROVNAME", policies ? "UNITYSURE REPORT" : "UNDERWRITER REPORT")
                  .set("ADDRESS", "Period: " + format(period.start, "d06") + " to " + format(period.end, "d06")));
    csv.writeHeader();
}

// The premium, cost and commission summed over the return's rows, in whole cents.
struct ReturnSums {
    Cents premium = 0, cost = 0, commission = 0;

    // Each amount is turned into cents before it is added, so no fractions build up over the rows
    // and the commission total equals premium total less cost total exactly. A premium of 50.00
    // and a cost of 42.75 add 5000, 4275 and 725.
    void add(const rec::CLIENT& c) {
        premium += cents(c.UNPREM);
        cost += cents(c.UNCOST);
        commission += cents(c.UNPREM) - cents(c.UNCOST);
    }
};

// The policies' report line of client `c`.
PolicyLine policyLine(const rec::CLIENT& c) {
    return {c.CLIENT_ID.str(), c.SURNAME.str(), c.ID_NUMBER.str(), c.UNPOL, c.UNCOST,
            fromCents(cents(c.UNPREM) - cents(c.UNCOST))};
}

// The totals row under the policies, kept in `out` too.
void writeTotals(CsvWriter& csv, FuneralOutcome& out, const ReturnSums& sums) {
    out.premiumTotal = fromCents(sums.premium);
    out.costTotal = fromCents(sums.cost);
    out.commissionTotal = fromCents(sums.commission);
    csv.write(csv.blankRow()
                  .set("CREDPROVNAME", "Total")
                  .set("INSPREM", format(out.premiumTotal, kReturnMoney))
                  .set("PREMCOST", format(out.costTotal, kReturnMoney))
                  .set("COMM", format(out.commissionTotal, kReturnMoney)));
}

// The date of the client's last loan in key order; 0 when the client has none.
store::Status latestLoanDate(store::File<rec::LOANS>& loans, std::string_view clientId, DayNumber& date) {
    date = 0;
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    store::Status st = loans.set(rec::LOANS::Key::BY_CLIENT);
    while (st && (st = loans.next()) && loans.rec.CLIENT_ID == clientId) date = loans.rec.LOAN_DATE;
    // The loop ends well either on another client's row or at the end of the file; both count as
    // success, and any other status is passed on.
    return st.code == store::Err::EndOfFile || st ? store::Status::success() : st;
}

// The client's first payment of the period (blank status) whose loan is dated from the
// cut-over on and whose optional insurance covers the premium. `loan` holds its loan.
store::Status qualifyingPayment(store::File<rec::TRANSACT>& tra, store::File<rec::LOANS>& loans,
                                const rec::CLIENT& cli, const Period& period, bool& found, bool& loanMissing) {
    found = false;
    const std::string_view clientId = cli.CLIENT_ID.view();
    tra.clear();
    tra.rec.CLIENT_ID = clientId;
    store::Status st = tra.setRange(rec::TRANSACT::Key::BY_CLIENT, 1);
    while (st && (st = tra.next()) && tra.rec.CLIENT_ID == clientId) {
        const auto& t = tra.rec;
        // Both ends of the period are included.
        if (t.ZDATE < period.start || t.ZDATE > period.end || t.TYPE != "Payment" || !t.STATUS.blank()) continue;
        loans.clear();
        loans.rec.CLIENT_ID = clientId;
        loans.rec.LOAN_NO = t.LOAN_NO;
        loans.rec.LOAN_TYPE = t.LOAN_TYPE;
        const store::ReadStatus loanRead = loans.get(rec::LOANS::Key::BY_CLIENT);
        if (loanRead.failed()) return loanRead;
        // A payment without its loan does not end the search, as a later payment may still
        // qualify. The flag matters to the caller only when none does.
        if (loanRead.found() == store::Found::NoRow) {
            loanMissing = true;
            continue;
        }
        // Compared in whole cents, so equal amounts pass: a premium of 45.50 is covered by 45.50
        // but not by 45.49.
        if (loans.rec.LOAN_DATE < policyCutOver() || cents(cli.UNPREM) > cents(t.OPT_INS)) continue;
        // Returning at once leaves this payment in `tra.rec` and its loan in `loans.rec`, where
        // the caller reads them for the row.
        found = true;
        return store::Status::success();
    }
    return st.code == store::Err::EndOfFile || st ? store::Status::success() : st;
}

}  // namespace

Period funeralPeriod(DayNumber today) {
    using namespace std::chrono;
    const year_month_day t = calendarDate(today);
    // Month arithmetic on year_month carries over the year: for 5 January 2024 the period runs
    // from 17 December 2023 to 15 January 2024.
    const year_month previous = year_month{t.year(), t.month()} - months{1};
    const unsigned m = static_cast<unsigned>(t.month());
    const unsigned endDay = (m == 1 || m == 10 || m == 11) ? 15 : 16;
    return {dayNumber(year_month_day{previous / day{17}}), dayNumber(year_month_day{t.year(), t.month(), day{endDay}})};
}

FuneralOutcome writeFuneralReturn(store::Database& db, const std::filesystem::path& folder, FuneralReturn which,
                                  const Period& period, Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    FuneralOutcome out;
    rec::CONFIG con;
    if (auto st = core::readConfig(db, con); st.failed()) out.status = st;
    const bool policies = which == FuneralReturn::Policies;
    // The path is set even when the configuration could not be read, so a filled `file` does not
    // show that a file exists; written() does.
    out.file = folder / ((policies ? "Unity" : "Under") + std::string(con.BRANCH_ID.view()) + ".csv");
    if (!out.status) return out;

    CsvWriter csv(out.file, funeralColumns());
    csv.create();
    writeTitle(csv, policies, period);

    store::File<rec::UNITY> unity(db);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::LOANS> loans(db);
    store::File<rec::TRANSACT> tra(db);
    ReturnSums sums;
    ProgressCounter counter(progress, unity.count());
    store::Status st = unity.setFirst(rec::UNITY::Key::BY_CLIENT);
    while (st && (st = unity.next())) {
        counter.step();
        const std::string clientId = unity.rec.CLIENT_ID.str();
        CsvRow row = csv.blankRow();
        // The underwriter's test needs only the client id, so the loans are checked first and a
        // missing client is listed only for a policy that passed. The other return reads the
        // client first, because its test needs the client's premium.
        if (!policies) {
            DayNumber latest = 0;
            if (auto s = latestLoanDate(loans, clientId, latest); !s) {
                out.status = s;
                break;
            }
            if (latest == 0 || latest < policyCutOver()) continue;
            if (!policyClientRead(clients, unity.rec.CLIENT_ID, out)) {
                if (!out.status) break;
                continue;
            }
            row = clientRow(csv, clients.rec, con);
        } else {
            if (!policyClientRead(clients, unity.rec.CLIENT_ID, out)) {
                if (!out.status) break;
                continue;
            }
            bool found = false, loanMissing = false;
            if (auto s = qualifyingPayment(tra, loans, clients.rec, period, found, loanMissing); !s) {
                out.status = s;
                break;
            }
            if (!found) {
                // A policy that fell out with a loan missing is reported by its client id in the
                // same list as the missing clients.
                if (loanMissing) out.missingClients.push_back(clientId);
                continue;
            }
            const auto& loan = loans.rec;
            // Every unit of WRITEOFF_AMOUNT counts as 30 days, not a calendar month: 6 on a loan
            // of 1 September 2017 gives 180 days, 28 February 2018.
            const DayNumber loanEnd = loan.LOAN_DATE + static_cast<DayNumber>(30 * loan.WRITEOFF_AMOUNT);
            row = clientRow(csv, clients.rec, con);
            // The insurer is sent the contract's outstanding amount: money paid back to the
            // client (a refund) is not part of the contract it covers. A written-off loan's is
            // what it owes by its write-off.
            std::optional<Cents> owed;
            if (auto s = accounts::writtenOffOwed(db, loan, owed); !s) {
                out.status = s;
                break;
            }
            row.set("OUTSTANDAMT",
                    plainNumber(fromCents(owed ? *owed : accounts::outstandingCents(loan, accounts::LoanLedger{}))))
                .set("DATEPAYREC", format(tra.rec.ZDATE, "d12"))
                .set("POLENTRYDATE", format(loan.LOAN_DATE, "d12"))
                .set("LOANENDDATE", format(loanEnd, "d12"))
                .set("POLNO", unity.rec.POLICYNO.str());
            out.lines.push_back(policyLine(clients.rec));
        }
        csv.write(row);
        sums.add(clients.rec);
        ++out.rows;
    }
    // End of file is the normal end of the walk. After a break `st` is still good, so the status
    // set inside the loop is kept.
    if (st.code != store::Err::EndOfFile && !st) out.status = st;
    if (!out.status) {
        // A return cut short by a failed read is never left to be sent as the whole.
        csv.discard();
        // Rows and lines gathered so far stay in `out` while the totals are still 0, so a caller
        // has to look at written() before using them.
        return out;
    }
    writeTotals(csv, out, sums);
    // Errors of the file are picked up only here, so the result of close() must not be dropped.
    if (!csv.close()) out.fileError = csv.error();
    return out;
}

}  // namespace tova::insurer
