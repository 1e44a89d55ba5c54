// What the bureau is told of each loan of a small book: loans left live (unpaid, partly paid,
// settled), loans written off owing and loans written off in credit by each of the four
// write-offs, and a write-off reversed. Every writer of a loan's figures for the bureau (the
// registration after an enquiry and the re-registration, the loan record, a payment's account
// record, the export) sends a written-off loan what it owes by its write-off as its balance and
// settlement amount (0 for a loan in credit) and its charges as they stood just before the
// write-off; a live loan's rows are its contract's. The export's line and the report of loans
// without bureau numbers take a written-off loan as owing while it owes by its write-off. The
// loan closure utility passes a written-off loan over: its write-off queued its closing payment.
//
// Every loan is a copy of the fixture's L1 (account_fixture.h) on a client of its own: granted
// 1000.00, interest 150.00, insurance 30.00, optional insurance 12.00, initiation fee 100.00,
// monthly fee 60.00, VAT 24.00, rate 36.5; charged to date 1242.00 (capital 1000.00, finance
// 90.00, insurance 20.00, optional insurance 8.00, initiation fee 100.00, VAT 24.00).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/loan_account.h"
#include "accounts/payment_bureau.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/statement.h"
#include "accounts/write_off_buttons.h"
#include "accounts/write_offs.h"
#include "bureau/bureau_export.h"
#include "bureau/bureau_figures.h"
#include "bureau/loan_closure.h"
#include "bureau/registration_after_enquiry.h"
#include "bureau/reregistration.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// A loan of the book: what it went through, and what the bureau is to be told of it, in whole
// rand, worked out from L1's figures above.
struct BookLoan {
    const char* clientId;
    const char* story;
    std::int64_t paid = 0;                   // paid before anything else, on 17/06/2017
    bool overpaid = false;                   // settled, then 12.45 more paid: a credit of 12.45
    std::optional<WriteOffKind> writtenOff;  // on 20/06/2017
    bool reversed = false;                   // on 21/06/2017
    std::int64_t receipt = 0;                // taken while written off, on 22/06/2017
    // The registrations' total repayable (granted, interest, insurance, initiation and monthly
    // fees, VAT), also the account records' (which add the diverse costs, none here), and the
    // interest charge; the credit charge is the total less the 1000 granted.
    std::int32_t total = 0, interest = 0;
    std::int32_t registered = 0;      // the registrations' current balance and settlement amount
    std::int32_t exported = 0;        // the export's account record's balance and settlement amount
    std::int32_t paymentRecord = -1;  // the last payment's account record's balance; -1: no payment
};

