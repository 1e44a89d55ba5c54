/*
 * Lists the interest and insurance charges posted to clients' statements in a period. readCharges
 * walks branches, their clients and each client's charges, and hands every charge that chargeEntry
 * accepts to a sink. sortedCharges puts these through the external sort, and ChargePrinter turns
 * the sorted stream into pages with totals. runInterestInsurance prints straight from the sort,
 * while collectCharges keeps the sorted list for interestInsuranceReport. A user stop or a sort
 * error yields no charges or pages, but a failed read keeps what came before it and is passed on
 * to the printer.
 */
#include "reports/interest_insurance.h"

#include <algorithm>
#include <tuple>

#include "dictionary/money.h"
#include "reports/book_reading.h"
#include "reports/branch_kind_printer.h"
#include "platform/busy_bar.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/file.h"
#include "store/read_snapshot.h"
#include "store/walk.h"

namespace tova::reports {

namespace {

// The charges of one client, read by CSTA:BY_CLIENT from loan 0 "Short Term". The walk's
// status: a failed read is the report's; `stopped` when the user stopped the run.
store::Status addClientCharges(store::File<rec::CSTAT>& cstat, const rec::CLIENT& client,
                               const std::string& branchName, DayNumber start, DayNumber end,
                               const std::function<void(ChargeEntry&&)>& sink, BusyBar& bar, bool& stopped) {
    // One file object serves every client of the run, so its record is cleared before the start
    // key is filled in; fields left from the previous client could otherwise stay in it.
    cstat.clear();
    cstat.rec.CLIENT_ID = client.CLIENT_ID;
    cstat.rec.LOAN_NO = 0;
    cstat.rec.LOAN_TYPE = kShortTerm;
    return store::forEachInRange(cstat, rec::CSTAT::Key::BY_CLIENT, 1, [&](const rec::CSTAT& charge) {
        // Stepped for each charge as well as for each client in readCharges, so a stop is noticed
        // in the middle of a long statement.
        if (!bar.step()) {
            stopped = true;
            return store::Walk::Stop;
        }
        if (auto entry = chargeEntry(charge, client, branchName, start, end)) sink(std::move(*entry));
        return store::Walk::Next;
    });
}

constexpr std::size_t kChargeSortChunk = 50000;  // charges held in memory at once

// The charges read and sorted, each handed to `sink` in the list's order. False when the
// user stopped the run (`cancelled`) or the sort failed (`sortError`).
template <class Sink>
bool sortedCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                   Progress& progress, std::string& lastShortName, store::FileFailure& readFailure,
                   bool& cancelled, std::string& sortError, Sink&& sink) {
    ChargeSort sort(kChargeSortChunk);
    // Nothing reaches `sink` before reading has ended, so `lastShortName` is final at its first
    // call; runInterestInsurance needs that for the title. A failed read does not count as a stop:
    // the charges read so far are still sorted and handed on.
    if (!readCharges(db, branch, start, end, progress, lastShortName, readFailure,
                     [&](ChargeEntry&& e) { sort.add(std::move(e)); })) {
        cancelled = true;
        return false;
    }
    // A merge that fails may already have handed on some charges, so both callers throw away what
    // they received.
    if (sort.merge(sink)) return true;
    sortError = sort.error();
    return false;
}

// The report printed charge by charge in the list's order, by kind within branch.
class ChargePrinter : public BranchKindPrinter {
public:
    ChargePrinter(const rec::CONFIG& config, const Session& session, DayNumber runDate, ClockCount runTime,
                  const std::string& shortName, DayNumber start, DayNumber end)
        : BranchKindPrinter(layout(config, session, runDate, runTime, shortName, start, end)) {}

