// The interest run reads every file's rows in one forward walk beside the loans: each loan
// must still get exactly its own rows, and a loan another station changes while the run goes
// on is charged as it stands in the frame that charges it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "interest_fixture.h"

namespace tova::accounts::testing {
namespace {

using Rows = std::vector<std::string>;

class InterestStreamTest : public InterestTest {
protected:
    void addCharge(const std::string& client, int loanNo, const char* loanType, DayNumber date, const char* type,
                   double debit) {
        store::File<rec::CSTAT> charges(*db);
        charges.clear();
        charges.rec.CLIENT_ID = client;
        charges.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        charges.rec.LOAN_TYPE = loanType;
        charges.rec.ZDATE = date;
        charges.rec.TYPE = type;
        charges.rec.DEBIT = debit;
        ASSERT_TRUE(charges.add());
    }
    void addPaid(store::Database& on, const std::string& client, int loanNo, const char* loanType, DayNumber date,
                 double credit, const std::string& stamp = {}) {
        store::File<rec::TRANSACT> tra(on);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = loanType;
        tra.rec.ZDATE = date;
        tra.rec.TYPE = "Payment";
        tra.rec.CREDIT = credit;
        tra.rec.BRANCH_ID = "0010";
        tra.rec.ZUNIQUE = stamp.empty() ? session.stamps->next() : stamp;
        ASSERT_TRUE(tra.add());
    }
    void addPenaltyRow(const std::string& client, int loanNo, DayNumber date, double amount) {
        store::File<rec::PENINT> pen(*db);
        pen.clear();
        pen.rec.CLIENT_ID = client;
        pen.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        pen.rec.LOAN_TYPE = "Short Term";
        pen.rec.DATE = date;
        pen.rec.AMOUNT = amount;
        ASSERT_TRUE(pen.add());
    }

    RunResult runBy(DayNumber date, int loansPerCommit, const std::function<void(const std::string&)>& onLoan = {},
                    std::chrono::milliseconds holdPerCommit = std::chrono::milliseconds(50)) {
        ScriptedPrompter yes;
        yes.answer(1);
        EXPECT_TRUE(startRun(*db, yes, date).isDone());
        NullProgress progress;
        return runInterest(*db, session, monthlyRun(), date, progress, onLoan, loansPerCommit, holdPerCommit);
    }

