/*
 * Runs changeAccountNumber on a real test database and checks the outcome in the stored rows as
 * well as in its return value. The fixture gives one client rows in several files, then the tests
 * renumber that client from 0010000001 to 0010000005, or try to. One test expects a full move, one
 * goes through refused input, and one makes the store fail during the change. Both failing tests
 * expect a single message and the old numbers still in place, so the change has to be all or
 * nothing.
 */
#include <gtest/gtest.h>

#include "support/fault_backend.h"
#include "utilities/account_number_change.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

// Holds two clients: 0010000001, which owns the rows to be moved, and 0010000009, which has no
// other rows and serves as a number already taken. A failed ASSERT in SetUp keeps the test body
// from running on half-filled files.
class AccountNumberChangeTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        addClient("0010000001", "Mokoena");
        addClient("0010000009", "Dlamini");
        for (int loanNo : {1, 2}) {
            store::File<rec::LOANS> loans(*db);
            loans.clear();
            loans.rec.CLIENT_ID = "0010000001";
            loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            loans.rec.LOAN_TYPE = "Short Term";
            // SENT starts at 1 in the loan, schedule, transaction and CSTAT rows, so a test can
            // tell whether the change reset it to 0 or left it alone.
            loans.rec.SENT = 1;
            ASSERT_TRUE(loans.add());
            store::File<rec::SCHEDULE> schedule(*db);
            schedule.clear();
            schedule.rec.CLIENT_ID = "0010000001";
            schedule.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            schedule.rec.SENT = 1;
            ASSERT_TRUE(schedule.add());
            store::File<rec::TRANSACT> tra(*db);
            tra.clear();
            tra.rec.CLIENT_ID = "0010000001";
            tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            tra.rec.TYPE = "Loan";
            // Gives the two transactions different values, Z1 and Z2.
            tra.rec.ZUNIQUE = "Z" + std::to_string(loanNo);
            tra.rec.SENT = 1;
            ASSERT_TRUE(tra.add());
            store::File<rec::CSTAT> stat(*db);
            stat.clear();
            stat.rec.CLIENT_ID = "0010000001";
            stat.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            stat.rec.TYPE = "Int";
            stat.rec.SENT = 1;
            ASSERT_TRUE(stat.add());
        }
        store::File<rec::AUDIT> audit(*db);
        // The second id begins with the client's whole number but is longer; it shows that rows
        // are matched on the full id, not on a prefix.
        for (const char* id : {"0010000001", "0010000001X"}) {
            audit.clear();
            audit.rec.CLIENT_ID = id;
            ASSERT_TRUE(audit.add());
        }
        store::File<rec::UNITY> unity(*db);
        unity.clear();
        unity.rec.CLIENT_ID = "0010000001";
        ASSERT_TRUE(unity.add());
    }

    // Collects the CLIENT_ID of each row of one file, duplicates included, so a client with two
    // loans appears twice and a lost or extra row shows up as well as a wrong number.
    template <class R>
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& r : rows<R>()) out.push_back(r.CLIENT_ID.str());
        return out;
    }

    ScriptedPrompter prompter;
    NullProgress progress;
};

TEST_F(AccountNumberChangeTest, EveryRowOfTheClientMoves) {
    std::vector<std::string> windowTexts;
    ASSERT_TRUE(changeAccountNumber(*db, "0010000001", "0010000005", prompter, progress,
                                    [&](const std::string& text, std::int64_t) { windowTexts.push_back(text); }))
        << ::testing::PrintToString(prompter.texts());
    const std::vector<std::string> listed = {"Affact file",   "Audit file",    "Insure file",   "Lay2Dep file",
                                             "Loans file",    "NRepay file",   "OrigLoan file", "OrigSced file",
                                             "Paid file",     "PenInt file",   "QLoans file",   "QSched file",
                                             "SaleNo file",   "Schedule file", "Stat file",     "TemSch file",
                                             "TopUp file",    "Transact file"};
    // Must be an ASSERT: the next line reads 18 texts from the start, which would run past the end
    // of a shorter list. Asking for more than 18 also requires at least one further text after the
    // listed ones.
    ASSERT_GT(windowTexts.size(), listed.size());
    EXPECT_EQ(std::vector<std::string>(windowTexts.begin(), windowTexts.begin() + 18), listed);
    EXPECT_TRUE(prompter.shown.empty());
    using V = std::vector<std::string>;
    EXPECT_EQ(ids<rec::CLIENT>(), (V{"0010000005", "0010000009"}));
    EXPECT_EQ(ids<rec::LOANS>(), (V{"0010000005", "0010000005"}));
    EXPECT_EQ(ids<rec::SCHEDULE>(), (V{"0010000005", "0010000005"}));
    EXPECT_EQ(ids<rec::TRANSACT>(), (V{"0010000005", "0010000005"}));
    EXPECT_EQ(ids<rec::CSTAT>(), (V{"0010000005", "0010000005"}));
    EXPECT_EQ(ids<rec::AUDIT>(), (V{"0010000005", "0010000001X"}));
    EXPECT_EQ(ids<rec::UNITY>(), (V{"0010000005"}));
    for (const auto& l : rows<rec::LOANS>()) EXPECT_EQ(l.SENT, 0);
    for (const auto& s : rows<rec::SCHEDULE>()) EXPECT_EQ(s.SENT, 0);
    for (const auto& s : rows<rec::CSTAT>()) EXPECT_EQ(s.SENT, 0);
    // Transactions move to the new number but keep SENT at 1, unlike the loan, schedule and CSTAT
    // rows above.
    for (const auto& t : rows<rec::TRANSACT>()) EXPECT_EQ(t.SENT, 1);
    // Row 0 is the renumbered client, as the CLIENT ids checked above put 0010000005 first.
    EXPECT_EQ(rows<rec::CLIENT>()[0].SENT, 0);
    EXPECT_EQ(rows<rec::CLIENT>()[0].NUMBER, 1);
}

