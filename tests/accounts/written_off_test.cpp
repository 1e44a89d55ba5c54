// A written-off loan owes what was written off: the balance its statement had just before the
// write-off, plus the refunds and less the discounts posted since, less the money received
// since. Every figure of the loan says so, for each of the four write-offs, on loans whose
// write-off replaced their charge totals by what was left of them after fees, finance or
// capital were paid.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/interest_run.h"
#include "accounts/loan_account.h"
#include "accounts/payment_bureau.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/receipt.h"
#include "accounts/refund.h"
#include "accounts/sales_discount.h"
#include "accounts/schedule_prints.h"
#include "accounts/statement.h"
#include "accounts/statement_report.h"
#include "accounts/write_off_buttons.h"
#include "accounts/summary_lines.h"
#include "accounts/write_offs.h"
#include "bureau/bureau_export.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "report_kit/report_format.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::queryButton;
using testing::reverseButton;
using testing::ymd;

class WrittenOffLoan : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) { l.PURCHASE = 1000; });
        moneyFile = std::make_unique<ProfileFile>(folder / "Money.ini");
        table = RoutineTable{};
        registerWriteOffs(table);
        table["Calc_Statement_Balance"] = [](ActionContext& ctx) {
            NullProgress progress;
            return Calc_Statement_Balance(ctx, progress);
        };
    }

    LoanFigures figures() {
        ScriptedPrompter quiet;
        rec::LOANS l;
        LoanFigures f;
        EXPECT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", l, f).isDoneWith(LoanRetotal::Retotalled));
        return f;
    }

    Statement statement() {
        ScriptedPrompter quiet;
        Statement s;
        NullProgress progress;
        EXPECT_EQ(prepareStatement(*db, session, quiet, progress, s).kind(), core::ResultKind::Done);
        return s;
    }

    // Make a Payment on `date`: the re-total, the form with its proposal, `credit` typed, Accept.
    core::Result<PaymentPath> pay(std::int64_t credit, DayNumber date) {
        session.END_DATE = date;
        const LoanFigures f = figures();
        PaymentDraft d = openPayment(*db, session, f, *moneyFile);
        d.row.CREDIT = fromCents(credit);
        prompter = ScriptedPrompter{};
        PaymentServices sv{*db, session, prompter, output, *moneyFile, ""};
        auto outcome = acceptPayment(sv, d);
        posted = d.row;
        return outcome;
    }

    // The workspace's Query on L1 on `date`, the write-off's button and Yes: it writes off the
    // statement's balance.
    void writeOff(WriteOffKind kind, DayNumber date) {
        prompter = ScriptedPrompter{};
        prompter.answer(queryButton(kind)).answer(1);
        ActionContext ctx{*db, session, prompter};
        const auto outcome = Query_Action(ctx, loan(), [date](Session& s) {
            s.LOAN_NO = 1;
            s.END_DATE = date;
            return true;
        }, table);
        ASSERT_TRUE(outcome.isDoneWith(QueryRun::RoutineDone)) << writeOffText(kind).routine;
        ASSERT_EQ(loan().STATUS.str(), writeOffText(kind).code);
    }
    void reverse(WriteOffKind kind, DayNumber date) {
        prompter = ScriptedPrompter{};
        prompter.answer(reverseButton(kind)).answer(1);
        ActionContext ctx{*db, session, prompter};
        const auto outcome = Reverse_Query_Action(ctx, loan(), [date](Session& s) {
            s.LOAN_NO = 1;
            s.END_DATE = date;
            return true;
        }, table);
        ASSERT_TRUE(outcome.isDoneWith(QueryRun::RoutineDone)) << writeOffText(kind).reversal;
    }

    // An account routine of the Query on L1 on `date`, its amount prompt answered.
    core::Result<> routine(core::Result<> (*run)(ActionContext&), const char* typed, DayNumber date) {
        session.END_DATE = date;
        prompter = ScriptedPrompter{};
        prompter.answerText(typed);
        ActionContext ctx{*db, session, prompter};
        return run(ctx);
    }

    // The receipt's balance message for a payment of L1.
    std::string receiptMessageOfL1() {
        rec::TRANSACT payment;
        payment.CLIENT_ID = kClient;
        payment.LOAN_NO = 1;
        payment.LOAN_TYPE = "Short Term";
        payment.TYPE = "Payment";
        payment.ZDATE = session.END_DATE;
        return report::pageText(receiptPages(*db, session, payment).pages.at(0));
    }
    static std::string owing(std::int64_t c) {
        return "The Balance Owing on Loan No: 1 is R " + report_kit::formatAmount(fromCents(c));
    }

    // The last account record queued for the bureau.
    rec::C5NLR_BB lastAccountRecord() {
        const auto rows = allRows<rec::C5NLR_BB>();
        EXPECT_FALSE(rows.empty());
        return rows.empty() ? rec::C5NLR_BB{} : rows.back();
    }

    // Every figure of L1 says it owes `owed` (sign kept by the balances and the outstanding
    // amount, 0.00 for a credit elsewhere), and its statement reads as it did before the
    // write-off.
    void expectOwes(std::int64_t owed, const Statement& before, const std::string& step) {
        SCOPED_TRACE(step);
        const std::int64_t due = std::max<std::int64_t>(0, owed);
        const Statement s = statement();
        EXPECT_EQ(s.balance, owed) << "the statement's closing balance";
        EXPECT_EQ(s.opening, before.opening) << "the statement opens as it did";
        EXPECT_EQ(s.penaltyInterest, before.penaltyInterest) << "the finance paid is no penalty";
        std::int64_t running = s.opening;
        for (const auto& l : s.lines) running += l.debit - l.credit;
        EXPECT_EQ(running, s.balance) << "the lines lead to it";
        const LoanFigures f = figures();
        EXPECT_EQ(f.balance, owed) << "the list's balance";
        EXPECT_EQ(f.amountLeft, owed) << "the outstanding amount, sign kept";
        EXPECT_EQ(f.settlement, due) << "the settlement amount";
        EXPECT_EQ(f.outstanding.sum(), due) << "the outstanding per component";
        for (auto c : f.outstanding.cents) EXPECT_GE(c, 0);
        EXPECT_EQ(penaltyInfo(f), "") << "no penalty interest";
        const std::int64_t proposal = proposePayment(*db, session, f);
        EXPECT_GE(proposal, 0) << "the proposal";
        EXPECT_LE(proposal, due) << "the proposal";
        if (loan().STATUS == "BAD") EXPECT_EQ(proposal, due) << "a bad debt's proposal";
        const std::string receipt = receiptMessageOfL1();
        if (due > 0) EXPECT_NE(receipt.find(owing(due)), std::string::npos) << receipt;
        else EXPECT_NE(receipt.find("Thank you for paying back Loan No: 1"), std::string::npos) << receipt;
    }

    std::unique_ptr<ProfileFile> moneyFile;
    report::RecordingReportOutput output;
    RoutineTable table;
    ScriptedPrompter prompter;
    rec::TRANSACT posted;
};

