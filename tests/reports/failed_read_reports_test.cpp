// The debtors reports under a store that fails one page read, once for every read a clean run
// makes: each run either prints what the clean run prints, or says on its page that a file
// could not be read to its end, or makes no page and says why. None prints a part of its
// figures as the whole.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "debtors_fixture.h"
#include "platform/progress.h"
#include "reports/abc_list.h"
#include "reports/audit_trail.h"
#include "reports/interest_insurance.h"
#include "reports/loan_checks.h"
#include "reports/management_report.h"
#include "support/read_faults.h"

namespace tova::reports::testing {
namespace {

// What one run of a report gave: its pages (none when it made none), why it made none, and
// the corrections it names as not made (a correction whose read failed is named there and
// left for the next run; the page then shows the book as it stands).
struct ReportResult {
    std::optional<report::PageSet> pages;
    std::string error;
    std::vector<std::string> failures;
};

struct ReportCase {
    const char* name;
    std::function<ReportResult(store::Database&, Session&, Progress&)> run;
};

bool saysItIsIncomplete(const report::PageSet& pages) {
    for (const auto& line : lines(pages))
        if (line.find("could not be read to its end") != std::string::npos) return true;
    return false;
}

class FailedReadReportsTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        // Two clients of Head Office with a credit loan each: charges, a payment and an
        // instalment in the period; a lay-bye; a cash-sale client; one client of Soweto.
        addClient("0010000001", "001", "ADAMS", "A");
        addCreditLoan("0010000001", d26(11, 20), 1000);
        addCharge("0010000001", 1, "Int", d26(12, 1), 25);
        addCharge("0010000001", 1, "Insure", d26(12, 1), 10);
        addRow("0010000001", 1, "Loan", d26(11, 20), 0, 1000);
        addRow("0010000001", 1, "Payment", d26(12, 5), 300, 0);
        addInstalment("0010000001", d26(12, 1), 300);
        addClient("0010000002", "001", "BAKER", "B");
        addCreditLoan("0010000002", d26(11, 25), 600);
        addCharge("0010000002", 1, "Opt Ins", d26(12, 1), 8);
        addRow("0010000002", 0, "LayBye", d26(12, 2), 50, 0);
        addClient("0010000003", "001", "CASH SALE", "C");
        auto cash = loan("0010000003", 1);
        cash.LOAN_DATE = d26(12, 3);
        cash.PURCHASE = 200;
        cash.LOAN_GRANTED = 200;
        addLoan(cash);
        addClient("0020000001", "002", "GUMEDE", "G");
        addCreditLoan("0020000001", d26(11, 30), 400);

        session.START_DATE = d26(11, 17);
        session.END_DATE = d26(12, 14);
        session.BRANCH = "001";
        session.SHORTNAME = "Head Office";

        // The book as set up, kept closed beside the working folder: every run starts from it.
        keepBook();
    }

    void addCreditLoan(const char* client, DayNumber date, double granted) {
        auto l = loan(client, 1);
        l.LOAN_DATE = date;
        l.PURCHASE = granted;
        l.LOAN_GRANTED = granted;
        l.INTEREST_RATE = 36.5;
        l.INTEREST_AMOUNT = 150;
        l.WRITEOFF_AMOUNT = 3;
        addLoan(l);
    }
    void addInstalment(const char* client, DayNumber date, double amount) {
        store::File<rec::SCHEDULE> s(*db);
        s.clear();
        s.rec.CLIENT_ID = client;
        s.rec.LOAN_NO = 1;
        s.rec.LOAN_TYPE = "Short Term";
        s.rec.ZDATE = date;
        s.rec.AMOUNT = amount;
        ASSERT_TRUE(s.add());
    }
    void addRow(const char* client, int no, const char* type, DayNumber date, double credit, double debit) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = client;
        t.rec.LOAN_NO = static_cast<std::int16_t>(no);
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.TYPE = type;
        t.rec.ZDATE = date;
        t.rec.CREDIT = credit;
        t.rec.DEBIT = debit;
        t.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(t.add());
    }

};

const std::vector<ReportCase>& reportCases() {
    static const std::vector<ReportCase> cases = {
        {"management report",
         [](store::Database& db, Session& s, Progress& p) {
             auto run = runManagementReport(db, s, p);
             return ReportResult{run.pages, run.readError, run.failures};
         }},
        {"ABC list",
         [](store::Database& db, Session& s, Progress& p) {
             auto run = runAbcList(db, s, p);
             return ReportResult{run.pages, {}, run.failures};
         }},
        {"interest & insurance",
         [](store::Database& db, Session& s, Progress& p) {
             std::string error;
             auto pages = runInterestInsurance(db, s, p, &error);
             return ReportResult{pages, error};
         }},
        {"period transactions (audit trail)",
         [](store::Database& db, Session& s, Progress& p) {
             auto run = runAuditTrail(db, s, p);
             return ReportResult{run.pages, run.sortError, run.failures};
         }},
        {"sales report",
         [](store::Database& db, Session& s, Progress& p) {
             return ReportResult{runSales(db, s, p), {}};
         }},
        {"VAT errors",
         [](store::Database& db, Session& s, Progress& p) {
             return ReportResult{runLoanCheck(LoanCheck::VatErrors, db, s, p), {}};
         }},
        {"quotation errors",
         [](store::Database& db, Session& s, Progress& p) {
             return ReportResult{runLoanCheck(LoanCheck::QLoanErrors, db, s, p), {}};
         }},
    };
    return cases;
}

TEST_F(FailedReadReportsTest, EveryReportPrintsTheWholeOrSaysItIsIncompleteOrMakesNoPage) {
    for (const auto& c : reportCases()) {
        SCOPED_TRACE(c.name);
        const Session before = session;
        ReportResult clean, last;
        int runs = 0, held = 0;
        const int reads = test::forEveryFailedRead(
            [&]() -> store::Database& { return fresh(); },
            [&](store::Database& run) {
                session = before;
                NullProgress progress;
                last = c.run(run, session, progress);
                if (runs++ == 0) clean = last;   // the first run reads without a fault
            },
            [&](int nth) {
                const ReportResult& r = last;
                const bool whole = r.pages && clean.pages && lines(*r.pages) == lines(*clean.pages);
                const bool incomplete = r.pages && saysItIsIncomplete(*r.pages);
                const bool refused = !r.pages && !r.error.empty();
                const bool named = r.pages && !r.failures.empty();
                EXPECT_TRUE(whole || incomplete || refused || named) << "page read " << nth << " failed";
                if (whole || incomplete || refused || named) ++held;
            });
        ASSERT_TRUE(clean.pages) << clean.error;
        EXPECT_FALSE(saysItIsIncomplete(*clean.pages));
        std::cout << "[ held ] " << c.name << ": " << held << " of " << reads << "\n";
    }
}

}  // namespace
}  // namespace tova::reports::testing
