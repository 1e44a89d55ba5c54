#include <gtest/gtest.h>

#include <sstream>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/sale_actions.h"
#include "accounts/statement.h"
#include "accounts/summary_lines.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "reports/audit_trail.h"
#include "support/fault_backend.h"
#include "support/store_snapshot.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

Components comps(std::initializer_list<std::pair<Part, std::int64_t>> values) {
    Components c;
    for (auto [p, v] : values) c[p] = v;
    return c;
}

TEST(WriteOffSplit, FollowsTheOrderAndTheVatOfTheFees) {
    struct Case {
        const char* name;
        std::int64_t balance;
        Components outstanding;
        bool vat;
        Components expected;
    };
    const Case cases[] = {
        {"initiation fee in full with its VAT, the rest to capital", 50000,
         comps({{Part::InitFee, 10000}, {Part::Capital, 100000}}), true,
         comps({{Part::InitFee, 10000}, {Part::Vat, 1500}, {Part::Capital, 38500}})},
        {"what is left covers part of the fee and its VAT", 5750, comps({{Part::InitFee, 10000}, {Part::Capital, 100000}}),
         true, comps({{Part::InitFee, 5000}, {Part::Vat, 750}})},
        {"finance, diverse and insurances come before the fees", 20000,
         comps({{Part::Finance, 5000}, {Part::Diverse, 1000}, {Part::Insurance, 3000}, {Part::OptIns, 2000},
                {Part::InitFee, 10000}}),
         true, comps({{Part::Finance, 5000}, {Part::Diverse, 1000}, {Part::Insurance, 3000}, {Part::OptIns, 2000},
                      {Part::InitFee, 7826}, {Part::Vat, 1174}})},
        {"without VAT the fees are plain", 12000, comps({{Part::InitFee, 10000}, {Part::MthFee, 6000}}), false,
         comps({{Part::InitFee, 10000}, {Part::MthFee, 2000}})},
        {"a balance above everything outstanding leaves a rest", 99999, comps({{Part::Capital, 1000}}), false,
         comps({{Part::Capital, 1000}})},
        {"a negative outstanding value takes nothing", 5000, comps({{Part::Finance, -300}, {Part::Capital, 9000}}), false,
         comps({{Part::Capital, 5000}})},
        {"a balance of 0 or below fills nothing", -500, comps({{Part::Capital, 9000}}), true, Components{}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitWriteOff(c.balance, c.outstanding, c.vat, 15), c.expected) << c.name;
}

// What a write-off and its reversal must leave as they found it.
struct Snapshot {
    rec::LOANS loan;
    std::vector<rec::SCHEDULE> schedule;
    rec::CLIENT client;
    std::vector<std::string> statuses;  // TRANSACT rows, then PAID rows: stamp and status
};

class WriteOff : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // A client with flags of its own, and one payment laid on the first instalment.
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.BLACKLISTED = 1;
        clients.rec.EXTRA1 = "watch";
        ASSERT_TRUE(clients.put());
        addCashPayment(ymd(2017, 6, 16), 300);
        updateLoan([](rec::LOANS& l) { l.AMOUNT_REPAID = 300; });
        store::File<rec::SCHEDULE> schedule(*db);
        schedule.clear();
        schedule.rec.CLIENT_ID = kClient;
        schedule.rec.LOAN_NO = 1;
        schedule.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(schedule.set(rec::SCHEDULE::Key::BY_CLIENT));
        ASSERT_TRUE(schedule.next());
        schedule.rec.RECEIVED = 300;
        schedule.rec.PAID_DATE = ymd(2017, 6, 16);
        ASSERT_TRUE(schedule.put());
    }

    Snapshot snapshot() {
        Snapshot s;
        s.loan = loan();
        s.schedule = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        EXPECT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        s.client = clients.rec;
        for (const auto& t : allRows<rec::TRANSACT>()) s.statuses.push_back(t.ZUNIQUE.str() + " " + t.STATUS.str());
        for (const auto& p : allRows<rec::PAID>()) s.statuses.push_back("paid " + p.ZUNIQUE.str() + " " + p.STATUS.str());
        return s;
    }

    // The figures the workspace sets before it calls a routine.
    void prepare() {
        rec::LOANS current;
        LoanFigures figures;
        ScriptedPrompter quiet;
        ASSERT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", current, figures)
                        .isDoneWith(LoanRetotal::Retotalled));
        session.STATEMENT_BALANCE = fromCents(figures.settlement);
    }

    core::Result<> writeOff(WriteOffKind kind) {
        prepare();
        ActionContext ctx{*db, session, prompter};
        return writeOffLoan(ctx, kind);
    }
    core::Result<> reverse(WriteOffKind kind) {
        ActionContext ctx{*db, session, prompter};
        return reverseWriteOff(ctx, kind);
    }

    // The write-off's own rows: its payment and Admin rows and their reversals.
    std::vector<rec::TRANSACT> ownRows(const WriteOffText& k) {
        std::vector<rec::TRANSACT> rows;
        for (const auto& t : allRows<rec::TRANSACT>())
            if (t.STATUS == k.code && t.REMARKS == k.remark) rows.push_back(t);
        return rows;
    }

    ScriptedPrompter prompter;
};