    void add(const ChargeEntry& e) {
        // Comes before the line is written, so that a change of branch or kind closes the previous
        // group before this debit is printed or added. Charges must therefore arrive in
        // ChargeBefore order, or one kind would be totalled in pieces.
        enter(e.branch, e.kind);
        writer_.detail({report_kit::formatDate(e.date), e.clientId, e.surname, e.init, std::to_string(e.loanNo),
                        report_kit::formatAmount(e.debit)});
        kindTotal_ += e.debit;
        branchTotal_ += e.debit;
    }

private:
    static report::Layout layout(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::string& shortName, DayNumber start, DayNumber end) {
        report::Layout layout =
            periodLayout(config, session, runDate, runTime, "INTEREST + INSURANCE ADDED  " + shortName, start, end);
        // The two numbers are a column's left edge and width: Account No starts at 64 and ends at
        // 134, four short of Surname at 138.
        layout.columns = {{"Date", 0, 60},
                          {"Account No", 64, 70},
                          {"Surname", 138, 134},
                          {"Init", 276, 40},
                          {"Seq #", 320, 36, report::Align::Right},
                          {"Debit", 364, 80, report::Align::Right}};
        return layout;
    }
    void closeKind() override {
        // The branch name runs on over the account number's cell, the kind over the surname's on.
        writer_.total({openBranch(), "", openKind().empty() ? "Totals for" : "Totals for " + openKind(), "", "",
                       report_kit::formatAmount(kindTotal_.amount())});
        writer_.newPage();
        // Without this reset the next kind would start from this one's sum. The branch total is
        // left alone, as it runs across the kinds.
        kindTotal_ = {};
    }
    // "Grand Totals" covers one branch, not the whole report, since the sum starts again from zero
    // here.
    void closeBranch() override {
        writer_.total({"Grand Totals", "", "", "", "", report_kit::formatAmount(branchTotal_.amount())});
        writer_.newPage();
        branchTotal_ = {};
    }

    CentSum kindTotal_, branchTotal_;
};

}  // namespace

// Kinds compare as text, which puts Finance Charges before Life Insurance and Optional Insurance
// last. The branch is its short name, so two branches sharing one would fall into a single group.
// Loan number and account number take no part, so this order does not separate charges that differ
// only in those.
bool ChargeBefore::operator()(const ChargeEntry& a, const ChargeEntry& b) const {
    return std::tie(a.branch, a.kind, a.date, a.surname, a.init) < std::tie(b.branch, b.kind, b.date, b.surname, b.init);
}

// Fields go out without names, so read must take them back in exactly this order; a new field has
// to be added to both.
void ChargeCodec::write(RecordOut& out, const ChargeEntry& e) {
    out.number(e.date);
    out.text(e.clientId);
    out.text(e.surname);
    out.text(e.init);
    out.number(e.loanNo);
    out.number(e.debit);
    out.text(e.kind);
    out.text(e.branch);
}

// Stops at the first field that cannot be read, which may leave `e` partly filled; use it only
// after true.
bool ChargeCodec::read(RecordIn& in, ChargeEntry& e) {
    return in.number(e.date) && in.text(e.clientId) && in.text(e.surname) && in.text(e.init) && in.number(e.loanNo) &&
           in.number(e.debit) && in.text(e.kind) && in.text(e.branch);
}

// Only the month and year of the run date matter: 5 March and 28 March both give 17 February to 16
// March. January needs its own case because the start falls in the previous year: 5 January 2024
// gives 17 December 2023 to 16 January 2024.
std::pair<DayNumber, DayNumber> reportingMonth(DayNumber runDate) {
    int year = yearOf(runDate);
    unsigned month = monthOf(runDate);
    DayNumber end = dayNumber(year, month, 16);
    DayNumber start = month == 1 ? dayNumber(year - 1, 12, 17) : dayNumber(year, month - 1, 17);
    return {start, end};
}

// The match is exact, including case. ChargeKindSums::add compares against the texts returned
// here, so a changed wording must be changed there too.
std::string chargeKind(std::string_view cstatType) {
    if (cstatType == "Insure") return "Life Insurance";
    if (cstatType == "Opt Ins") return "Optional Insurance";
    if (cstatType == "Int") return "Finance Charges";
    return {};
}

std::optional<ChargeEntry> chargeEntry(const rec::CSTAT& c, const rec::CLIENT& client, const std::string& branchName,
                                       DayNumber start, DayNumber end) {
    if (c.ZDATE < start || c.ZDATE > end) return std::nullopt;
    std::string kind = chargeKind(c.TYPE.view());
    if (kind.empty()) return std::nullopt;
    // The surname is cut before sorting, so names that differ only after the 20th character count
    // as equal in the list's order.
    return ChargeEntry{c.ZDATE,     c.CLIENT_ID.str(), client.SURNAME.str().substr(0, 20), client.INITIALS.str(),
                       c.LOAN_NO,   c.DEBIT,           std::move(kind),                    branchName};
}

