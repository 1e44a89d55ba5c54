// The bureau's five reports over a small book: which rows each prints, its totals, and the
// menu entry's preset period, cancel and preview.
#include "reports/bureau_reports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "accounts/write_offs.h"
#include "debtors_fixture.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "reports/ui/bureau_report_entries.h"
#include "reports/ui/selection_dialogs.h"

namespace tova::reports::testing {
namespace {

// Builds a small book in the test database, runs the bureau reports over it and searches the text
// lines of the pages they return. The fixture puts client A1 on file, and each test then adds the
// loans, enquiries or results it needs. The period reaches a report through the shared session,
// which the run helper fills just before the call. The last test goes through the menu entries
// instead, where a dialog asks the period and a recording output stands in for the preview. Loan
// amounts are chosen so that totals, percentages and one-cent differences can be worked out by
// hand.
struct Loan {
    const char* client;
    int no;
    DayNumber date;
    const char* status;
    const char* enquiry;
    const char* registration;
    double granted = 1000;
    double repaid = 0;
};

class BureauReportsTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        addClient("A1", "001", "ADAMS", "AB");
    }
    // Inside this class this hides any addLoan inherited from the fixture, so loans here are given
    // as a Loan. Finance of 100.00 and VAT of 15.40 are fixed, so a loan with the default 1000.00
    // granted is charged 1115.40 in all.
    void addLoan(const Loan& l) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = l.client;
        loans.rec.LOAN_NO = l.no;
        loans.rec.LOAN_TYPE = "Short Term";
        loans.rec.LOAN_DATE = l.date;
        loans.rec.STATUS = l.status;
        loans.rec.NLR_REG = l.enquiry;
        loans.rec.MFRC_REG = l.registration;
        loans.rec.LOAN_GRANTED = l.granted;
        loans.rec.INTEREST_AMOUNT = 100;
        loans.rec.VAT = 15.40;
        loans.rec.AMOUNT_REPAID = l.repaid;
        // A failed assertion leaves only this helper; the calling test runs on and fails again at
        // what it expects of the report.
        ASSERT_TRUE(loans.add());
    }
    // Loan `no` of A1, dated `date`, without bureau numbers, charged 1000.00 granted, 100.00
    // finance and 229.40 of other charges (1329.40), repaid 1264.00 and written off: the
    // write-off took the 65.40 it still owed and replaced the charge totals with what was
    // outstanding of them (the finance alone, 40.00), keeping them as they stood before.
    void addWrittenOffLoan(int no, DayNumber date) {
        // The loan, its kept charges and the write-off transaction all take their status from this
        // one entry, so the three rows agree.
        const auto& k = accounts::writeOffText(accounts::WriteOffKind::WriteOff);
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        auto& l = loans.rec;
        l.CLIENT_ID = "A1";
        l.LOAN_NO = static_cast<std::int16_t>(no);
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = date;
        l.LOAN_GRANTED = 1000;
        l.INTEREST_AMOUNT = 100;
        l.INSURANCE_AMOUNT = 30;
        l.OPT_INS = 12;
        l.INIT_FEE = 100;
        l.MTH_FEE = 60;
        l.HAND_FEE = 5;
        l.DIVERSE_COSTS = 7;
        l.VAT = 15.40;
        l.AMOUNT_REPAID = 1264;
        store::File<rec::ADJKEEP> keep(*db);
        keep.clear();
        keep.rec.CLIENT_ID = "A1";
        keep.rec.LOAN_NO = l.LOAN_NO;
        keep.rec.LOAN_TYPE = "Short Term";
        keep.rec.STATUS = k.code;
        keep.rec.ADMIN_UNIQUE = "W" + std::to_string(no);
        // This copy must come before the loan's charge fields are overwritten below; taken later,
        // it would keep the 40.00 and the zeros instead of the full charges.
        accounts::copyParts(keep.rec, accounts::kKeptChargeFields, l, accounts::kChargeFields);
        ASSERT_TRUE(keep.add());
        l.STATUS = k.code;
        l.INTEREST_AMOUNT = 40;
        // Granted and repaid are left alone, so the loan row by itself now adds up to 1000.00 +
        // 40.00.
        l.INSURANCE_AMOUNT = l.OPT_INS = l.INIT_FEE = l.MTH_FEE = l.HAND_FEE = l.DIVERSE_COSTS = l.VAT = 0;
        ASSERT_TRUE(loans.add());
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = "A1";
        tra.rec.LOAN_NO = l.LOAN_NO;
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.ZDATE = d26(12, 10);
        tra.rec.TYPE = "Admin";
        // What was still owed at the write-off: 1329.40 charged less 1264.00 repaid.
        tra.rec.DEBIT = 65.40;
        tra.rec.STATUS = k.code;
        tra.rec.REMARKS = k.remark;
        // The transaction carries the same key as the kept charges, W5 for loan 5, which ties the
        // two rows together.
        tra.rec.ZUNIQUE = keep.rec.ADMIN_UNIQUE;
        ASSERT_TRUE(tra.add());
    }
    // Leaves the period in the session after the run. A report that fails is recorded as a failure
    // and gives no lines, so the caller's searches simply find nothing and no missing result is
    // read.
    std::vector<std::string> run(BureauReport report, DayNumber start, DayNumber end) {
        session.START_DATE = start;
        session.END_DATE = end;
        NullProgress progress;
        auto pages = runBureauReport(report, *db, session, progress);
        EXPECT_TRUE(pages);
        return pages ? lines(*pages) : std::vector<std::string>{};
    }
    // The text must lie within one line; words that the report spreads over two lines are not
    // found.
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(BureauReportsTest, EnquirySuccessCountsTheMonthsLoansAndTheirNumbers) {
    // 8 loans in December, 6 with an enquiry, 3 of them registered; one more deleted, one of November.
    for (int i = 1; i <= 8; ++i)
        addLoan({"A1", i, d26(12, static_cast<unsigned>(i)), "", i <= 6 ? "NLR1" : "", i <= 3 ? "REG1" : ""});
    // Both loans carry an enquiry and a registration, so counting either would show in every
    // total: with the deleted one, enquiries would be 7 of 9, or 77.78%.
    addLoan({"A1", 9, d26(12, 9), "DEL", "NLR1", "REG1"});
    addLoan({"A1", 10, d26(11, 30), "", "NLR1", "REG1"});
    // The percentages are shares of the loans granted: 6 / 8 = 75.00% and 3 / 8 = 37.50%.
    auto out = run(BureauReport::EnquirySuccess, d26(12, 1), d26(12, 14));
    EXPECT_TRUE(has(out, "Loans by Date"));
    EXPECT_TRUE(has(out, "Tova Furnishers, 12 Main Road"));
    EXPECT_TRUE(has(out, "Selection: 01/12/2026 to 14/12/2026"));
    EXPECT_TRUE(has(out, "AB ADAMS"));
    EXPECT_TRUE(has(out, "Total Loans Granted 8")) << ::testing::PrintToString(out);
    EXPECT_TRUE(has(out, "Enquiries 6 75.00%"));
    EXPECT_TRUE(has(out, "Registrations 3 37.50%"));
    EXPECT_FALSE(has(out, "30/11/2026"));

    // The numbers report prints every status (loan 9 is deleted), with its totals.
    auto numbers = run(BureauReport::NlrNumbers, d26(12, 9), d26(12, 9));
    // VAT is this loan's only other charge, so the total is 1000.00 + 100.00 + 15.40 = 1115.40.
    EXPECT_TRUE(has(numbers, "09/12/2026 A1 ADAMS, AB 1000.00 100.00 15.40 1115.40 NLR1 REG1"))
        << ::testing::PrintToString(numbers);
    // Loans 1 to 8 are dated the 1st to the 8th and loan 10 in November, so a one-day period must
    // give a single line for A1.
    EXPECT_EQ(std::count_if(numbers.begin(), numbers.end(), [](auto& l) { return l.find("09/12/2026 A1") == 0; }), 1);

    // No loan in the period: the totals, all 0.
    auto empty = run(BureauReport::EnquirySuccess, d26(1, 1), d26(1, 31));
    // With no loans to divide by, the share is printed as 0.00%.
    EXPECT_TRUE(has(empty, "Enquiries 0 0.00%"));
}