// Settling pays the 1242.00 charged to date, and the settlement leaves the contract asking just
// that: interest 90.00 (the finance charged), monthly fee 0, insurance 20.00, optional insurance
// 8.00, so a settled loan's total repayable is 1000 + 90 + 20 + 100 + 24 = 1234.
// Written off owing after 300.00 paid: it owes 942.00, 842.00 once 100.00 is received; after
// 1000.00 paid, 242.00 and then 142.00; after 1023.00 paid, 219.00 (its last payment, made while
// it was live, left 1364 - 1023 = 341 on its account record), whichever write-off it had. Its
// charges are L1's as issued: total 1364, interest 150. A 1023.00 loan's write-off leaves it the
// charges it still owed (insurance 10.00, optional insurance 4.00, VAT 9.00), which with the
// amount granted add up to what it repaid: its stored totals say it owes nothing, and neither
// the loan closure utility nor a report may take it for paid up.
const std::vector<BookLoan>& book() {
    using K = WriteOffKind;
    static const std::vector<BookLoan> loans = {
        {"BOOK000001", "live, unpaid", 0, false, {}, false, 0, 1364, 150, 1364, 1364, -1},
        {"BOOK000002", "live, paid 300.00", 30000, false, {}, false, 0, 1364, 150, 1364, 1064, 1064},
        {"BOOK000003", "live, settled", 124200, false, {}, false, 0, 1234, 90, 1234, 0, 0},
        {"BOOK000004", "written off owing", 30000, false, K::WriteOff, false, 10000, 1364, 150, 842, 842, 842},
        {"BOOK000005", "small balance written off owing", 30000, false, K::SmallBalance, false, 10000, 1364, 150, 842,
         842, 842},
        {"BOOK000006", "bad debt owing", 100000, false, K::BadDebt, false, 10000, 1364, 150, 142, 142, 142},
        {"BOOK000007", "repossessed owing", 102300, false, K::Repossession, false, 0, 1364, 150, 219, 219, 341},
        {"BOOK000008", "written off in credit", 124200, true, K::WriteOff, false, 0, 1234, 90, 0, 0, 0},
        {"BOOK000009", "small balance written off in credit", 124200, true, K::SmallBalance, false, 0, 1234, 90, 0, 0,
         0},
        {"BOOK000010", "bad debt in credit", 124200, true, K::BadDebt, false, 0, 1234, 90, 0, 0, 0},
        {"BOOK000011", "repossessed in credit", 124200, true, K::Repossession, false, 0, 1234, 90, 0, 0, 0},
        {"BOOK000012", "written off and reversed", 30000, false, K::WriteOff, true, 0, 1364, 150, 1364, 1064, 1064},
        {"BOOK000013", "written off owing, its charges repaid", 102300, false, K::WriteOff, false, 0, 1364, 150, 219,
         219, 341},
        {"BOOK000014", "small balance written off owing, its charges repaid", 102300, false, K::SmallBalance, false, 0,
         1364, 150, 219, 219, 341},
        {"BOOK000015", "bad debt owing, its charges repaid", 102300, false, K::BadDebt, false, 0, 1364, 150, 219, 219,
         341},
    };
    return loans;
}

