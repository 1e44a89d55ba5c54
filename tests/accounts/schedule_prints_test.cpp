// The two repayment schedule prints of the worked loan L1 with diverse costs 5.00 and 910.00
// repaid: the header figures of each, the balance column of each, the header-only print of a
// loan without lines, and both written to PDF and read back with pdftotext.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <regex>

#include "accounts/account_fixture.h"
#include "accounts/schedule_prints.h"
#include "platform/report_pages.h"
#include "ui/report/page_painter.h"

namespace tova::accounts {
namespace {

using testing::ymd;

// Line breaks are left alone, so an expected string matches within one printed row unless it
// contains "\n" itself.
std::string collapse(const std::string& s) { return std::regex_replace(s, std::regex("[ \t]+"), " "); }

// Writes the pages to a temporary PDF and returns what pdftotext reads from it, with runs of
// blanks collapsed as in text() so both can be searched alike.
std::string pdfText(const report::PageSet& pages) {
    // QApplication keeps references to argc and argv, so they must live as long as it does. It is
    // created once per process, on the first call, and is not deleted here.
    static int argc = 1;
    static char name[] = "test_accounts";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("schedule.pdf"));
    QString error;
    EXPECT_TRUE(tova::ui::writePdf(pages, file, &error)) << error.toStdString();
    QProcess p;
    // The final "-" sends the extracted text to standard output, which is read below. -layout
    // keeps the figures of one row on one line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    return collapse(p.readAllStandardOutput().toStdString());
}

class SchedulePrints : public testing::AccountTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so it is called explicitly before the loan and its
        // lines are changed.
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) {
            l.DIVERSE_COSTS = 5;
            l.AMOUNT_REPAID = 910;
            l.HAND_FEE = 40;     // left out of both prints
            l.DISCOUNT = 0;
        });
        // The first instalment paid, the second partly; stored running totals as written.
        store::File<rec::SCHEDULE> lines(*db);
        lines.clear();
        lines.rec.CLIENT_ID = testing::kClient;
        lines.rec.LOAN_NO = 1;
        lines.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(lines.set(rec::SCHEDULE::Key::BY_CLIENT));
        // 459 + 451 = 910, which agrees with AMOUNT_REPAID above. The arrays are indexed by the
        // order in which next() returns the lines, earliest due date first.
        const double received[] = {459, 451, 0};
        const DayNumber paid[] = {ymd(2017, 6, 16), ymd(2017, 7, 14), 0};
        // What the later instalments add up to, whatever was received: 459 + 458 = 917 after the
        // first line, 458 after the second, 0 after the last.
        const double running[] = {917, 458, 0};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(lines.next());
            lines.rec.RECEIVED = received[i];
            lines.rec.PAID_DATE = paid[i];
            lines.rec.RUNNING_TOTAL = running[i];
            ASSERT_TRUE(lines.put());
        }
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void.
    std::string text(SchedulePrintKind kind) {
        report::PageSet pages;
        std::string error;
        NullProgress progress;
        EXPECT_TRUE(schedulePrintPages(*db, session, kind, progress, pages, error)) << error;
        this->pages = pages;
        std::string all;
        for (const auto& p : pages.pages) all += report::pageText(p);
        return collapse(all);
    }
    // The pages of the latest text() call; each call replaces them, so pdfText(pages) has to
    // follow the text() of the same kind.
    report::PageSet pages;
};

