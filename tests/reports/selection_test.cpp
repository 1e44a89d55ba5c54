// The selection dialogs' checks and messages, the branch lookup, and the report texts.
#include "reports/selection.h"

#include <gtest/gtest.h>

#include <map>

#include "report_kit/report_format.h"

namespace tova::reports {
namespace {

// Exercises the checks behind the selection dialogs without a window, then the texts that reports
// print. acceptSelection, branchCodeAccepted and pickBranch work on a Session, a ScriptedPrompter
// and a lookup over FakeBranches, and the tests read the outcome from those objects. The text
// tests compare dates, times, amounts, the page header and the footer with exact strings. Most
// cases sit in tables, so a new one is usually a new row.
constexpr DayNumber mar(int day) { return 80781 + day; }  // 80781 is 28/02/2022

// Answers lookups from a map and plays the user at the branch list. The callbacks from lookup()
// capture `this`, so the object must stay alive while they are in use.
struct FakeBranches {
    std::map<std::string, std::string> rows{{"001", "Head Office"}, {"002", "Soweto"}};
    std::vector<std::string> browsedAt;  // the code the list was opened at, each time
    std::optional<std::string> pick;     // the branch the user picks; none = cancelled
    BranchLookup lookup() {
        return {[this](const std::string& code) -> std::optional<std::string> {
                    auto it = rows.find(code);
                    if (it == rows.end()) return std::nullopt;
                    return it->second;
                },
                [this](Session&, std::string& code) {
                    // Recorded before the pick overwrites `code`, so the entry is the code the
                    // list was opened at and not the one chosen.
                    browsedAt.push_back(code);
                    if (!pick) return false;
                    code = *pick;
                    return true;
                }};
    }
};

TEST(SelectionChecks, AcceptTable) {
    struct Case {
        DateDialog dialog;
        DayNumber start, end;
        std::string branch;
        bool closes;
        std::string message;  // "title: text", empty = none
        Icon icon;
        // Differs from `start` only where a refusal corrects the date.
        DayNumber startAfter;
        // Compared only when the dialog closes and has a branch field; in the other rows the value
        // is not checked.
        std::string shortName;
    };
    // An end before the start is refused by the three dialogs that have both dates, but only
    // DateRangeBranch changes the start: mar(10) to mar(5) becomes mar(4), the day before the end.
    // Date and DateBranch ignore the start, so the same reversed dates close the Date dialog.
    // Equal dates pass, a date of 0 passes, and the unknown branch 999 still closes with a blank
    // short name.
    const Case cases[] = {
        {DateDialog::Range, mar(10), mar(5), "", false, "Range Error: Invalid Date Range", Icon::None, mar(10), ""},
        {DateDialog::DateRange, mar(10), mar(5), "", false, "Range Error: Invalid Date Range", Icon::None, mar(10), ""},
        {DateDialog::Range, mar(5), mar(5), "", true, "", Icon::None, mar(5), ""},
        {DateDialog::DateRange, mar(1), mar(31), "", true, "", Icon::None, mar(1), ""},
        {DateDialog::Date, mar(10), mar(5), "", true, "", Icon::None, mar(10), ""},
        {DateDialog::Date, 0, 0, "", true, "", Icon::None, 0, ""},
        {DateDialog::DateRangeBranch, mar(10), mar(5), "002", false,
         "Date Error: Start Date cannot be greater than End Date", Icon::Question, mar(4), "stale"},
        {DateDialog::DateRangeBranch, mar(5), mar(5), "002", true, "", Icon::None, mar(5), "Soweto"},
        {DateDialog::DateRangeBranch, mar(1), mar(5), "", true, "", Icon::None, mar(1), ""},
        {DateDialog::DateBranch, mar(10), 0, "999", true, "", Icon::None, mar(10), ""},
        {DateDialog::DateBranch, 0, mar(5), "001", true, "", Icon::None, 0, "Head Office"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.dialog)) + " " + std::to_string(c.start) + ".." +
                     std::to_string(c.end) + " branch " + c.branch);
        FakeBranches fake;
        Session s;
        s.START_DATE = c.start;
        s.END_DATE = c.end;
        s.BRANCH = c.branch;
        // A leftover name, so a blank result passes only if accepting really overwrote it.
        s.SHORTNAME = "stale";
        // The state an open dialog is in. A refused Accept must leave it true and an accepted one
        // must clear it, hence the comparison with !c.closes.
        s.CANCELLED = true;
        ScriptedPrompter prompter;
        EXPECT_EQ(acceptSelection(c.dialog, s, prompter, fake.lookup()), c.closes);
        EXPECT_EQ(s.CANCELLED, !c.closes);
        EXPECT_EQ(s.START_DATE, c.startAfter);
        // The end date and the branch code come through unchanged in every row, refused or not.
        EXPECT_EQ(s.END_DATE, c.end);
        EXPECT_EQ(s.BRANCH, c.branch);
        if (c.closes && (c.dialog == DateDialog::DateRangeBranch || c.dialog == DateDialog::DateBranch))
            EXPECT_EQ(s.SHORTNAME, c.shortName);
        if (c.message.empty()) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            // An ASSERT, because last() below needs at least one message to have been shown.
            ASSERT_EQ(prompter.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(prompter.last().icon, c.icon);
            EXPECT_EQ(prompter.last().buttons, std::vector<std::string>{"&OK"});
        }
        EXPECT_TRUE(fake.browsedAt.empty());  // Accept never opens the branch list
    }
}