class WrittenOffBureauBook : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) { l.PURCHASE = 1000; });
        moneyFile = std::make_unique<ProfileFile>(folder / "Money.ini");
        registerWriteOffs(table);
        table["Calc_Statement_Balance"] = [](ActionContext& ctx) {
            NullProgress progress;
            return Calc_Statement_Balance(ctx, progress);
        };
        int number = 2;
        for (const auto& l : book()) {
            copyL1To(l.clientId, number++);
            if (HasFatalFailure()) return;
            tell(l);
            if (HasFatalFailure()) return;
        }
        session.fixedToday = ymd(2017, 6, 23);
        session.END_DATE = ymd(2017, 6, 23);
    }

    // A client of its own holding a copy of L1, its charges and its schedule.
    void copyL1To(const std::string& id, int number) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.CLIENT_ID = id;
        clients.rec.NUMBER = number;
        clients.rec.ID_NUMBER = "80010150" + std::to_string(10000 + number);
        ASSERT_TRUE(clients.add());
        store::File<rec::LOANS> loans(*db);
        loans.rec = loan();
        loans.rec.CLIENT_ID = id;
        ASSERT_TRUE(loans.add());
        copyRowsOfL1To<rec::CSTAT>(id);
        copyRowsOfL1To<rec::SCHEDULE>(id);
    }
    template <class R>
    void copyRowsOfL1To(const std::string& id) {
        for (auto row : allRows<R>()) {
            if (!(row.CLIENT_ID == kClient)) continue;
            store::File<R> file(*db);
            file.rec = row;
            file.rec.CLIENT_ID = id;
            ASSERT_TRUE(file.add());
        }
    }
    rec::CLIENT clientOf(const std::string& id) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        EXPECT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        return clients.rec;
    }

    // Make a Payment of the session's loan on `date`: the re-total, the form, `credit` typed, Accept.
    void pay(std::int64_t credit, DayNumber date, PaymentPath path) {
        session.END_DATE = date;
        session.fixedToday = date;
        ScriptedPrompter quiet;
        rec::LOANS l;
        LoanFigures f;
        ASSERT_TRUE(retotalLoan(*db, session, quiet, session.CLIENT_ID, 1, "Short Term", l, f)
                        .isDoneWith(LoanRetotal::Retotalled));
        PaymentDraft d = openPayment(*db, session, f, *moneyFile);
        d.row.CREDIT = fromCents(credit);
        ScriptedPrompter prompter;
        PaymentServices sv{*db, session, prompter, output, *moneyFile, ""};
        ASSERT_TRUE(acceptPayment(sv, d).isDoneWith(path)) << (prompter.shown.empty() ? "" : prompter.texts().back());
    }

    // The workspace's Query (or Reverse Query) of the session's loan on `date`, the button and Yes.
    void query(bool reverse, int button, DayNumber date) {
        session.END_DATE = date;
        session.fixedToday = date;
        ScriptedPrompter prompter;
        prompter.answer(button).answer(1);
        ActionContext ctx{*db, session, prompter};
        const auto setDate = [date](Session& s) {
            s.LOAN_NO = 1;
            s.END_DATE = date;
            return true;
        };
        const rec::LOANS selected = loan(session.CLIENT_ID);
        const auto outcome =
            reverse ? Reverse_Query_Action(ctx, selected, setDate, table) : Query_Action(ctx, selected, setDate, table);
        ASSERT_TRUE(outcome.isDoneWith(QueryRun::RoutineDone))
            << (prompter.shown.empty() ? "" : prompter.texts().back());
    }

    // The loan's story, told through the windows' routines.
    void tell(const BookLoan& l) {
        SCOPED_TRACE(l.story);
        session.CLIENT_ID = l.clientId;
        session.LOAN_NO = 1;
        if (l.paid > 0) pay(l.paid, ymd(2017, 6, 17), l.paid == 124200 ? PaymentPath::Settled : PaymentPath::Partial);
        if (l.overpaid) {
            addTransaction(ymd(2017, 6, 18), "Payment", 12.45, "", 0, [&](rec::TRANSACT& t) {
                t.CLIENT_ID = l.clientId;
                t.CAPITAL = 12.45;
            });
        }
        if (l.writtenOff) {
            query(false, testing::queryButton(*l.writtenOff), ymd(2017, 6, 20));
            ASSERT_EQ(loan(l.clientId).STATUS.str(), writeOffText(*l.writtenOff).code);
        }
        if (l.reversed) {
            query(true, testing::reverseButton(*l.writtenOff), ymd(2017, 6, 21));
            ASSERT_EQ(loan(l.clientId).STATUS.str(), "");
        }
        if (l.receipt > 0) pay(l.receipt, ymd(2017, 6, 22), PaymentPath::WrittenOff);
    }

    // The queued rows of a file, the last of each client.
    template <class R>
    std::map<std::string, R> lastOfEachClient() {
        std::map<std::string, R> last;
        for (const auto& row : allRows<R>()) last[row.CLIENT_ID.str()] = row;
        return last;
    }

    // The STATUS of the client's line in the export file.
    std::string exportStatus(const std::string& clientId) {
        std::ifstream in(folder / bureau::kExportFileName);
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"" + clientId + "\"") == std::string::npos) continue;
            std::vector<std::string> fields;
            std::stringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
            return fields.size() > 5 ? fields[5].substr(1, fields[5].size() - 2) : line;
        }
        return "no line";
    }

    std::unique_ptr<ProfileFile> moneyFile;
    report::RecordingReportOutput output;
    RoutineTable table;
};