void expectSameLoan(const rec::LOANS& a, const rec::LOANS& b, std::int64_t repaidMore, const char* name) {
    EXPECT_EQ(cents(a.LOAN_GRANTED), cents(b.LOAN_GRANTED)) << name;
    EXPECT_EQ(cents(a.AMOUNT_REPAID) + repaidMore, cents(b.AMOUNT_REPAID)) << name;
    EXPECT_EQ(cents(a.DISCOUNT), cents(b.DISCOUNT)) << name;
    EXPECT_EQ(contractTotals(a), contractTotals(b)) << name;
    EXPECT_EQ(a.STATUS.str(), b.STATUS.str()) << name;
    EXPECT_EQ(a.WRITEOFF_DATE, b.WRITEOFF_DATE) << name;
}

TEST_F(WriteOff, EachKindWritesItsRowsAndTexts) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        TearDown();
        SetUp();
        ASSERT_EQ(writeOff(k.kind).kind(), core::ResultKind::Done);
        const auto l = loan();
        EXPECT_EQ(l.STATUS.str(), k.code);
        EXPECT_EQ(l.WRITEOFF_DATE, ymd(2017, 6, 20));
        const auto s = snapshot();
        EXPECT_EQ(s.client.BLACKLISTED, 2);
        EXPECT_EQ(s.client.INACTIVE, 1);
        EXPECT_TRUE(s.client.EXTRA1.blank());

        const auto rows = ownRows(k);
        ASSERT_EQ(rows.size(), 2u);
        const auto& pay = rows[0].TYPE == "Payment" ? rows[0] : rows[1];
        const auto& adm = rows[0].TYPE == "Admin" ? rows[0] : rows[1];
        EXPECT_EQ(pay.TYPE.str(), "Payment");
        EXPECT_EQ(adm.TYPE.str(), "Admin");
        EXPECT_EQ(pay.HIDDEN, 1);
        EXPECT_EQ(adm.HIDDEN, 0);
        EXPECT_EQ(adm.EXPENSE.str(), k.adminText);
        EXPECT_EQ(pay.ACCOUNT.str(), "Petty Cash");
        EXPECT_EQ(cents(pay.CREDIT), cents(adm.DEBIT));
        EXPECT_GT(cents(pay.CREDIT), 0);
        EXPECT_EQ(std::stoll(adm.ZUNIQUE.str()), std::stoll(pay.ZUNIQUE.str()) + 1) << "one step, consecutive stamps";
        // The earlier live payment carries the code, and so does its paid copy.
        for (const auto& line : s.statuses)
            if (line.find(" ") != std::string::npos) EXPECT_TRUE(line.ends_with(k.code)) << line;
    }
}