bool readCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                 Progress& progress, std::string& lastShortName, store::FileFailure& readFailure,
                 const std::function<void(ChargeEntry&&)>& sink) {
    BusyBar bar(progress);
    store::File<rec::BRANCH> branches(db);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::CSTAT> cstat(db);
    bool stopped = false;
    auto st = store::forEach(branches, rec::BRANCH::Key::BY_BRANCHID, [&](const rec::BRANCH& b) {
        // The branch file is walked to its end even when one branch is chosen; branches passed
        // over leave `lastShortName` untouched.
        if (!branch.empty() && b.BRANCH_ID != branch) return store::Walk::Next;
        const std::string id = b.BRANCH_ID.str();
        // Set before any client is read, so a branch without charges still gives its name to the
        // title. With every branch chosen, the last one in BY_BRANCHID order remains.
        lastShortName = b.SHORTNAME.str();
        auto read = forEachBranchClient(clients, id, [&](const rec::CLIENT& client) {
            if (!bar.step()) stopped = true;
            if (stopped) return store::Walk::Stop;
            auto charges = addClientCharges(cstat, client, lastShortName, start, end, sink, bar, stopped);
            readFailure.set(cstat.label(), charges);
            // Stopping the charge walk ends only that walk, so the client walk, and the branch
            // walk after it, must test for a stop or failure again.
            return stopped || !charges ? store::Walk::Stop : store::Walk::Next;
        });
        readFailure.set(clients.label(), read);
        return stopped || readFailure.failed() ? store::Walk::Stop : store::Walk::Next;
    });
    readFailure.set(branches.label(), st);
    // A failed read still returns true; the caller learns of it from `readFailure` alone.
    return !stopped;
}

ChargeList collectCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                          Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    ChargeList list;
    if (!sortedCharges(db, branch, start, end, progress, list.lastShortName, list.readFailure, list.cancelled,
                       list.sortError,
                       [&](ChargeEntry&& e) { list.entries.push_back(std::move(e)); }))
        list.entries.clear();
    return list;
}

void ChargeKindSums::add(const ChargeEntry& e) {
    // Adding whole cents keeps the sum exact: three debits of 0.10 give 30 cents, where adding
    // doubles would give slightly more than 0.30.
    if (e.kind == "Finance Charges") finance_ += cents(e.debit);
    else if (e.kind == "Life Insurance") life_ += cents(e.debit);
    else if (e.kind == "Optional Insurance") optional_ += cents(e.debit);
}

ChargeKindTotals ChargeKindSums::totals() const { return {fromCents(finance_), fromCents(life_), fromCents(optional_)}; }

ChargeKindTotals chargeKindTotals(const std::vector<ChargeEntry>& entries) {
    ChargeKindSums sums;
    for (const auto& e : entries) sums.add(e);
    return sums.totals();
}

// Expects entries already in ChargeBefore order and does not look at `cancelled` or `sortError`;
// those are for the caller to check first.
report::PageSet interestInsuranceReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                        ClockCount runTime, const ChargeList& list, DayNumber start,
                                        DayNumber end) {
    ChargePrinter printer(config, session, runDate, runTime, list.lastShortName, start, end);
    for (const auto& e : list.entries) printer.add(e);
    return printer.finish(list.readFailure);
}

std::optional<report::PageSet> runInterestInsurance(store::Database& db, Session& session, Progress& progress,
                                                    std::string* sortError) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    store::FileFailure readFailure;
    const rec::CONFIG config = report_kit::readHeaderConfig(db, readFailure);
    std::string lastShortName, error;
    bool cancelled = false;
    std::optional<ChargePrinter> printer;
    // The title names the last branch read, known only once reading is done: the printer
    // is made when the first sorted charge comes out (or after, for an empty list).
    auto start = [&] {
        // Called for every charge but acts once. When no branch matched, the name is empty and the
        // session keeps its SHORTNAME.
        if (printer) return;
        if (!lastShortName.empty()) session.SHORTNAME = lastShortName;
        printer.emplace(config, session, runDate, runTime, lastShortName, session.START_DATE, session.END_DATE);
    };
    if (!sortedCharges(db, session.BRANCH, session.START_DATE, session.END_DATE, progress, lastShortName,
                       readFailure, cancelled, error, [&](ChargeEntry&& e) {
                           start();
                           printer->add(e);
                       })) {
        // After a user stop this text is empty, which tells a stop from a failed sort.
        if (sortError) *sortError = error;
        return std::nullopt;
    }
    start();
    return printer->finish(readFailure);
}

}  // namespace tova::reports
