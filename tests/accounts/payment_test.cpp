/*
 * Checks a loan payment from the proposed amount to the rows it leaves behind. Many tests go
 * through pay(), which re-totals the loan, opens a draft, puts in the amount and accepts it; they
 * then read the transaction, schedule, loan and bureau files back. The amount and the loan's state
 * decide whether the payment is partial, settles the loan, is a receipt on a written-off loan or
 * is refused. The split works in cents, so 910.00 is 91000 there and 910 in a row. The test loan
 * starts with 1376.00 outstanding and is settled by 1242.00.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "accounts/account_fixture.h"
#include "accounts/interest_recalc.h"
#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/payment_reallocation.h"
#include "accounts/payment_split.h"
#include "accounts/write_offs.h"
#include "bureau/loan_registration.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "support/store_snapshot.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class Payment : public testing::AccountTest {
protected:
    // Re-totals the loan on each call, so callers get the figures as the last write left them. It
    // has its own prompter to keep the re-total's messages out of those the tests compare. EXPECT
    // is used because ASSERT cannot return from a function that has a result.
    LoanFigures figures() {
        ScriptedPrompter p;
        rec::LOANS l;
        LoanFigures f;
        EXPECT_TRUE(retotalLoan(*db, session, p, kClient, 1, "Short Term", l, f).isDoneWith(LoanRetotal::Retotalled));
        return f;
    }

    // Opens the form on the payment date, types the amount and accepts.
    core::Result<PaymentPath> pay(double credit, DayNumber date = ymd(2017, 6, 20)) {
        // The date goes in before the form is opened, because the proposal depends on it. The
        // proposed amount is then overwritten by the typed one.
        session.END_DATE = date;
        PaymentDraft d = openPayment(*db, session, figures(), money());
        d.row.CREDIT = credit;
        PaymentServices sv{*db, session, prompter, output, money(), ""};
        // Read right around acceptPayment, so the re-total and the opening of the form are not
        // counted in the posting's cost.
        const store::ServerTraffic before = db->backend().traffic();
        auto outcome = acceptPayment(sv, d);
        const store::ServerTraffic after = db->backend().traffic();
        postingCost = {after.waits - before.waits, after.statements - before.statements};
        posted = d.row;
        return outcome;
    }

    // Adds an active policy row for the loan. Tests look at XACTIVE afterwards: a settlement turns
    // it to 0, while a partial payment or a receipt on a written-off loan leaves it at 1.
    void addPolicy(int loanNo) {
        store::File<rec::UNITY> unity(*db);
        unity.clear();
        unity.rec.CLIENT_ID = kClient;
        unity.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        unity.rec.XACTIVE = 1;
        ASSERT_TRUE(unity.add());
    }

    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    void SetUp() override {
        AccountTest::SetUp();
        moneyFile = std::make_unique<ProfileFile>(folder / "Money.ini");
    }
    std::unique_ptr<ProfileFile> moneyFile;
    // Valid only once SetUp has made moneyFile.
    ProfileFile& money() { return *moneyFile; }
    rec::TRANSACT posted;
    store::ServerTraffic postingCost;   // of the last posting, on the server
};

// With instalments of 459.00, 20 June finds one overdue and adds the next: 918.00. On 16 June the
// instalment due that day is itself the next one, so only 459.00 is proposed. Once all are overdue
// the settlement amount of 1242.00 is the limit, but a bad debt is asked for the whole 1376.00.
TEST_F(Payment, ProposalIsArrearsAndTheNextInstalmentWithinTheCaps) {
    struct Case {
        const char* name;
        DayNumber date;
        const char* status;
        std::int64_t expected;
    } cases[] = {
        {"one overdue and the next", ymd(2017, 6, 20), "", 91800},
        {"an instalment due on the day is the next one", ymd(2017, 6, 16), "", 45900},
        {"all overdue: capped at the settlement", ymd(2017, 9, 1), "", 124200},
        {"bad debt: the outstanding amount", ymd(2017, 6, 1), "BAD", 137600},
    };
    for (const auto& c : cases) {
        // Each case writes its own status, since the loan row is shared by all of them; figures()
        // below then re-totals with that status in place.
        updateLoan([&](rec::LOANS& l) { l.STATUS = c.status; });
        session.END_DATE = c.date;
        EXPECT_EQ(proposePayment(*db, session, figures()), c.expected) << c.name;
    }
}

TEST_F(Payment, ProposalCountsOnlyTheUnpaidPartOfAnInstalment) {
    store::File<rec::SCHEDULE> schedule(*db);
    schedule.clear();
    schedule.rec.CLIENT_ID = kClient;
    schedule.rec.LOAN_NO = 1;
    schedule.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(schedule.get(rec::SCHEDULE::Key::BY_CLIENT));
    // The row found is the overdue instalment. With 400.00 received, 59.00 of its 459.00 is still
    // due, and the next instalment brings the proposal to 518.00.
    schedule.rec.RECEIVED = 400;
    ASSERT_TRUE(schedule.put());
    session.END_DATE = ymd(2017, 6, 20);
    EXPECT_EQ(proposePayment(*db, session, figures()), 5900 + 45900);
}

// A loan settled early has repaid more than its contract totals once the interest
// recalculation lowers them (the VAT to the fee rule): the outstanding amount is then below
// 0.00, and so were the arrears capped by it. A loan settled early and then written off owes
// what was written off: nothing, so its outstanding amount is 0.00 (not its replaced totals
// less what it repaid), and so is a bad debt's proposal. Make Payment opens at 0.00, which
// Accept refuses.
TEST_F(Payment, ProposalOfALoanThatOwesNothingIsZero) {
    struct Case {
        const char* name;
        std::function<void()> after;  // what follows the early settlement
        bool writtenOff = true;
    };
    auto writeOff = [&](WriteOffKind kind) {
        // The returned step runs later, in the loop, when the parameter kind is gone; so kind is
        // captured by value. It re-totals first and hands the settlement amount to the write-off
        // through the session.
        return [this, kind] {
            const LoanFigures f = figures();
            session.STATEMENT_BALANCE = fromCents(f.settlement);
            ScriptedPrompter quiet;
            ActionContext ctx{*db, session, quiet};
            ASSERT_EQ(writeOffLoan(ctx, kind).kind(), core::ResultKind::Done);
        };
    };
    const Case cases[] = {
        {"bad debt", writeOff(WriteOffKind::BadDebt)},
        {"repossession", writeOff(WriteOffKind::Repossession)},
        {"small balance", writeOff(WriteOffKind::SmallBalance)},
        {"write-off", writeOff(WriteOffKind::WriteOff)},
        {"recalculated", [this] {
             ScriptedPrompter quiet;
             ASSERT_EQ(recalculateInterest(*db, session, quiet, {kClient, 1, "Short Term"}, ymd(2017, 5, 16),
                                           ymd(2017, 6, 20)).kind(),
                       core::ResultKind::Done);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest sets the fixture up once for the whole test, so each case renews it by hand.
        // Otherwise the loan settled and written off by one case would be the start of the next.
        // TearDown comes first to keep the pairs matched: gtest's own last TearDown closes the
        // last SetUp.
        TearDown();
        SetUp();
        // 10 June is before the first instalment date of 16 June, and 1242.00 is the whole
        // settlement amount.
        ASSERT_EQ(pay(1242, ymd(2017, 6, 10)).kind(), core::ResultKind::Done);  // the settlement, early
        c.after();
        session.END_DATE = ymd(2017, 6, 20);
        const LoanFigures f = figures();
        if (c.writtenOff) {
            EXPECT_EQ(f.amountLeft, 0);
            EXPECT_EQ(f.settlement, 0);
        } else {
            EXPECT_LT(f.amountLeft, 0) << "the case shows nothing unless the contract asks less than was repaid";
        }
        EXPECT_EQ(proposePayment(*db, session, f), 0);

        // SetUp does not touch the prompter, so it is renewed here; the message checked below then
        // comes from this Accept.
        prompter = ScriptedPrompter{};
        PaymentDraft d = openPayment(*db, session, f, money());
        EXPECT_EQ(cents(d.row.CREDIT), 0);
        PaymentServices sv{*db, session, prompter, output, money(), ""};
        EXPECT_EQ(acceptPayment(sv, d).kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.texts().back(), "Payment Error: Payment cannot be ZERO");
    }
}

// Works on figures built by hand, without the store. In plain the settlement is below the
// outstanding amount and is the limit: 1242.00 passes and 1300.00 does not. In penalty it is
// above, so 1050.00 passes although only 1000.00 is outstanding, and one cent over 1100.00 is
// refused. Zero is let through until Accept, so that a form can stand at 0.00.
TEST_F(Payment, AmountChecks) {
    LoanFigures plain;
    plain.amountLeft = 137600;
    plain.settlement = 124200;
    LoanFigures penalty;
    penalty.amountLeft = 100000;
    penalty.settlement = 110000;
    struct Case {
        std::int64_t credit;
        const LoanFigures* f;
        bool onAccept;
        const char* refusal;
    } cases[] = {
        {140000, &plain, false, "Payment is more than Outstanding Amount"},
        {130000, &plain, false, "Payment is more than Settlement Amount"},
        {-5000, &plain, false, "Payment cannot be negative"},
        {0, &plain, false, ""},
        {0, &plain, true, "Payment cannot be ZERO"},
        {124200, &plain, true, ""},
        {105000, &penalty, true, ""},  // between the outstanding and the settlement amount
        {110001, &penalty, true, "Payment is more than Settlement Amount"},
    };
    for (const auto& c : cases) {
        auto r = checkPaymentAmount(c.credit, *c.f, c.onAccept);
        // No refusal comes back as an empty optional, which value_or turns into the empty text
        // used in the table.
        EXPECT_EQ(r.value_or(""), c.refusal) << c.credit;
    }
    EXPECT_EQ(penaltyInfo(penalty), "Penalty Interest Added");
    EXPECT_EQ(penaltyInfo(plain), "");
}

// Money goes to optional insurance, finance, insurance, the fee with its VAT, and then capital. Of
// 120.00 the first three take 104.00; the 16.00 left gives a fee of 16.00 / 1.15 = 13.91 and VAT
// of 2.09. Of 1242.00 a first round takes 4.00, 90.00, 10.00, 115.00 and 1000.00; the remaining
// 23.00 then fills up optional insurance by 4.00, insurance by 10.00 and VAT by 9.00.
TEST_F(Payment, SplitAddsUpToThePayment) {
    const LoanFigures f = figures();
    rec::LOANS l = loan();
    struct Case {
        std::int64_t credit;
        Components expected;
    };
    auto parts = [](std::int64_t optIns, std::int64_t fin, std::int64_t ins, std::int64_t init, std::int64_t vat,
                    std::int64_t cap) {
        Components c;
        c[Part::OptIns] = optIns;
        c[Part::Finance] = fin;
        c[Part::Insurance] = ins;
        c[Part::InitFee] = init;
        c[Part::Vat] = vat;
        c[Part::Capital] = cap;
        return c;
    };
    const Case cases[] = {
        {91000, parts(400, 9000, 1000, 10000, 1500, 69100)},
        {12000, parts(400, 9000, 1000, 1391, 209, 0)},       // the fee takes the VAT-exclusive rest
        {124200, parts(800, 9000, 2000, 10000, 2400, 100000)},  // the rest fills the instalment-limited parts
        {300, parts(300, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        Components got = splitPayment(c.credit, l, f.outstanding, 15);
        EXPECT_EQ(got, c.expected) << c.credit;
        EXPECT_EQ(got.sum(), c.credit) << c.credit;
    }
}

TEST_F(Payment, SplitWithoutVatTakesDiverseCostsBeforeInsurance) {
    rec::LOANS l = loan();
    l.VAT = 0;
    l.DIVERSE_COSTS = 50;
    l.WRITEOFF_AMOUNT = 0;  // no term: no instalment limit on the insurances
    Components out;
    out[Part::OptIns] = 800;
    out[Part::Finance] = 9000;
    out[Part::Diverse] = 5000;
    out[Part::Insurance] = 2000;
    out[Part::InitFee] = 10000;
    out[Part::Capital] = 100000;
    // Optional insurance, finance and diverse costs take 8.00 + 90.00 + 50.00 = 148.00 of the
    // 159.00. Insurance gets the last 11.00 of its 20.00, which shows that it comes after diverse
    // costs and before the fee.
    Components got = splitPayment(15900, l, out, 15);
    EXPECT_EQ(got[Part::OptIns], 800);
    EXPECT_EQ(got[Part::Finance], 9000);
    EXPECT_EQ(got[Part::Diverse], 5000);
    EXPECT_EQ(got[Part::Insurance], 1100);
    EXPECT_EQ(got[Part::InitFee], 0);
    EXPECT_EQ(got[Part::Vat], 0);
}

// A partial payment: every row of the posting lands together; the same on either store.
class PartialPayment : public Payment {
protected:
    void postAndCheck();
};

// Runs the shared checks on the server's store; only this switch differs from the base class.
class PartialPaymentOnServer : public PartialPayment {
protected:
    bool onServer() const override { return true; }
};

// Posts 910.00 and follows it through the files: the transaction and its paid copy, the schedule,
// the loan, the two bureau records, the printed receipt and the remembered settings. It ends with
// a re-total, which must agree with what was posted.
void PartialPayment::postAndCheck() {
    addPolicy(1);
    session.PRINT_RECEIPT = true;
    const auto accepted = pay(910);
    ASSERT_TRUE(accepted) << (prompter.shown.empty() ? "" : prompter.texts().back());
    EXPECT_EQ(accepted.value(), PaymentPath::Partial);

    auto tra = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT);
    ASSERT_EQ(tra.size(), 1u);
    const auto& t = tra[0];
    EXPECT_DOUBLE_EQ(t.OPT_INS, 4);
    EXPECT_DOUBLE_EQ(t.FINANCE, 90);
    EXPECT_DOUBLE_EQ(t.INSURANCE, 10);
    EXPECT_DOUBLE_EQ(t.INIT_FEE, 100);
    EXPECT_DOUBLE_EQ(t.VAT_AMOUNT, 15);
    EXPECT_DOUBLE_EQ(t.CAPITAL, 691);
    EXPECT_EQ(t.REMARKS.str(), "ABC0000123 - 1");
    EXPECT_EQ(t.X_DATE, ymd(2017, 6, 20));
    // The key begins with the day number of the payment date; the paid copy below must carry the
    // same key, which ties the two rows together.
    EXPECT_EQ(t.ZUNIQUE.view().substr(0, 5), std::to_string(ymd(2017, 6, 20)));
    EXPECT_EQ(session.LAST_TRAN_TIME, t.X_TIME);

    auto paid = allRows<rec::PAID>();
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].ZUNIQUE.str(), t.ZUNIQUE.str());
    EXPECT_DOUBLE_EQ(paid[0].CAPITAL, 691);
    EXPECT_EQ(paid[0].REMARKS.str(), "ABC0000123 - 1");

    auto sched = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    ASSERT_EQ(sched.size(), 3u);
    // The payment fills the oldest instalment first: 459.00 on the first leaves 451.00 for the
    // second and nothing for the third. A row that took money has SENT set to 0, while the
    // untouched third keeps its 1.
    EXPECT_DOUBLE_EQ(sched[0].RECEIVED, 459);
    EXPECT_DOUBLE_EQ(sched[1].RECEIVED, 451);
    EXPECT_DOUBLE_EQ(sched[2].RECEIVED, 0);
    EXPECT_EQ(sched[1].PAID_DATE, ymd(2017, 6, 20));
    EXPECT_EQ(sched[1].SENT, 0);
    EXPECT_EQ(sched[2].SENT, 1);

    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.AMOUNT_REPAID, 910);
    EXPECT_EQ(l.DATE_REPAID, ymd(2017, 6, 20));
    EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 1);

    auto accounts = allRows<rec::C5NLR_BB>();
    ASSERT_EQ(accounts.size(), 1u);
    // The bureau record holds whole amounts and has its own total: 1364 - 910 = 454, and 1364 less
    // the 1000 lent gives the charge of 364. The receipt below uses the loan's outstanding amount
    // instead, 1376.00 - 910.00 = 466.00, so the two balances differ.
    EXPECT_EQ(accounts[0].CURRENT_BALANCE, 454);
    EXPECT_EQ(accounts[0].SETTLEMENT_AMOUNT, 454);
    EXPECT_EQ(accounts[0].TOTAL_AMOUNT_REPAYABLE, 1364);
    EXPECT_EQ(accounts[0].RAND_VALUE_TOT_CHARGE_CREDIT, 364);
    EXPECT_EQ(accounts[0].ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT, 36);
    EXPECT_EQ(accounts[0].DATE_LAST_PAYMENT.str(), "20170620");
    EXPECT_EQ(accounts[0].STATUS_CODE.str(), "");
    EXPECT_EQ(accounts[0].END_USE_CODE.str(), "O");
    auto regs = allRows<rec::C5REG_PA>();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].PAYMENT_TYPE.str(), "P");
    EXPECT_EQ(regs[0].PAYMENT_REF_NO.str(), "PABC0000123ST1");
    // The loan's reference is the client number, ST and the loan number; the payment's is the same
    // with a P in front.
    EXPECT_EQ(regs[0].LOAN_REF_NO.str(), "ABC0000123ST1");
    EXPECT_EQ(regs[0].PAYMENT_AMOUNT, 910);
    // A closure record belongs to a settlement, so a partial payment must not leave one.
    EXPECT_TRUE(allRows<rec::C5NLR_LC>().empty());

    ASSERT_EQ(output.printed.size(), 1u);
    const std::string page = report::pageText(output.printed[0].pages.at(0));
    EXPECT_NE(page.find("Receipt Message: The Balance Owing on Loan No: 1 is R 466.00"), std::string::npos) << page;
    EXPECT_NE(page.find("Amount Paid: R 910.00"), std::string::npos);
    EXPECT_NE(page.find("Signature of Client"), std::string::npos);

    // An accepted payment also keeps its choices in Money.ini, for later forms to read.
    EXPECT_EQ(money().get("HowRepay", "Source"), "Petty Cash");
    EXPECT_EQ(money().get("Contract", "Print"), "1");

    // The re-total afterwards: what is left of each charge, interest paid not owed twice.
    LoanFigures after = figures();
    // Both amounts fall by exactly the payment: 1376.00 - 910.00 = 466.00 outstanding and 1242.00
    // - 910.00 = 332.00 to settle.
    EXPECT_EQ(after.amountLeft, 46600);
    EXPECT_EQ(after.settlement, 33200);
}

TEST_F(PartialPayment, PostsEveryRowTogether) { postAndCheck(); }

TEST_F(PartialPaymentOnServer, PostsEveryRowTogether) {
    postAndCheck();
    // Copied now, because the next pay() overwrites postingCost.
    const store::ServerTraffic first = postingCost;
    // A second posting, on a connection that has looked up its tables and prepared its statements.
    ASSERT_TRUE(pay(100));
    // The costs are printed and recorded with the test result but not held to a limit, so a slower
    // posting does not fail here.
    for (const auto& [which, cost] : {std::pair{"first", first}, std::pair{"next", postingCost}}) {
        std::printf("payment posting on the server, the %s: %lld waits, %lld statements\n", which,
                    static_cast<long long>(cost.waits), static_cast<long long>(cost.statements));
        RecordProperty(std::string(which) + " posting's waits", static_cast<int>(cost.waits));
    }
}

// The account record takes the bureau log-in's branch code whole, as stored (the 6-character
// cut is the bureau libraries' alone), and the paid loan's own type, whichever loan type the
// session last named.
TEST_F(Payment, AccountRecordCarriesTheStoredBranchCodeAndThePaidLoansType) {
    store::File<rec::MLCB> login(*db);
    login.clear();
    login.rec.ACC = "ABC123-1";
    login.rec.PIN = "4321secret";
    login.rec.BNCHCODE = "BR000001";
    ASSERT_TRUE(login.add());
    // Differs from the paid loan's Short Term on purpose. A record filled from the session instead
    // of the loan would show in the loan type and in the ST of the reference below.
    session.LOAN_TYPE = "Med Term";
    ASSERT_EQ(pay(910).kind(), core::ResultKind::Done);
    const auto account = allRows<rec::C5NLR_BB>().at(0);
    EXPECT_EQ(account.BRANCH_CODE.str(), "BR000001");
    EXPECT_EQ(account.SUB_ACCOUNT_NO.str(), "4321");
    EXPECT_EQ(account.LOAN_TYPE.str(), "1");
    EXPECT_EQ(allRows<rec::C5REG_PA>().at(0).LOAN_REF_NO.str(), "ABC0000123ST1");
}

// The bureau gets one purpose code for a loan: the account record of a payment on a loan
// of the goods purpose carries the code the loan's registration carried.
TEST_F(Payment, AccountRecordCarriesThePurposeCodeOfTheLoansRegistration) {
    updateLoan([](rec::LOANS& l) { l.PURPOSE = "Furniture"; });
    const rec::LOANS l = loan();
    const rec::CLIENT client = allRows<rec::CLIENT>().at(0);
    std::string failedFile;
    // Queued before the payment, so that both bureau records exist to be compared. The partial
    // payment test expects the code O for the unchanged loan, so F here shows that the code
    // follows PURPOSE.
    ASSERT_TRUE(bureau::queueLoanRegistration(*db, session, {l, client}, failedFile)) << failedFile;
    ASSERT_EQ(pay(910).kind(), core::ResultKind::Done);
    const auto registration = allRows<rec::C5NLR_LR>().at(0);
    EXPECT_EQ(registration.LOAN_PURPOSE.str(), "F");
    EXPECT_EQ(allRows<rec::C5NLR_BB>().at(0).END_USE_CODE.str(), registration.LOAN_PURPOSE.str());
}

// Paying the full 1242.00 takes the Settled path, which does more than a partial payment: it
// lowers the loan's totals, ends the policy, writes a closure record and clears the loan's
// registration from the client.
TEST_F(Payment, SettlementClosesTheLoan) {
    addPolicy(1);
    const auto paid = pay(1242);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid.value(), PaymentPath::Settled);
    auto t = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT).at(0);
    EXPECT_DOUBLE_EQ(t.OPT_INS, 8);
    EXPECT_DOUBLE_EQ(t.FINANCE, 90);
    EXPECT_DOUBLE_EQ(t.INSURANCE, 20);
    EXPECT_DOUBLE_EQ(t.INIT_FEE, 100);
    EXPECT_DOUBLE_EQ(t.VAT_AMOUNT, 24);
    EXPECT_DOUBLE_EQ(t.CAPITAL, 1000);

    rec::LOANS l = loan();
    // The contract totals are replaced by what was paid, here 90.00 finance, 20.00 insurance and
    // 8.00 optional insurance. With the old totals 1376.00 - 1242.00 = 134.00 would still show as
    // outstanding.
    EXPECT_DOUBLE_EQ(l.MTH_FEE, 0);
    EXPECT_DOUBLE_EQ(l.INTEREST_AMOUNT, 90);
    EXPECT_DOUBLE_EQ(l.INSURANCE_AMOUNT, 20);
    EXPECT_DOUBLE_EQ(l.OPT_INS, 8);
    LoanFigures after = figures();
    EXPECT_EQ(after.amountLeft, 0);
    EXPECT_EQ(after.settlement, 0);
    for (const auto& s : rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT)) EXPECT_DOUBLE_EQ(s.RECEIVED, s.AMOUNT);
    EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 0);

    auto closures = allRows<rec::C5NLR_LC>();
    ASSERT_EQ(closures.size(), 1u);
    EXPECT_EQ(closures[0].NLR_LOAN_CLOSE_CODE.str(), "C");
    EXPECT_EQ(closures[0].NLR_LOAN_REG_NO.str(), "ST0000000001");
    auto acc = allRows<rec::C5NLR_BB>().at(0);
    EXPECT_EQ(acc.STATUS_CODE.str(), "C");
    EXPECT_EQ(acc.CURRENT_BALANCE, 0);
    // F marks the payment that settles the loan, where the partial payment above is registered as
    // P.
    EXPECT_EQ(allRows<rec::C5REG_PA>().at(0).PAYMENT_TYPE.str(), "F");
    auto client = allRows<rec::CLIENT>().at(0);
    EXPECT_EQ(client.ST_MFRC_REG.str(), "");
    EXPECT_EQ(client.ST_NLR_REG.str(), "");
    EXPECT_EQ(client.ST_DATE, 0);
}

TEST_F(Payment, ClosingAnotherLoanLeavesTheClientsNlrNumbers) {
    // The client row still names ST0000000001, so the loan being closed is not the one registered
    // there. The numbers are cleared only when they belong to the closed loan, as in the test
    // above.
    updateLoan([](rec::LOANS& l) { l.MFRC_REG = "ST0000000999"; });
    ASSERT_EQ(pay(1242).kind(), core::ResultKind::Done);
    EXPECT_EQ(allRows<rec::CLIENT>().at(0).ST_MFRC_REG.str(), "ST0000000001");
}

// A loan with status XOF still takes money, but as a receipt: the row is marked REC and none of
// the 100.00 is split. The first instalment gets a paid date without any amount received, while
// the loan's repaid total does grow by the 100.00.
TEST_F(Payment, WrittenOffLoanTakesTheReceiptWithoutSplit) {
    updateLoan([](rec::LOANS& l) { l.STATUS = "XOF"; });
    addPolicy(1);
    const auto paid = pay(100);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid.value(), PaymentPath::WrittenOff);
    auto t = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT).at(0);
    EXPECT_EQ(t.STATUS.str(), "REC");
    EXPECT_EQ(paymentParts(t).sum(), 0);
    auto sched = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    EXPECT_DOUBLE_EQ(sched[0].RECEIVED, 0);
    EXPECT_EQ(sched[0].PAID_DATE, ymd(2017, 6, 20));
    EXPECT_EQ(sched[1].PAID_DATE, 0);
    EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 1);  // untouched
    EXPECT_EQ(allRows<rec::C5NLR_BB>().at(0).MONTHLY_INSTALMENT, 459);
    EXPECT_DOUBLE_EQ(loan().AMOUNT_REPAID, 100);
}

// Only the zero amount sets CANCELLED. It is the first case, so the later ones also show that the
// flag does not stay set from an earlier refusal. 1e17 is 1e19 in cents, above the 64-bit limit of
// about 9.2e18, so it has to be judged before it is converted.
TEST_F(Payment, RefusalsWriteNothing) {
    struct Case {
        double credit;
        const char* message;
        bool cancelled;
    } cases[] = {
        {0, "Payment Error: Payment cannot be ZERO", true},
        {-50, "Payment Error: Payment cannot be negative", false},
        {1400, "Payment Error: Payment is more than Outstanding Amount", false},
        {1300, "Payment Error: Payment is more than Settlement Amount", false},
        // beyond the range of whole cents: once refused as negative (undefined conversion)
        {1e17, "Payment Error: Payment is more than Outstanding Amount", false},
        {-1e17, "Payment Error: Payment cannot be negative", false},
    };
    for (const auto& c : cases) {
        ScriptedPrompter fresh;
        prompter = fresh;
        EXPECT_EQ(pay(c.credit).kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.texts().back(), c.message);
        EXPECT_EQ(session.CANCELLED, c.cancelled) << c.credit;
    }
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
}

// Two stations' payment forms open on one loan; the first accepts. The second is told the loan
// changed and what to do, and no later Accept of it lands over the first's figures.
TEST_F(Payment, LoanChangedSinceTheFormOpenedIsRefusedOnEveryAccept) {
    // Both drafts are opened before either is accepted, so they hold the same picture of the loan,
    // and the second is out of date once the first has posted.
    PaymentDraft first = openPayment(*db, session, figures(), money());
    PaymentDraft second = openPayment(*db, session, figures(), money());
    PaymentServices sv{*db, session, prompter, output, money(), ""};
    first.row.CREDIT = 50;
    ASSERT_TRUE(acceptPayment(sv, first)) << ::testing::PrintToString(prompter.texts());
    const test::StoreSnapshot landed = test::snapshot(*db);
    second.row.CREDIT = 100;
    // Accept is tried twice because the first refusal must not bring the draft up to date; the
    // second try would then post over figures the user has not seen. 100.00 is within the limits,
    // so the change is the only ground for refusal, and the snapshot shows that neither try writes
    // to the store.
    for (int accept = 1; accept <= 2; ++accept) {
        SCOPED_TRACE("Accept " + std::to_string(accept));
        prompter = ScriptedPrompter{};
        EXPECT_EQ(acceptPayment(sv, second).kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Record Was Not Updated: This record was changed by "
                                                             "another station.|Close the form and open it again to "
                                                             "see the figures as they now stand."});
        EXPECT_EQ(test::snapshot(*db), landed);
    }
    EXPECT_DOUBLE_EQ(loan().AMOUNT_REPAID, 50);
}

TEST_F(Payment, AFailingWriteTakesBackEveryRow) {
    // The payment registration file is replaced by one of another layout: its add fails
    // after the loan, schedule, paid copy and account record were written.
    (void)db->removeFile("C5REG_PA");  // not there until first used
    ASSERT_TRUE(db->ensureFile(rec::MLCB::def()));
    ASSERT_TRUE(db->copyFile("MLCB", "C5REG_PA", rec::MLCB::def()));
    // Failed means that a write went wrong, unlike Refused, where a rule turns the payment down.
    EXPECT_EQ(pay(910).kind(), core::ResultKind::Failed);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    EXPECT_DOUBLE_EQ(loan().AMOUNT_REPAID, 0);
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
    EXPECT_TRUE(allRows<rec::PAID>().empty());
    EXPECT_TRUE(allRows<rec::C5NLR_BB>().empty());
    for (const auto& s : rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT)) EXPECT_DOUBLE_EQ(s.RECEIVED, 0);
    // Money.ini is not part of the store, so taking back the rows would not undo a change to it.
    // It must still be without the entry after a failed posting.
    EXPECT_FALSE(money().find("HowRepay", "Source"));
}

}  // namespace
}  // namespace tova::accounts

namespace tova::accounts {
namespace {

// L1 walked through the writers: after each one the list balance, the figures a re-total
// gives, the figures read without writing and the stored totals agree to the cent.
TEST_F(Payment, EveryWriterLeavesOneSetOfFigures) {
    // Reads the figures with currentFigures before figures() re-totals the loan, so the read is
    // compared as the writer left things. applyLoanRows answers false when the loan already
    // carries its rows' totals, so true here would mean that a total had to be changed.
    auto agree = [&](const char* step) -> LoanFigures {
        LoanFigures read;
        EXPECT_TRUE(currentFigures(*db, loan(), read)) << step;
        LoanFigures retotalled = figures();
        rec::LOANS l = loan();
        EXPECT_EQ(read.settlement, retotalled.settlement) << step;
        EXPECT_EQ(read.amountLeft, retotalled.amountLeft) << step;
        LoanRows rows;
        EXPECT_TRUE(readLoanRows(*db, l, rows));
        EXPECT_EQ(listBalanceCents(l, rows), retotalled.balance) << step;
        EXPECT_EQ(outstandingCents(l, rows), retotalled.amountLeft) << step;
        EXPECT_FALSE(applyLoanRows(l, rows)) << step << ": the stored totals are the rows' totals";
        return retotalled;
    };
    LoanFigures start = agree("issued");
    EXPECT_EQ(start.settlement, 124200);

    ASSERT_EQ(pay(459, ymd(2017, 6, 16)).kind(), core::ResultKind::Done);
    LoanFigures first = agree("first instalment");
    // The instalment lowers the balance by its full 459.00, to 783.00.
    EXPECT_EQ(first.balance, 124200 - 45900);

    addCharge(ymd(2017, 7, 16), "Int", 25);  // a further month's charges
    addCharge(ymd(2017, 7, 16), "Mth Fee", 20);
    LoanFigures charged = agree("monthly charges");
    // The two charges, 25.00 and 20.00, raise the balance by 45.00, to 828.00.
    EXPECT_EQ(charged.balance, first.balance + 4500);

    ScriptedPrompter quiet;
    // Splitting the payment again can move money between its parts, so the settlement amount below
    // is read after this step and not carried over from an earlier one.
    ASSERT_TRUE(Reallocate_Payments(*db, session, quiet).isDoneWith(Reallocation::Resplit));
    agree("re-allocated");

    const std::int64_t settle = figures().settlement;
    ASSERT_EQ(pay(fromCents(settle), ymd(2017, 7, 20)).kind(), core::ResultKind::Done);
    LoanFigures closed = agree("settled");
    EXPECT_EQ(closed.settlement, 0);
    EXPECT_EQ(closed.amountLeft, 0);
}

}  // namespace
}  // namespace tova::accounts