// The loans of the table, each brought up to its write-off.
class WrittenOffShapes : public WrittenOffLoan {
protected:
    struct Shape {
        const char* name;
        void (WrittenOffShapes::*before)();   // what the loan went through first
        DayNumber writtenOn;
        std::int64_t owed = -1;              // what it owes, when fixed by the shape
    };
    static const std::vector<Shape>& shapes() {
        static const std::vector<Shape> all = {
            {"fees paid, refunded and discounted", &WrittenOffShapes::feesPaidRefundedAndDiscounted, ymd(2017, 6, 20)},
            {"charged a month, capital paid", &WrittenOffShapes::chargedAndCapitalPaid, ymd(2017, 6, 20)},
            {"settled early, charged after", &WrittenOffShapes::settledThenCharged, ymd(2017, 7, 20), 11424},
            {"paid up", &WrittenOffShapes::paidUp, ymd(2017, 6, 20), 0},
        };
        return all;
    }

    // Its fees carry VAT and nothing is charged yet: the two payments take the handling fee
    // and part of the initiation fee with their VAT, and no capital; then a refund and a
    // discount.
    void feesPaidRefundedAndDiscounted() {
        store::File<rec::CSTAT> c(*db);
        while (c.setFileOrder() && c.next()) ASSERT_TRUE(c.del());
        updateLoan([](rec::LOANS& l) {
            l.INIT_FEE = 800.05;
            l.HAND_FEE = 100;
            l.VAT = 144.01;   // (800.05 + 60.00 + 100.00) x 15%
        });
        ASSERT_EQ(pay(8450, ymd(2017, 5, 20)).kind(), core::ResultKind::Done);
        ASSERT_EQ(pay(50000, ymd(2017, 5, 30)).kind(), core::ResultKind::Done);
        const Components paid = figures().paid;
        ASSERT_EQ(paid[Part::Capital], 0) << "no capital paid";
        ASSERT_EQ(paid[Part::HandFee] + paid[Part::InitFee] + paid[Part::Vat], 58450);
        ASSERT_EQ(routine(Refund_Sale, "57,00", ymd(2017, 6, 1)).kind(), core::ResultKind::Done);
        ASSERT_EQ(routine(Give_Sales_Discount, "218,00", ymd(2017, 6, 2)).kind(), core::ResultKind::Done);
    }
    // Charged for June by the monthly run of 16/06/2017 (after May's charges on file) and paid
    // 900.00 the day after: finance, insurance and fees, and capital.
    void chargedAndCapitalPaid() {
        store::File<rec::CSTAT> charges(*db);
        std::vector<std::int64_t> june;
        ASSERT_TRUE(charges.setFileOrder());
        while (charges.next())
            if (charges.rec.ZDATE == ymd(2017, 6, 16)) june.push_back(charges.rowId());
        for (auto id : june) {
            ASSERT_TRUE(charges.reget(id));
            ASSERT_TRUE(charges.del());
        }
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.CALC_INT = 1;
        ASSERT_TRUE(clients.put());
        updateLoan([](rec::LOANS& l) {
            l.REMTERM = 3;
            l.INTCALCDATE = ymd(2017, 5, 16);
        });
        const auto before = allRows<rec::CSTAT>().size();
        NullProgress progress;
        session.fixedToday = ymd(2017, 6, 16);
        const auto run = runInterest(*db, session, monthlyRun(), ymd(2017, 6, 16), progress);
        ASSERT_TRUE(run.failure.ok()) << run.failure.text;
        ASSERT_GT(allRows<rec::CSTAT>().size(), before) << "the run charged the loan";
        ASSERT_EQ(pay(90000, ymd(2017, 6, 17)).kind(), core::ResultKind::Done);
        ASSERT_GT(figures().paid[Part::Capital], 0) << "capital paid";
    }
    // Settled early, then charged 114.24 interest.
    void settledThenCharged() {
        ASSERT_EQ(pay(124200, ymd(2017, 6, 17)).kind(), core::ResultKind::Done);
        ASSERT_EQ(figures().settlement, 0);
        addCharge(ymd(2017, 7, 16), "Int", 114.24);
    }
    // Paid up on the day.
    void paidUp() { ASSERT_EQ(pay(124200, ymd(2017, 6, 20)).kind(), core::ResultKind::Done); }

