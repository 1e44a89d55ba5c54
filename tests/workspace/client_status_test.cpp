/*
 * Drives the client-level actions of the workspace against a real store: re-activation,
 * black-listing, client deletion, lay-bye deletion and the checks a button makes before it acts.
 * Each test writes rows through the fixture's helpers, scripts the answers to the questions, calls
 * one action and then reads the store back, so what is judged is the stored result and not the
 * return value alone. The fixture's db, session and prompter are shared by the steps of a test, so
 * the answer has to be scripted before the call that asks for it. Two tests make the store fail,
 * to tell a refusal apart from a failure and to show that a failed lay-bye delete removes nothing.
 */
#include "workspace/client_status.h"

#include "support/fault_backend.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"
#include "workspace/workspace_buttons.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// The helpers open their own file object on each call, so they report what the store holds and not
// a record a test already has in hand.
class ClientStatusTest : public WorkspaceTest {
protected:
    // Returns a copy of the stored record. The lookup is checked with EXPECT, which does not stop
    // the test, so for an unknown client the test fails but still gets a record back, filled in no
    // more than the lookup left it.
    rec::CLIENT read(const std::string& id) {
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = id;
        EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        return c.rec;
    }
    // An unsuccessful lookup counts as absent and is not itself a test failure, which lets the
    // delete tests ask about a client that should be gone.
    bool exists(const std::string& id) {
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = id;
        return c.get(rec::CLIENT::Key::BY_CLIENT).ok();
    }
    // A lay-bye payment of the client with its sale deposit and lay-bye deposit rows.
    void layBye(const std::string& id, int loanNo, double amount, DayNumber day) {
        addTransaction(id, loanNo, "LayBye", amount, 0, [day](rec::TRANSACT& t) { t.ZDATE = day; });
        // The SALENO row is given no date, unlike the ledger row and the LAY2DEP row. Two deposits
        // of one loan with the same amount therefore give SALENO rows that this helper fills
        // identically.
        store::File<rec::SALENO> sale(*db);
        sale.clear();
        sale.rec.CLIENT_ID = id;
        sale.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        sale.rec.DEPOSIT = amount;
        // ASSERT in a helper returns from the helper alone; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(sale.add());
        store::File<rec::LAY2DEP> dep(*db);
        dep.clear();
        dep.rec.CLIENT_ID = id;
        dep.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        dep.rec.LOAN_TYPE = "Short Term";
        dep.rec.ZDATE = day;
        dep.rec.CREDIT = amount;
        ASSERT_TRUE(store::addStamped(dep, "ZUNIQUE", *session.stamps));
    }
    // Positions on the client's part of the key, then steps to the first row. Callers add a ledger
    // row for the client beforehand. The row id comes along because deleteLayBye takes the record
    // and its id together.
    std::pair<rec::TRANSACT, std::int64_t> firstLedgerRow(const std::string& id) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = id;
        EXPECT_TRUE(t.set(rec::TRANSACT::Key::BY_CLIENT));
        EXPECT_TRUE(t.next());
        return {t.rec, t.rowId()};
    }
};

TEST_F(ClientStatusTest, ReactivateAndBlackList) {
    // Both flags start at 1, so the zeros expected after the re-activation can only come from the
    // action.
    auto inactive = addClient("0010000001", "Botha", [](rec::CLIENT& c) {
        c.INACTIVE = 1;
        c.SENT = 1;
    });
    prompter.answer(1);   // Yes
    EXPECT_TRUE(reactivateClient(*db, prompter, inactive));
    auto c = read("0010000001");
    EXPECT_EQ(c.INACTIVE, 0);
    EXPECT_EQ(c.BLACKLISTED, 0);
    EXPECT_EQ(c.EXTRA1.str(), "Reactivated");
    EXPECT_EQ(c.SENT, 0);
    EXPECT_EQ(prompter.texts().back(),
              "Re-activate Client: Are you absolutely sure you want to Re-activate this client?|");

    // Black-listing keeps "Reactivated", so quotations stay allowed.
    prompter.answer(1);
    // Works on the record read back after the re-activation, so the black-listing starts from the
    // values the store now holds.
    EXPECT_TRUE(blackListClient(*db, prompter, c));
    c = read("0010000001");
    EXPECT_EQ(c.BLACKLISTED, 1);
    EXPECT_EQ(c.EXTRA1.str(), "Reactivated");

    // An active client; a No changes nothing.
    auto active = addClient("0010000002", "Cele");
    // No answer is scripted here: an active client gets a message in place of the question.
    EXPECT_FALSE(reactivateClient(*db, prompter, active));
    EXPECT_EQ(prompter.texts().back(), "Re-activate Client: Client is already Active");
    prompter.answer(2);
    EXPECT_FALSE(blackListClient(*db, prompter, active));
    EXPECT_EQ(read("0010000002").BLACKLISTED, 0);
}

