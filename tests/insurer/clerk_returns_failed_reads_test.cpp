// The returns written for the clerk (the monthly fee list and the funeral-plan premium split)
// run once for every page read with that read failing: each either answers the failed read and
// leaves no file of its name in the working folder, or writes exactly the clean run's file. A
// return cut short by a failed read (an empty one at the first read, a short one later, each
// with a totals line) is never left where it could pass for the whole.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "insurer/monthly_fees.h"
#include "insurer/unity_on_demand.h"
#include "insurer_fixture.h"

namespace tova::insurer {
namespace {

class ClerkReturnsUnderFailedReads : public testing::InsurerBook {
protected:
    // Three clients with a loan each, a monthly fee and a funeral premium on every row.
    void SetUp() override {
        InsurerBook::SetUp();
        const struct {
            const char* id;
            const char* surname;
        } clients[] = {{"C001", "SMITH"}, {"C002", "DLAMINI"}, {"C003", "NKOSI"}};
        int day = 1;
        for (const auto& c : clients) {
            addClient(c.id, c.surname, "ANNA", dayNumber(1980, 1, 1), 0);
            addLoan(c.id, 1, 12, 1000, 0, 0);
            feeRow(c.id, "Loan", dayNumber(2026, 12, day++), 360, 0);
            feeRow(c.id, "Payment", dayNumber(2026, 12, day++), 30, 25);
            feeRow(c.id, "Payment", dayNumber(2026, 12, day++), 30, 35);
        }
        keepBook();
    }
    void feeRow(const char* client, const char* type, DayNumber day, double fee, double premium) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = 1;
        tra.rec.LOAN_TYPE = "Loan";
        tra.rec.ZDATE = day;
        tra.rec.TYPE = type;
        tra.rec.MTH_FEE = fee;
        tra.rec.OPT_INS = premium;
        tra.rec.ZUNIQUE = "R" + std::to_string(++rows_);
        ASSERT_TRUE(tra.add());
    }
    int rows_ = 0;
    const Period period{dayNumber(2026, 12, 1), dayNumber(2026, 12, 14)};
};

TEST_F(ClerkReturnsUnderFailedReads, EachAnswersTheFailureAndLeavesNoFileOrIsWhole) {
    const struct {
        const char* name;
        const char* cleanRow;  // a row of the clean run's file
        std::function<OnDemandOutcome(store::Database&)> write;
    } cases[] = {
        {"monthly fees", "C003,1,07/12/2026,",
         [&](store::Database& run) {
             NullProgress progress;
             MonthlyFees fees =
                 writeMonthlyFees(run, folder, "0305", period, dayNumber(2026, 12, 14), clockCount(9, 5, 0), progress);
             OnDemandOutcome out;
             static_cast<ReturnOutcome&>(out) = fees;
             return out;
         }},
        {"premium split", "C003,ANNA,NKOSI",
         [&](store::Database& run) {
             NullProgress progress;
             return writeUnityOnDemand(run, folder, "0305", period, progress);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int held = 0, reads = 0;
        const std::string clean = returnUnderFailedReads(c.write, held, reads);
        EXPECT_NE(clean.find(c.cleanRow), std::string::npos) << clean;
        std::cout << "[ held ] " << c.name << ": " << held << " of " << reads << "\n";
    }
}

}  // namespace
}  // namespace tova::insurer