TEST(SelectionChecks, BranchCodeLookup) {
    struct Case {
        std::string typed;
        std::optional<std::string> pick;
        BranchCodeResult result;
        std::string codeAfter;
        std::vector<std::string> browsedAt;
    };
    // The first two rows set a pick although no list should open: if it did, the code would turn
    // into 001 and the row would fail. The other two codes are not in the table, so the list
    // opens, and the result tells a pick from a cancel. On a cancel the typed code is kept.
    const Case cases[] = {
        {"", "001", BranchCodeResult::Stands, "", {}},         // blank: all branches
        {"002", "001", BranchCodeResult::Stands, "002", {}},   // a branch has it
        {"9", "002", BranchCodeResult::Picked, "002", {"9"}},  // the list opens at the typed code
        {"999", std::nullopt, BranchCodeResult::ListCancelled, "999", {"999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        FakeBranches fake;
        fake.pick = c.pick;
        Session s;
        s.BRANCH = c.typed;
        EXPECT_EQ(branchCodeAccepted(s, fake.lookup()), c.result);
        EXPECT_EQ(s.BRANCH, c.codeAfter);
        EXPECT_EQ(fake.browsedAt, c.browsedAt);
    }

    // The "..." button opens the list at the current code, whether or not a branch has it.
    FakeBranches fake;
    Session s;
    s.BRANCH = "001";
    fake.pick = "002";
    // Code 001 is in the table, so leaving the field would not have opened the list; pickBranch
    // opens it regardless.
    EXPECT_TRUE(pickBranch(s, fake.lookup()));
    EXPECT_EQ(s.BRANCH, "002");
    fake.pick.reset();
    // A cancel returns false and keeps the 002 picked before.
    EXPECT_FALSE(pickBranch(s, fake.lookup()));
    EXPECT_EQ(s.BRANCH, "002");
    EXPECT_EQ(fake.browsedAt, (std::vector<std::string>{"001", "002"}));

    // Without a branch list registered nothing breaks: the code stands as typed.
    Session t;
    t.BRANCH = "777";
    // With no callbacks to ask, an unknown code gives the same result as a list the user
    // cancelled.
    EXPECT_EQ(branchCodeAccepted(t, BranchLookup{}), BranchCodeResult::ListCancelled);
    ScriptedPrompter prompter;
    // Accept does not need the lookup either: it closes and leaves the short name blank.
    EXPECT_TRUE(acceptSelection(DateDialog::DateBranch, t, prompter, BranchLookup{}));
    EXPECT_EQ(t.SHORTNAME, "");
}

TEST(ReportTexts, DatesTimesAndAmounts) {
    // Day 0 means no date and prints as an empty text; the count reaches 01/01/1801 at 4.
    const std::pair<DayNumber, const char*> dates[] = {
        {80781, "28/02/2022"}, {4, "01/01/1801"}, {mar(5), "05/03/2022"}, {0, ""}};
    for (auto [day, text] : dates) EXPECT_EQ(report_kit::formatDate(day), text);

    // Two outcomes must be kept apart: 0 is a valid blank date, from an empty or all-space text,
    // while nullopt is a text that is no date. Single digits, outer spaces, hyphens and a
    // two-digit year (22 gives 2022) are accepted. Refused are 29/02/2022, as 2022 is no leap
    // year, a letter O among the digits, a three-digit day, a missing year and a date in 1800.
    const std::pair<const char*, std::optional<DayNumber>> typed[] = {
        {"28/02/2022", 80781},
        {"5/3/2022", mar(5)},
        {" 05/03/2022 ", mar(5)},
        {"", 0},
        {"   ", 0},
        {"29/02/2022", std::nullopt},
        {"28-02-2022", 80781},
        {"28/02/22", 80781},
        {"28.02.2O22", std::nullopt},
        {"123/02/2022", std::nullopt},
        {"28/02", std::nullopt},
        {"1/1/1800", std::nullopt},
    };
    for (auto [text, day] : typed) EXPECT_EQ(parseDate(text), day) << text;

    // Seconds and hundredths are dropped, not rounded: 23:59:59 stays 23:59 and does not roll over
    // to the next minute.
    EXPECT_EQ(report_kit::formatTime(clockCount(9, 5, 7, 99)), "09:05");
    EXPECT_EQ(report_kit::formatTime(clockCount(23, 59, 59)), "23:59");
    // A time of 0 prints as blank, like a date of 0.
    EXPECT_EQ(report_kit::formatTime(0), "");

    // Half cents round away from zero, -0.005 to -0.01. The double nearest 2.675 lies slightly
    // below it, so plain two-decimal printing would give 2.67 where 2.68 is wanted.
    const std::pair<double, const char*> amounts[] = {
        {1234.5, "1234.50"},     {2.675, "2.68"}, {-0.005, "-0.01"}, {-12.5, "-12.50"},
        {1000000, "1000000.00"}, {0, "0.00"},     {0.004, "0.00"},
    };
    for (auto [amount, text] : amounts) EXPECT_EQ(report_kit::formatAmount(amount), text) << amount;
}

// The amount texts the reports and prints share: the plain text, the column that leaves a nil
// amount blank, and the rand in front. Zero is zero to the cent, never a double compared.
TEST(ReportTexts, AmountBlankWhenZeroAndWithTheRand) {
    struct Case { double amount; const char* plain; const char* orBlank; const char* rands; };
    // Rounding comes before the test for zero and before the sign: 0.004 is blank in the column,
    // 0.005 shows as 0.01, and -0.004 prints as 0.00 without a minus. The last two rows check that
    // large amounts keep their cents and stay out of exponent notation.
    const Case cases[] = {
        {0, "0.00", "", "R 0.00"},
        {0.004, "0.00", "", "R 0.00"},
        {-0.004, "0.00", "", "R 0.00"},
        {0.005, "0.01", "0.01", "R 0.01"},
        {-0.005, "-0.01", "-0.01", "R -0.01"},
        {2.675, "2.68", "2.68", "R 2.68"},
        {1.005, "1.01", "1.01", "R 1.01"},
        {-12.5, "-12.50", "-12.50", "R -12.50"},
        {1234.5, "1234.50", "1234.50", "R 1234.50"},
        {99999999999.99, "99999999999.99", "99999999999.99", "R 99999999999.99"},
        {-1000000000000.0, "-1000000000000.00", "-1000000000000.00", "R -1000000000000.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report_kit::formatAmount(c.amount), c.plain) << c.amount;
        EXPECT_EQ(report_kit::amountOrBlank(c.amount), c.orBlank) << c.amount;
        EXPECT_EQ("R " + report_kit::formatAmount(c.amount), c.rands) << c.amount;
        // Rounded to the cent first or not, and given in whole cents, the texts are the same.
        EXPECT_EQ(report_kit::formatAmount(roundCents(c.amount)), c.plain) << c.amount;
        EXPECT_EQ(report_kit::formatAmount(fromCents(cents(c.amount))), c.plain) << c.amount;
    }

    // Amounts between -1 and 0 are the delicate ones: -99 divided by 100 as whole numbers is 0,
    // which has no sign, yet the text must be -0.99.
    const std::pair<Cents, const char*> inCents[] = {
        {0, "0.00"},   {1, "0.01"}, {-1, "-0.01"}, {-99, "-0.99"}, {100, "1.00"}, {123450, "1234.50"},
        {-123450, "-1234.50"}, {1234567890123, "12345678901.23"}, {-100000000000000, "-1000000000000.00"},
    };
    for (auto [c, text] : inCents) EXPECT_EQ(report_kit::formatAmount(fromCents(c)), text) << c;
}

TEST(ReportTexts, HeaderAddressAndFooter) {
    rec::CONFIG con;
    con.NAME = "Tova Finance";
    con.ADDR1 = "1 Main Road";
    con.ADDR2 = "Soweto";
    con.ADDR3 = "Gauteng";
    EXPECT_EQ(report_kit::headerAddress(con), "Tova Finance, 1 Main Road, Soweto, Gauteng");
    // A blank part keeps its separator, which leaves two commas with a space between them.
    con.ADDR2 = "";
    EXPECT_EQ(report_kit::headerAddress(con), "Tova Finance, 1 Main Road, , Gauteng");
    // The name is cut to its first 50 characters, ending in "(Proprietar". The separator brings
    // the line to 52, which leaves 13 for "Shop 12, Mapo"; the remaining address parts no longer
    // fit.
    con.NAME = "Tova Micro Lenders and General Dealers (Proprietary) Limited";
    con.ADDR1 = "Shop 12, Maponya Mall";
    // The name field holds 50 characters; the line stops at 65.
    EXPECT_EQ(report_kit::headerAddress(con), "Tova Micro Lenders and General Dealers (Proprietar, Shop 12, Mapo");

    Session s;
    s.BRANCH_ID = "0001";
    // Date and time are passed in and not taken from the clock, so the expected texts are fixed.
    const auto f = report_kit::standardFooter(s, 80781, clockCount(14, 30, 0));
    EXPECT_EQ(f.date, "28/02/2022");
    EXPECT_EQ(f.time, "14:30");
    EXPECT_EQ(f.branchId, "0001");
    // This text has to change together with the version the footer prints.
    EXPECT_EQ(f.version, "[1.10 e]");
    EXPECT_TRUE(f.pageNumber);
}

}  // namespace
}  // namespace tova::reports
