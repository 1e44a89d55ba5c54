// The sale's documents for the posted "monthly term 3" quotation: their figures add up to
// what the schedule collects.

#include <gtest/gtest.h>

#include <QProcess>
#include <functional>
#include <QTemporaryDir>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "origination/sale_documents.h"
#include "origination/invoice_print.h"
#include "platform/prompter.h"
#include "report_kit/report_incomplete.h"
#include "support/read_faults.h"
#include "ui/report/page_painter.h"

namespace tova::origination {
namespace {

using testing::ymd;

// Each test starts with the worked sale already posted as sale number 1, and reads its figures
// from what the store holds rather than from the quotation in memory.
class SaleDocuments : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        LoanStoreTest::SetUp();
        const auto& w = testing::workedQuotations()[0];
        Quotation q = testing::quotedSale(w);
        // The only income and outgoing set here, so the affordability printout has 12000 - 2000 =
        // 10000 to show.
        q.A_TOT = 12000;
        q.J_TOT = 2000;
        q.CONFIRM = 1;
        q.INVNO = "INV0042";
        q.SALES_DESCRIP = "Fridge 300 l";
        ScriptedPrompter quiet;
        ASSERT_TRUE(q.generate(15, testing::holidays(), quiet));
        ASSERT_TRUE(postQuotation(*db, session, quiet, q));
        session.LOAN_NO = 1;
        // The Print_ functions produce nothing while this is off.
        session.PRINT_FLAG = true;

        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = session.CLIENT_ID;
        // The row is fetched before it is changed, so put() rewrites it with the figures the
        // posting stored, such as the salary, still in place.
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        client.rec.FIRSTNAME = "Thandi";
        client.rec.INITIALS = "T";
        client.rec.P_ADDR1 = "PO Box 12";
        client.rec.P_ADDR3 = "Soweto";
        client.rec.P_CODE = 1804;
        ASSERT_TRUE(client.put());
    }

    static std::string text(const report::PageSet& pages) {
        std::string all;
        for (const auto& p : pages.pages) all += report::pageText(p) + "\n";
        return all;
    }
    // Looks for the text anywhere in the printout, so it proves neither position nor order. A miss
    // prints the whole document and lets the test go on to the next line.
    static void expectLine(const std::string& all, const std::string& line) {
        EXPECT_NE(all.find(line), std::string::npos) << "missing: " << line << "\n" << all;
    }
};

// Whatever page read fails, a document prints as a clean read prints it, or says on its page
// that it could not be read to its end: never blanks or a short schedule as the whole.
TEST_F(SaleDocuments, ADocumentWhoseReadFailsSaysItIsIncomplete) {
    struct Case {
        const char* name;
        std::function<report::PageSet(store::Database&)> pages;
    };
    const Case cases[] = {
        {"tax invoice", [&](store::Database& d) { return taxInvoicePages(d, session); }},
        {"quotation", [&](store::Database& d) { return quotationPages(d, session); }},
        {"affordability", [&](store::Database& d) { return affordabilityPages(d, session); }},
        {"repayment schedule", [&](store::Database& d) { return quoteSchedulePages(d, session); }},
        {"invoice", [&](store::Database& d) {
             // Set on each call, because the store and the fixture are set up anew between the
             // runs.
             session.INVOICE_NO = "INV0042";
             return invoicePages(d, session);
         }},
    };
    // Rebuilds the fixture so that every run meets the same freshly posted sale. The old Database
    // is gone after this call, so use only the reference it returns.
    auto fresh = [&]() -> store::Database& {
        TearDown();
        SetUp();
        return *db;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clean = text(c.pages(fresh()));
        // If the clean printout already called itself incomplete, the check below would pass for
        // any result.
        ASSERT_FALSE(report_kit::saysIncomplete(c.pages(*db)));
        // Filled by the run callback and read by the check callback that follows it.
        report::PageSet pages;
        int held = 0;
        const int reads = test::forEveryFailedRead(
            fresh, [&](store::Database& d) { pages = c.pages(d); },
            [&](int) {
                const bool asClean = text(pages) == clean;
                const bool saysSo = report_kit::saysIncomplete(pages);
                EXPECT_TRUE(asClean || saysSo) << text(pages);
                // Adds 1 for each failed read that the document came through, as the count to set
                // against the total of reads.
                held += asClean || saysSo;
            });
        // Written to the test's result record, so the number of reads tried can be seen even when
        // the test passes.
        RecordProperty(std::string("held ") + c.name, std::to_string(held) + " of " + std::to_string(reads));
    }
}

