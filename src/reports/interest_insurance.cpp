#include "reports/interest_insurance.h"

#include <algorithm>
#include <tuple>

#include "dictionary/money.h"
#include "reports/book_reading.h"
#include "platform/busy_bar.h"
#include "report_kit/report_format.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

constexpr const char* kLoanType = "Short Term";

// The charges of one client, read by CSTA:BY_CLIENT from loan 0 "Short Term".
bool addClientCharges(store::File<rec::CSTAT>& cstat, const rec::CLIENT& client, const std::string& branchName,
                      DayNumber start, DayNumber end, const std::function<void(ChargeEntry&&)>& sink, BusyBar& bar) {
    cstat.clear();
    cstat.rec.CLIENT_ID = client.CLIENT_ID;
    cstat.rec.LOAN_NO = 0;
    cstat.rec.LOAN_TYPE = kLoanType;
    if (!cstat.setRange(rec::CSTAT::Key::BY_CLIENT, 1)) return true;
    while (cstat.next() && cstat.rec.CLIENT_ID == client.CLIENT_ID.view()) {
        if (!bar.step()) return false;
        if (auto entry = chargeEntry(cstat.rec, client, branchName, start, end)) sink(std::move(*entry));
    }
    return true;
}

constexpr std::size_t kChargeSortChunk = 50000;  // charges held in memory at once

// The charges read and sorted, each handed to `sink` in the list's order. False when the
// user stopped the run (`cancelled`) or the sort failed (`sortError`).
template <class Sink>
bool sortedCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                   Progress& progress, std::string& lastShortName, bool& cancelled, std::string& sortError,
                   Sink&& sink) {
    ChargeSort sort(kChargeSortChunk);
    if (!readCharges(db, branch, start, end, progress, lastShortName,
                     [&](ChargeEntry&& e) { sort.add(std::move(e)); })) {
        cancelled = true;
        return false;
    }
    if (sort.merge(sink)) return true;
    sortError = sort.error();
    return false;
}

// The report printed charge by charge in the list's order, so a sorted list can be handed
// in as it comes out of the sort.
class ChargePrinter {
public:
    ChargePrinter(const rec::CONFIG& config, const Session& session, DayNumber runDate, ClockCount runTime,
                  const std::string& shortName, DayNumber start, DayNumber end)
        : writer_(layout(config, session, runDate, runTime, shortName, start, end)) {}

    void add(const ChargeEntry& e) {
        if (printed_ && (e.kind != xKind_ || e.branch != xBranch_)) closeKind();
        if (printed_ && e.branch != xBranch_) closeBranch();
        writer_.detail({report_kit::formatDate(e.date), e.clientId, e.surname, e.init, std::to_string(e.loanNo),
                        report_kit::formatAmount(e.debit)});
        kindTotal_ += e.debit;
        branchTotal_ += e.debit;
        xKind_ = e.kind;
        xBranch_ = e.branch;
        printed_ = true;
    }

    report::PageSet finish() {
        closeKind();
        closeBranch();
        return writer_.finish();
    }

private:
    static report::Layout layout(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::string& shortName, DayNumber start, DayNumber end) {
        report::Layout layout;
        layout.company = report_kit::headerAddress(config);
        layout.title = "INTEREST + INSURANCE ADDED  " + shortName;
        layout.headings = {"From " + report_kit::formatDate(start) + " to " + report_kit::formatDate(end)};
        layout.columns = {{"Date", 0, 60},
                          {"Account No", 64, 70},
                          {"Surname", 138, 120},
                          {"Init", 262, 40},
                          {"Seq #", 306, 36, report::Align::Right},
                          {"Debit", 350, 80, report::Align::Right}};
        layout.footer = report_kit::standardFooter(session, runDate, runTime);
        layout.footer.branchId = config.BRANCH_ID.str();
        return layout;
    }
    void closeKind() {
        writer_.total({xBranch_, "Totals for", xKind_, "", "", report_kit::formatAmount(kindTotal_.amount())});
        writer_.newPage();
        kindTotal_ = {};
    }
    void closeBranch() {
        writer_.total({"Grand Totals", "", "", "", "", report_kit::formatAmount(branchTotal_.amount())});
        writer_.newPage();
        branchTotal_ = {};
    }

