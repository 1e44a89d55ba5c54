// Report pages: the writer's page filling and the drawing of the pages into a PDF file,
// read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <regex>
#include <sstream>

#include "platform/report_writer.h"
#include "ui/ui_test_support.h"
#include "ui/report/page_painter.h"

namespace tova::ui {
namespace {

std::string collapse(const std::string& s) { return std::regex_replace(s, std::regex("[ \t]+"), " "); }

// The pages of a PDF file as pdftotext reads them, blanks between words collapsed.
std::vector<std::string> pdfPages(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    EXPECT_EQ(p.exitCode(), 0);
    std::string all = collapse(p.readAllStandardOutput().toStdString());
    std::vector<std::string> pages;
    std::istringstream in(all);
    std::string page;
    while (std::getline(in, page, '\f')) pages.push_back(page);
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
}

report::Layout feeLayout() {
    report::Layout l;
    l.company = "Tova Finance, 1 Main Road, Soweto, Gauteng";
    l.title = "Monthly Fee";
    l.headings = {"Selection: 01/02/2022 to 28/02/2022"};
    l.columns = {{"Client ID", 0, 70},       {"Loan #", 75, 35, report::Align::Right},
                 {"Issued|Date", 120, 55},   {"Issued|Mth Fee", 180, 55, report::Align::Right},
                 {"Received|Date", 250, 55}, {"Received|Mth Fee", 310, 55, report::Align::Right}};
    l.footer = {"01/03/2022", "10:15", "0001", "[1.10 e]", true};
    return l;
}

std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "00%08d", i);
    return buf;
}

// Two groups, the second on a new page; the first runs over two pages. Every page repeats
// the header and carries the footer with its own number; the total closes the last page.
report::PageSet feeReport() {
    report::ReportWriter w(feeLayout());
    w.group("Branch 001", true);
    for (int i = 1; i <= 70; ++i) w.detail({clientId(i), std::to_string(i), "16/02/2022", "30.00", "16/02/2022", ""});
    w.group("Branch 002", true);
    for (int i = 71; i <= 75; ++i) w.detail({clientId(i), "1", "", "", "17/02/2022", "12.50"});
    w.detail({"CASHSALESCLIENTWITHAVERYLONGNAME", "2", "", "", "", ""});
    w.total({"Total", "", "", "2100.00", "", "62.50"});
    return w.finish();
}

// Which page (0-based) a text is on; -1 when on none.
int pageOf(const std::vector<std::string>& pages, const std::string& text) {
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

TEST(ReportPages, GroupsTotalsHeaderAndFooterLandOnTheRightPagesOfThePdf) {
    tova::ui::testing::app();
    const report::PageSet set = feeReport();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fee.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(set, file, &error)) << error.toStdString();
    const auto pages = pdfPages(file);
    ASSERT_EQ(pages.size(), set.pages.size());
    ASSERT_EQ(pages.size(), 3u);

    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string& p = pages[i];
        EXPECT_NE(p.find("Tova Finance, 1 Main Road, Soweto, Gauteng"), std::string::npos);
        EXPECT_NE(p.find("Monthly Fee"), std::string::npos);
        EXPECT_NE(p.find("Selection: 01/02/2022 to 28/02/2022"), std::string::npos);
        EXPECT_NE(p.find("Client ID Loan # Issued Issued Received Received"), std::string::npos);
        EXPECT_NE(p.find("Date Mth Fee Date Mth Fee"), std::string::npos);
        EXPECT_NE(p.find("Report Date/Time: 01/03/2022 10:15 0001 [1.10 e] Page: " + std::to_string(i + 1)),
                  std::string::npos)
            << p;
    }
    // Detail lines in order, each once; the first group fills page 1 and runs onto page 2.
    EXPECT_EQ(pageOf(pages, "Branch 001"), 0);
    EXPECT_EQ(pageOf(pages, clientId(1) + " 1 16/02/2022 30.00 16/02/2022"), 0);
    EXPECT_EQ(pageOf(pages, clientId(70) + " 70 16/02/2022 30.00 16/02/2022"), 1);
    int previousPage = 0;
    for (int i = 1; i <= 75; ++i) {
        int page = pageOf(pages, clientId(i));
        ASSERT_GE(page, previousPage) << clientId(i);
        previousPage = page;
    }
    // The second group starts a page of its own, and the total closes it.
    EXPECT_EQ(pageOf(pages, "Branch 002"), 2);
    EXPECT_EQ(pageOf(pages, clientId(71) + " 1 17/02/2022 12.50"), 2);
    EXPECT_EQ(pageOf(pages, "Total 2100.00 62.50"), 2);
    // A text wider than its column is cut at the column's edge.
    EXPECT_EQ(pageOf(pages, "CASHSALES"), 2);
    EXPECT_EQ(pageOf(pages, "CASHSALESCLIENTWITHAVERYLONGNAME"), -1);
}

TEST(ReportPages, PageTextFollowsTheWritersLinesInReadingOrder) {
    report::Layout l;
    l.title = "Client List";
    l.columns = {{"Surname", 0, 100}, {"First Name", 110, 80}, {"Tel (H)", 300, 60}};
    l.footer = {"", "", "", "", true};  // a footer with the page number only
    report::ReportWriter w(l);
    w.detail({"Abrahams", "Ann", "011 123 4567"});
    w.detail({"Botha", "", "012 765 4321"});
    w.newPage();
    w.newPage();  // no empty page between
    w.text("End of list", true);
    const auto set = w.finish();
    ASSERT_EQ(set.pages.size(), 2u);
    EXPECT_EQ(report::pageText(set.pages[0]),
              "Client List\nSurname First Name Tel (H)\nAbrahams Ann 011 123 4567\nBotha 012 765 4321\nPage: 1\n");
    EXPECT_EQ(report::pageText(set.pages[1]), "Client List\nSurname First Name Tel (H)\nEnd of list\nPage: 2\n");

    // A report without lines still has its one page with header and footer.
    report::ReportWriter empty(l);
    const auto none = empty.finish();
    ASSERT_EQ(none.pages.size(), 1u);
    EXPECT_EQ(report::pageText(none.pages[0]), "Client List\nSurname First Name Tel (H)\nPage: 1\n");
}

TEST(ReportPages, LandscapeReportsAreWiderThanTall) {
    tova::ui::testing::app();
    report::Layout l = feeLayout();
    l.landscape = true;
    report::ReportWriter w(l);
    w.detail({"0010000001", "1"});
    const auto set = w.finish();
    EXPECT_GT(set.width, set.height);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(writePdf(set, file));
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string info = p.readAllStandardOutput().toStdString();
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +842 x 595 pts \\(A4\\)"))) << info;
}

TEST(ReportPages, AFileThatCannotBeWrittenIsReportedByName) {
    tova::ui::testing::app();
    QString error;
    EXPECT_FALSE(writePdf(feeReport(), QStringLiteral("/no-such-folder/report.pdf"), &error));
    EXPECT_EQ(error.toStdString(), "Unable to create /no-such-folder/report.pdf");
}

}  // namespace
}  // namespace tova::ui