// A registration's figures: the charges as the loan was charged, the balance as the book says.
void expectRegistration(const rec::C5NLR_LR& r, const BookLoan& l) {
    EXPECT_EQ(r.TOTAL_AMOUNT_REPAYABLE, l.total);
    EXPECT_EQ(r.RAND_VALUE_INTEREST_CHARGE, l.interest);
    EXPECT_EQ(r.RAND_VALUE_TOT_CHARGE_OF_CREDIT, l.total - 1000);
    EXPECT_EQ(r.CURRENT_BALANCE, l.registered);
    EXPECT_EQ(r.CURRENT_BALANCE_INDICATOR.str(), "D");
    EXPECT_EQ(r.SETTLEMENT_AMOUNT, l.registered);
    EXPECT_EQ(r.LOAN_AMOUNT, 1000);
}

// An account record's figures.
void expectAccountRecord(const rec::C5NLR_BB& b, const BookLoan& l, std::int32_t balance) {
    EXPECT_EQ(b.TOTAL_AMOUNT_REPAYABLE, l.total);
    EXPECT_EQ(b.RAND_VALUE_INTEREST_CHARGE, l.interest);
    EXPECT_EQ(b.RAND_VALUE_TOT_CHARGE_CREDIT, l.total - 1000);
    EXPECT_EQ(b.CURRENT_BALANCE, balance);
    EXPECT_EQ(b.SETTLEMENT_AMOUNT, balance);
    EXPECT_EQ(b.LOAN_AMOUNT, 1000);
}

// The loan registered once its enquiry number arrives, and registered again (code 21).
TEST_F(WrittenOffBureauBook, RegistrationsSendWhatEachLoanOwesAndWasCharged) {
    const auto writtenOffOf = writtenOffForBureauOn(*db);
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        ASSERT_TRUE(bureau::queueRegistrationAfterEnquiry(*db, loan(l.clientId), clientOf(l.clientId), "NLR0000099",
                                                          session.today(), session.clock(), *session.stamps,
                                                          writtenOffOf));
        const auto afterEnquiry = lastOfEachClient<rec::C5NLR_LR>().at(l.clientId);
        expectRegistration(afterEnquiry, l);
        EXPECT_EQ(afterEnquiry.NLR_ENQ_REF_NO.str(), "NLR0000099");

        ASSERT_TRUE(bureau::queueLoanReregistration(*db, {l.clientId, 1, "Short Term"}, session.today(),
                                                    session.clock(), *session.stamps, writtenOffOf));
        const auto again = lastOfEachClient<rec::C5NLR_LR>().at(l.clientId);
        expectRegistration(again, l);
        EXPECT_EQ(again.DATE_LOAN_DISBURSED.str(), "20170623");
    }
}

// The bureau's loan record (code 23) is the amount granted and its interest at the loan's rate,
// 1000 + 1000 x 36.5 / 100, whatever the loan went through.
TEST_F(WrittenOffBureauBook, TheLoanRecordIsTheAmountGrantedAndItsInterest) {
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        ASSERT_TRUE(bureau::queueLoanRecord(*db, {l.clientId, 1, "Short Term"}, session.today(), session.clock()));
        const auto records = allRows<rec::C5REG_LO>();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().LOAN_REF_NO.str(), std::string(l.clientId) + "ST1");
        EXPECT_EQ(records.back().LOAN_TOT_AMT_REPAYABLE, 1365);
    }
}

// The account record each loan's last payment queued: a receipt on a written-off loan sends
// what is left and the charges before the write-off; a live loan's payment its contract's.
TEST_F(WrittenOffBureauBook, APaymentsAccountRecordSendsWhatIsLeft) {
    const auto records = lastOfEachClient<rec::C5NLR_BB>();
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        const auto it = records.find(l.clientId);
        ASSERT_EQ(it != records.end(), l.paymentRecord >= 0);
        if (it != records.end()) expectAccountRecord(it->second, l, l.paymentRecord);
    }
}