    void bringUp(const Shape& shape) {
        TearDown();
        SetUp();
        (this->*shape.before)();
        session.END_DATE = shape.writtenOn;
        session.fixedToday = shape.writtenOn;
    }
};

// The table's rows: the statement's closing balance, Make a Payment's outstanding and
// settlement amounts, the proposal, the receipt, and a payment of the whole amount owed.
TEST_F(WrittenOffShapes, OwesWhatWasWrittenOffOnEveryFigure) {
    for (const auto& k : writeOffKinds()) {
        for (const auto& shape : shapes()) {
            SCOPED_TRACE(std::string(k.routine) + ", " + shape.name);
            bringUp(shape);
            if (HasFatalFailure()) return;
            const Statement before = statement();
            const std::int64_t owed = before.balance;
            if (shape.owed >= 0) EXPECT_EQ(owed, shape.owed) << "the balance written off";
            writeOff(k.kind, shape.writtenOn);
            if (HasFatalFailure()) return;
            expectOwes(owed, before, "written off");

            // The whole amount owed is taken, and then nothing is owed.
            if (owed > 0) {
                ASSERT_TRUE(pay(owed, shape.writtenOn + 1).isDoneWith(PaymentPath::WrittenOff))
                    << (prompter.shown.empty() ? "" : prompter.texts().back());
                EXPECT_EQ(posted.STATUS.str(), "REC");
                expectOwes(0, before, "paid in full while written off");
            }
        }
    }
}

