// The credit-life return against a golden file, from a small book: the period and age cut-off
// presets, the premium split, the loans that give no row, and the client that is missing.

#include <gtest/gtest.h>

#include <iostream>

#include <filesystem>
#include <functional>
#include <random>
#include <utility>

#include "dictionary/day_number.h"
#include "dictionary/picture.h"
#include "insurer/credit_life_return.h"
#include "insurer_fixture.h"
#include "platform/progress.h"
#include "store/file.h"

namespace tova::insurer {
namespace {

using testing_support::firstDifference;
using testing_support::readGolden;
using testing::bytesOf;

TEST(CreditLifePeriod, IsTheMonthBeforeAndTheCutOffIsSixtyFiveYearsBack) {
    struct Case {
        DayNumber today;
        const char* start;
        const char* end;
        const char* cutOff;
    } cases[] = {
        {dayNumber(2022, 1, 10), "01/12/2021", "31/12/2021", "10/01/1957"},
        {dayNumber(2024, 3, 5), "01/02/2024", "29/02/2024", "05/03/1959"},
        {dayNumber(2023, 3, 5), "01/02/2023", "28/02/2023", "05/03/1958"},
        {dayNumber(2024, 2, 29), "01/01/2024", "31/01/2024", "28/02/1959"},
    };
    for (const auto& c : cases) {
        const Period p = creditLifePeriod(c.today);
        EXPECT_EQ(format(p.start, "d06"), c.start);
        EXPECT_EQ(format(p.end, "d06"), c.end);
        EXPECT_EQ(format(ageCutOff(c.today), "d06"), c.cutOff);
    }
}

class CreditLifeReturnTest : public testing::InsurerBook {};

TEST_F(CreditLifeReturnTest, WritesTheGoldenReturn) {
    // Qualifies: 1020.00 charged, 100.00 paid in the period, 50.00 after it.
    addClient("C001", "SMITH", "JOHN", dayNumber(1980, 1, 1), 12000);
    addLoan("C001", 1, 12, 1000, 120, 20);
    addPayment("C001", 1, dayNumber(2024, 2, 15), 100);
    addPayment("C001", 1, dayNumber(2024, 3, 1), 50);
    // A transaction marked "DIS", even after the period, takes the loan out.
    addLoan("C001", 2, 12, 1000, 120, 0);
    addPayment("C001", 2, dayNumber(2024, 3, 2), 10, "DIS");
    // Born a day after the cut-off: in. 100.00 over 12 months: 8.33, 5.33, 3.00.
    addClient("C002", "DLAMINI", "THABO", dayNumber(1959, 3, 6), 0);
    addLoan("C002", 1, 12, 500, 100, 0);
    addLoan("C002", 2, 12, 500, 0, 0);   // no insurance: no premium, no row
    addLoan("C002", 3, 1, 500, 100, 0);  // a term of 1: never in the file
    addLoan("C002", 4, 0, 500, 100, 0);  // a term of 0: no premium, no row
    addLoan("C002", 5, 12, 100, 120, 0);
    addPayment("C002", 5, dayNumber(2024, 1, 5), 100);  // paid up: no row
    // Exactly 65 today: out.
    addClient("C003", "OLD", "OUMA", dayNumber(1959, 3, 5), 0);
    addLoan("C003", 1, 12, 500, 120, 0);
    // A loan whose client row is missing gives no row and is named.
    addLoan("C999", 1, 12, 500, 120, 0);

    NullProgress progress;
    const ReturnOutcome out = writeCreditLifeReturn(*db, folder, dayNumber(2024, 3, 5), "[1.10 e]", progress);
    ASSERT_TRUE(out.written()) << out.status.text << out.fileError;
    EXPECT_EQ(out.file.filename(), "Cred0305.csv");
    EXPECT_EQ(out.missingClients, std::vector<std::string>{"C999"});
    const std::string expected = readGolden("credit_life_return.csv");
    const std::string actual = bytesOf(out.file);
    EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
}

TEST_F(CreditLifeReturnTest, AnEmptyBookGivesTheTitlesAndOneBlankRow) {
    NullProgress progress;
    const ReturnOutcome out = writeCreditLifeReturn(*db, folder, dayNumber(2024, 3, 5), "[1.10 e]", progress);
    ASSERT_TRUE(out.written());
    const std::string actual = bytesOf(out.file);
    const std::string golden = readGolden("credit_life_return.csv");
    const auto header = golden.find("Contract No");
    const std::string titles = golden.substr(0, golden.find("\r\n", header) + 2);
    EXPECT_EQ(actual, titles + ",,,,,,,,,,,,,\r\n");
}

TEST_F(CreditLifeReturnTest, AFileThatCannotBeWrittenIsReported) {
    std::filesystem::create_directories(folder / "Cred0305.csv");  // a folder stands in the way
    NullProgress progress;
    const ReturnOutcome out = writeCreditLifeReturn(*db, folder, dayNumber(2024, 3, 5), "[1.10 e]", progress);
    EXPECT_FALSE(out.written());
    EXPECT_NE(out.fileError.find("Cred0305.csv"), std::string::npos);
}

// Runs `post` once, at the first loan the return reads.
class PostAtFirstLoan : public Progress {
public:
    explicit PostAtFirstLoan(std::function<void()> post) : post_(std::move(post)) {}
    void step(int, std::int64_t records) override {
        if (records == 1 && post_) std::exchange(post_, nullptr)();
    }
    bool cancelled() override { return false; }

private:
    std::function<void()> post_;
};

// Payments posted at another counter while the return is being read are in none of its rows:
// every loan's balance is of the moment the return began, not some before and some after.
TEST_F(CreditLifeReturnTest, APostingMadeWhileTheReturnReadsIsInNoneOfItsRows) {
    for (const char* id : {"C001", "C002", "C003"}) {
        addClient(id, "SMITH", "JOHN", dayNumber(1980, 1, 1), 12000);
        addLoan(id, 1, 12, 1000, 120, 20);
    }
    const DayNumber today = dayNumber(2024, 3, 5);
    NullProgress quiet;
    ASSERT_TRUE(writeCreditLifeReturn(*db, folder, today, "[1.10 e]", quiet).written());
    const std::string before = bytesOf(folder / "Cred0305.csv");

    store::Status opened;
    auto counter = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, opened);
    ASSERT_TRUE(counter) << opened.text;
    PostAtFirstLoan midway([&] {
        store::Transaction frame(*counter);
        ASSERT_TRUE(frame.ok()) << frame.status().text;
        store::File<rec::TRANSACT> tra(*counter);
        for (const char* id : {"C001", "C002", "C003"}) {
            tra.clear();
            tra.rec.CLIENT_ID = id;
            tra.rec.LOAN_NO = 1;
            tra.rec.LOAN_TYPE = "Loan";
            tra.rec.ZDATE = dayNumber(2024, 2, 20);
            tra.rec.TYPE = "Payment";
            tra.rec.CREDIT = 250;
            tra.rec.ZUNIQUE = std::string("M") + id;
            ASSERT_TRUE(tra.add());
        }
        ASSERT_TRUE(frame.commit());
    });
    ASSERT_TRUE(writeCreditLifeReturn(*db, folder, today, "[1.10 e]", midway).written());
    EXPECT_EQ(bytesOf(folder / "Cred0305.csv"), before);

