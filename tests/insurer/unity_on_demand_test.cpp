// The funeral-plan premium split on demand: the preset period, the split's rounding, the
// payments that carried a premium, the file against a golden file and the printed list.

#include <gtest/gtest.h>

#include "insurer/unity_on_demand.h"
#include "insurer_fixture.h"

namespace tova::insurer {
namespace {

using testing::bytesOf;
using testing_support::firstDifference;
using testing_support::readGolden;

// Both dates run from the 17th of the month before to the 16th of the current one; 20/01/2022 also
// crosses the year, giving 17/12/2021 to 16/01/2022. The split gives the branch 40 % rounded to
// the cent and the insurer the remainder, so the two shares add up to the premium: 0.01 gives
// 0.004, hence 0.00 and 0.01.
TEST(UnityOnDemand, PresetPeriodAndSplit) {
    struct {
        DayNumber today, start, end;
    } periods[] = {{dayNumber(2022, 1, 20), dayNumber(2021, 12, 17), dayNumber(2022, 1, 16)},
                   {dayNumber(2022, 10, 20), dayNumber(2022, 9, 17), dayNumber(2022, 10, 16)}};
    for (const auto& p : periods) {
        EXPECT_EQ(onDemandPeriod(p.today).start, p.start);
        EXPECT_EQ(onDemandPeriod(p.today).end, p.end);
    }
    struct {
        double premium, branch, insurer;
    } splits[] = {{25.00, 10.00, 15.00}, {0.01, 0.00, 0.01}, {120.00, 48.00, 72.00}, {0.05, 0.02, 0.03}};
    for (const auto& s : splits) {
        EXPECT_DOUBLE_EQ(splitPremium(s.premium).branch, s.branch) << s.premium;
        EXPECT_DOUBLE_EQ(splitPremium(s.premium).insurer, s.insurer) << s.premium;
    }
}

class UnityOnDemandTest : public testing::InsurerBook {
protected:
    // Adds one loan-1 transaction with only the premium, type and status open to the caller. The
    // credit stays at 100 whatever the premium is, so a report that took its figures from the
    // credit would show up. A failed assertion here ends this helper, not the test that called it.
    void premium(const std::string& client, DayNumber day, double optIns, const char* type = "Payment",
                 const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = 1;
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.ZDATE = day;
        tra.rec.TYPE = type;
        tra.rec.STATUS = status;
        tra.rec.CREDIT = 100;
        tra.rec.OPT_INS = optIns;
        // The counter belongs to the fixture, which gtest builds anew for each test, so the rows
        // of a test are numbered from U1 and no two share a number.
        tra.rec.ZUNIQUE = "U" + std::to_string(++rows_);
        ASSERT_TRUE(tra.add());
    }
    // Reads the client's row by its key before writing it back, so the fields set by addClient
    // survive. The client must exist already, or the get fails and nothing is stored.
    void middleName(const std::string& client, const std::string& middle) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = client;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.MIDDLENAME = middle;
        ASSERT_TRUE(clients.put());
    }
    int rows_ = 0;
    const Period period{dayNumber(2026, 11, 17), dayNumber(2026, 12, 16)};
};

TEST_F(UnityOnDemandTest, WritesTheSplitOfEveryPremiumCollected) {
    addClient("C001", "SMITH", "JOHN", dayNumber(1980, 1, 1), 0);
    middleName("C001", "PETER");
    // The surname contains the comma that also separates the file's fields, so the golden
    // comparison covers that case too.
    addClient("C002", "DU PLESSIS, A", "ANNA", dayNumber(1980, 1, 1), 0);
    premium("C001", period.start, 25.00);              // on the start date
    premium("C404", dayNumber(2026, 12, 1), 120.00);   // no client row: blank names
    premium("C001", dayNumber(2026, 12, 5), 0);        // no premium: still listed
    premium("C002", period.end, 0.01);                 // on the end date
    premium("C001", dayNumber(2026, 11, 16), 30);      // before the period
    premium("C001", dayNumber(2026, 12, 17), 30);      // after it
    premium("C001", dayNumber(2026, 12, 2), 30, "Payment", "DEL");  // collected nothing
    premium("C001", dayNumber(2026, 12, 3), 30, "Payment", "BAD");
    premium("C001", dayNumber(2026, 12, 4), 30, "Payment", "XOF");
    premium("C001", dayNumber(2026, 12, 6), 30, "Int");
    premium("C001", dayNumber(2026, 12, 7), 30, "Payment", "REC");  // a receipt of another status counts
    NullProgress progress;
    OnDemandOutcome out = writeUnityOnDemand(*db, folder, "0305", period, progress);
    ASSERT_TRUE(out.written()) << out.status.text << out.fileError;
    EXPECT_EQ(out.file.filename(), "Unity0305.csv");
    // Counted are 25.00, 120.00, 0, 0.01 and the 30.00 with status REC. The two rows outside the
    // dates, the three with DEL, BAD or XOF and the one of type Int stay out.
    EXPECT_EQ(out.rows, 5);
    const std::string expected = readGolden("unity_on_demand.csv");
    const std::string actual = bytesOf(out.file);
    EXPECT_EQ(actual, expected) << firstDifference(expected, actual);

    ASSERT_EQ(out.pages.size(), 1u);
    const std::string text = report::pageText(out.pages.pages[0]);
    EXPECT_NE(text.find("Unity Sure Funeral Plan"), std::string::npos) << text;
    EXPECT_NE(text.find("Period: 17/11/2026 to 16/12/2026"), std::string::npos) << text;
    EXPECT_NE(text.find("C001 SMITH 8001015009087     25.00     10.00     15.00"), std::string::npos) << text;
    EXPECT_NE(text.find("C404    120.00     48.00     72.00"), std::string::npos) << text;
    // The line breaks on both sides make this match a whole line. The branch column is 10.00 +
    // 48.00 + 0.00 + 0.00 + 12.00 = 70.00, the insurer's 15.00 + 72.00 + 0.00 + 0.01 + 18.00 =
    // 105.01, and together they give 175.01.
    EXPECT_NE(text.find("\n   175.01     70.00    105.01\n"), std::string::npos) << text;
}

TEST_F(UnityOnDemandTest, APeriodWithoutPaymentsGivesZeroTotals) {
    NullProgress progress;
    OnDemandOutcome out = writeUnityOnDemand(*db, folder, "0305", period, progress);
    ASSERT_TRUE(out.written());
    // Title, headings and a total line are written even without rows, and the printed list still
    // has its one page.
    EXPECT_EQ(bytesOf(out.file),
              "UNITYSURE REPORT,,Period:,17/11/2026,to,16/12/2026,\r\n"
              "Client No,Name,Surname,ID Number,Insurance,Branch,Unity Sure\r\n"
              ",,,Total,       R0.00,       R0.00,       R0.00\r\n");
    ASSERT_EQ(out.pages.size(), 1u);
}

TEST_F(UnityOnDemandTest, AFileThatCannotBeWrittenIsReported) {
    // A directory holding the file's name makes opening it for writing fail whatever rights the
    // test runs with, which a read-only folder would not do for an administrator.
    std::filesystem::create_directories(folder / "Unity0305.csv");  // a folder where the file goes
    NullProgress progress;
    OnDemandOutcome out = writeUnityOnDemand(*db, folder, "0305", period, progress);
    EXPECT_FALSE(out.written());
    EXPECT_NE(out.fileError.find("Unity0305.csv"), std::string::npos) << out.fileError;
}

}  // namespace
}  // namespace tova::insurer