// A payment taken while written off ("REC") lowers the statement, the outstanding amount and
// the settlement alike, and the bureau is sent what is left.
TEST_F(WrittenOffShapes, AReceiptLowersEveryFigureAlike) {
    for (const auto& k : writeOffKinds()) {
        for (const auto& shape : {shapes()[0], shapes()[1]}) {
            SCOPED_TRACE(std::string(k.routine) + ", " + shape.name);
            bringUp(shape);
            if (HasFatalFailure()) return;
            const Statement before = statement();
            writeOff(k.kind, shape.writtenOn);
            if (HasFatalFailure()) return;

            ASSERT_TRUE(pay(10000, shape.writtenOn + 5).isDoneWith(PaymentPath::WrittenOff));
            const std::int64_t left = before.balance - 10000;
            expectOwes(left, before, "after a receipt of 100.00");
            const auto record = lastAccountRecord();
            EXPECT_EQ(record.CURRENT_BALANCE, static_cast<std::int32_t>(roundRand(fromCents(left))));
            EXPECT_EQ(record.SETTLEMENT_AMOUNT, record.CURRENT_BALANCE);
        }
    }
}

// Refunds and discounts posted while the write-off stands move what the loan owes; the
// discount's cap is what it owes.
TEST_F(WrittenOffShapes, RefundsAndDiscountsWhileItStands) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        bringUp(shapes()[1]);
        if (HasFatalFailure()) return;
        const Statement before = statement();
        writeOff(k.kind, ymd(2017, 6, 20));
        if (HasFatalFailure()) return;
        std::int64_t owed = before.balance;

        ASSERT_EQ(routine(Refund_Sale, "57,00", ymd(2017, 6, 21)).kind(), core::ResultKind::Done);
        owed += 5700;
        expectOwes(owed, before, "refunded");

        // More than the loan owes is refused; what it owes is allowed.
        const std::string tooMuch = report_kit::formatAmount(fromCents(owed + 1));
        prompter = ScriptedPrompter{};
        prompter.answerText(tooMuch).answerText(std::nullopt);
        {
            session.END_DATE = ymd(2017, 6, 22);
            ActionContext ctx{*db, session, prompter};
            EXPECT_EQ(Give_Sales_Discount(ctx).kind(), core::ResultKind::Cancelled);
        }
        EXPECT_EQ(prompter.texts().front(), "Sales Discount ERROR: The discount is more than the loan's outstanding amount.");
        ASSERT_EQ(routine(Give_Sales_Discount, "115,00", ymd(2017, 6, 22)).kind(), core::ResultKind::Done);
        owed -= 10000;   // the discount without its VAT
        expectOwes(owed, before, "discounted");
    }
}