    // The next return has the payments in every row.
    ASSERT_TRUE(writeCreditLifeReturn(*db, folder, today, "[1.10 e]", quiet).written());
    const std::string after = bytesOf(folder / "Cred0305.csv");
    EXPECT_NE(after, before);
    EXPECT_EQ(after.find("1020.00"), std::string::npos) << after;
}

}  // namespace
}  // namespace tova::insurer

namespace tova::insurer {
namespace {

// Run once for every page read with that read failing, the return either answers the failed
// read (and is not sent) or writes exactly the clean run's file: a client or transaction that
// could not be read is never left out as if it were not there.
TEST_F(CreditLifeReturnTest, AFailedReadIsTheAnswerOrTheFileIsWhole) {
    addClient("C001", "SMITH", "JOHN", dayNumber(1980, 1, 1), 12000);
    addLoan("C001", 1, 12, 1000, 120, 20);
    addPayment("C001", 1, dayNumber(2024, 2, 15), 100);
    addClient("C002", "DLAMINI", "THABO", dayNumber(1975, 3, 6), 0);
    addLoan("C002", 1, 12, 500, 100, 0);
    keepBook();
    int held = 0, reads = 0;
    const std::string clean = returnUnderFailedReads(
        [&](store::Database& run) {
            NullProgress progress;
            return writeCreditLifeReturn(run, folder, dayNumber(2024, 3, 5), "[1.10 e]", progress);
        },
        held, reads);
    EXPECT_NE(clean.find("SMITH"), std::string::npos);
    std::cout << "[ held ] credit-life return: " << held << " of " << reads << "\n";
}

}  // namespace
}  // namespace tova::insurer