TEST_F(WriteOff, ReversalPutsEverythingBack) {
    struct Case {
        WriteOffKind kind;
        double paidBetween;  // a payment taken while the write-off stood
    };
    const Case cases[] = {{WriteOffKind::BadDebt, 0},      {WriteOffKind::Repossession, 0},
                          {WriteOffKind::SmallBalance, 0}, {WriteOffKind::WriteOff, 0},
                          {WriteOffKind::BadDebt, 100},    {WriteOffKind::Repossession, 100}};
    for (const auto& c : cases) {
        const auto& k = writeOffText(c.kind);
        SCOPED_TRACE(std::string(k.routine) + (c.paidBetween > 0 ? " with a payment between" : ""));
        TearDown();
        SetUp();
        const Snapshot before = snapshot();
        ASSERT_EQ(writeOff(c.kind).kind(), core::ResultKind::Done);
        if (c.paidBetween > 0) addCashPayment(ymd(2017, 6, 25), c.paidBetween, "REC");
        session.END_DATE = ymd(2017, 6, 30);
        ASSERT_EQ(reverse(c.kind).kind(), core::ResultKind::Done);
        const Snapshot after = snapshot();

        expectSameLoan(before.loan, after.loan, cents(c.paidBetween), k.routine);
        EXPECT_EQ(after.client.BLACKLISTED, before.client.BLACKLISTED);
        EXPECT_EQ(after.client.INACTIVE, before.client.INACTIVE);
        EXPECT_EQ(after.client.EXTRA1.str(), before.client.EXTRA1.str());
        ASSERT_EQ(after.schedule.size(), before.schedule.size());
        for (std::size_t i = 0; i < before.schedule.size(); ++i) {
            EXPECT_EQ(cents(after.schedule[i].AMOUNT), cents(before.schedule[i].AMOUNT)) << i;
            const double expected = before.schedule[i].RECEIVED + (i == 0 ? c.paidBetween : 0);
            EXPECT_EQ(cents(after.schedule[i].RECEIVED), cents(expected)) << i;
        }
        // Every row and paid copy that was there before has its status back.
        for (const auto& line : before.statuses)
            EXPECT_NE(std::find(after.statuses.begin(), after.statuses.end(), line), after.statuses.end()) << line;

        // The write-off's rows and their reversals net to zero in every column.
        const auto own = ownRows(k);
        ASSERT_EQ(own.size(), 4u);
        std::int64_t net = 0;
        Components sum;
        for (const auto& t : own) {
            net += cents(t.CREDIT) - cents(t.DEBIT);
            sum += paymentParts(t);
        }
        EXPECT_EQ(net, 0);
        EXPECT_EQ(sum, Components{});

        // The reversed write-off is no longer live: a second reversal posts nothing.
        prompter = ScriptedPrompter{};
        EXPECT_EQ(reverse(c.kind).kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.last().text, "There is no write-off of this loan to reverse.");
        EXPECT_EQ(ownRows(k).size(), 4u);
    }
}