    report::ReportWriter writer_;
    CentSum kindTotal_, branchTotal_;
    std::string xKind_, xBranch_;
    bool printed_ = false;
};

}  // namespace

bool ChargeBefore::operator()(const ChargeEntry& a, const ChargeEntry& b) const {
    return std::tie(a.branch, a.kind, a.date, a.surname, a.init) < std::tie(b.branch, b.kind, b.date, b.surname, b.init);
}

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

bool ChargeCodec::read(RecordIn& in, ChargeEntry& e) {
    return in.number(e.date) && in.text(e.clientId) && in.text(e.surname) && in.text(e.init) && in.number(e.loanNo) &&
           in.number(e.debit) && in.text(e.kind) && in.text(e.branch);
}

std::pair<DayNumber, DayNumber> reportingMonth(DayNumber runDate) {
    int year = yearOf(runDate);
    unsigned month = monthOf(runDate);
    DayNumber end = dayNumber(year, month, 16);
    DayNumber start = month == 1 ? dayNumber(year - 1, 12, 17) : dayNumber(year, month - 1, 17);
    return {start, end};
}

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
    return ChargeEntry{c.ZDATE,     c.CLIENT_ID.str(), client.SURNAME.str().substr(0, 20), client.INITIALS.str(),
                       c.LOAN_NO,   c.DEBIT,           std::move(kind),                    branchName};
}

bool readCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                 Progress& progress, std::string& lastShortName, const std::function<void(ChargeEntry&&)>& sink) {
    BusyBar bar(progress);
    store::File<rec::BRANCH> branches(db);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::CSTAT> cstat(db);
    branches.clear();
    if (!branches.set(rec::BRANCH::Key::BY_BRANCHID)) return true;
    while (branches.next()) {
        if (!branch.empty() && branches.rec.BRANCH_ID != branch) continue;
        const std::string id = branches.rec.BRANCH_ID.str();
        lastShortName = branches.rec.SHORTNAME.str();
        if (!forEachBranchClient(clients, id, [&](const rec::CLIENT& client) {
                return bar.step() && addClientCharges(cstat, client, lastShortName, start, end, sink, bar);
            }))
            return false;
    }
    return true;
}

ChargeList collectCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                          Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    ChargeList list;
    if (!sortedCharges(db, branch, start, end, progress, list.lastShortName, list.cancelled, list.sortError,
                       [&](ChargeEntry&& e) { list.entries.push_back(std::move(e)); }))
        list.entries.clear();
    return list;
}

void ChargeKindSums::add(const ChargeEntry& e) {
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

report::PageSet interestInsuranceReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                        ClockCount runTime, const ChargeList& list, DayNumber start,
                                        DayNumber end) {
    ChargePrinter printer(config, session, runDate, runTime, list.lastShortName, start, end);
    for (const auto& e : list.entries) printer.add(e);
    return printer.finish();
}

std::optional<report::PageSet> runInterestInsurance(store::Database& db, Session& session, Progress& progress,
                                                    std::string* sortError) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    const rec::CONFIG config = readConfig(db);
    std::string lastShortName, error;
    bool cancelled = false;
    std::optional<ChargePrinter> printer;
    // The title names the last branch read, known only once reading is done: the printer
    // is made when the first sorted charge comes out (or after, for an empty list).
    auto start = [&] {
        if (printer) return;
        if (!lastShortName.empty()) session.SHORTNAME = lastShortName;
        printer.emplace(config, session, runDate, runTime, lastShortName, session.START_DATE, session.END_DATE);
    };
    if (!sortedCharges(db, session.BRANCH, session.START_DATE, session.END_DATE, progress, lastShortName, cancelled,
                       error, [&](ChargeEntry&& e) {
                           start();
                           printer->add(e);
                       })) {
        if (sortError) *sortError = error;
        return std::nullopt;
    }
    start();
    return printer->finish();
}

}  // namespace tova::reports