    // "dd/mm/yyyy Type amount" of one loan's statement charges, then its totals, then its
    // penalty amounts.
    Rows loanFigures(const std::string& client, int loanNo) {
        Rows out;
        for (const auto& c : allRows<rec::CSTAT>()) {
            if (!(c.CLIENT_ID == client) || c.LOAN_NO != loanNo || !(c.LOAN_TYPE == "Short Term")) continue;
            auto d = calendarDate(c.ZDATE);
            char text[80];
            std::snprintf(text, sizeof text, "%02u/%02u/%04d %s %.2f", unsigned(d.day()), unsigned(d.month()),
                          int(d.year()), std::string(c.TYPE.view()).c_str(), c.DEBIT);
            out.push_back(text);
        }
        auto l = loanOf(client, loanNo);
        char totals[120];
        auto d = calendarDate(l.INTCALCDATE);
        std::snprintf(totals, sizeof totals, "%.2f %.2f %.2f %d %02u/%02u/%04d", l.INTCALC, l.INSCALC, l.OPTINSCALC,
                      l.REMTERM, unsigned(d.day()), unsigned(d.month()), int(d.year()));
        out.push_back(totals);
        for (const auto& p : allRows<rec::PENINT>())
            if (p.CLIENT_ID == client && p.LOAN_NO == loanNo) out.push_back("penalty " + std::to_string(cents(p.AMOUNT)));
        return out;
    }
};

// Loans of one client (numbers 1, 2 and 10) beside loans of clients of their own with the same
// data: rows added interleaved across the loans, loans with no rows in some files, rows of
// loans that do not exist between them, a loan whose client is missing. Each crowded loan is
// charged exactly as its lone twin, over two runs, in frames of one loan and of many.
TEST_F(InterestStreamTest, EachLoanGetsItsOwnRowsFromTheStreams) {
    for (int perCommit : {1, 200}) {
        SCOPED_TRACE(perCommit);
        const std::string p = perCommit == 1 ? "M" : "N";
        const std::string mix = p + "IX0000001", noClient = p + "NC0000001";
        auto twin = [&](int n) { return p + "TW00000" + (n < 10 ? "0" : "") + std::to_string(n); };
        addInterestClient(mix);
        for (int n : {1, 2, 10}) addInterestClient(twin(n));
        for (const std::string& client : {mix, twin(1), twin(2), twin(10), noClient}) {
            for (int n : {1, 2, 10}) {
                const bool crowded = client == mix || client == noClient;
                if (!crowded && client != twin(n)) continue;
                BookLoan b;
                b.client = client;
                b.loanNo = crowded ? n : 1;
                b.loanDate = ymd(2017, 5, 10);
                if (n == 2) b.interestOrg = 10;   // interest beyond it goes to the penalty file
                if (n == 10) b.intCalcDate = ymd(2017, 5, 16), b.remTerm = 2, b.intCalc = 30;
                addBookLoan(b);
            }
        }
        // The rows, interleaved: each step adds one row to each loan that has one there.
        int orphans = 0;
        for (int step = 0; step < 2; ++step) {
            for (int n : {10, 1, 2}) {
                const std::string lone = twin(n);
                const int mixNo = n;
                for (const auto& [client, loanNo] :
                     {std::pair{mix, mixNo}, std::pair{lone, 1}, std::pair{noClient, mixNo}}) {
                    if (n == 10) addCharge(client, loanNo, "Short Term", ymd(2017, 5, 16), step ? "Int" : "Mth Fee", 10 + step);
                    if (n == 1) addPaid(*db, client, loanNo, "Short Term", ymd(2017, 6, 1), 250);
                    if (n == 2 && step == 1) addPenaltyRow(client, loanNo, ymd(2017, 5, 16), 3);
                }
                // Rows of loans that do not exist: loan 3, another type, between the others.
                const DayNumber day = ymd(2017, 5, 1) + orphans++;
                addCharge(mix, 3, "Short Term", day, "Int", 99);
                addPaid(*db, mix, 1, "Long Term", day, 99);
                addPaid(*db, mix, 3, "Short Term", day, 99);
            }
        }

        std::vector<Rows> lonely;
        for (int n : {1, 2, 10}) lonely.push_back(loanFigures(noClient, n));
        ASSERT_TRUE(runBy(ymd(2017, 6, 16), perCommit).failure.ok());
        ASSERT_TRUE(runBy(ymd(2017, 7, 16), perCommit).failure.ok());
        for (int i = 0; i < 3; ++i) {
            const int n = i == 0 ? 1 : i == 1 ? 2 : 10;
            SCOPED_TRACE(n);
            EXPECT_EQ(loanFigures(mix, n), loanFigures(twin(n), 1));
            EXPECT_EQ(loanFigures(noClient, n), lonely[static_cast<std::size_t>(i)]);   // its client is missing
        }
        // The first loan is the worked loan (one payment of 500.00 on 01/06/2017, here in two).
        EXPECT_EQ(loanFigures(mix, 1),
                  (Rows{"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00", "16/05/2017 Opt Ins 4.00",
                        "16/05/2017 Int 6.01", "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00",
                        "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 23.33", "16/07/2017 Insure 10.00",
                        "16/07/2017 Mth Fee 20.00", "16/07/2017 Opt Ins 4.00", "16/07/2017 Int 21.62",
                        "110.96 30.00 12.00 0 16/07/2017"}));
    }
}

// The run takes the loans in the loans file's stored order, not in key order: the status
// lines come in the order the loans were added, and each loan still gets its own rows (the
// twin of each loan, a client of its own with the same data, is charged the same).
TEST_F(InterestStreamTest, RunTakesTheLoansInStoredOrder) {
    const std::vector<std::pair<std::string, int>> stored = {
        {"SB00000001", 2}, {"SA00000001", 1}, {"SB00000001", 1}, {"SC00000001", 1}, {"SA00000001", 2}};
    for (const std::string& client : {"SA00000001", "SB00000001", "SC00000001"}) addInterestClient(client);
    std::vector<std::string> want;
    for (const auto& [client, loanNo] : stored) {
        const std::string twin = "T" + client.substr(1, 1) + std::to_string(loanNo) + "0000001";
        addInterestClient(twin);
        for (const auto& [who, no] : {std::pair{client, loanNo}, std::pair{twin, 1}}) {
            BookLoan b;
            b.client = who;
            b.loanNo = no;
            b.loanDate = ymd(2017, 5, 10);
            addBookLoan(b);
            addPaid(*db, who, no, "Short Term", ymd(2017, 6, 1), 100.0 * loanNo + client[1]);
            want.push_back(loanStatusLine(who, no));
        }
    }
    std::vector<std::string> lines;   // of these loans (the fixture's own loan comes first)
    ASSERT_TRUE(runBy(ymd(2017, 6, 16), 200, [&](const std::string& line) {
                    if (line.rfind("Client S", 0) == 0 || line.rfind("Client T", 0) == 0) lines.push_back(line);
                }).failure.ok());
    EXPECT_EQ(lines, want);
    for (const auto& [client, loanNo] : stored) {
        SCOPED_TRACE(client + " # " + std::to_string(loanNo));
        EXPECT_EQ(loanFigures(client, loanNo), loanFigures("T" + client.substr(1, 1) + std::to_string(loanNo) + "0000001", 1));
    }
}

// How the run lands its batches: after every loan, or after the writer lock was held for no
// time at all while the walk had read a page of many loans ahead in the batch.
struct Batches {
    const char* name;
    int loansPerCommit;
    std::chrono::milliseconds hold;
};

void PrintTo(const Batches& b, std::ostream* os) { *os << b.name; }

class InterestStationTest : public InterestStreamTest, public ::testing::WithParamInterface<Batches> {};

// Another station posts a payment to the next loan and changes that loan while the run holds
// the frame of the loan before it, after the run's cursors have read the next loan and its
// rows ahead. The next loan is charged as it stands once the posting has landed: the same as a
// loan that had the same posting before the run.
TEST_P(InterestStationTest, LoanChangedByAnotherStationMidRunIsChargedAsItNowStands) {
    for (const char* client : {"AAA0000001", "AAB0000001", "REF0000001"}) {
        addInterestClient(client);
        BookLoan b;
        b.client = client;
        b.loanDate = ymd(2017, 5, 10);
        addBookLoan(b);
        addPaid(*db, client, 1, "Short Term", ymd(2017, 6, 1), 500);
    }
    // The posting: a payment, a charge row and a changed rate on the loan.
    auto post = [this](store::Database& on, const std::string& client) {
        store::Transaction frame(on);
        ASSERT_TRUE(frame.ok());
        addPaid(on, client, 1, "Short Term", ymd(2017, 6, 2), 300, "P" + client);
        store::File<rec::CSTAT> charges(on);
        charges.clear();
        charges.rec.CLIENT_ID = client;
        charges.rec.LOAN_NO = 1;
        charges.rec.LOAN_TYPE = "Short Term";
        charges.rec.ZDATE = ymd(2017, 6, 1);
        charges.rec.TYPE = "Mth Fee";
        charges.rec.DEBIT = 20;
        ASSERT_TRUE(charges.add());
        store::File<rec::LOANS> loans(on);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.INTEREST_RATE = 73;
        ASSERT_TRUE(loans.put());
        ASSERT_TRUE(frame.commit());
    };
    post(*db, "REF0000001");

    std::thread station;
    std::atomic<bool> stationDone{false};
    auto onLoan = [&](const std::string& line) {
        if (line != "Client AAA0000001 # 1") return;
        station = std::thread([&] {
            store::Status st;
            auto other = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
            EXPECT_TRUE(other) << st.text;
            if (other) post(*other, "AAB0000001");
            stationDone = true;
        });
        // The station waits for the run's frame; the run's next frame waits for the station's.
        while (db->writersQueued() < 2 && !stationDone) std::this_thread::yield();
    };
    const auto result = runBy(ymd(2017, 6, 16), GetParam().loansPerCommit, onLoan, GetParam().hold);
    station.join();
    ASSERT_TRUE(result.failure.ok());

    auto without = [](Rows rows) {   // the posted charge row is not the run's
        rows.erase(std::remove(rows.begin(), rows.end(), "01/06/2017 Mth Fee 20.00"), rows.end());
        return rows;
    };
    EXPECT_EQ(loanFigures("AAB0000001", 1), loanFigures("REF0000001", 1));
    EXPECT_NE(without(loanFigures("AAB0000001", 1)), loanFigures("AAA0000001", 1));
}

INSTANTIATE_TEST_SUITE_P(Batches, InterestStationTest,
                         ::testing::Values(Batches{"EveryLoan", 1, std::chrono::milliseconds(50)},
                                           Batches{"PageReadAheadOfAnEarlyLanding", 200, std::chrono::milliseconds(0)}),
                         [](const ::testing::TestParamInfo<Batches>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tova::accounts::testing