// A payment taken while the loan is written off is posted unsplit; once the write-off is
// reversed it is money received like any other: the payments' parts add up to the repaid
// total again, and with no part paid beyond its charge the settlement is the balance.
TEST_F(WriteOff, ReversalSplitsThePaymentsTakenWhileWrittenOff) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        TearDown();
        SetUp();
        ASSERT_EQ(writeOff(k.kind).kind(), core::ResultKind::Done);

        // 400.00 through Make Payment on 25/06: status "REC", no parts.
        session.END_DATE = ymd(2017, 6, 25);
        rec::LOANS current;
        LoanFigures figures;
        ASSERT_TRUE(retotalLoan(*db, session, prompter, kClient, 1, "Short Term", current, figures)
                        .isDoneWith(LoanRetotal::Retotalled));
        ProfileFile money(folder / "Money.ini");
        PaymentDraft draft = openPayment(*db, session, figures, money);
        draft.row.CREDIT = 400;
        report::RecordingReportOutput receipt;
        PaymentServices services{*db, session, prompter, receipt, money, ""};
        ASSERT_EQ(acceptPayment(services, draft).kind(), core::ResultKind::Done);
        ASSERT_EQ(draft.row.STATUS.str(), "REC");
        ASSERT_EQ(paymentParts(draft.row).sum(), 0);

        session.END_DATE = ymd(2017, 6, 30);
        ASSERT_EQ(reverse(k.kind).kind(), core::ResultKind::Done);
        const rec::LOANS after = loan();
        EXPECT_EQ(cents(after.AMOUNT_REPAID), 70000);
        LoanFigures f;
        ASSERT_TRUE(currentFigures(*db, after, f));
        EXPECT_EQ(f.paid.sum(), 70000) << "the parts of the 300.00 and the 400.00";
        for (int p = 0; p < kParts; ++p) EXPECT_LE(f.paid.cents[p], f.charged.cents[p]) << "part " << p;
        EXPECT_EQ(f.balance, 124200 - 70000);
        EXPECT_EQ(f.settlement, f.balance);
        for (const auto& t : rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT))
            if (paymentCounts(t)) EXPECT_EQ(paymentParts(t).sum(), cents(t.CREDIT)) << t.ZUNIQUE.str();
    }
}

TEST_F(WriteOff, Refusals) {
    // A loan written off in any way takes no second write-off.
    ASSERT_EQ(writeOff(WriteOffKind::Repossession).kind(), core::ResultKind::Done);
    const Snapshot written = snapshot();
    for (const auto& k : writeOffKinds()) {
        prompter = ScriptedPrompter{};
        EXPECT_EQ(writeOff(k.kind).kind(), core::ResultKind::Refused) << k.routine;
        EXPECT_EQ(prompter.last().title, k.errorTitle);
        EXPECT_EQ(prompter.last().text, k.refusal);
    }
    // A kind that was not written off has nothing to reverse.
    prompter = ScriptedPrompter{};
    EXPECT_EQ(reverse(WriteOffKind::BadDebt).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().title, "Bad Debt ERROR");
    EXPECT_EQ(snapshot().statuses, written.statuses);

    // With security on, the right is needed.
    session.SECURITY = true;
    session.RIGHT_XOFF = 0;
    prompter = ScriptedPrompter{};
    EXPECT_EQ(reverse(WriteOffKind::Repossession).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "You do not have authority to do this!");
    EXPECT_EQ(loan().STATUS.str(), "REP");

    // A missing loan is named.
    session.SECURITY = false;
    session.LOAN_NO = 7;
    prompter = ScriptedPrompter{};
    EXPECT_EQ(reverse(WriteOffKind::Repossession).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "Loan 7 of client ABC0000123 was not found.");
}

TEST_F(WriteOff, ALoanWhoseClientIsGoneIsNamedMissingAndNothingIsWritten) {
    prepare();
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = kClient;
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(clients.del());
    const auto before = allRows<rec::TRANSACT>();
    ActionContext ctx{*db, session, prompter};
    EXPECT_EQ(writeOffLoan(ctx, WriteOffKind::BadDebt).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().title, "Bad Debt ERROR");
    EXPECT_EQ(prompter.last().text, "Loan 1 of client ABC0000123 was not found.");
    EXPECT_TRUE(loan().STATUS.blank());
    const auto after = allRows<rec::TRANSACT>();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].STATUS.str(), before[i].STATUS.str());
    EXPECT_TRUE(allRows<rec::ADJKEEP>().empty());
}