// A loan whose client is not on file prints no name, not the name of the client listed before it.
TEST_F(BureauReportsTest, ALoanOfAClientNotOnFilePrintsNoName) {
    addLoan({"A1", 1, d26(12, 9), "", "NLR1", ""});
    // Z9 is never added as a client. The A1 loan of the same day is there so that a name has been
    // read which could be carried over.
    addLoan({"Z9", 1, d26(12, 9), "", "NLR2", ""});
    for (const auto report : {BureauReport::EnquirySuccess, BureauReport::NlrNumbers}) {
        const auto out = run(report, d26(12, 9), d26(12, 9));
        EXPECT_TRUE(has(out, "ADAMS")) << ::testing::PrintToString(out);
        const auto missing = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find(" Z9 ") != std::string::npos; });
        // Stops here when the line is absent, since the next check reads through the iterator.
        ASSERT_NE(missing, out.end()) << ::testing::PrintToString(out);
        EXPECT_EQ(missing->find("ADAMS"), std::string::npos) << *missing;
    }
}

// Loan 1 is the one that qualifies; each of the others differs from it in what should keep it out:
// fully repaid, an enquiry number, or a status.
TEST_F(BureauReportsTest, NoNumbersPrintsOwingLoansOnly) {
    addLoan({"A1", 1, d26(12, 1), "", "", "", 1000, 1115.39});  // owes one cent
    addLoan({"A1", 2, d26(12, 1), "", "", "", 1000, 1115.40});  // repaid to the cent
    addLoan({"A1", 3, d26(12, 1), "", "NLR9", ""});             // has its enquiry
    // Nothing is repaid and it has no numbers, so its status alone leaves it out.
    addLoan({"A1", 4, d26(12, 1), "BAD", "", ""});
    auto out = run(BureauReport::NoNlrNumbers, 0, 0);
    EXPECT_TRUE(has(out, "NO NLR ENQUIRY/ NLR REGISTRATION No's"));
    EXPECT_TRUE(has(out, "A1 Short Term 1 01/12/2026 1000.00")) << ::testing::PrintToString(out);
    for (const char* no : {" 2 ", " 3 ", " 4 "}) EXPECT_FALSE(has(out, std::string("Short Term") + no)) << no;
}

