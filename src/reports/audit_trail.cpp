#include "reports/audit_trail.h"

#include "dictionary/money.h"
#include "reports/book_reading.h"
#include "reports/branch_kind_printer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

// The nine totals of a group, in whole cents.
struct GroupTotals {
    CentSum debit, credit, capital, init, hand, interest, insurance, opt, vat;

    void add(const PeriodEntry& e) {
        debit += e.debit;
        credit += e.credit;
        capital += e.capital;
        init += e.initFee;
        hand += e.handFee;
        interest += e.finance;
        insurance += e.insurance;
        opt += e.optIns;
        vat += e.vat;
    }
    // The totals line: `first` under the date (running on over the account number), `second`
    // from the surname on, the nine totals under their columns.
    std::vector<std::string> cells(std::string first, std::string second) const {
        return {std::move(first), "", std::move(second), "", "", "",
                report_kit::formatAmount(debit.amount()), report_kit::formatAmount(credit.amount()), report_kit::formatAmount(capital.amount()),
                report_kit::formatAmount(init.amount()), report_kit::formatAmount(hand.amount()), report_kit::formatAmount(interest.amount()),
                report_kit::formatAmount(insurance.amount()), report_kit::formatAmount(opt.amount()), report_kit::formatAmount(vat.amount())};
    }
    double netMove() const { return fromCents(debit.cents() - credit.cents()); }
};

// The report printed entry by entry in the list's order, by type within branch.
class AuditTrailPrinter : public BranchKindPrinter {
public:
    AuditTrailPrinter(const rec::CONFIG& config, const Session& session, DayNumber runDate, ClockCount runTime,
                      const std::string& shortName, DayNumber start, DayNumber end)
        : BranchKindPrinter(layout(config, session, runDate, runTime, shortName, start, end)) {}

    void add(const PeriodEntry& e) {
        if (cents(e.credit) == 0 && cents(e.debit) == 0) return;
        enter(e.branch, e.type);
        writer_.detail({report_kit::formatDate(e.date), e.clientId, e.surname, e.init, std::to_string(e.loanNo),
                        e.docNo, report_kit::formatAmount(e.debit), report_kit::formatAmount(e.credit),
                        report_kit::amountOrBlank(e.capital), report_kit::amountOrBlank(e.initFee),
                        report_kit::amountOrBlank(e.handFee), report_kit::amountOrBlank(e.finance),
                        report_kit::amountOrBlank(e.insurance), report_kit::amountOrBlank(e.optIns),
                        report_kit::amountOrBlank(e.vat), e.stat});
        kind_.add(e);
        branch_.add(e);
    }

private:
    static report::Layout layout(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::string& shortName, DayNumber start, DayNumber end) {
        report::Layout layout =
            periodLayout(config, session, runDate, runTime, "AUDIT TRAIL  " + shortName, start, end);
        layout.landscape = true;
        // At 7 points the line holds a whole ten-digit account number, a surname of 20
        // capitals, a document number of ten digits and nine amounts to -9999999.99 (bold in
        // the totals) across the landscape page. The kind totals line's branch name runs on
        // over the account number's cell.
        layout.fontSize = 7;
        const double w = 50, step = 52, money = 298;
        auto at = [&](int k) { return money + step * k; };
        layout.columns = {{"Date", 0, 42},
                          {"Acc No", 44, 46},
                          {"Surname", 97, 92},
                          {"Init", 191, 25},
                          {"Seq #", 218, 25, report::Align::Right},
                          {"Document #", 245, 50},
                          {"Debit", at(0), w, report::Align::Right},
                          {"Credit", at(1), w, report::Align::Right},
                          {"Capital", at(2), w, report::Align::Right},
                          {"Init Fee", at(3), w, report::Align::Right},
                          {"Hand Fee", at(4), w, report::Align::Right},
                          {"Interest", at(5), w, report::Align::Right},
                          {"Insurance", at(6), w, report::Align::Right},
                          {"Optional|Insurance", at(7), w, report::Align::Right},
                          {"VAT", at(8), w, report::Align::Right},
                          {"", at(8) + w + 2, 19}};
        return layout;
    }
    void netLine(double net) { writer_.detail({"", "", "", "", "", "Net Move:", "", report_kit::formatAmount(net)}); }
    void closeKind() override {
        writer_.total(kind_.cells(openBranch(), openKind().empty() ? "Totals for" : "Totals for " + openKind()));
        netLine(kind_.netMove());
        writer_.newPage();
        kind_ = {};
    }
    void closeBranch() override {
        writer_.total(branch_.cells("Grand Totals", ""));
        netLine(branch_.netMove());
        writer_.newPage();
        branch_ = {};
    }

    GroupTotals kind_, branch_;
};

}  // namespace

report::PageSet auditTrailReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::vector<PeriodEntry>& entries,
                                 const std::string& shortName, DayNumber start, DayNumber end) {
    AuditTrailPrinter printer(config, session, runDate, runTime, shortName, start, end);
    for (const auto& e : entries) printer.add(e);
    return printer.finish({});
}

AuditTrailRun runAuditTrail(store::Database& db, Session& session, Progress& progress) {
    AuditTrailRun result;
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    PeriodRun run;
    // One snapshot from the corrections' search to the end of the list. Each correction's frame
    // ends its moment, and the reads after the last one share the newest: everything listed is
    // read as of one moment after the corrections landed, and nothing is written while it is
    // read. When nothing needed correcting, the list reads the search's moment, and the data
    // server is spared ending one snapshot and beginning the next.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsBetweenFrames);
    zeroCashSaleInterest(db, session.BRANCH, progress, run);
    result.failures = run.failures;
    if (run.cancelled) return result;
    PeriodEntrySort sort(kPeriodSortChunk);
    // A read of the corrections that failed ends the list before it starts: its page says so.
    if (!run.readFailure.failed())
        readPeriodTransactions(db, PeriodVariant::AuditTrail, session.BRANCH, session.START_DATE, session.END_DATE,
                               progress, run, [&](PeriodEntry&& e) { sort.add(std::move(e)); });
    if (run.cancelled) return result;
    if (!run.lastShortName.empty()) session.SHORTNAME = run.lastShortName;
    const rec::CONFIG config = report_kit::readHeaderConfig(db, run.readFailure);
    AuditTrailPrinter printer(config, session, runDate, runTime, session.SHORTNAME, session.START_DATE,
                              session.END_DATE);
    if (!sort.merge([&](PeriodEntry&& e) { printer.add(e); })) {
        result.sortError = sort.error();
        return result;
    }
    result.pages = printer.finish(run.readFailure);
    return result;
}

}  // namespace tova::reports