TEST_F(WriteOff, AFailedWriteLeavesNothing) {
    using test::FaultBackend;
    struct Case {
        FaultBackend::Op op;
        int nth;
        bool reversal;
    };
    const Case cases[] = {{FaultBackend::Op::Update, 1, false}, {FaultBackend::Op::Update, 3, false},
                          {FaultBackend::Op::Insert, 1, false}, {FaultBackend::Op::Insert, 4, false},
                          {FaultBackend::Op::Insert, 5, false}, {FaultBackend::Op::Update, 2, true},
                          {FaultBackend::Op::Insert, 2, true},  {FaultBackend::Op::Remove, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " #" + std::to_string(c.nth) +
                     (c.reversal ? " in the reversal" : ""));
        TearDown();
        SetUp();
        if (c.reversal) ASSERT_EQ(writeOff(WriteOffKind::WriteOff).kind(), core::ResultKind::Done);
        else prepare();
        const Snapshot before = snapshot();
        const auto keptBefore = allRows<rec::ADJKEEP>().size();
        auto& faults = test::injectFaults(*db);
        faults.failAt(c.op, c.nth, FaultBackend::Fault::DiskFull);
        prompter = ScriptedPrompter{};
        ActionContext ctx{*db, session, prompter};
        const auto outcome = c.reversal ? reverseWriteOff(ctx, WriteOffKind::WriteOff)
                                        : writeOffLoan(ctx, WriteOffKind::WriteOff);
        ASSERT_TRUE(faults.fired());
        faults.clear();
        EXPECT_TRUE(outcome.isFailed());
        EXPECT_EQ(outcome.status().code, store::Err::DiskFull);
        const Snapshot after = snapshot();
        expectSameLoan(before.loan, after.loan, 0, "after the failure");
        EXPECT_EQ(prompter.shown.front().message.title, "Corruption Dedected");
        EXPECT_EQ(after.statuses, before.statuses);
        EXPECT_EQ(after.client.BLACKLISTED, before.client.BLACKLISTED);
        EXPECT_EQ(allRows<rec::ADJKEEP>().size(), keptBefore);
    }
}

// The workspace's Query with the write-offs in its table, answered as a clerk would.
TEST_F(WriteOff, QueryRunsTheChosenWriteOff) {
    RoutineTable table;
    registerWriteOffs(table);
    table["Calc_Statement_Balance"] = [](ActionContext& ctx) {
        ctx.session.STATEMENT_BALANCE = 500;
        return core::Result<>::done();
    };
    prompter.answer(8).answer(1);  // "&X-Off", then Yes
    ActionContext ctx{*db, session, prompter};
    const auto outcome = Query_Action(ctx, loan(), [](Session& s) {
        s.LOAN_NO = 1;
        return true;
    }, table);
    EXPECT_TRUE(outcome.isDoneWith(QueryRun::RoutineDone));
    EXPECT_EQ(loan().STATUS.str(), "XOF");
    const auto own = ownRows(writeOffText(WriteOffKind::WriteOff));
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(cents(own[0].CREDIT) + cents(own[1].CREDIT), 50000);
}

// The write-off re-codes the loan's payments, but they were money received: the repaid total
// keeps its 500.00, and opening Query on the written-off loan (which re-totals the loan
// through the statement before it refuses a second write-off) leaves every file as it was.
TEST_F(WriteOff, RecodedPaymentsStayReceivedAndARefusedQueryWritesNothing) {
    addCashPayment(ymd(2017, 6, 18), 200);
    RoutineTable table;
    registerWriteOffs(table);
    NullProgress progress;
    table["Calc_Statement_Balance"] = [&progress](ActionContext& ctx) { return Calc_Statement_Balance(ctx, progress); };
    auto query = [&](int button) {
        prompter = ScriptedPrompter{};
        prompter.answer(button).answer(1);
        ActionContext ctx{*db, session, prompter};
        return Query_Action(ctx, loan(), [](Session& s) {
            s.LOAN_NO = 1;
            return true;
        }, table);
    };
    ASSERT_TRUE(query(8).isDoneWith(QueryRun::RoutineDone));  // "&X-Off", then Yes
    EXPECT_EQ(loan().STATUS.str(), "XOF");
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 50000);

    const auto before = test::snapshot(*db);
    EXPECT_TRUE(query(1).isRefused());  // "&Bad"
    EXPECT_EQ(prompter.last().title, "Bad Debt ERROR");
    EXPECT_EQ(prompter.last().text, "This Bad Debt has already been captured!");
    EXPECT_EQ(test::differences(before, test::snapshot(*db)), "");
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 50000);
}