// Its replaced totals (1040.00) ask less than it repaid (1264.00), but it owes 65.40 by its
// write-off.
TEST_F(BureauReportsTest, NoNumbersPrintsAWrittenOffLoanThatOwesByItsWriteOff) {
    // Judged by the loan row alone it would seem overpaid by 224.00 (1040.00 - 1264.00) and be
    // left out.
    addWrittenOffLoan(5, d26(12, 2));
    auto out = run(BureauReport::NoNlrNumbers, 0, 0);
    EXPECT_TRUE(has(out, "A1 Short Term 5 02/12/2026 1000.00")) << ::testing::PrintToString(out);
}

// A written-off loan's line gives its charges as they stood before the write-off, not the
// totals the write-off replaced: finance 100.00; diverse 30.00 + 12.00 + 100.00 + 60.00 + 5.00
// + 7.00 + 15.40 = 229.40; total 1000.00 + 100.00 + 229.40 = 1329.40.
TEST_F(BureauReportsTest, NumbersPrintAWrittenOffLoansChargesBeforeItsWriteOff) {
    // The loan row now holds 40.00 finance and no other charges, so the expected figures can come
    // only from the kept copy.
    addWrittenOffLoan(5, d26(12, 9));
    auto out = run(BureauReport::NlrNumbers, d26(12, 9), d26(12, 9));
    EXPECT_TRUE(has(out, "09/12/2026 A1 ADAMS, AB 1000.00 100.00 229.40 1329.40")) << ::testing::PrintToString(out);
}