// A loan written off before the program kept what a write-off replaces: its figures come from
// the write-off's "Admin" row all the same, and its statement still ends there.
TEST_F(WrittenOffShapes, WithoutTheKeptTotalsTheAdminRowStillTells) {
    for (const auto& shape : {shapes()[0], shapes()[1], shapes()[3]}) {
        SCOPED_TRACE(shape.name);
        bringUp(shape);
        if (HasFatalFailure()) return;
        const Statement before = statement();
        writeOff(WriteOffKind::WriteOff, shape.writtenOn);
        if (HasFatalFailure()) return;
        store::File<rec::ADJKEEP> keep(*db);
        while (keep.setFileOrder() && keep.next()) ASSERT_TRUE(keep.del());

        const Statement s = statement();
        EXPECT_EQ(s.balance, before.balance);
        EXPECT_EQ(s.opening + s.totalDebit - s.totalCredit, before.balance);
        EXPECT_LE(s.lines.size(), before.lines.size()) << "each row once, no line of its own";
        const LoanFigures f = figures();
        EXPECT_EQ(f.balance, before.balance);
        EXPECT_EQ(f.settlement, std::max<std::int64_t>(0, before.balance));
        EXPECT_EQ(f.amountLeft, f.settlement);
    }
}

// A loan in credit written off keeps its credit on the statement and as its outstanding amount,
// as a live loan does; the settlement, the proposal, what a payment may be and the bureau's
// figure are 0.00, and the settlement above the outstanding amount is no penalty interest.
// Its write-off reversed at once: the reversal's rows debit and credit a negative amount, and
// the loan keeps no write-off code from them.
TEST_F(WrittenOffShapes, ACreditWrittenOffAndReversedIsLiveAgain) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        bringUp(shapes()[3]);
        if (HasFatalFailure()) return;
        addTransaction(ymd(2017, 6, 20), "Payment", 12.45);   // paid 12.45 too much
        ASSERT_EQ(statement().balance, -1245);
        writeOff(k.kind, ymd(2017, 6, 21));
        if (HasFatalFailure()) return;
        EXPECT_EQ(statement().balance, -1245) << "the statement's closing balance";
        const LoanFigures f = figures();
        EXPECT_EQ(f.balance, -1245) << "a credit shows as one";
        EXPECT_EQ(f.amountLeft, -1245) << "the outstanding amount, sign kept";
        EXPECT_EQ(f.settlement, 0);
        EXPECT_EQ(penaltyInfo(f), "") << "a credit written off is no penalty interest";
        EXPECT_EQ(proposePayment(*db, session, f), 0);
        EXPECT_EQ(checkPaymentAmount(1, f, true), "Payment is more than Settlement Amount");
        std::optional<std::int64_t> owed;
        ASSERT_TRUE(writtenOffOwed(*db, loan(), owed));
        EXPECT_EQ(owed, 0) << "the figure sent to a peer";

        reverse(k.kind, ymd(2017, 6, 21));
        if (HasFatalFailure()) return;
        EXPECT_EQ(figures().balance, -1245);
        EXPECT_EQ(loan().STATUS.str(), "") << "no code from a write-off its reversal undid";
        EXPECT_EQ(statement().balance, -1245);
        EXPECT_EQ(loan().STATUS.str(), "");
    }
}

