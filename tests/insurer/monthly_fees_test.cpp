// The monthly fee list against a golden file: fees issued with loans spread over the term,
// fees received with payments, the period's ends included, "DEL" and fee-less rows left out,
// a loan row whose loan is missing listed with 0.00 issued.

#include <gtest/gtest.h>

#include "insurer/monthly_fees.h"
#include "insurer_fixture.h"

namespace tova::insurer {
namespace {

using testing::bytesOf;
using testing_support::firstDifference;
using testing_support::readGolden;

class MonthlyFeesTest : public testing::InsurerBook {
protected:
    void feeRow(const std::string& client, int loan, const char* type, DayNumber day, double fee,
                const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loan);
        tra.rec.LOAN_TYPE = "Loan";
        tra.rec.ZDATE = day;
        tra.rec.TYPE = type;
        tra.rec.MTH_FEE = fee;
        tra.rec.STATUS = status;
        tra.rec.ZUNIQUE = "F" + std::to_string(++rows_);
        ASSERT_TRUE(tra.add());
    }
    int rows_ = 0;
    const Period period{dayNumber(2026, 12, 1), dayNumber(2026, 12, 14)};
};

TEST_F(MonthlyFeesTest, ListsIssuedAndReceivedFeesOfThePeriod) {
    addLoan("C001", 1, 12, 1000, 0, 0);
    feeRow("C001", 1, "Loan", dayNumber(2026, 12, 1), 360);      // on the start date: 30.00 issued
    feeRow("C001", 1, "Payment", dayNumber(2026, 12, 14), 30);   // on the end date: 30.00 received
    feeRow("C001", 1, "Payment", dayNumber(2026, 12, 15), 30);   // after the period
    feeRow("C001", 1, "Payment", dayNumber(2026, 12, 5), 30, "DEL");
    feeRow("C001", 1, "Payment", dayNumber(2026, 12, 6), 0);     // no fee
    feeRow("C002", 1, "Loan", dayNumber(2026, 12, 7), 120);      // no loan row: 0.00 issued
    feeRow("C002", 1, "Int", dayNumber(2026, 12, 8), 5);         // another type: both fees blank
    NullProgress progress;
    const MonthlyFees out = writeMonthlyFees(*db, folder, "0305", period, dayNumber(2026, 12, 14), clockCount(9, 5, 0), progress);
    ASSERT_TRUE(out.written()) << out.status.text << out.fileError;
    EXPECT_EQ(out.file.filename(), "MthFee0305.csv");
    const std::string expected = readGolden("monthly_fees.csv");
    const std::string actual = bytesOf(out.file);
    EXPECT_EQ(actual, expected) << firstDifference(expected, actual);

    const auto& pages = out.pages;
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = report::pageText(pages.pages[0]);
    EXPECT_NE(text.find("Selection: 01/12/2026 to 14/12/2026"), std::string::npos) << text;
    EXPECT_NE(text.find("C001    1 01/12/2026     30.00 01/12/2026      0.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Total     30.00     30.00"), std::string::npos) << text;
}

TEST_F(MonthlyFeesTest, APeriodWithoutFeesGivesZeroTotals) {
    NullProgress progress;
    const MonthlyFees out = writeMonthlyFees(*db, folder, "0305", period, dayNumber(2026, 12, 14), clockCount(9, 5, 0), progress);
    ASSERT_TRUE(out.written());
    EXPECT_EQ(bytesOf(out.file),
              "Monthly Fee,Start,01/12/2026,End,14/12/2026,\r\n"
              "Client ID,Loan No,Issue Date,Issue Mth Fee,Receive Date,Receive Mth Fee\r\n"
              ",,,     0.00,,     0.00\r\n");
}

TEST_F(MonthlyFeesTest, ACancelLeavesNoFile) {
    feeRow("C001", 1, "Payment", dayNumber(2026, 12, 14), 30);
    struct StopNow : Progress {
        void step(int, std::int64_t) override {}
        bool cancelled() override { return true; }
    } stop;
    const MonthlyFees out = writeMonthlyFees(*db, folder, "0305", period, dayNumber(2026, 12, 14), clockCount(9, 5, 0), stop);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(std::filesystem::exists(out.file));
}

}  // namespace
}  // namespace tova::insurer