// Records with each message whether a store frame was open when it was shown: no frame waits
// for the clerk.
class FrameWatch : public ScriptedPrompter {
public:
    // The fixture's store, opened anew by each SetUp.
    explicit FrameWatch(const std::unique_ptr<store::Database>& db) : db_(db) {}
    int ask(const Message& m) override {
        inFrame.push_back(db_->inTransaction());
        return ScriptedPrompter::ask(m);
    }
    std::vector<bool> inFrame;

private:
    const std::unique_ptr<store::Database>& db_;
};

// A loan written off after two payments, figured by hand. Granted 4000.00 on 16/05/2017 with
// 1802.84 of contract costs (interest 255.64, optional insurance 480.00, initiation fee 500.00,
// monthly fee 328.00, handling fee 100.00, VAT 139.20 = 928.00 x 15%); charged by 20/06/2017
// interest 216.89 ("Int" 108.45 and 108.44) and optional insurance 160.00 (2 x "Opt Ins"
// 80.00): 1116.09 of costs. The first payment (700.00 on 20/05) paid both fees, their VAT and
// 10.00 of capital; the second (300.00 on 17/06) the interest, 80.00 of optional insurance and
// 3.11 of capital. Outstanding on 20/06: capital 3986.89, optional insurance 80.00 and VAT
// 49.20, 4116.09 to write off; the write-off's split gives optional insurance 80.00 and
// capital 3986.89, and with no fee left to carry it the 49.20 of VAT is not assigned.
class WriteOffAfterTwoPayments : public testing::AccountTest {
protected:
    static Components firstPayment() {
        return comps({{Part::InitFee, 50000}, {Part::HandFee, 10000}, {Part::Vat, 9000}, {Part::Capital, 1000}});
    }
    static Components secondPayment() {
        return comps({{Part::Finance, 21689}, {Part::OptIns, 8000}, {Part::Capital, 311}});
    }