TEST_F(SaleDocuments, TaxInvoiceTotalsWhatTheScheduleCollects) {
    report::RecordingReportOutput output;
    Print_Tax_Invoice(*db, session, output);
    ASSERT_EQ(output.previewed.size(), 1u);
    const std::string all = text(output.previewed[0]);
    // The figures follow from one another: 5750 + 100 = 5850, less the deposit of 750 is 5100;
    // with 151.59 interest, 500, 152, 300 and 112.80 the total is 6316.39. The terms give the same
    // sum: 2 x 2554 + 1208.39 = 6316.39.
    for (const char* line : {"INVOICE No INV0042", "DATE 10/03/2025", "FIRST NAMES Thandi", "PRICE R 5750.00",
                             "Handling Fee R 100.00", "R 5850.00", "R 750.00", "R 5100.00", "R 151.59",
                             "Initiation Fee R 500.00", "Monthly Service Fee R 152.00", "Optional Insurance R 300.00",
                             "VAT R 112.80", "Total R 6316.39", "TERMS R 2554.00 x 2 MONTHS",
                             "Date of deductions 1st: 28/03/2025", "LAST PAYMENT R 1208.39 Last: 28/05/2025",
                             "ADDRESS PO Box 12", "Soweto", "1804"})
        expectLine(all, line);

    // Summed in whole cents, so that no rounding of doubles can hide or cause a difference of a
    // cent from the invoice total.
    std::int64_t collected = 0;
    for (const auto& r : rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, 1))
        collected += cents(r.AMOUNT);
    EXPECT_EQ(collected, 631639);

    session.PRINT_FLAG = false;
    Print_Tax_Invoice(*db, session, output);
    Print_Quotation(*db, session, output);
    Print_Affordability(*db, session, output);
    Print_Quote_Schedule(*db, session, output);
    // The one preview is the invoice printed above, before the flag was cleared.
    EXPECT_EQ(output.previewed.size(), 1u) << "nothing while printing is off";
}

TEST_F(SaleDocuments, AgreementCostOfCredit) {
    // At 15%, the VAT on the initiation and monthly fees is (500 + 152) x 0.15 = 97.80. The charge
    // of credit is then 151.59 + 500 + 152 + 97.80 = 901.39. Adding the loan of 5000, the handling
    // fee of 100 with its 15 VAT and the insurance of 300 gives 6316.39, the invoice's total.
    session.VAT_RATE = 15;
    const std::string all = text(quotationPages(*db, session));
    for (const char* line :
         {"1.1 LOAN AMOUNT R 5000.00", "1.2 Number of Installments 3", "1.3 Installment Amount R 2554.00",
          "1.5 Date first 28/03/2025", "1.6 Date last 28/05/2025", "Annual Interest Rate of Unsecured Loan 25.40 %",
          "2.1 Amount of Interest charged R 151.59", "2.3 Total Monthly Service Fee R 152.00",
          "2.4 Value Added Tax on Initiation Fee and Monthly Service Fee R 97.80",
          "2.5 RAND VALUE OF TOTAL CHARGE OF CREDIT [2.1 to 2.4] R 901.39",
          "7. GRAND TOTAL REPAYABLE [1.1 + 2.1 + 2.2 + 2.3 + 3 + 4 + 5 + 6] R 6316.39",
          "emoluments attachment order of R 750.00", "Signed at", "day of March 2025"})
        expectLine(all, line);
}

TEST_F(SaleDocuments, QuotationScheduleBalanceReachesZero) {
    const std::string all = text(quoteSchedulePages(*db, session));
    // The balance starts from everything the client repays, charges included, not from the loan of
    // 5000. Each row takes off its instalment: 6316.39 - 2554 = 3762.39, then 1208.39, and the
    // smaller last instalment clears it to 0.00.
    expectLine(all, "Loan Value: R 6316.39");
    expectLine(all, "Balance: R 6316.39");
    expectLine(all, "28/03/2025 R 2554.00 R 3762.39");
    expectLine(all, "25/04/2025 R 2554.00 R 1208.39");
    expectLine(all, "28/05/2025 R 1208.39 R 0.00");
}

TEST_F(SaleDocuments, AffordabilityPrintout) {
    const std::string all = text(affordabilityPages(*db, session));
    expectLine(all, "A Basic monthly salary as on Payslip R 12000.00");
    expectLine(all, "J Provision for Housing R 2000.00");
    // 12000 less 2000 for housing is 10000; taking off the instalment of 2554 leaves 7446.
    expectLine(all, "T Disposable Income [A] - [B] R 10000.00");
    expectLine(all, "Installment R 2554.00");
    expectLine(all, "Balance of Disposable Income R 7446.00");
    // The account number is the client number, the sale number and the loan type, side by side.
    expectLine(all, "Account Number 0010000001 1 Short Term");
}