// The client documents of a written-off loan print its charges as they stood before the
// write-off, not the totals the write-off replaced (a loan paid beyond its total has them all
// at 0.00), worked out by hand from L1: the statement's head band, its price, deposit, term
// and balance as they are, and the two schedule prints' loan value, costs and balance (the
// value less what was repaid). Owing: L1's contract. In credit: the settlement had set the
// finance, insurance and optional insurance to what was charged (2 x 25.00 interest and
// 2 x 20.00 monthly fees, 2 x 10.00, 2 x 4.00) and the monthly fee to 0.00.
TEST_F(WrittenOffShapes, ItsDocumentsPrintTheChargesBeforeTheWriteOff) {
    // The head band's line that begins with `label`.
    auto headLine = [](const report::PageSet& pages, const std::string& label) {
        for (const auto& item : pages.pages.at(0).texts)
            if (item.text.rfind(label, 0) == 0) return item.text;
        return std::string("(no line ") + label + ")";
    };
    auto amount = [](std::int64_t v) { return report_kit::formatAmount(fromCents(v)); };
    struct Case {
        const char* name;
        std::int64_t paid;        // what the client paid before the write-off, in cents
        std::int64_t balance;     // the statement's balance then
        const char* charges;      // the head band's two lines of charges
        const char* fees;
        std::int64_t value;       // the schedule list's print's loan value (the workspace's: less optional insurance)
        std::int64_t optIns;
    };
    const Case cases[] = {
        {"owing: paid 300.00", 30000, 124200 - 30000,
         "Finance Charges 150.00    Life Insurance 30.00    Funeral Policy 12.00    Term 3",
         "Initiation Fee (Excl) 100.00    Handling Fee (Excl) 0.00    VAT 24.00    Monthly Fee (Excl) 60.00", 137600,
         1200},
        {"in credit: paid 12.45 beyond the settlement", 124200 + 1245, -1245,
         "Finance Charges 90.00    Life Insurance 20.00    Funeral Policy 8.00    Term 3",
         "Initiation Fee (Excl) 100.00    Handling Fee (Excl) 0.00    VAT 24.00    Monthly Fee (Excl) 0.00", 124200,
         800},
    };
    for (const auto& k : writeOffKinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.routine) + ", " + c.name);
            TearDown();   // L1 as issued
            SetUp();
            ASSERT_EQ(pay(std::min<std::int64_t>(c.paid, 124200), ymd(2017, 6, 17)).kind(), core::ResultKind::Done);
            if (c.paid > 124200) addTransaction(ymd(2017, 6, 18), "Payment", fromCents(c.paid - 124200));
            const std::int64_t before = contractTotalCents(loan());
            writeOff(k.kind, ymd(2017, 6, 20));
            if (HasFatalFailure()) return;
            ASSERT_NE(contractTotalCents(loan()), before) << "the write-off replaced the stored totals";

            const Statement s = statement();
            ASSERT_EQ(s.balance, c.balance);
            const auto pages = statementPages(session, s);
            EXPECT_EQ(headLine(pages, "Finance Charges"), c.charges);
            EXPECT_EQ(headLine(pages, "Initiation Fee"), c.fees);
            EXPECT_EQ(headLine(pages, "Date of Invoice"),
                      "Date of Invoice " + report_kit::formatDate(ymd(2017, 5, 16)) + "    Purchase Price 1000.00    Deposit 0.00");
            EXPECT_NE(headLine(pages, "Now Due").find("Balance " + amount(c.balance)), std::string::npos)
                << headLine(pages, "Now Due");

            for (const auto kind : {SchedulePrintKind::Schedule, SchedulePrintKind::RepaySchedule}) {
                const std::int64_t value = kind == SchedulePrintKind::Schedule ? c.value : c.value - c.optIns;
                NullProgress progress;
                report::PageSet printed;
                std::string error;
                ASSERT_TRUE(schedulePrintPages(*db, session, kind, progress, printed, error)) << error;
                const std::string text = report::pageText(printed.pages.at(0));
                EXPECT_NE(text.find("Loan Value: " + amount(value)), std::string::npos) << text;
                EXPECT_NE(text.find("Loan Costs: " + amount(value - 100000)), std::string::npos) << text;
                EXPECT_NE(text.find("Balance: " + amount(value - c.paid)), std::string::npos) << text;
            }
        }
    }
}