    void SetUp() override {
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) {
            l.LOAN_GRANTED = 4000;
            l.PURCHASE = 4000;
            l.INTEREST_AMOUNT = 255.64;
            l.INTEREST_ORG = 255.64;
            l.INSURANCE_AMOUNT = 0;
            l.OPT_INS = 480;
            l.INIT_FEE = 500;
            l.MTH_FEE = 328;
            l.HAND_FEE = 100;
            l.VAT = 139.20;
            l.AMOUNT_REPAID = 1000;
        });
        store::File<rec::CSTAT> charges(*db);
        while (charges.setFileOrder() && charges.next()) ASSERT_TRUE(charges.del());
        addCharge(ymd(2017, 5, 16), "Int", 108.45);
        addCharge(ymd(2017, 5, 16), "Opt Ins", 80);
        addCharge(ymd(2017, 6, 16), "Int", 108.44);
        addCharge(ymd(2017, 6, 16), "Opt Ins", 80);
        addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 4000, [](rec::TRANSACT& t) { t.CAPITAL = 4000; });
        addPayment(ymd(2017, 5, 20), 70000, firstPayment());
        addPayment(ymd(2017, 6, 17), 30000, secondPayment());
        // The audit trail lists the branches' clients.
        store::File<rec::BRANCH> branches(*db);
        branches.clear();
        branches.rec.BRANCH_ID = "0010";
        branches.rec.SHORTNAME = "Mafikeng";
        ASSERT_TRUE(branches.add());
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.BRANCH_CODE = "0010";
        ASSERT_TRUE(clients.put());
    }

    void addPayment(DayNumber date, std::int64_t credit, const Components& parts) {
        rec::TRANSACT added;
        addTransaction(date, "Payment", fromCents(credit), "", 0, [&](rec::TRANSACT& t) {
            t.ACCOUNT = "Cash";
            setPaymentParts(t, parts);
            added = t;
        });
        ASSERT_TRUE(Copy_To_Paid(*db, added));
    }

    // The workspace's figures, then the write-off on 20/06/2017.
    core::Result<> writeOff(WriteOffKind kind) {
        rec::LOANS current;
        LoanFigures figures;
        ScriptedPrompter quiet;
        EXPECT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", current, figures)
                        .isDoneWith(LoanRetotal::Retotalled));
        EXPECT_EQ(figures.settlement, 411609) << "the balance written off";
        session.STATEMENT_BALANCE = fromCents(figures.settlement);
        ActionContext ctx{*db, session, prompter};
        return writeOffLoan(ctx, kind);
    }

    std::vector<rec::TRANSACT> payments() {
        std::vector<rec::TRANSACT> out;
        for (const auto& t : rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT))
            if (t.TYPE == "Payment") out.push_back(t);
        return out;
    }

    // The audit trail's totals line of a group, from the amounts on.
    std::string auditTotals(const std::string& kind) {
        Session run = session;
        run.START_DATE = ymd(2017, 5, 1);
        run.END_DATE = ymd(2017, 6, 30);
        run.BRANCH = "";
        NullProgress progress;
        const auto trail = reports::runAuditTrail(*db, run, progress);
        if (!trail.pages) return "(no pages)";
        const std::string wanted = "Totals for " + kind + " ";
        for (const auto& page : trail.pages->pages) {
            std::istringstream text(report::pageText(page));
            for (std::string line; std::getline(text, line);)
                if (const auto at = line.find(wanted); at != std::string::npos) return line.substr(at + wanted.size());
        }
        return "(no totals for " + kind + ")";
    }

    FrameWatch prompter{db};
};

// The audit trail's group of each kind.
const char* auditKind(WriteOffKind kind) {
    switch (kind) {
        case WriteOffKind::BadDebt: return "Bad Debt Write Off";
        case WriteOffKind::Repossession: return "Repossession";
        case WriteOffKind::SmallBalance: return "Small Balance Write Off";
        default: return "Write Off";
    }
}

// The write-off posts what was outstanding and leaves the payments before it as they were
// split: over the loan's payments by the write-off's date each component adds up to what was
// paid of it, and to no more than was charged.
TEST_F(WriteOffAfterTwoPayments, ThePaymentsBeforeItKeepTheirSplit) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        TearDown();
        SetUp();
        prompter.shown.clear();
        ASSERT_EQ(writeOff(k.kind).kind(), core::ResultKind::Done);
        EXPECT_TRUE(prompter.shown.empty()) << "the write-off shows nothing: " << prompter.texts().front();

        const auto rows = payments();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(paymentParts(rows[0]), firstPayment()) << "the first payment as posted";
        EXPECT_EQ(paymentParts(rows[1]), secondPayment()) << "the second payment as posted";
        EXPECT_EQ(rows[0].STATUS.str(), k.code);
        EXPECT_EQ(rows[1].STATUS.str(), k.code);
        const auto& own = rows[2];
        ASSERT_TRUE(writeOffOwnRow(own));
        EXPECT_EQ(cents(own.CREDIT), 411609);
        EXPECT_EQ(paymentParts(own), comps({{Part::OptIns, 8000}, {Part::Capital, 398689}}));

        std::int64_t credit = 0;
        Components sum;
        for (const auto& t : rows) {
            credit += cents(t.CREDIT);
            sum += paymentParts(t);
        }
        EXPECT_EQ(credit, 511609);
        EXPECT_EQ(sum, comps({{Part::Capital, 400000}, {Part::InitFee, 50000}, {Part::HandFee, 10000},
                              {Part::Finance, 21689}, {Part::OptIns, 16000}, {Part::Vat, 9000}}));
        // Debit, credit, capital, initiation fee, handling fee, interest, insurance, optional
        // insurance, VAT.
        EXPECT_EQ(auditTotals(auditKind(k.kind)), "0.00 5116.09 4000.00 500.00 100.00 216.89 0.00 160.00 90.00");

        // It owes what was written off, and its summary ends there: the "Loan" line's contract
        // costs, then the write-off's line takes off what was not charged by its date
        // (1116.09 - 1802.84).
        LoanFigures f;
        ASSERT_TRUE(currentFigures(*db, loan(), f));
        EXPECT_EQ(f.balance, 411609);
        NullProgress progress;
        const auto summary = reports::readLoanSummary(*db, kClient, 1, progress);
        EXPECT_EQ(testing::summaryLines(summary), (std::vector<std::string>{
                             "Loan 16/05/2017 400000/180284/0 **", "Payment 20/05/2017 0/0/70000 **",
                             "Payment 17/06/2017 0/0/30000 **", "Write Off 20/06/2017 0/-68675/0 **"}));
        EXPECT_EQ(reports::summaryBalance(summary), 411609);
    }
}