// Blanks and line ends collapsed, the PDF's ligatures ("ﬁ") read as their letters.
std::string collapse(const std::string& s) {
    // Runs of white space shrink to one blank but are not removed, so text at either end keeps a
    // single blank.
    std::string out = std::regex_replace(s, std::regex("\\s+"), " ");
    // The search resumes where the letters were put in; they contain no ligature, so the loop
    // comes to an end.
    for (const auto& [ligature, letters] : std::initializer_list<std::pair<std::string, std::string>>{
             {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}})
        for (auto at = out.find(ligature); at != std::string::npos; at = out.find(ligature, at))
            out.replace(at, ligature.size(), letters);
    return out;
}

// The pages of a PDF file as pdftotext reads them, blanks and line ends collapsed.
std::vector<std::string> pdfPages(const QString& file) {
    QProcess p;
    // -layout keeps words printed side by side on one line, and the final dash sends the text to
    // standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    std::vector<std::string> pages;
    // pdftotext ends each page with a form feed, which is why the text is split on that character
    // before the white space is collapsed.
    std::istringstream in(p.readAllStandardOutput().toStdString());
    std::string page;
    while (std::getline(in, page, '\f')) pages.push_back(collapse(page));
    return pages;
}

// A postal code prints with its four digits on every document that prints an address, as
// the client's form and the statement show it: 0002, never 2.
TEST_F(SaleDocuments, PostalCodesPrintWithTheirFourDigits) {
    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = session.CLIENT_ID;
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    client.rec.H_ADDR1 = "12 Main Road";
    client.rec.H_ADDR3 = "Pretoria";
    // The codes are stored as numbers, so 0002 is held as 2 and 0157 as 157; the leading zeros
    // have to come from the printing. The 1804 from SetUp has four digits already and could not
    // show this.
    client.rec.H_CODE = 2;
    client.rec.W_ADDR1 = "Unit 4 Park";
    client.rec.W_ADDR3 = "Centurion";
    client.rec.W_CODE = 157;
    ASSERT_TRUE(client.put());

    const std::string invoice = text(taxInvoicePages(*db, session));
    expectLine(invoice, "Pretoria\n         0002\n");
    // Looks for the bare digit at the same indent as the padded code above.
    EXPECT_EQ(invoice.find("\n         2\n"), std::string::npos) << invoice;
    expectLine(text(quotationPages(*db, session)), "Centurion   Postal Code: 0157\n");
}

// Printed as the user gets them, every text of each document stands whole on its page,
// the footer's "Report Date/Time:" and the run's date and time included.
TEST_F(SaleDocuments, DocumentsPrintEveryTextWhole) {
    // Qt needs its application object before any text can be painted, so this comes before the
    // PDFs are written.
    core::testing::app();
    session.VAT_RATE = 15;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char*, report::PageSet> documents[] = {
        {"tax invoice", taxInvoicePages(*db, session)},
        {"quotation agreement", quotationPages(*db, session)},
        {"affordability", affordabilityPages(*db, session)},
        {"quotation schedule", quoteSchedulePages(*db, session)},
    };
    for (const auto& [name, pages] : documents) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QString::fromUtf8(name) + ".pdf");
        ASSERT_TRUE(tova::ui::writePdf(pages, file));
        const auto printed = pdfPages(file);
        // Fatal, because the loop below indexes printed by the page numbers of the document.
        ASSERT_GE(printed.size(), pages.pages.size());
        for (std::size_t i = 0; i < pages.pages.size(); ++i)
            for (const auto& t : pages.pages[i].texts) {
                const std::string whole = collapse(t.text);
                // A blank text would be found on nearly any page and so prove nothing.
                if (whole.find_first_not_of(' ') == std::string::npos) continue;
                // The text has to be on the page it was laid out for; collapsing both sides lets
                // it match despite the spacing pdftotext adds.
                EXPECT_NE(printed[i].find(whole), std::string::npos) << "cut: \"" << whole << "\" in\n" << printed[i];
            }
        EXPECT_NE(printed.back().find("Report Date/Time: 10/03/2025 10:30"), std::string::npos) << printed.back();
    }
}

}  // namespace
}  // namespace tova::origination
