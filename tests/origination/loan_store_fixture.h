#pragma once
// A fresh working folder for the postings: a client paid monthly on the 28th, the public
// holidays, a session dated 10/03/2025 at branch 0010.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"
#include "origination/loan_fixtures.h"
#include "store/database.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace tova::origination::testing {

class LoanStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-loans-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;

        store::File<rec::HOLIDAY> holidayFile(*db);
        for (DayNumber d : publicHolidays()) {
            holidayFile.clear();
            holidayFile.rec.DATE = d;
            ASSERT_TRUE(holidayFile.add());
        }
        addClient("0010000001", "Monthly", 28);

        session.CLIENT_ID = "0010000001";
        session.LOAN_TYPE = "Short Term";
        session.NEW_LOAN_NO = 1;
        session.END_DATE = ymd(2025, 3, 10);
        session.LOGPROG = "branchclerk-one";
        session.BRANCH_ID = "0010";
        session.FUND_SOURCE = "Petty Cash";
        session.VAT_RATE = 15;
        session.fixedToday = ymd(2025, 3, 10);
        session.fixedClock = clockCount(10, 30, 0);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(folder);
    }

    void addClient(const std::string& id, const std::string& frequency, int salaryDay) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.SURNAME = "Mokoena";
        clients.rec.SALARY_FREQUENCY = frequency;
        clients.rec.SALARY_DAY = static_cast<std::int16_t>(salaryDay);
        clients.rec.GENDER = "Female";
        clients.rec.PROVDIST = "Gauteng";
        clients.rec.HDP = 1;
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }

    // Every row of a file whose client, loan number and loan type are those given, in the
    // order of the key.
    template <class R>
    std::vector<R> rowsOf(typename R::Key key, const std::string& client, int loanNo,
                          const std::string& type = "Short Term") {
        store::File<R> f(*db);
        f.clear();
        f.rec.CLIENT_ID = client;
        f.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        f.rec.LOAN_TYPE = type;
        std::vector<R> out;
        if (!f.set(key)) return out;
        while (f.next() && f.rec.CLIENT_ID == client && f.rec.LOAN_NO == loanNo && f.rec.LOAN_TYPE == type)
            out.push_back(f.rec);
        return out;
    }

    // The configuration of branch 0010 with VAT at 15%.
    void addBranchConfig() {
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.BRANCH_ID = "0010";
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
    }
    void addBranch(const std::string& id, const std::string& shortName) {
        store::File<rec::BRANCH> branch(*db);
        branch.clear();
        branch.rec.BRANCH_ID = id;
        branch.rec.SHORTNAME = shortName;
        ASSERT_TRUE(branch.add());
    }
    // A unit in stock at a branch (its short name as the stock row keeps it).
    void addStockUnit(const std::string& code, const std::string& descrip, double sell, const std::string& branch,
                      const std::string& branchName = "") {
        store::File<rec::STOCK> stock(*db);
        stock.clear();
        stock.rec.STOCKCODE = code;
        stock.rec.DESCRIP = descrip;
        stock.rec.SELL = sell;
        stock.rec.BRANCH = branch;
        stock.rec.SHNAME = branchName;
        ASSERT_TRUE(stock.add());
    }

    template <class R>
    std::vector<R> allRows() {
        store::File<R> f(*db);
        std::vector<R> out;
        EXPECT_TRUE(f.setFileOrder());
        while (f.next()) out.push_back(f.rec);
        return out;
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
};

// A schedule row of any of the schedule files as the arithmetic's row, for comparisons.
template <class R>
ScheduleRow asRow(const R& x) {
    ScheduleRow r;
    r.date = x.ZDATE;
    r.intAmount = x.INT_AMOUNT;
    r.capital = x.CAPITAL;
    r.insurance = x.INSURANCE;
    r.optIns = x.OPT_INS;
    r.mthFee = x.MTH_FEE;
    r.initFee = x.INIT_FEE;
    r.handFee = x.HAND_FEE;
    r.vat = x.VAT;
    r.repay = x.AMOUNT;
    r.days = x.DAYS;
    r.runningTotal = x.RUNNING_TOTAL;
    r.interestRate = x.INTEREST;
    return r;
}

}  // namespace tova::origination::testing