TEST_F(ClientStatusTest, ClientWithMoneyRowsIsNotDeleted) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> add;
    };
    // Each case adds a single kind of row, so every kind is shown to block the deletion by itself.
    // The quotation has status DEL and still blocks, and the last deposit carries a client number
    // but no loan or amount.
    const Case cases[] = {
        {"a deleted quotation",
         [&](const std::string& id) {
             store::File<rec::QLOANS> q(*db);
             q.clear();
             q.rec.CLIENT_ID = id;
             q.rec.LOAN_NO = 1;
             q.rec.STATUS = "DEL";
             ASSERT_TRUE(q.add());
         }},
        {"a sale", [&](const std::string& id) { addLoan(id, 1); }},
        {"a lay-bye payment", [&](const std::string& id) { addTransaction(id, 3, "LayBye", 50, 0); }},
        {"a lay-bye deposit", [&](const std::string& id) {
             store::File<rec::LAY2DEP> dep(*db);
             dep.clear();
             dep.rec.CLIENT_ID = id;
             ASSERT_TRUE(store::addStamped(dep, "ZUNIQUE", *session.stamps));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client for each case keeps the rows of an earlier case from causing the refusal.
        // The first id is "002000000" followed by 1, giving "0020000001"; a counter of one digit
        // keeps the ids at ten characters.
        std::string id = "002000000" + std::to_string(++n);
        addClient(id, "Botha");
        c.add(id);
        session.CLIENT_ID = id;
        EXPECT_TRUE(deleteClient(*db, session, prompter).isRefused());
        EXPECT_TRUE(session.CANCELLED);
        EXPECT_EQ(prompter.texts().back(), "Delete Error: Client has existing transactions.");
        EXPECT_TRUE(exists(id));
    }
}

TEST_F(ClientStatusTest, ClientWithoutMoneyRowsIsDeletedAtOnce) {
    addClient("0010000001", "Botha");
    addClient("0010000002", "Cele");
    session.CLIENT_ID = "0010000001";
    EXPECT_TRUE(deleteClient(*db, session, prompter).isDoneWith(ClientDeletion::Deleted));
    EXPECT_TRUE(prompter.shown.empty());   // no question
    EXPECT_FALSE(exists("0010000001"));
    EXPECT_TRUE(exists("0010000002"));
    // The session still names the client just removed. Deleting again is answered as done with
    // NoClient, neither a refusal nor a failure.
    EXPECT_TRUE(deleteClient(*db, session, prompter).isDoneWith(ClientDeletion::NoClient));
}

// A removal the store refuses is a failure with the store's status, not a refusal: the
// file-error report is shown and the client stays.
TEST_F(ClientStatusTest, ClientDeleteThatCannotBeWrittenFails) {
    addClient("0010000001", "Botha");
    session.CLIENT_ID = "0010000001";
    auto& faults = test::injectFaults(*db);
    // Armed after the client is added, so the setup is not disturbed. The check of fired() below
    // proves that the delete got as far as the removal and that the failure asserted is the
    // injected one.
    faults.failAt(test::FaultBackend::Op::Remove, 1, test::FaultBackend::Fault::IoError);
    const auto result = deleteClient(*db, session, prompter);
    EXPECT_TRUE(faults.fired());
    EXPECT_TRUE(result.isFailed());
    EXPECT_EQ(result.status().code, store::Err::System);
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    EXPECT_TRUE(exists("0010000001"));
}

TEST_F(ClientStatusTest, DeleteLayByeRemovesThePaymentAndItsDeposits) {
    addClient("0010000001", "Botha");
    layBye("0010000001", 4, 150, dayNumber(2025, 2, 3));
    // A second deposit of the same amount on another day: its SALENO twin is the second row.
    layBye("0010000001", 4, 150, dayNumber(2025, 2, 10));
    // The ledger row of 3 February is the one chosen, so the deposit that has to survive is that
    // of 10 February.
    auto [row, id] = firstLedgerRow("0010000001");
    prompter.answer(1);
    EXPECT_TRUE(deleteLayBye(*db, session, prompter, "0010000001", row, id));
    // The delete leaves the loan number of the removed payment in the session.
    EXPECT_EQ(session.LOAN_NO, 4);
    EXPECT_EQ(rows<rec::TRANSACT>(), 1);
    EXPECT_EQ(rows<rec::SALENO>(), 1);
    EXPECT_EQ(rows<rec::LAY2DEP>(), 1);
    // The deposit left is the other day's.
    store::File<rec::LAY2DEP> dep(*db);
    ASSERT_TRUE(dep.setFileOrder());
    ASSERT_TRUE(dep.next());
    EXPECT_EQ(dep.rec.ZDATE, dayNumber(2025, 2, 10));
}

// Whatever page read fails, the delete removes the payment with both its deposit rows or
// nothing at all, and says which: a failed walk over the deposits is not the end of them.
TEST_F(ClientStatusTest, DeleteLayByeWhoseReadFailsRemovesNothing) {
    // These live outside the lambdas because each run rebuilds the store: the row and its id are
    // read again from the new store, and the snapshot is taken again with them.
    std::optional<rec::TRANSACT> row;
    std::int64_t rowId = 0;
    test::StoreSnapshot before;
    auto fresh = [&]() -> store::Database& {
        // Ending and starting the fixture by hand gives each run a new store. The lambdas capture
        // by reference, so they see the new db and session.
        TearDown();
        SetUp();
        addClient("0010000001", "Botha");
        layBye("0010000001", 4, 150, dayNumber(2025, 2, 3));
        layBye("0010000001", 4, 150, dayNumber(2025, 2, 10));
        std::tie(row, rowId) = firstLedgerRow("0010000001");
        before = test::snapshot(*db);
        // A new prompter makes the count of messages below belong to one run.
        prompter = ScriptedPrompter();
        prompter.answer(1);
        return *db;
    };
    // One run without a fault gives the snapshot that a delete answered done has to match.
    fresh();
    ASSERT_TRUE(deleteLayBye(*db, session, prompter, "0010000001", row, rowId));
    const test::StoreSnapshot clean = test::snapshot(*db);

    // Starts as cancelled, which is neither failed nor done, so a run that left no result would
    // not pass as either outcome.
    core::Result<> result = core::Result<>::cancelled();
    int held = 0;
    const int reads = test::forEveryFailedRead(
        fresh, [&](store::Database& d) { result = deleteLayBye(d, session, prompter, "0010000001", row, rowId); },
        [&](int) {
            const test::StoreSnapshot after = test::snapshot(*db);
            if (result.isFailed()) {
                EXPECT_EQ(after, before) << "a failed delete removes nothing";
                // The confirmation, then the file-error report.
                EXPECT_EQ(prompter.shown.size(), 2u);
                // Repeats the expectations as a condition, to count the runs that kept the rule.
                // The count goes into the test report as a property and does not decide whether
                // the test passes.
                held += after == before && prompter.shown.size() == 2;
            } else {
                EXPECT_TRUE(result.isDone());
                EXPECT_EQ(after, clean) << "a delete answered done removes the payment and both deposits";
                held += result.isDone() && after == clean;
            }
        });
    RecordProperty("held", std::to_string(held) + " of " + std::to_string(reads));
}

TEST_F(ClientStatusTest, DeleteLayByeRefusesOtherRows) {
    addClient("0010000001", "Botha");
    addClient("0010000002", "Cele");
    layBye("0010000002", 1, 80, dayNumber(2025, 2, 3));
    addTransaction("0010000001", 2, "Payment", 80, 0);
    auto [otherClients, otherId] = firstLedgerRow("0010000002");
    auto [payment, paymentId] = firstLedgerRow("0010000001");
    struct Case {
        const char* what;
        std::optional<rec::TRANSACT> row;
        std::int64_t id;
    };
    // The client asked for is 0010000001 in each case: no row at all, a lay-bye that belongs to
    // 0010000002, and a row of the right client whose type is Payment.
    const Case cases[] = {
        {"an empty lay-bye list", std::nullopt, 0},
        {"another client's lay-bye", otherClients, otherId},
        {"a payment", payment, paymentId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Yes is scripted, so the refusal cannot come from a No.
        prompter.answer(1);
        EXPECT_FALSE(deleteLayBye(*db, session, prompter, "0010000001", c.row, c.id));
        EXPECT_EQ(prompter.texts().back(), "Delete Error: You cannot delete this transaction here.");
    }
    prompter.answer(2);   // No
    EXPECT_FALSE(deleteLayBye(*db, session, prompter, "0010000002", otherClients, otherId));
    // One lay-bye and one payment were added, and both are still there after the three refusals
    // and the No.
    EXPECT_EQ(rows<rec::TRANSACT>(), 2);
    EXPECT_EQ(rows<rec::SALENO>(), 1);
    EXPECT_EQ(rows<rec::LAY2DEP>(), 1);
}

TEST_F(ClientStatusTest, ButtonChecksRunBeforeTheAction) {
    // Each button with the right its row names (tests/app/procedure_rights_test.cpp holds the
    // rows to these).
    struct Case {
        const char* control;
        core::Right needs;
        bool security, eod;
        int userCode;
        // A pointer to the session field to set. Null leaves the rights of a new session as they
        // are.
        std::uint8_t Session::*right;   // granted, when not null
        bool allowed;
        // The messages in the order they appear. Both checks report: a payment after end of day by
        // a user without the right shows the end-of-day text first and the rights text second.
        std::vector<std::string> messages;
    };
    const std::string noRight = "Access Error: You do not have access rights to this option.";
    const std::string endOfDay = "Access Denied: End of Day procedure completed";
    using core::Right;
    const Right editClients = Right::session(&Session::RIGHT_ED_CLI), pay = Right::session(&Session::RIGHT_MPAY),
                schedule = Right::session(&Session::RIGHT_SCHED2), deleteMoney = Right::session(&Session::RIGHT_MDEL);
    const Case cases[] = {
        {"?INSERT", editClients, true, false, 2, nullptr, false, {noRight}},
        {"?INSERT", editClients, true, false, 2, &Session::RIGHT_ED_CLI, true, {}},
        {"?INSERT", editClients, false, true, 2, nullptr, true, {}},     // no right needed without security
        {"?MAK_PAY", pay, false, true, 2, nullptr, false, {endOfDay}},
        {"?MAK_PAY", pay, true, true, 2, nullptr, false, {endOfDay, noRight}},
        {"?MAK_PAY", pay, true, false, 2, &Session::RIGHT_MPAY, true, {}},
        {"?PAY_SCHED", schedule, true, true, 2, &Session::RIGHT_SCHED2, true, {}},  // end of day does not block
        {"?DELLAYBYE", deleteMoney, true, false, 2, nullptr, false, {noRight}},
        {"?DELLAYBYE", deleteMoney, true, false, 2, &Session::RIGHT_MDEL, true, {}},
        {"?INT1602", Right::userCodeOne(), false, false, 2, nullptr, false,
         {"Access Denied: You do not have access to this option"}},
        {"?INT1602", Right::userCodeOne(), false, false, 1, nullptr, true, {}},
        {"?BLACKLIST", Right::none(), true, true, 2, nullptr, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.security ? " security" : "") + (c.eod ? " eod" : ""));
        Session s;
        s.SECURITY = c.security;
        s.EOD = c.eod;
        s.USER_CODE = c.userCode;
        // Starts as true, so an allowed button has to clear it; a check that left the flag alone
        // would fail the allowed cases.
        s.CANCELLED = true;
        if (c.right) s.*c.right = 1;
        ScriptedPrompter p;
        const auto* button = findButton(c.control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(checkButton(*button, c.needs, s, p), c.allowed);
        EXPECT_EQ(s.CANCELLED, !c.allowed);
        EXPECT_EQ(p.texts(), c.messages);
    }
    // "&Delete Quotation" asks the right of the loan type.
    Session s;
    s.SECURITY = true;
    // One right is granted and the loan type alone changes between the two calls: Short Term is
    // refused and Med Term allowed.
    s.RIGHT_T_DEL = 1;
    ScriptedPrompter p;
    s.LOAN_TYPE = "Short Term";
    EXPECT_FALSE(checkButton(*findButton("?DELETE:2"), Right::deleteQuotation(), s, p));
    s.LOAN_TYPE = "Med Term";
    EXPECT_TRUE(checkButton(*findButton("?DELETE:2"), Right::deleteQuotation(), s, p));
}

}  // namespace
}  // namespace tova::workspace::testing
