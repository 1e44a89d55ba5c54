/*
 * Walks the transactions in client order and turns each fee-bearing row of the period into one CSV
 * line and one report line, adding up the totals on the way. "Loan" rows get their amount through
 * issuedFee, which looks up the matching loan; "Payment" rows carry theirs directly. Both outputs
 * grow in the same loop, so a stop or a failed read drops both: the file is discarded and the
 * pages are not finished.
 */
#include "insurer/monthly_fees.h"

#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/csv_writer.h"
#include "platform/report_writer.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::insurer {
namespace {

constexpr const char* kFee = "n_9.2";

std::vector<CsvColumn> feeColumns() {
    // Each name has to be a field of MONTHLY_FEES_CSV, because its width is taken straight from
    // the definition below. The order has to match the six values written per line.
    const std::pair<const char*, const char*> captions[] = {
        {"CLIENTID", "Client ID"},      {"LOAN_NO", "Loan No"},      {"ZDATE1", "Issue Date"},
        {"MTH_ISSUE", "Issue Mth Fee"}, {"ZDATE2", "Receive Date"}, {"MTH_REC", "Receive Mth Fee"}};
    std::vector<CsvColumn> out;
    const auto& def = rec::MONTHLY_FEES_CSV::def();
    for (const auto& [name, caption] : captions)
        out.push_back({name, static_cast<std::size_t>(def.field(name)->width), caption});
    return out;
}

// The fee issued with a loan row: its monthly fee spread over the loan's term; 0 when the
// loan is missing or has no term. A read that fails is the answer (fee left 0).
store::ReadStatus issuedFee(store::File<rec::LOANS>& loans, const rec::TRANSACT& t, double& fee) {
    fee = 0;
    // Keeps values of the previously read loan out of the lookup.
    loans.clear();
    loans.rec.CLIENT_ID = t.CLIENT_ID;
    loans.rec.LOAN_NO = t.LOAN_NO;
    loans.rec.LOAN_TYPE = t.LOAN_TYPE;
    store::ReadStatus st = loans.get(rec::LOANS::Key::BY_CLIENT);
    // A fee of 120 with WRITEOFF_AMOUNT 12 gives 10. The test for zero guards the division and
    // leaves the fee at 0.
    if (st.found() == store::Found::Row && loans.rec.WRITEOFF_AMOUNT != 0) fee = t.MTH_FEE / loans.rec.WRITEOFF_AMOUNT;
    return st;
}

report::Layout reportLayout(const Period& period, DayNumber runDate, std::int32_t runClock) {
    using report::Align;
    report::Layout layout;
    layout.title = "Monthly Fee";
    layout.headings = {"Selection: " + format(period.start, "d06") + " to " + format(period.end, "d06")};
    layout.columns = {{"Client ID", 0, 80},
                      {"Loan #", 85, 40, Align::Right},
                      {"Issued|Date", 135, 60},
                      {"|Mth Fee", 200, 60, Align::Right},
                      {"Received|Date", 275, 60},
                      {"|Mth Fee", 340, 60, Align::Right}};
    layout.footer = {format(runDate, "d06"), format(runClock, "t01"), "", "", true};
    return layout;
}

}  // namespace

// An empty folder yields the bare name: branch "07" gives "MthFee07.csv".
std::filesystem::path monthlyFeeFile(const std::filesystem::path& folder, const std::string& branchId) {
    return folder / ("MthFee" + branchId + ".csv");
}

MonthlyFees writeMonthlyFees(store::Database& db, const std::filesystem::path& folder, const std::string& branchId,
                             const Period& period, DayNumber runDate, std::int32_t runClock, Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    MonthlyFees out;
    report::ReportWriter page(reportLayout(period, runDate, runClock));
    out.file = monthlyFeeFile(folder, branchId);
    CsvWriter csv(out.file, feeColumns());
    csv.create();
    csv.write({"Monthly Fee", "Start", format(period.start, "d06"), "End", format(period.end, "d06"), ""});
    csv.writeHeader();

    store::File<rec::TRANSACT> tra(db);
    store::File<rec::LOANS> loans(db);
    ProgressCounter counter(progress, tra.count());
    // From here st holds the reason the loop ended: EndOfFile after the last row, otherwise the
    // failure, whether of this file or of a loan lookup.
    store::Status st = tra.setFirst(rec::TRANSACT::Key::BY_CLIENT);
    while (st && (st = tra.next())) {
        if (!counter.step()) {
            // A stopped run leaves no part of a list that could pass for the whole.
            out.cancelled = true;
            csv.discard();
            return out;
        }
        const auto& t = tra.rec;
        // Both end days belong to the period; rows with a zero or negative fee are dropped.
        if (t.ZDATE < period.start || t.ZDATE > period.end || t.STATUS == "DEL" || !(t.MTH_FEE > 0)) continue;
        FeeLine line{t.CLIENT_ID.str(), t.LOAN_NO, t.ZDATE};
        line.issue = t.TYPE == "Loan";
        line.receipt = t.TYPE == "Payment";
        if (line.issue) {
            // A loan that could not be read ends the list with the read's failure.
            if (auto read = issuedFee(loans, t, line.issued); read.failed()) {
                st = read;
                break;
            }
        }
        if (line.receipt) line.received = t.MTH_FEE;
        csv.write({line.clientId, std::to_string(line.loanNo), line.issue ? format(line.date, "d06") : "",
                   line.issue ? format(line.issued, kFee) : "", line.receipt ? format(line.date, "d06") : "",
                   line.receipt ? format(line.received, kFee) : ""});
        page.detail({line.clientId, format(line.loanNo, "n_4"), format(line.date, "d06"), format(line.issued, kFee),
                     format(line.date, "d06"), format(line.received, kFee)});
        // Unrounded amounts are added and only the total is rounded: three issues of 100 / 12 are
        // listed as 8.33 each and total 25.00.
        out.issuedTotal += line.issued;
        out.receivedTotal += line.received;
        ++out.rows;
    }
    // EndOfFile also tests false, which is what ends the loop, so without this exception every
    // complete run would be discarded.
    if (st.code != store::Err::EndOfFile && !st) {
        // A list cut short by a failed read is no return: no file, no totals.
        out.status = st;
        csv.discard();
        return out;
    }
    csv.write({"", "", "", format(out.issuedTotal, kFee), "", format(out.receivedTotal, kFee)});
    // A file error is recorded but does not end the run: the pages are finished all the same and
    // can be shown without the file.
    if (!csv.close()) out.fileError = csv.error();
    page.total({"Total", "", "", format(out.issuedTotal, kFee), "", format(out.receivedTotal, kFee)});
    out.pages = page.finish();
    return out;
}

}  // namespace tova::insurer
