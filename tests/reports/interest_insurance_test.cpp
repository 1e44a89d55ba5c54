// The interest and insurance report: which statement charges it lists, its groups and
// totals per kind and per branch, its reporting month, a stopped run.
#include "reports/interest_insurance.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "debtors_fixture.h"

namespace tova::reports::testing {
namespace {

// The day of the run does not matter, only its month: 31/03/2024 is past the 16th and still gives
// 17/02 to 16/03. The January case shows the start stepping back over the year end, from
// 03/01/2025 to 17/12/2024.
TEST(ReportingMonth, FromThe17thOfThePreviousMonthToThe16th) {
    struct Case {
        DayNumber run, start, end;
    } cases[] = {
        {dayNumber(2025, 1, 3), dayNumber(2024, 12, 17), dayNumber(2025, 1, 16)},
        {d26(12, 14), d26(11, 17), d26(12, 16)},
        {dayNumber(2024, 3, 31), dayNumber(2024, 2, 17), dayNumber(2024, 3, 16)},
    };
    for (const auto& c : cases) {
        auto [start, end] = reportingMonth(c.run);
        EXPECT_EQ(start, c.start) << c.run;
        EXPECT_EQ(end, c.end) << c.run;
    }
}

// An empty kind means the charge is not listed. The match is exact and minds case, so "Int" is a
// finance charge and "INT" is nothing.
TEST(ChargeKinds, OnlyInterestAndTheTwoInsurancesAreListed) {
    struct Case {
        const char* type;
        const char* kind;
    } cases[] = {{"Int", "Finance Charges"},  {"Insure", "Life Insurance"}, {"Opt Ins", "Optional Insurance"},
                 {"Mth Fee", ""},            {"Funeral Policy", ""},       {"Payment", ""},
                 {"INT", ""}};
    for (const auto& c : cases) EXPECT_EQ(chargeKind(c.type), c.kind) << c.type;
}

// Reports itself cancelled from the first time it is asked, so a run is stopped however little it
// has done.
class StopAtOnce : public Progress {
public:
    void step(int, std::int64_t) override {}
    bool cancelled() override { return true; }
};

class InterestInsuranceTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        addClient("A1", "001", "ADAMS", "AB");
        addClient("B2", "001", "BROWN", "C");
        addClient("S3", "002", "SITHOLE", "D");
        addClient("X4", "003", "NOBRANCH", "E");  // a branch the branch file does not know
        addCharge("A1", 1, "Int", d26(12, 1), 10.10);
        addCharge("A1", 1, "Insure", d26(11, 17), 5.05);     // on the start date
        addCharge("A1", 1, "Opt Ins", d26(12, 16), 3.00);    // on the end date
        addCharge("A1", 1, "Mth Fee", d26(12, 1), 69.00);    // never listed
        addCharge("A1", 1, "Funeral Policy", d26(12, 1), 45.00);
        // The period takes in both its end dates, so charges sit on each edge and one day beyond
        // it. Were this one let in, Head Office's finance charges would come to 129.35 instead of
        // 30.35.
        addCharge("A1", 1, "Int", d26(11, 16), 99.00);       // the day before the period
        addCharge("A1", 2, "Int", d26(12, 17), 98.00);       // the day after it
        addCharge("B2", 1, "Int", d26(11, 30), 20.25);
        addCharge("B2", 1, "Insure", d26(12, 16), 0.10);
        addCharge("S3", 1, "Opt Ins", d26(12, 2), 7.00);     // Soweto's only kind: Head Office's last
        // Carries a listed type and a date within the period, yet it is missing from the expected
        // pages because branch 003 is not in the branch file.
        addCharge("X4", 1, "Int", d26(12, 2), 55.00);
        session.START_DATE = d26(11, 17);
        session.END_DATE = d26(12, 16);
    }
};

// The lines of each page between its column captions and its footer.
std::vector<std::vector<std::string>> bodies(const report::PageSet& pages) {
    std::vector<std::vector<std::string>> out;
    for (const auto& page : pages.pages) {
        // lines() runs all pages together, so each page is wrapped in a set of its own to keep the
        // bodies apart.
        report::PageSet one;
        one.pages.push_back(page);
        auto all = lines(one);
        std::vector<std::string> body;
        bool inBody = false;
        for (const auto& l : all) {
            // The order of these three checks keeps both the footer and the captions out of the
            // body: the footer ends the loop before it is stored, and the caption line switches
            // storing on only after its own turn has passed. The footer is matched by its
            // beginning, as the run's date and time follow.
            if (l.rfind("Report Date/Time:", 0) == 0) break;
            if (inBody) body.push_back(l);
            if (l == "Date Account No Surname Init Seq # Debit") inBody = true;
        }
        // A page without the caption line still adds an empty body, so positions in the result
        // match page numbers.
        out.push_back(body);
    }
    return out;
}