// Re-allocate Distribution leaves a written-off loan's payments as they are and says so, before
// any frame; once the write-off is reversed it re-splits them.
TEST_F(WriteOffAfterTwoPayments, ReallocateDistributionWaitsForTheReversal) {
    ASSERT_EQ(writeOff(WriteOffKind::WriteOff).kind(), core::ResultKind::Done);
    const auto askLoanNo = [](Session& s) {
        s.LOAN_NO = 1;
        return true;
    };
    const auto before = test::snapshot(*db);
    prompter.shown.clear();
    prompter.inFrame.clear();
    {
        ActionContext ctx{*db, session, prompter};
        EXPECT_TRUE(Reallocate_Action(ctx, loan(), askLoanNo).isRefused());
    }
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                    "Re-allocate Distribution: This loan is written off: its payments keep their "
                                    "split until the write-off is reversed."}));
    EXPECT_EQ(prompter.inFrame, std::vector<bool>{false});
    EXPECT_EQ(test::differences(before, test::snapshot(*db)), "") << "nothing re-split";

    session.END_DATE = ymd(2017, 6, 30);
    {
        ActionContext ctx{*db, session, prompter};
        ASSERT_EQ(reverseWriteOff(ctx, WriteOffKind::WriteOff).kind(), core::ResultKind::Done);
    }
    // Payments split against less than was charged: Re-allocate Distribution splits them again.
    store::File<rec::TRANSACT> tra(*db);
    std::vector<std::int64_t> counted;
    ASSERT_TRUE(tra.setFileOrder());
    while (tra.next())
        if (paymentCounts(tra.rec)) counted.push_back(tra.rowId());
    for (auto id : counted) {
        ASSERT_TRUE(tra.reget(id));
        setPaymentParts(tra.rec, comps({{Part::Capital, cents(tra.rec.CREDIT)}}));
        ASSERT_TRUE(tra.put());
    }
    prompter.shown.clear();
    {
        ActionContext ctx{*db, session, prompter};
        EXPECT_TRUE(Reallocate_Action(ctx, loan(), askLoanNo).isDoneWith(Reallocation::Resplit));
    }
    EXPECT_EQ(prompter.shown.front().message.text, "Client ABC0000123  Loan# 1");
    Components paid;
    for (const auto& t : payments())
        if (paymentCounts(t)) {
            EXPECT_EQ(paymentParts(t).sum(), cents(t.CREDIT)) << t.ZUNIQUE.str();
            paid += paymentParts(t);
        }
    EXPECT_GT(paid[Part::InitFee], 0) << "the fees paid again, not all capital";
    EXPECT_LT(paid[Part::Capital], 100000);
}

}  // namespace
}  // namespace tova::accounts