TEST_F(SchedulePrints, HeaderFiguresAndBalanceColumnOfEach) {
    struct Case {
        SchedulePrintKind kind;
        std::vector<std::string> expected;
    };
    // The first print values the loan at 1381.00, the instalments of 1376.00 plus 5.00 diverse
    // costs; less 910.00 repaid, that leaves 471.00. The second is 17.00 lower: 1364.00 - 910.00 =
    // 454.00. The line balances differ too: the first shows the stored running totals, while the
    // second accumulates what is unpaid, 0.00, then 459 - 451 = 8.00, then 8 + 458 = 466.00.
    const Case cases[] = {
        {SchedulePrintKind::Schedule,
         {"Repayment Schedule", "Client No: ABC0000123 Loan No: 1", "Client Name: Mokoena, T Loan Type: Short Term",
          "Loan Date: 16/05/2017 Loan Value: 1381.00", "Loan Costs: 381.00 Balance: 471.00",
          "16/06/2017 459.00 16/06/2017 459.00 917.00", "17/07/2017 459.00 14/07/2017 451.00 458.00",
          "16/08/2017 458.00 0.00", "Report Date/Time: 20/06/2017 10:30", "[1.10 e]"}},
        {SchedulePrintKind::RepaySchedule,
         {"Loan Date: 16/05/2017 Loan Value: 1364.00", "Loan Costs: 364.00 Balance: 454.00",
          // A paid line adds nothing to the running balance.
          "16/06/2017 459.00 16/06/2017 459.00 0.00", "17/07/2017 459.00 14/07/2017 451.00 8.00",
          "16/08/2017 458.00 466.00"}},
    };
    for (const auto& c : cases) {
        const std::string shown = text(c.kind);
        for (const auto& line : c.expected) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
        // Written to PDF, the same figures read back.
        const std::string pdf = pdfText(pages);
        // Labels and figures are looked up separately in the PDF text, so the check does not
        // depend on how they are spaced.
        for (const char* figure : {"Loan Value:", "Loan Costs:", "Balance:"})
            EXPECT_NE(pdf.find(figure), std::string::npos) << pdf;
        const bool repay = c.kind == SchedulePrintKind::RepaySchedule;
        for (const char* figure : repay ? std::vector<const char*>{"1364.00", "364.00", "454.00"}
                                        : std::vector<const char*>{"1381.00", "381.00", "471.00"})
            EXPECT_NE(pdf.find(figure), std::string::npos) << figure << "\n" << pdf;
    }
}

// A discount of 100.00 lowered the capital when it was given: both prints value the loan
// 100.00 lower, and neither takes the discount off its balance a second time.
TEST_F(SchedulePrints, ADiscountLowersTheBalanceOnceThroughTheCapital) {
    updateLoan([](rec::LOANS& l) {
        l.LOAN_GRANTED -= 100;
        l.DISCOUNT = 100;
    });
    // 1281.00 - 910.00 = 371.00; a discount deducted twice would show 271.00. For the other print,
    // 1264.00 - 910.00 = 354.00 rather than 254.00.
    const std::string list = text(SchedulePrintKind::Schedule);
    EXPECT_NE(list.find("Loan Value: 1281.00"), std::string::npos) << list;
    EXPECT_NE(list.find("Balance: 371.00"), std::string::npos) << list;
    const std::string repay = text(SchedulePrintKind::RepaySchedule);
    EXPECT_NE(repay.find("Loan Value: 1264.00"), std::string::npos) << repay;
    EXPECT_NE(repay.find("Balance: 354.00"), std::string::npos) << repay;
}

// The header's company line leaves the branch's blank address lines out.
TEST_F(SchedulePrints, HeaderLeavesBlankAddressLinesOut) {
    struct Case {
        const char *addr1, *addr2, *addr3, *line;
    };
    // The title after "\n" pins the end of the company line, so a separator left behind by a blank
    // last address line would fail the match.
    const Case cases[] = {
        {"", "", "", "Tova Branch Mafikeng\nRepayment Schedule"},
        {"12 Main Road", "", "Mafikeng", "Tova Branch Mafikeng, 12 Main Road, Mafikeng\nRepayment Schedule"},
        {"", "Unit 4", "", "Tova Branch Mafikeng, Unit 4\nRepayment Schedule"},
    };
    // Every case writes all three address fields, so nothing carries over from the case before.
    for (const auto& c : cases) {
        store::File<rec::CONFIG> config(*db);
        ASSERT_TRUE(config.setFileOrder() && config.next());
        config.rec.ADDR1 = c.addr1;
        config.rec.ADDR2 = c.addr2;
        config.rec.ADDR3 = c.addr3;
        ASSERT_TRUE(config.put());
        for (SchedulePrintKind kind : {SchedulePrintKind::Schedule, SchedulePrintKind::RepaySchedule}) {
            const std::string shown = text(kind);
            EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
            // Catches an empty part between two separators, since collapse() has reduced any
            // blanks there to one.
            EXPECT_EQ(shown.find(", ,"), std::string::npos) << shown;
        }
    }
}

TEST_F(SchedulePrints, ALoanWithoutLinesPrintsTheHeaderOnly) {
    // Only the session moves to loan 7; no lines are added for it, and L1's remain in the file.
    session.LOAN_NO = 7;
    const std::string shown = text(SchedulePrintKind::RepaySchedule);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_NE(shown.find("Client No: ABC0000123 Loan No: 7"), std::string::npos) << shown;
    // L1's rows print a due date followed by 459.00 or 458.00, so "/2017 4" would reveal any of
    // them on this print.
    EXPECT_EQ(shown.find("/2017 4"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tova::accounts