// With no branch set in the session, all known branches are run. Each kind has a page of its own
// and each branch closes with a grand total page. Rows within a kind go by date, so BROWN's of
// 30/11 comes before ADAMS's of 01/12. Head Office's total is 30.35 + 5.15 + 3.00 = 38.50, and
// Soweto's starts again from zero.
TEST_F(InterestInsuranceTest, EveryBranchGetsItsOwnKindAndGrandTotals) {
    NullProgress progress;
    auto pages = runInterestInsurance(*db, session, progress);
    ASSERT_TRUE(pages);
    const std::vector<std::vector<std::string>> expected = {
        {"30/11/2026 B2 BROWN C 1 20.25", "01/12/2026 A1 ADAMS AB 1 10.10",
         "Head Office Totals for Finance Charges 30.35"},
        {"17/11/2026 A1 ADAMS AB 1 5.05", "16/12/2026 B2 BROWN C 1 0.10", "Head Office Totals for Life Insurance 5.15"},
        {"16/12/2026 A1 ADAMS AB 1 3.00", "Head Office Totals for Optional Insurance 3.00"},
        {"Grand Totals 38.50"},
        // Soweto's first kind is Head Office's last: the group still closes at the branch.
        {"02/12/2026 S3 SITHOLE D 1 7.00", "Soweto Totals for Optional Insurance 7.00"},
        {"Grand Totals 7.00"},
    };
    EXPECT_EQ(bodies(*pages), expected);
    // Every page header names the last branch read; the period is the one asked.
    auto all = lines(*pages);
    // Six is one header for each page expected above, four for Head Office and two for Soweto.
    EXPECT_EQ(std::count(all.begin(), all.end(), "INTEREST + INSURANCE ADDED  Soweto"), 6);
    EXPECT_EQ(std::count(all.begin(), all.end(), "From 17/11/2026 to 16/12/2026"), 6);
    // The run writes the branch name into the caller's session and leaves the last one there.
    EXPECT_EQ(session.SHORTNAME, "Soweto");
}

TEST_F(InterestInsuranceTest, OneBranchAndItsKindTotals) {
    session.BRANCH = "002";
    NullProgress progress;
    auto pages = runInterestInsurance(*db, session, progress);
    ASSERT_TRUE(pages);
    const std::vector<std::vector<std::string>> expected = {
        {"02/12/2026 S3 SITHOLE D 1 7.00", "Soweto Totals for Optional Insurance 7.00"}, {"Grand Totals 7.00"}};
    EXPECT_EQ(bodies(*pages), expected);

    // The branch is passed in directly, so the session's 002 plays no part and the figures are
    // Head Office's.
    auto list = collectCharges(*db, "001", session.START_DATE, session.END_DATE, progress);
    auto totals = chargeKindTotals(list.entries);
    // 10.10 + 20.25 is summed in binary floating point, so the comparison allows for the last
    // bits.
    EXPECT_DOUBLE_EQ(totals.finance, 30.35);
    EXPECT_DOUBLE_EQ(totals.life, 5.15);
    EXPECT_DOUBLE_EQ(totals.optional, 3.00);
}

// A one-day period with no charges still gives two pages. With no row to name them, the first
// total shows neither branch nor kind.
TEST_F(InterestInsuranceTest, AnEmptyPeriodPrintsZeroTotals) {
    session.START_DATE = session.END_DATE = d26(6, 1);
    NullProgress progress;
    auto pages = runInterestInsurance(*db, session, progress);
    ASSERT_TRUE(pages);
    const std::vector<std::vector<std::string>> expected = {{"Totals for 0.00"}, {"Grand Totals 0.00"}};
    EXPECT_EQ(bodies(*pages), expected);
}

TEST_F(InterestInsuranceTest, AStoppedRunOffersNoPages) {
    StopAtOnce stop;
    // No page set at all is how a stopped run differs from an empty period, which does return
    // pages.
    EXPECT_FALSE(runInterestInsurance(*db, session, stop));
}

}  // namespace
}  // namespace tova::reports::testing