// The export's account record of every loan of the book, and the closures it queues: none for
// a written-off loan that owes.
TEST_F(WrittenOffBureauBook, TheExportSendsWhatEachLoanOwesAndWasCharged) {
    store::File<rec::C5NLR_BB> queued(*db);
    while (queued.setFileOrder() && queued.next()) ASSERT_TRUE(queued.del());
    std::map<std::string, int> closedBefore;
    for (const auto& c : allRows<rec::C5NLR_LC>()) ++closedBefore[c.CLIENT_ID.str()];
    NullProgress progress;
    std::string failed;
    session.WORK_FOLDER = folder.string();
    ASSERT_TRUE(bureau::exportForBureau(*db, session, "BR001", folder / bureau::kExportFileName, progress,
                                        writtenOffForBureauOn(*db), failed))
        << failed;
    const auto records = lastOfEachClient<rec::C5NLR_BB>();
    std::map<std::string, int> closedAfter;
    for (const auto& c : allRows<rec::C5NLR_LC>()) ++closedAfter[c.CLIENT_ID.str()];
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        ASSERT_TRUE(records.count(l.clientId));
        expectAccountRecord(records.at(l.clientId), l, l.exported);
        if (l.writtenOff && !l.reversed && l.exported > 0)
            EXPECT_EQ(closedAfter[l.clientId], closedBefore[l.clientId]) << "no closure while it owes";
        // Its line in the file: owing ("O": its last instalment fell due on 16/06/2017) while
        // it owes, whatever the totals a write-off replaced say; "N" once it owes nothing.
        EXPECT_EQ(exportStatus(l.clientId), l.exported > 0 ? "O" : "N");
    }
}

// The report of loans without bureau numbers lists a loan that still owes, as the export's
// balance tells it: a written-off loan by what it owes by its write-off (the loans written off
// after 1023.00 paid owe 219.00, though their stored totals come to what they repaid), a live
// loan by its contract; a bad debt never.
TEST_F(WrittenOffBureauBook, TheReportOfLoansWithoutNumbersListsEachLoanThatOwes) {
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        rec::LOANS unnumbered = loan(l.clientId);
        unnumbered.NLR_REG = "";
        unnumbered.MFRC_REG = "";
        std::optional<std::int64_t> owed;
        ASSERT_TRUE(writtenOffOwed(*db, unnumbered, owed));
        // The owed alone is the owed of the figures the bureau's rows are sent.
        std::optional<bureau::WrittenOffLoan> figures;
        ASSERT_TRUE(writtenOffForBureauOn(*db)(unnumbered, figures));
        EXPECT_EQ(owed, figures ? std::optional(figures->owed) : std::nullopt);
        const bool owes = l.exported > 0;
        EXPECT_EQ(bureau::loanStillOwes(unnumbered, owed), owes);
        const bool badDebt = l.writtenOff == WriteOffKind::BadDebt && !l.reversed;
        EXPECT_EQ(bureau::lacksNlrNumbers(unnumbered, owed), owes && !badDebt);
    }
}

// The loan closure utility queues the final payment of the settled loan only: a written-off
// loan's write-off queued its closing payment, whatever its totals now say.
TEST_F(WrittenOffBureauBook, TheLoanClosureUtilityPassesAWrittenOffLoanOver) {
    NullProgress progress;
    std::string failed;
    ASSERT_TRUE(bureau::queueFinalPayments(*db, session, progress, failed)) << failed;
    std::map<std::string, std::int32_t> finals;
    for (const auto& row : allRows<rec::C5REG_P1>()) finals[row.LOAN_REF_NO.str()] = row.PAYMENT_AMOUNT;
    for (const auto& l : book()) {
        SCOPED_TRACE(l.story);
        const auto it = finals.find(std::string(l.clientId) + "ST1");
        if (std::string(l.story) == "live, settled") {
            ASSERT_NE(it, finals.end());
            EXPECT_EQ(it->second, 1242);
        } else {
            EXPECT_EQ(it, finals.end()) << "a final payment of " << it->second;
        }
    }
}

}  // namespace
}  // namespace tova::accounts
