/*
 * Turns the premium-bearing payments of a period into a CSV file and a printed list, one row of
 * each per payment. writeUnityOnDemand starts the payment file at the period's first day, walks it
 * in date order, filters it with collectedPremium, looks up the client and feeds the same split
 * figures to file and page. A failed read discards the file and leaves pages and totals unset,
 * while a failure on closing the file is noted in fileError and the pages are still finished.
 */
#include "insurer/unity_on_demand.h"

#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "dictionary/status_sets.h"
#include "insurer/return_money.h"
#include "platform/csv_writer.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "reports/interest_insurance.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::insurer {
namespace {

// The picture of the printed amounts only; the amounts in the file use kReturnMoney.
constexpr const char* kAmount = "n_9.2";

// Widths come from the record definition, so only order and captions are decided here. The order
// must match the values given to csv.write, which are matched by position.
std::vector<CsvColumn> onDemandColumns() {
    const std::pair<const char*, const char*> captions[] = {
        {"CLIENTID", "Client No"}, {"FIRSTNAMES", "Name"},    {"SURNAME", "Surname"},  {"IDNO", "ID Number"},
        {"INSURANCE", "Insurance"}, {"BRANCH", "Branch"}, {"US", "Unity Sure"}};
    std::vector<CsvColumn> out;
    const auto& def = rec::FUNERAL_SPLIT_CSV::def();
    for (const auto& [name, caption] : captions)
        out.push_back({name, static_cast<std::size_t>(def.field(name)->width), caption});
    return out;
}

// The payments that carried a premium: "Payment" rows other than write-offs; a deleted
// payment collected nothing.
bool collectedPremium(const rec::TRANSACT& t) {
    return t.TYPE == "Payment" && !statusIn(t.STATUS.view(), kPaymentWithoutPremium);
}

// Each column is a start and a width with a gap of 4 after it: 74 + 132 = 206, so the next one
// starts at 210. The order must match the values passed to detail and total.
report::Layout pageLayout(const Period& period) {
    using report::Align;
    report::Layout layout;
    layout.title = "Unity Sure Funeral Plan";
    layout.headings = {"Period: " + format(period.start, "d06") + " to " + format(period.end, "d06")};
    layout.columns = {{"Client ID", 0, 70},
                      {"Surname", 74, 132},
                      {"ID No", 210, 80},
                      {"Policy", 294, 60, Align::Right},
                      {"Branch", 358, 60, Align::Right},
                      {"Unity Sure", 422, 60, Align::Right}};
    layout.footer = {"", "", "", "", true};
    return layout;
}

}  // namespace

Period onDemandPeriod(DayNumber today) {
    auto [start, end] = reports::reportingMonth(today);
    return {start, end};
}

// A premium of 33.33 gives 13.332 and 19.998, rounded to 13.33 and 20.00. For a premium in whole
// cents the shares add up to it again, because 40 % and 60 % of a cent count never end on half a
// cent.
PremiumSplit splitPremium(double premium) { return {roundCents(premium * 0.4), roundCents(premium * 0.6)}; }

OnDemandOutcome writeUnityOnDemand(store::Database& db, const std::filesystem::path& folder,
                                   const std::string& branchId, const Period& period, Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    OnDemandOutcome out;
    out.file = folder / ("Unity" + branchId + ".csv");
    CsvWriter csv(out.file, onDemandColumns());
    csv.create();
    // The title row is padded to seven values, as many as there are columns.
    csv.write({"UNITYSURE REPORT", "", "Period: ", format(period.start, "d06"), "to", format(period.end, "d06"), ""});
    csv.writeHeader();
    report::ReportWriter page(pageLayout(period));

    store::File<rec::TRANSACT> tra(db);
    store::File<rec::CLIENT> clients(db);
    CentSum premiums, branchShares, insurerShares;
    ProgressCounter counter(progress, tra.count());
    tra.clear();
    // Only the date is filled in the cleared record, so reading by date begins with the first
    // payment on or after period.start. The break on period.end below relies on that same date
    // order.
    tra.rec.ZDATE = period.start;
    store::Status st = tra.set(rec::TRANSACT::Key::BY_DATE);
    while (st && (st = tra.next())) {
        counter.step();
        const rec::TRANSACT t = tra.rec;
        if (t.ZDATE > period.end) break;
        if (!collectedPremium(t)) continue;
        store::FileFailure clientRead;
        const rec::CLIENT client = reports::findClient(clients, t.CLIENT_ID.view(), clientRead);
        // A client that could not be read ends the return: it answers the read's failure.
        if (clientRead.failed()) {
            st = clientRead.status;
            break;
        }
        const PremiumSplit split = splitPremium(t.OPT_INS);
        csv.write({t.CLIENT_ID.str(), client.FIRSTNAME.str() + " " + client.MIDDLENAME.str(), client.SURNAME.str(),
                   client.ID_NUMBER.str(), format(t.OPT_INS, kReturnMoney), format(split.branch, kReturnMoney),
                   format(split.insurer, kReturnMoney)});
        page.detail({t.CLIENT_ID.str(), client.SURNAME.str(), client.ID_NUMBER.str(), format(t.OPT_INS, kAmount),
                     format(split.branch, kAmount), format(split.insurer, kAmount)});
        premiums += t.OPT_INS;
        // The totals add the rounded shares, so they agree with the rows above them. Three
        // premiums of 0.01 give a branch total of 0.00, although 40 % of 0.03 would round to 0.01.
        branchShares += split.branch;
        insurerShares += split.insurer;
        ++out.rows;
    }
    // Reaching the end of the file and passing the period's last day are both normal ends. Any
    // other status, including the one taken over from a failed client read, is a failure.
    if (st.code != store::Err::EndOfFile && !st) {
        // A return cut short by a failed read is no return: no file, no totals.
        out.status = st;
        csv.discard();
        return out;
    }
    out.premiumTotal = premiums.amount();
    out.branchTotal = branchShares.amount();
    out.insurerTotal = insurerShares.amount();
    csv.write({"", "", "", "Total", format(out.premiumTotal, kReturnMoney), format(out.branchTotal, kReturnMoney),
               format(out.insurerTotal, kReturnMoney)});
    page.total({"", "", "", format(out.premiumTotal, kAmount), format(out.branchTotal, kAmount),
                format(out.insurerTotal, kAmount)});
    if (!csv.close()) out.fileError = csv.error();
    out.pages = page.finish();
    return out;
}

}  // namespace tova::insurer