TEST_F(BureauReportsTest, EnquiriesAndErrorsOfThePeriod) {
    store::File<rec::C5EHIST> history(*db);
    // Three enquiries fall on the day asked for: one online, one waiting with job 0, and one in
    // job 47. The fourth is a day early and must not be counted.
    const struct {
        DayNumber day;
        std::int32_t job;
        std::uint8_t online;
    } asked[] = {{d26(12, 14), 0, 1}, {d26(12, 14), 0, 0}, {d26(12, 14), 47, 0}, {d26(12, 13), 0, 0}};
    for (const auto& a : asked) {
        history.clear();
        history.rec.DATE = a.day;
        history.rec.TIME = clockCount(9, 30, 0);
        history.rec.CLIENT_NO = "A1";
        history.rec.LOAN_TYPE = "Short Term";
        history.rec.LOAN_NO = 1;
        history.rec.JOBID = a.job;
        history.rec.ONLINE = a.online;
        ASSERT_TRUE(history.add());
    }
    auto out = run(BureauReport::NlrEnquiries, d26(12, 14), d26(12, 14));
    EXPECT_TRUE(has(out, "NLR Enquiry Report"));
    EXPECT_TRUE(has(out, "14/12/2026 09:30 A1 1 Short Term 1")) << ::testing::PrintToString(out);  // online: no remark
    // A job of 0 prints no number, so the online flag follows the loan type directly; job 47 below
    // prints as "47 0".
    EXPECT_TRUE(has(out, "14/12/2026 09:30 A1 1 Short Term 0 Batch not sent yet"));
    EXPECT_TRUE(has(out, "Short Term 47 0"));
    EXPECT_TRUE(has(out, "TotalEnquiries 3"));
    EXPECT_FALSE(has(out, "13/12/2026"));

    store::File<rec::C5ERROR> results(*db);
    // One result falls on the last day of the period and one on the day after, which shows that
    // the end date itself is included.
    for (auto [day, error] : {std::pair{d26(12, 14), "Rejected"}, std::pair{d26(12, 15), "Later"}}) {
        results.clear();
        results.rec.DATE = day;
        results.rec.CLIENT_ID = "A1";
        results.rec.ERROR = error;
        // The error text doubles as the row's key, which keeps the two results distinct.
        results.rec.UNIQUE = error;
        results.rec.JOBID = 47;
        results.rec.FINISHED = 1;  // printed already: still listed
        ASSERT_TRUE(results.add());
    }
    auto errors = run(BureauReport::EnquiryErrors, d26(12, 1), d26(12, 14));
    EXPECT_TRUE(has(errors, "Period 01/12/2026 to 14/12/2026"));
    EXPECT_TRUE(has(errors, "Rejected 47"));
    EXPECT_FALSE(has(errors, "Later"));
}

TEST_F(BureauReportsTest, MenuEntryPresetsTheMonthAndPreviewsOrStops) {
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and outlast this test.
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, and another test may have made it already. It
    // is not deleted, so later tests can use it.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    ui::WindowContext ctx{.db = *db, .session = session, .prompter = prompter, .output = &output};
    // Cancel goes first: the recorded previews add up over the test, 0 after the cancel and 1
    // after the accept.
    for (bool accept : {false, true}) {
        // Queued before the entry is called, because the entry does not return while its dialog is
        // open; the dialog's own event loop runs this click.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->startField()->text().toStdString(), "01/12/2026");
            (accept ? dialog->acceptButton() : dialog->cancelButton())->click();
        });
        ui::Print_Enquiry_Success(ctx);
        EXPECT_EQ(output.previewed.size(), accept ? 1u : 0u);
    }
    // No click is queued here, so a dialog would leave the test waiting.
    ui::Print_No_NLR_Reg(ctx);  // asks no period
    EXPECT_EQ(output.previewed.size(), 2u);
}

}  // namespace
}  // namespace tova::reports::testing
