#pragma once
// A fresh working folder with one worked loan, L1, whose figures were reckoned by hand:
// client "ABC0000123", loan 1 of 16/05/2017, VAT rate 15, annual rate 36.5; granted 1000.00,
// interest 150.00, insurance 30.00, optional insurance 12.00, initiation fee 100.00, monthly
// fee 60.00, VAT 24.00, term 3; on 16/05 and 16/06/2017 the statement charges "Int" 25.00,
// "Insure" 10.00, "Mth Fee" 20.00 and "Opt Ins" 4.00; instalments 459.00, 459.00, 458.00 due
// 16/06, 17/07 and 16/08/2017. Outstanding 1376.00, settlement 1242.00.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"
#include "accounts/write_offs.h"
#include "pg_test_server.h"
#include "support/all_rows.h"
#include "support/frame_probe.h"

namespace tova::accounts::testing {

inline DayNumber ymd(int y, unsigned m, unsigned d) { return dayNumber(y, m, d); }

inline const char* kClient = "ABC0000123";

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-accounts-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        if (onServer()) {
            const auto& server = dataServer();
            if (!server.available()) GTEST_SKIP() << server.reason();
            db = store::Database::openServer(folder, server.freshSchema(schema), store::Database::Mode::CreateNew, st);
        } else {
            db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        }
        ASSERT_TRUE(db) << st.text << ": " << st.detail;
        frames.watch(db);

        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Branch Mafikeng";
        config.rec.BRANCH_ID = "0010";
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());

        session.CLIENT_ID = kClient;
        session.LOAN_NO = 1;
        session.LOAN_TYPE = "Short Term";
        session.LOGPROG = "branchclerk-one";
        session.BRANCH_ID = "0010";
        session.TRAN_BRANCH = "0010";
        session.VAT_RATE = 15;
        session.END_DATE = ymd(2017, 6, 20);
        session.fixedToday = ymd(2017, 6, 20);
        session.fixedClock = clockCount(10, 30, 0);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        addClient();
        addL1();
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(folder);
        if (!schema.empty()) dataServer().dropSchema(schema);
    }
    // A fixture whose data is on the run's data server (a schema of its own) says so.
    virtual bool onServer() const { return false; }
    // The server such a fixture's data is on: the run's, unless the fixture has one of its own.
    virtual const store::testing::TestServer& dataServer() const { return store::testing::TestServer::get(); }

    void addClient() {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        auto& c = clients.rec;
        c.NUMBER = 1;
        c.CLIENT_ID = kClient;
        c.SURNAME = "Mokoena";
        c.FIRSTNAME = "Thandi";
        c.INITIALS = "T";
        c.ID_NUMBER = "8001015009087";
        c.ZDOB = ymd(1980, 1, 1);
        c.GENDER = "Female";
        c.H_ADDR1 = "12 Main Road";
        c.H_ADDR2 = "Mafikeng";
        c.H_CODE = 2745;
        c.SALARY_FREQUENCY = "Monthly";
        c.SALARY_DAY = 16;
        c.EMPLOYER = "Department of Education";
        c.ST_MFRC_REG = "ST0000000001";
        c.ST_NLR_REG = "NLR0000001";
        c.ST_DATE = ymd(2017, 5, 16);
        ASSERT_TRUE(clients.add());
    }

    void addL1() {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        auto& l = loans.rec;
        l.CLIENT_ID = kClient;
        l.LOAN_NO = 1;
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = ymd(2017, 5, 16);
        l.REPAY_DATE = ymd(2017, 6, 16);
        l.WRITEOFF_AMOUNT = 3;
        l.LOAN_GRANTED = 1000;
        l.INTEREST_RATE = 36.5;
        l.INTEREST_AMOUNT = 150;
        l.INSURANCE_AMOUNT = 30;
        l.OPT_INS = 12;
        l.INIT_FEE = 100;
        l.MTH_FEE = 60;
        l.VAT = 24;
        l.PURPOSE = "Consumption";
        l.PAYMENT_FREQUENCY = "Monthly";
        l.BRANCH_ID = "0010";
        l.MFRC_REG = "ST0000000001";
        l.NLR_REG = "NLR0000001";
        l.SENT = 1;
        ASSERT_TRUE(loans.add());

        for (DayNumber d : {ymd(2017, 5, 16), ymd(2017, 6, 16)}) {
            addCharge(d, "Int", 25);
            addCharge(d, "Insure", 10);
            addCharge(d, "Mth Fee", 20);
            addCharge(d, "Opt Ins", 4);
        }
        addInstalment(ymd(2017, 6, 16), 459);
        addInstalment(ymd(2017, 7, 17), 459);
        addInstalment(ymd(2017, 8, 16), 458);
    }

    void addCharge(DayNumber date, const char* type, double debit) {
        store::File<rec::CSTAT> charges(*db);
        charges.clear();
        charges.rec.CLIENT_ID = kClient;
        charges.rec.LOAN_NO = 1;
        charges.rec.LOAN_TYPE = "Short Term";
        charges.rec.ZDATE = date;
        charges.rec.TYPE = type;
        charges.rec.DEBIT = debit;
        ASSERT_TRUE(charges.add());
    }

    void addInstalment(DayNumber date, double amount, double received = 0) {
        store::File<rec::SCHEDULE> schedule(*db);
        schedule.clear();
        schedule.rec.CLIENT_ID = kClient;
        schedule.rec.LOAN_NO = 1;
        schedule.rec.LOAN_TYPE = "Short Term";
        schedule.rec.ZDATE = date;
        schedule.rec.AMOUNT = amount;
        schedule.rec.RECEIVED = received;
        schedule.rec.SENT = 1;
        ASSERT_TRUE(schedule.add());
    }

    // A cash payment of L1 as the clerk takes it (all of it capital), with its PAID copy.
    void addCashPayment(DayNumber date, double credit, const char* status = "") {
        rec::TRANSACT added;
        ASSERT_NO_FATAL_FAILURE(addTransaction(date, "Payment", credit, status, 0, [&](rec::TRANSACT& t) {
            t.X_DATE = date;
            t.ACCOUNT = "Cash";
            t.CAPITAL = credit;
            added = t;
        }));
        ASSERT_TRUE(accounts::Copy_To_Paid(*db, added));
    }

    // A TRANSACT row of L1 (amounts as given, components 0); `more` sets what else a case needs
    // just before the row is added.
    void addTransaction(DayNumber date, const char* type, double credit, const char* status = "",
                        double debit = 0, const std::function<void(rec::TRANSACT&)>& more = {}) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        auto& t = tra.rec;
        t.CLIENT_ID = kClient;
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.ZDATE = date;
        t.TYPE = type;
        t.CREDIT = credit;
        t.DEBIT = debit;
        t.STATUS = status;
        t.BRANCH_ID = "0010";
        t.ZUNIQUE = session.stamps->next();
        if (more) more(t);
        ASSERT_TRUE(tra.add());
    }

    void updateLoan(const std::function<void(rec::LOANS&)>& change) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = kClient;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        change(loans.rec);
        ASSERT_TRUE(loans.put());
    }

    // L1, or the loan 1 of another client that holds a copy of it.
    rec::LOANS loan(const std::string& clientId = kClient) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = clientId;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        return loans.rec;
    }

    template <class R>
    std::vector<R> rowsOfL1(typename R::Key key) {
        store::File<R> f(*db);
        f.clear();
        f.rec.CLIENT_ID = kClient;
        f.rec.LOAN_NO = 1;
        f.rec.LOAN_TYPE = "Short Term";
        std::vector<R> out;
        if (!f.set(key)) return out;
        while (f.next() && f.rec.CLIENT_ID == kClient && f.rec.LOAN_NO == 1) out.push_back(f.rec);
        return out;
    }

    template <class R>
    std::vector<R> allRows() {
        return test::allRows<R>(*db);
    }

    std::filesystem::path folder;
    std::string schema;   // on the server: the test's own schema
    std::unique_ptr<store::Database> db;
    // Every message a test shows is checked: none while a frame is open on the data.
    test::FrameProbe frames;
    Session session;
};

}  // namespace tova::accounts::testing