// The Client Loan Summary of a written-off loan ends at what it owes by the loan account: after
// the "Loan" line's contract costs (376.00) and the payments, a "Write Off" line on the
// write-off's date takes the costs to what was charged by then; a payment taken since follows
// it. Owing: paid 300.00, then 242.00 charged by 20/06 (2 x 25.00 interest, 2 x 20.00 monthly
// fees, 2 x 10.00 insurance, 2 x 4.00 optional insurance, the 100.00 initiation fee and 24.00 of
// VAT), so the line costs 242.00 - 376.00, and 100.00 received on 21/06. In credit: settled,
// which set the contract's charges to those charged (242.00), then 12.45 paid too much.
TEST_F(WrittenOffShapes, ItsSummaryEndsAtWhatItOwes) {
    struct Case {
        const char* name;
        bool inCredit;
        std::vector<std::string> lines;   // type, date, capital/costs/received in cents, marker
        std::int64_t owed;
    };
    const Case cases[] = {
        {"owing",
         false,
         {"Loan 16/05/2017 100000/37600/0 **", "Payment 17/06/2017 0/0/30000 **", "Write Off 20/06/2017 0/-13400/0 **",
          "Payment 21/06/2017 0/0/10000 #"},
         124200 - 30000 - 10000},
        {"in credit",
         true,
         {"Loan 16/05/2017 100000/24200/0 **", "Payment 17/06/2017 0/0/124200 **", "Payment 18/06/2017 0/0/1245 **",
          "Write Off 20/06/2017 0/0/0 **"},
         -1245},
    };
    for (const auto& k : writeOffKinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.routine) + ", " + c.name);
            TearDown();
            SetUp();
            addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 1000);
            ASSERT_EQ(pay(c.inCredit ? 124200 : 30000, ymd(2017, 6, 17)).kind(), core::ResultKind::Done);
            if (c.inCredit) addTransaction(ymd(2017, 6, 18), "Payment", 12.45);
            writeOff(k.kind, ymd(2017, 6, 20));
            if (HasFatalFailure()) return;
            if (!c.inCredit) ASSERT_TRUE(pay(10000, ymd(2017, 6, 21)).isDoneWith(PaymentPath::WrittenOff));
            ASSERT_EQ(figures().balance, c.owed);

            NullProgress progress;
            const auto summary = reports::readLoanSummary(*db, kClient, 1, progress);
            EXPECT_EQ(testing::summaryLines(summary), c.lines);
            EXPECT_EQ(reports::summaryBalance(summary), c.owed);
            const auto pages = reports::loanSummaryPages(summary, session, ymd(2017, 6, 30), 0);
            const std::string text = report::pageText(pages.pages.at(0));
            const auto totals = text.find("TOTALS:");
            ASSERT_NE(totals, std::string::npos) << text;
            const std::string line = text.substr(totals, text.find('\n', totals) - totals);
            EXPECT_TRUE(line.ends_with(" " + report_kit::formatAmount(fromCents(c.owed)))) << line;
        }
    }
}

// The bureau's export sends a written-off loan's account record with what it owes, and no
// closure while it owes something.
TEST_F(WrittenOffShapes, TheBureauExportSendsWhatAWrittenOffLoanOwes) {
    bringUp(shapes()[1]);
    if (HasFatalFailure()) return;
    const std::int64_t owed = statement().balance;
    writeOff(WriteOffKind::BadDebt, ymd(2017, 6, 20));
    if (HasFatalFailure()) return;
    session.WORK_FOLDER = folder.string();
    NullProgress progress;
    std::string failed;
    ASSERT_TRUE(bureau::exportForBureau(*db, session, "BR001", folder / "ComPExp.csv", progress,
                                        writtenOffForBureauOn(*db), failed))
        << failed;
    const auto record = lastAccountRecord();
    EXPECT_EQ(record.CURRENT_BALANCE, static_cast<std::int32_t>(roundRand(fromCents(owed))));
    EXPECT_EQ(record.SETTLEMENT_AMOUNT, record.CURRENT_BALANCE);
    EXPECT_TRUE(record.STATUS_CODE.blank());
    // The write-off closed the loan at the bureau ("W"); the export closes nothing that owes.
    for (const auto& closure : allRows<rec::C5NLR_LC>()) EXPECT_EQ(closure.NLR_LOAN_CLOSE_CODE.str(), "W");
}

}  // namespace
}  // namespace tova::accounts
