#include "reports/interest_insurance.h"

#include <algorithm>
#include <tuple>

#include "dictionary/money.h"
#include "reports/book_reading.h"
#include "reports/busy_bar.h"
#include "reports/report_format.h"
#include "store/file.h"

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
    if (!cstat.set(rec::CSTAT::Key::BY_CLIENT)) return true;
    while (cstat.next() && cstat.rec.CLIENT_ID == client.CLIENT_ID.view()) {
        if (!bar.step()) return false;
        const auto& c = cstat.rec;
        if (c.ZDATE < start || c.ZDATE > end) continue;
        std::string kind = chargeKind(c.TYPE.view());
        if (kind.empty()) continue;
        sink({c.ZDATE, c.CLIENT_ID.str(), client.SURNAME.str().substr(0, 20), client.INITIALS.str(), c.LOAN_NO,
              c.DEBIT, std::move(kind), branchName});
    }
    return true;
}

}  // namespace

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
        clients.clear();
        clients.rec.BRANCH_CODE = id;
        if (!clients.set(rec::CLIENT::Key::BY_BRANCH_CODE)) continue;
        while (clients.next() && clients.rec.BRANCH_CODE == id)
            if (!bar.step() || !addClientCharges(cstat, clients.rec, lastShortName, start, end, sink, bar))
                return false;
    }
    return true;
}

ChargeList collectCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                          Progress& progress) {
    ChargeList list;
    if (!readCharges(db, branch, start, end, progress, list.lastShortName,
                     [&](ChargeEntry&& e) { list.entries.push_back(std::move(e)); })) {
        list.cancelled = true;
        return list;
    }
    std::stable_sort(list.entries.begin(), list.entries.end(), [](const ChargeEntry& a, const ChargeEntry& b) {
        return std::tie(a.branch, a.kind, a.date, a.surname, a.init) <
               std::tie(b.branch, b.kind, b.date, b.surname, b.init);
    });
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
    report::Layout layout;
    layout.company = headerAddress(config);
    layout.title = "INTEREST + INSURANCE ADDED  " + list.lastShortName;
    layout.headings = {"From " + formatDate(start) + " to " + formatDate(end)};
    layout.columns = {{"Date", 0, 60},
                      {"Account No", 64, 70},
                      {"Surname", 138, 120},
                      {"Init", 262, 40},
                      {"Seq #", 306, 36, report::Align::Right},
                      {"Debit", 350, 80, report::Align::Right}};
    layout.footer = standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter writer(layout);

    CentSum kindTotal, branchTotal;
    std::string xKind, xBranch;
    bool printed = false;
    auto closeKind = [&] {
        writer.total({xBranch, "Totals for", xKind, "", "", formatAmount(kindTotal.amount())});
        writer.newPage();
        kindTotal = {};
    };
    auto closeBranch = [&] {
        writer.total({"Grand Totals", "", "", "", "", formatAmount(branchTotal.amount())});
        writer.newPage();
        branchTotal = {};
    };
    for (const auto& e : list.entries) {
        if (printed && (e.kind != xKind || e.branch != xBranch)) closeKind();
        if (printed && e.branch != xBranch) closeBranch();
        writer.detail({formatDate(e.date), e.clientId, e.surname, e.init, std::to_string(e.loanNo),
                       formatAmount(e.debit)});
        kindTotal += e.debit;
        branchTotal += e.debit;
        xKind = e.kind;
        xBranch = e.branch;
        printed = true;
    }
    closeKind();
    closeBranch();
    return writer.finish();
}

std::optional<report::PageSet> runInterestInsurance(store::Database& db, Session& session, Progress& progress) {
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    ChargeList list = collectCharges(db, session.BRANCH, session.START_DATE, session.END_DATE, progress);
    if (list.cancelled) return std::nullopt;
    if (!list.lastShortName.empty()) session.SHORTNAME = list.lastShortName;
    return interestInsuranceReport(readConfig(db), session, runDate, runTime, list, session.START_DATE,
                                   session.END_DATE);
}

}  // namespace tova::reports
