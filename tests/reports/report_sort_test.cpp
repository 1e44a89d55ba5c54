// The audit trail's and the interest + insurance report's lists sorted through temporary
// files: every field comes back as it went in, and the order (ties included) is the one an
// in-memory stable sort gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "reports/interest_insurance.h"
#include "reports/period_transactions.h"

namespace tova::reports {
namespace {

auto fields(const PeriodEntry& e) {
    return std::tie(e.date, e.clientId, e.surname, e.init, e.loanNo, e.docNo, e.credit, e.debit, e.capital, e.finance,
                    e.insurance, e.optIns, e.vat, e.initFee, e.handFee, e.type, e.branch, e.stat);
}
auto fields(const ChargeEntry& e) {
    return std::tie(e.date, e.clientId, e.surname, e.init, e.loanNo, e.debit, e.kind, e.branch);
}

// Sorts `rows` one row per chunk file (every row goes through a file and the merge).
template <class Sort, class Row>
std::vector<Row> throughFiles(const std::vector<Row>& rows) {
    Sort sort(1);
    for (const auto& r : rows) EXPECT_TRUE(sort.add(r));
    std::vector<Row> out;
    EXPECT_TRUE(sort.merge([&](Row&& r) { out.push_back(std::move(r)); })) << sort.error();
    return out;
}

template <class Row>
void expectSameRows(const std::vector<Row>& got, const std::vector<Row>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(fields(got[i]) == fields(want[i])) << "row " << i;
}

PeriodEntry periodEntry(const char* branch, const char* type, DayNumber date, const char* docNo, int n) {
    PeriodEntry e;
    e.date = date;
    e.clientId = "C" + std::to_string(n);
    e.surname = "SURNAME, " + std::to_string(n);
    e.init = n % 2 ? "AB" : "";
    e.loanNo = n;
    e.docNo = docNo;
    e.credit = 0.01 * n;
    e.debit = 1.1 * n;
    e.capital = 2.2 * n;
    e.finance = -3.3 * n;
    e.insurance = 4.4;
    e.optIns = 5.5;
    e.vat = 0.15 * n;
    e.initFee = 6.6;
    e.handFee = 7.7;
    e.type = type;
    e.branch = branch;
    e.stat = n % 3 ? "" : "CV";
    return e;
}

TEST(ReportSortTest, PeriodEntriesComeBackWholeInTheListsOrder) {
    // Equal keys (branch, kind, date, document) that differ elsewhere keep their reading order.
    const std::vector<PeriodEntry> rows = {
        periodEntry("Soweto", "Lay Bye", 20, "R1", 1),       periodEntry("Head Office", "HP Sales", 21, "I9", 2),
        periodEntry("Head Office", "Cash Sales", 22, "", 3), periodEntry("Head Office", "HP Sales", 21, "I9", 4),
        periodEntry("Head Office", "HP Sales", 20, "I9", 5), periodEntry("Soweto", "Lay Bye", 20, "R1", 6),
        periodEntry("Head Office", "HP Sales", 21, "I10", 7), periodEntry("Head Office", "HP Sales", 21, "I9", 8),
    };
    auto want = rows;
    sortPeriodEntries(want);
    expectSameRows(throughFiles<PeriodEntrySort>(rows), want);
}

TEST(ReportSortTest, ChargesComeBackWholeInTheListsOrder) {
    const std::vector<ChargeEntry> rows = {
        {30, "B2", "BROWN", "C", 1, 20.25, "Finance Charges", "Head Office"},
        {30, "A1", "ADAMS", "AB", 2, 10.10, "Finance Charges", "Head Office"},
        {29, "S3", "SITHOLE", "D", 1, 7.00, "Optional Insurance", "Soweto"},
        {30, "A9", "ADAMS", "AB", 3, 0.01, "Finance Charges", "Head Office"},  // ties the second row
        {31, "A1", "ADAMS", "", 1, 5.05, "Life Insurance", "Head Office"},
        {30, "A1", "ADAMS", "AB", 4, 99.99, "Finance Charges", "Head Office"},  // and again
    };
    auto want = rows;
    std::stable_sort(want.begin(), want.end(), ChargeBefore{});
    expectSameRows(throughFiles<ChargeSort>(rows), want);
}

}  // namespace
}  // namespace tova::reports