TEST_F(AccountNumberChangeTest, RefusalsChangeNothing) {
    // The new number already has a funeral-plan policy: its unique key would repeat.
    store::File<rec::UNITY> unity(*db);
    // This row stays for all the cases. The third case also asks for 0010000005 yet expects the
    // message about the old number, so that check has to come before the one on UNITY.
    unity.clear();
    unity.rec.CLIENT_ID = "0010000005";
    ASSERT_TRUE(unity.add());

    struct Case {
        const char* oldId;
        const char* newId;
        const char* message;
    };
    const Case cases[] = {
        {"", "0010000005", "Please enter the Old Account Number"},
        {"0010000001", "", "Please enter the New Account Number"},
        {"0010000404", "0010000005", "The Old Account Number does not belong to a client"},
        {"0010000001", "0010000009", "The New Account Number already exists"},
        {"0010000001", "0010000005", "The New Account Number already exists in the UNITY file.|Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The prompter keeps what earlier cases showed; without clearing it, the comparison with
        // exactly one message would fail from the second case on.
        prompter.shown.clear();
        EXPECT_FALSE(changeAccountNumber(*db, c.oldId, c.newId, prompter, progress));
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string("Account Number Error: ") + c.message});
        EXPECT_EQ(ids<rec::LOANS>(), (std::vector<std::string>{"0010000001", "0010000001"}));
        EXPECT_EQ(ids<rec::CLIENT>(), (std::vector<std::string>{"0010000001", "0010000009"}));
        // SENT still at 1 shows that the loans were not rewritten, which the unchanged ids alone
        // would not prove.
        for (const auto& l : rows<rec::LOANS>()) EXPECT_EQ(l.SENT, 1);
    }
}

// A file whose look-up fails is not left out of the change as a file that is not there (its
// rows would keep the old number): the change stops, names it and changes nothing. A write or
// the commit that fails inside the change's frame changes nothing either, and is told once the
// frame has been rolled back.
TEST_F(AccountNumberChangeTest, AFailedLookUpWriteOrCommitChangesNothing) {
    using test::FaultBackend;
    struct Case {
        FaultBackend::Op op;
        const char* file;
        const char* told;
    };
    const Case cases[] = {
        {FaultBackend::Op::LookUp, "SCHEDULE", "SCHEDULE could not be read (File System Error)."},
        {FaultBackend::Op::Update, "SCHEDULE", "The SCHEDULE file could not be changed (File System Error)."},
        {FaultBackend::Op::Commit, "", "The change could not be saved (File System Error)."},
    };
    // Faults go in after SetUp has added its rows, so only the change itself can meet them.
    auto& faults = test::injectFaults(*db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        prompter.shown.clear();
        faults.failAt(c.op, 1, FaultBackend::Fault::IoError, 1, c.file);
        EXPECT_FALSE(changeAccountNumber(*db, "0010000001", "0010000005", prompter, progress));
        // Proves that the planned fault was really reached in this case.
        EXPECT_TRUE(faults.fired());
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{std::string("Account Number Error: ") + c.told + "|Nothing was changed."});
        using V = std::vector<std::string>;
        EXPECT_EQ(ids<rec::CLIENT>(), (V{"0010000001", "0010000009"}));
        // In the commit case the rows have already been rewritten when the failure comes, so
        // finding the old numbers here depends on the rollback.
        EXPECT_EQ(ids<rec::LOANS>(), (V{"0010000001", "0010000001"}));
        EXPECT_EQ(ids<rec::SCHEDULE>(), (V{"0010000001", "0010000001"}));
    }
}

}  // namespace
}  // namespace tova::utilities::testing
