// Every report and printed document on a book whose values are as wide as their fields allow:
// a ten-digit account number, a surname of 25 characters, a branch short name of 20, and in
// each money column the widest amount it prints. No caption and no value may be printed cut;
// where the report itself shortens a value, the case names it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "platform/report_pages.h"
#include "accounts/receipt.h"
#include "accounts/schedule_prints.h"
#include "accounts/statement.h"
#include "accounts/statement_report.h"
#include "bureau/batch_send.h"
#include "bureau/processing_results.h"
#include "bureau/received_report.h"
#include "bureau/sent_lines.h"
#include "insurer/insurance_information.h"
#include "insurer/monthly_fees.h"
#include "insurer/unity_on_demand.h"
#include "insurer/unity_policies_report.h"
#include "origination/invoice_print.h"
#include "origination/layby_deposit.h"
#include "origination/sale_documents.h"
#include "utilities/old_loan_repairs.h"
#include "reports/abc_list.h"
#include "reports/audit_trail.h"
#include "reports/bureau_reports.h"
#include "reports/client_documents.h"
#include "reports/client_list.h"
#include "reports/debtors_fixture.h"
#include "reports/interest_insurance.h"
#include "reports/layby_report.h"
#include "reports/loan_checks.h"
#include "reports/loan_summary.h"
#include "reports/management_report.h"
#include "reports/view_schedule.h"
#include "text_widths/pdf_words.h"
#include "support/application_environment.h"
#include "ui/report/page_painter.h"

namespace tova::reports::testing {
namespace {

// The ledger rows, quotes and documents below all use this one account, so its number ties a
// test's added rows to the client and loan that SetUp stores. A row added under another number
// would be no part of what the cases look for.
constexpr const char* kAccount = "0010000001";
// The cases look for shortened forms of this surname: most take them with substr(0, 20), which
// gives "VAN DER WESTHUIZEN-M", but the quotation schedule's case has its form written out. A new
// surname has to be changed there by hand too.
constexpr const char* kSurname = "VAN DER WESTHUIZEN-MOKOEN";  // 25 characters, the field's width
constexpr const char* kFirstName = "MAGDALENA-WILHELMINA";
constexpr const char* kInitials = "WMJ";  // 3 characters, the field's width
constexpr const char* kBranch = "Mmabatho Mega Centre";  // 20 characters
constexpr const char* kDocument = "9999999999";          // a receipt or invoice number of ten digits
constexpr const char* kTown = "KWAGGAFONTEIN-NOORD WESTPLAATS";  // 30 characters
constexpr const char* kPhone = "082 999 9999999";                 // 15 characters
// A line's amount to the million; a total of several such lines reaches the ten millions.
constexpr double kAmount = 999999.99;

// A report's pages: none of its texts is cut, by the kit's measure nor by the painter that
// draws them, but those the case names; each of `whole` is on a page as it stands.
struct Shortened {
    std::string text;  // a text the report prints shortened on purpose, as it is printed
    // Finishes the failure message that begins "printed shortened as", so it is worded to read on
    // from there, and names the report and the number of characters it keeps.
    const char* why;
};
// Measures every text twice, once by the kit's own check and once by asking the painter what it
// would draw, so a disagreement between the two shows as well. Naming a text in `shortened` does
// not excuse it from these checks: the report has shortened it before it became a text item, and
// the short form must still fit its box. Expectations are used throughout, so one run lists all
// the faults of a report instead of stopping at the first.
void expectPrintedWhole(const report::PageSet& pages, const std::vector<std::string>& whole,
                        const std::vector<Shortened>& shortened = {}) {
    // The text of all pages is gathered before anything is looked for, so a value may stand on
    // whichever page the report puts it.
    std::string all;
    for (const auto& page : pages.pages) {
        // The items found are pointers to the page's own texts, which is why the page is taken by
        // reference and not copied in the loop.
        for (const report::TextItem* t : report::cutTexts(page))
            ADD_FAILURE() << "cut: \"" << t->text << "\" needs " << report::textWidth(t->text, t->size, t->bold)
                          << " pt" << (t->bold ? " (bold)" : "") << ", its box is " << t->width << " pt";
        for (const auto& t : page.texts) {
            // It is the box that is held to the paper's width, not the text in it, and this comes
            // before empty texts are skipped: a column placed past the right edge is found even
            // where its cell is blank.
            EXPECT_LE(t.x + t.width, pages.width) << "\"" << t.text << "\" runs off the paper";
            if (t.text.empty()) continue;
            const std::string drawn = ui::paintedText(t).toStdString();
            EXPECT_EQ(drawn, t.text) << "drawn cut at " << t.size << " pt" << (t.bold ? " (bold)" : "")
                                     << " in its box of " << t.width << " pt";
        }
        all += report::pageText(page);
    }
    // A plain search for a run of characters: the value has to stand unbroken in the page text, so
    // one wrapped over two lines would not be found. The whole page text is added to the message,
    // to show what was printed in its place.
    for (const auto& w : whole) EXPECT_NE(all.find(w), std::string::npos) << "not printed whole: " << w << "\n" << all;
    // The search is for the kept beginning only, and it is also found where a longer text starts
    // with it; this shows that the kept part is printed, not where the report stops.
    for (const auto& s : shortened)
        EXPECT_NE(all.find(s.text), std::string::npos) << "printed shortened as " << s.why << ": " << s.text;
}

// Holds one client, one loan and twelve instalments at full width. Each test adds the rows its
// report reads, sets the session fields that choose the period, branch or loan, and only then
// builds the pages and hands them to expectPrintedWhole. A column whose value is left at its
// default is tried only with that, so a new column needs a wide value here or in its test.
class WideBook : public DebtorsBookTest {
protected:
    void SetUp() override {
        // Has to come first: it makes the database that the files below are opened on, and the
        // branch 001 that is fetched next.
        DebtorsBookTest::SetUp();
        store::File<rec::BRANCH> branches(*db);
        // The pattern of every keyed read here: clear the record, set the key fields, then get.
        // The row must be read before put, so that the fields not set here keep the values they
        // have in the store.
        branches.clear();
        branches.rec.BRANCH_ID = "001";
        ASSERT_TRUE(branches.get(rec::BRANCH::Key::BY_BRANCHID));
        branches.rec.SHORTNAME = kBranch;
        ASSERT_TRUE(branches.put());
        addClient(kAccount, "001", kSurname, kInitials);
        // The client is read back after being added, because addClient takes only the number,
        // branch, surname and initials; the first name, town and telephone numbers are put into
        // the stored row afterwards.
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kAccount;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.FIRSTNAME = kFirstName;
        clients.rec.H_ADDR3 = kTown;
        clients.rec.PHONE_HOME = clients.rec.PHONE_WORK = clients.rec.PHONE_CELL = kPhone;
        ASSERT_TRUE(clients.put());

        auto hp = loan(kAccount, 1);
        hp.LOAN_DATE = d26(12, 1);
        hp.LOAN_GRANTED = kAmount;
        hp.PURCHASE = kAmount;
        hp.DEPOSIT = kAmount;
        hp.INTEREST_RATE = 36.5;
        hp.INTEREST_AMOUNT = kAmount;
        hp.INSURANCE_AMOUNT = kAmount;
        hp.OPT_INS = kAmount;
        hp.INIT_FEE = kAmount;
        hp.MTH_FEE = kAmount;
        hp.VAT = kAmount;
        hp.WRITEOFF_AMOUNT = 60;
        hp.INVNO = kDocument;
        addLoan(hp);
        // Twelve instalments, on the 16th of each month of 2026. Together they come to 12 x
        // 999999.99 = 11999999.88, two digits more before the point than a single one. The last
        // falls on 16 December, the end of the period that addPeriodMovements sets.
        for (int m = 1; m <= 12; ++m) addInstalment(kAccount, 1, dayNumber(2026, static_cast<unsigned>(m), 16), kAmount);
    }

    void addInstalment(const char* client, int no, DayNumber date, double amount) {
        store::File<rec::SCHEDULE> s(*db);
        s.clear();
        s.rec.CLIENT_ID = client;
        s.rec.LOAN_NO = static_cast<std::int16_t>(no);
        s.rec.LOAN_TYPE = "Short Term";
        s.rec.ZDATE = date;
        s.rec.AMOUNT = amount;
        // A failed ASSERT in a helper leaves the helper only, not the test that called it: the
        // failure is recorded, and the test goes on without the row. The same holds for addRow.
        ASSERT_TRUE(s.add());
    }
    // A ledger row of the wide loan whose every part is the widest amount, negative.
    void addRow(int loanNo, const char* type, const char* status, DayNumber date, double debit, double credit) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = kAccount;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.TYPE = type;
        tra.rec.STATUS = status;
        tra.rec.ZDATE = date;
        tra.rec.DEBIT = debit;
        tra.rec.CREDIT = credit;
        for (auto* part : {&tra.rec.CAPITAL, &tra.rec.FINANCE, &tra.rec.INSURANCE, &tra.rec.OPT_INS,
                           &tra.rec.VAT_AMOUNT, &tra.rec.INIT_FEE, &tra.rec.HAND_FEE})
            *part = -kAmount;
        tra.rec.RECEIPT_NO = kDocument;
        // The counter goes up before it is used, so each row gets a stamp of its own even where
        // client, type and date are the same.
        tra.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(tra.add());
    }
    // A movement of every width the audit trail's kinds have, in December's period.
    void addPeriodMovements() {
        addRow(1, "Loan", "", d26(12, 1), kAmount, 0);
        addRow(1, "Payment", "", d26(12, 5), 0, -kAmount);
        addRow(1, "Payment", "SBX", d26(12, 6), 0, -kAmount);  // "Small Balance Write Off", the widest kind
        addRow(0, "LayBye", "CV", d26(12, 7), 0, -kAmount);
        addRow(0, "Deposit", "", d26(12, 8), 0, -kAmount);
        session.START_DATE = d26(11, 17);
        session.END_DATE = d26(12, 16);
        session.BRANCH = "001";
    }
};

// The expected -4999999.95 is the total of one part's column over the five movements: 5 x
// -999999.99. Adding a row to addPeriodMovements changes it. The surname is asked for only in its
// form of 20 characters, "VAN DER WESTHUIZEN-M".
TEST_F(WideBook, AuditTrail) {
    addPeriodMovements();
    NullProgress progress;
    auto run = runAuditTrail(*db, session, progress);
    // Stops the test here when the run gave no pages, since the next statement reads through the
    // result; the other tests do the same before they use theirs.
    ASSERT_TRUE(run.pages);
    expectPrintedWhole(*run.pages,
                       {kAccount, kInitials, kDocument, "Seq #", "Document #", "Grand Totals",
                        std::string(kBranch) + " Totals for Small Balance Write Off", "-999999.99", "-4999999.95"},
                       {{std::string(kSurname).substr(0, 20), "the audit trail prints the surname to 20 characters"}});
}

TEST_F(WideBook, AbcList) {
    // The end date lies after the last instalment of 16 December, so all twelve are in the past
    // when the list is made.
    session.END_DATE = d26(12, 20);
    NullProgress progress;
    auto run = runAbcList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    expectPrintedWhole(*run.pages, {kAccount, kSurname, kFirstName, kBranch});
}

TEST_F(WideBook, ClientList) {
    NullProgress progress;
    auto run = runClientList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    expectPrintedWhole(*run.pages, {kSurname, kFirstName, kTown, kPhone});
}

TEST_F(WideBook, LayByes) {
    addPeriodMovements();
    // The movements above hold a lay-bye with status CV; this one has an empty status and a date
    // within the same period, so the report is tried with both.
    addRow(0, "LayBye", "", d26(12, 9), 0, -kAmount);
    NullProgress progress;
    auto run = runLayByeReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    expectPrintedWhole(*run.pages, {kAccount, kSurname, kFirstName, "-999999.99"});
}

TEST_F(WideBook, InterestAndInsurance) {
    session.START_DATE = d26(11, 17);
    session.END_DATE = d26(12, 16);
    session.BRANCH = "001";
    // The three charges are dated on the period's last day, so the list has to count its end date
    // in for their amounts to reach the page.
    addCharge(kAccount, 1, "Int", d26(12, 16), -kAmount);
    addCharge(kAccount, 1, "Insure", d26(12, 16), -kAmount);
    addCharge(kAccount, 1, "OptIns", d26(12, 16), -kAmount);
    NullProgress progress;
    auto pages = runInterestInsurance(*db, session, progress);
    ASSERT_TRUE(pages);
    expectPrintedWhole(*pages, {kAccount, kInitials, std::string(kBranch) + " Totals for", "-999999.99"},
                       {{std::string(kSurname).substr(0, 20),
                         "the interest and insurance list prints the surname to 20 characters"}});
}

TEST_F(WideBook, LoanChecksAndSales) {
    session.START_DATE = d26(12, 1);
    session.END_DATE = d26(12, 31);
    for (const LoanCheck check : {LoanCheck::VatErrors, LoanCheck::PossibleCashSales, LoanCheck::LoanErrors,
                                  LoanCheck::InsuranceErrors, LoanCheck::QLoanErrors}) {
        SCOPED_TRACE(std::string(loanCheckProcedure(check)));
        NullProgress progress;
        auto pages = runLoanCheck(check, *db, session, progress);
        ASSERT_TRUE(pages);
        // No value is asked for, as a check prints only the loans it finds at fault. Whatever it
        // does print, captions included, must still fit.
        expectPrintedWhole(*pages, {});
    }
    NullProgress progress;
    auto sales = runSales(*db, session, progress);
    ASSERT_TRUE(sales);
    expectPrintedWhole(*sales, {});
}

// A bureau answer of the widest fields: an enquiry number of 20 characters, a registration
// number of 14, an error of 50.
rec::C5ERROR wideBureauError() {
    rec::C5ERROR r{};
    r.DATE = d26(12, 14);
    r.REFERENCE_NO = 99999;
    r.NLR_ENQ_REF_NO = "ENQ99999999999999999";
    r.NLR_LOAN_REG_NO = "REG99999999999";
    r.JOBID = 9999999;
    r.CLIENT_ID = kAccount;
    r.LOAN_NO = 99;
    r.LOAN_TYPE = "Short Term";
    // The last letter of the last word is left off to make exactly 50 characters; completing the
    // word would make the text longer than the field. The processing results print its first 45,
    // up to "SURNAME RE", and their case spells that out.
    r.ERROR = "IDENTITY NUMBER DOES NOT MATCH THE SURNAME RECORDE";  // 50
    // A fixed stamp, so the record is meant to be added once to a store, as both tests that use it
    // do.
    r.UNIQUE = "E1";
    return r;
}

TEST_F(WideBook, BureauReports) {
    store::File<rec::C5ERROR> errors(*db);
    errors.rec = wideBureauError();
    ASSERT_TRUE(errors.add());
    // A second loan of the month with both bureau numbers at their full 20 characters (the wide
    // loan 1 has none, so the no-numbers list prints it).
    auto registered = loan(kAccount, 2);
    registered.LOAN_DATE = d26(12, 2);
    registered.LOAN_GRANTED = kAmount;
    registered.INTEREST_AMOUNT = kAmount;
    registered.NLR_REG = "NLR99999999999999999";
    registered.MFRC_REG = "REG99999999999999999";
    addLoan(registered);
    session.START_DATE = d26(12, 1);
    session.END_DATE = d26(12, 31);
    struct Case {
        BureauReport report;
        std::vector<std::string> whole;
        std::vector<Shortened> shortened;
    };
    // The expected texts come from loan 2, whose numbers are 20 characters long. The loans granted
    // list keeps 12 of the first, "NLR" and nine digits; the NLR numbers list keeps 16 of both,
    // three letters and thirteen digits. Cases with empty lists test only that nothing printed is
    // cut.
    const Case cases[] = {
        {BureauReport::EnquiryErrors, {}, {}},
        {BureauReport::NoNlrNumbers, {kAccount}, {}},
        {BureauReport::EnquirySuccess, {"REG99999999999999999"},
         {{"NLR999999999", "the loans granted list prints the enquiry number's first 12 characters"}}},
        {BureauReport::NlrEnquiries, {}, {}},
        {BureauReport::NlrNumbers, {},
         {{"NLR9999999999999", "the NLR numbers list prints each number's first 16 characters"},
          {"REG9999999999999", "the NLR numbers list prints each number's first 16 characters"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.report));
        NullProgress progress;
        auto pages = runBureauReport(c.report, *db, session, progress);
        ASSERT_TRUE(pages);
        expectPrintedWhole(*pages, c.whole, c.shortened);
    }
}

TEST_F(WideBook, ClientDocumentsOfTheLoan) {
    addPeriodMovements();
    session.CLIENT_ID = kAccount;
    session.LOAN_NO = 1;
    session.LOAN_TYPE = "Short Term";
    {
        SCOPED_TRACE("view schedule");
        expectPrintedWhole(schedulePages(*db, session), {"999999.99"});
    }
    {
        SCOPED_TRACE("loan summary");
        NullProgress progress;
        const auto summary = readLoanSummary(*db, kAccount, 1, progress);
        // The date and time of printing are handed in and not read from the clock, so the page is
        // the same on whichever day the test runs.
        expectPrintedWhole(loanSummaryPages(summary, session, d26(12, 14), clockCount(9, 5, 0)), {kSurname});
    }
    for (const auto kind : {accounts::SchedulePrintKind::Schedule, accounts::SchedulePrintKind::RepaySchedule}) {
        SCOPED_TRACE("schedule print");
        NullProgress progress;
        report::PageSet pages;
        std::string error;
        ASSERT_TRUE(accounts::schedulePrintPages(*db, session, kind, progress, pages, error)) << error;
        expectPrintedWhole(pages, {kAccount});
    }
    {
        SCOPED_TRACE("statement");
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = kAccount;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        // The key takes the client, the loan number and the type together; all three are set
        // above, as loans of one client differ only in the last two.
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        accounts::Statement statement;
        // These two are taken by their place and not by key: the last client, as SetUp adds the
        // wide one after the base class has made its own, and the first branch, as the renamed
        // one. A client or branch added earlier in this test could put another in their place.
        statement.client = all<rec::CLIENT>().back();
        statement.branch = all<rec::BRANCH>().front();
        statement.loan = loans.rec;
        statement.charged = loans.rec;
        // Fills in the statement's lines, so it has to come before the pages are made from it.
        ASSERT_TRUE(accounts::collectStatementLines(*db, loans.rec, statement));
        expectPrintedWhole(accounts::statementPages(session, statement), {kAccount});
    }
    {
        SCOPED_TRACE("receipt");
        // The payment is built in memory and never added to the ledger; the receipt is printed
        // from the record it is given. Its credit is positive, unlike those of the ledger rows, so
        // the amount is expected without a minus.
        rec::TRANSACT payment{};
        payment.CLIENT_ID = kAccount;
        payment.LOAN_NO = 1;
        payment.LOAN_TYPE = "Short Term";
        payment.TYPE = "Payment";
        payment.ZDATE = d26(12, 5);
        payment.CREDIT = kAmount;
        payment.RECEIPT_NO = kDocument;
        expectPrintedWhole(accounts::receiptPages(*db, session, payment), {kAccount, kSurname, "R 999999.99"});
    }
}

// The documents of a quotation: the tax invoice, the contract, the quotation and pre-loan
// agreement, the affordability printout and the quotation's repayment schedule.
TEST_F(WideBook, SaleDocuments) {
    rec::QLOANS q{};
    q.CLIENT_ID = kAccount;
    q.LOAN_NO = 1;
    q.LOAN_TYPE = "Short Term";
    q.LOAN_DATE = d26(12, 1);
    q.INVNO = kDocument;
    q.SALES_DESCRIP = "WASHING MACHINE AND TUMBLE DRYER";
    for (auto* amount : {&q.PURCHASE, &q.LOAN_GRANTED, &q.DEPOSIT, &q.INIT_FEE, &q.MTH_FEE, &q.HAND_FEE,
                         &q.INSURANCE_AMOUNT, &q.OPT_INS, &q.INTEREST_AMOUNT, &q.VAT})
        *amount = kAmount;
    q.WRITEOFF_AMOUNT = 60;
    addQuote(q);
    store::File<rec::QSCHED> rows(*db);
    for (int m = 1; m <= 3; ++m) {
        rows.clear();
        rows.rec.CLIENT_ID = kAccount;
        rows.rec.LOAN_NO = 1;
        rows.rec.LOAN_TYPE = "Short Term";
        // The 28th exists in every month, February included, so each of the three dates is a valid
        // one.
        rows.rec.ZDATE = dayNumber(2027, static_cast<unsigned>(m), 28);
        rows.rec.AMOUNT = kAmount;
        rows.rec.ZUNIQUE = "Q" + std::to_string(m);
        ASSERT_TRUE(rows.add());
    }
    store::File<rec::BDETAL> lender(*db);
    lender.clear();
    // This name is not among the texts asked for below; it is here so that wherever a document
    // prints it, its box is tried with a long one.
    lender.rec.BUS_NAME = "MMABATHO FURNISHERS AND APPLIANCE WAREHOUSE (PTY) LT";
    lender.rec.CODE = "2745";
    ASSERT_TRUE(lender.add());
    session.CLIENT_ID = kAccount;
    session.LOAN_NO = 1;
    session.VAT_RATE = 15;
    const std::vector<std::string> client = {kAccount, kSurname};
    // All four documents are made while this array is filled, before the loop starts, so the
    // quotation, its instalments, the lender and the session must be complete by now. A failure
    // inside one of these calls is reported without the document's name.
    const std::pair<const char*, report::PageSet> documents[] = {
        {"tax invoice", origination::taxInvoicePages(*db, session)},
        {"contract", origination::contractPages(*db, session, origination::ContractTerms{})},
        {"quotation", origination::quotationPages(*db, session)},
        {"affordability", origination::affordabilityPages(*db, session)},
    };
    for (const auto& [name, pages] : documents) {
        SCOPED_TRACE(name);
        expectPrintedWhole(pages, client);
    }
    SCOPED_TRACE("quotation schedule");
    expectPrintedWhole(origination::quoteSchedulePages(*db, session), {kAccount, "R 999999.99"},
                       {{"Client Name: VAN DER WESTHUIZEN-MOK",
                         "the quotation's schedule prints the client's name to 25 characters"}});
}

// The prints built from lists the program gathers: the insurer's policies, the corrected loan
// amounts, the bureau's send results and what the bureau answered.
TEST_F(WideBook, PrintsOfGatheredLists) {
    {
        SCOPED_TRACE("UnitySure policies");
        insurer::FuneralOutcome policies;
        policies.lines = {{kAccount, kSurname, "9912319999999", kAmount, kAmount, kAmount}};
        policies.premiumTotal = policies.costTotal = policies.commissionTotal = kAmount;  // the picture's widest
        expectPrintedWhole(insurer::unityPoliciesReport(policies), {kAccount, kSurname, "9912319999999"});
    }
    {
        SCOPED_TRACE("corrected loan amounts");
        const std::vector<utilities::CorrectedLoan> corrected = {{kAccount, 99, kFirstName, kSurname, -kAmount, -kAmount}};
        store::File<rec::CONFIG> config(*db);
        // The first row in file order is taken, whatever its key. This class adds no such row
        // itself, so the test relies on the base class having stored one.
        ASSERT_TRUE(config.setFileOrder());
        ASSERT_TRUE(config.next());
        expectPrintedWhole(utilities::loanAmountReport(config.rec, session, d26(12, 14), clockCount(9, 5, 0), corrected),
                           {kAccount, kFirstName, "-999999.99"},
                           {{std::string(kSurname).substr(0, 20),
                             "the corrected loan amounts print the surname to 20 characters"}});
    }
    {
        SCOPED_TRACE("CompuScan Send Results");
        bureau::SentLines lines;
        // "Registration", with twelve letters the longest of the four kinds, is the one asked for
        // by name.
        for (const char* kind : {"Enquiry", "Closure", "Registration", "BATB2"})
            lines.add({kAccount, "Short Term", 99, kind, 99999});
        expectPrintedWhole(bureau::sendReport(session, "0010", d26(12, 14), clockCount(9, 5, 0), lines, 9999999),
                           {kAccount, "Registration"});
    }
    {
        SCOPED_TRACE("Complete Data Received from CompuScan");
        report::ReportWriter writer(bureau::receivedReportLayout("14/12/2026", "09:05", "0010", "Version 1.10 e"));
        bureau::ResponseLine line;
        line.job = 9999999;
        line.type = "NLR";
        line.subType = "LOANREG";
        line.lineNumber = 99999;
        line.status = "SUCCESS";
        line.miscData = "NLR99999999999999999";
        writer.detail(bureau::receivedReportCells(line));
        // The same line is printed a second time with only its status and message changed, so the
        // error row still carries the wide number beside the long message. The message is then
        // asked for in one piece.
        line.status = "ERROR";
        line.message = "The identity number given does not match the surname registered for it";  // 70
        writer.detail(bureau::receivedReportCells(line));
        expectPrintedWhole(writer.finish(), {"NLR99999999999999999", line.message});
    }
}

// The management report's page: every figure the widest its picture prints, R-99999999.99.
TEST_F(WideBook, ManagementReportPage) {
    // An amount in whole cents: -9999999999 is -99999999.99, printed as R-99999999.99. It is
    // beyond the range of a 32-bit integer, so Cents has to be a wider type.
    constexpr Cents kWidest = -9999999999;
    ManagementFigures f;
    // The figures are set directly and not worked out from a book, since no set of rows would
    // bring all of them to their widest at once. A figure added to the page has to be added to
    // this list too, or its box is tried only with its default.
    for (Cents* c : {&f.OPEN_BAL, &f.CLOS_BAL, &f.ARREARS, &f.SELL_DEB1, &f.SELL_DEB2, &f.CAS_DEB1, &f.CAS_DEB2,
                     &f.OTH_DEB1, &f.OTH_DEB2, &f.SALES_DEB1, &f.SALES_DEB2, &f.SUB3, &f.SUB4, &f.SUB5, &f.SUB6,
                     &f.SUB7, &f.SUB9, &f.INIT_DEB1, &f.INIT_DEB2, &f.HAND_DEB1, &f.HAND_DEB2, &f.INT_DEB1,
                     &f.INT_DEB2, &f.INS_DEB1, &f.INS_DEB2, &f.OPT_DEB1, &f.OPT_DEB2, &f.VAT_DEB1, &f.VAT_DEB2,
                     &f.QUE_DEB2, &f.QUE_CRED2, &f.DEP_CRED1, &f.LAY_CRED1, &f.INST_CRED1, &f.CASH_CRED1, &f.SUB11,
                     &f.SUB12, &f.INIT_TOT, &f.HAND_TOT, &f.INT_TOT, &f.INS_TOT, &f.OPT_TOT, &f.INT_MTH, &f.INS_MTH,
                     &f.OPT_MTH, &f.INIT_QUE, &f.HAND_QUE, &f.INT_QUE, &f.INS_QUE, &f.OPT_QUE})
        *c = kWidest;
    for (QueryKind* k : {&f.REP, &f.BAD, &f.XOFF, &f.SMA, &f.DIS, &f.CPI, &f.OTH})
        k->INIT = k->HAND = k->INT = k->INS = k->OPT = k->DEB1 = k->DEB2 = kWidest;
    f.ARR_PERC = -999.99;
    // 14 characters and the branch's 20 make 34. The text is asked for with its runs of blanks, so
    // these must come through to the page unchanged.
    f.ADDRESS = std::string("BRANCH   001  ") + kBranch;
    store::File<rec::CONFIG> config(*db);
    ASSERT_TRUE(config.setFileOrder());
    ASSERT_TRUE(config.next());
    expectPrintedWhole(managementReportPage(f, session, config.rec, d26(12, 14), clockCount(9, 5, 0), d26(11, 17),
                                            d26(12, 16)),
                       {"R-99999999.99", f.ADDRESS});
}

// A client invoice of stock lines: a stock code of 15 characters, a description of 50.
TEST_F(WideBook, ClientInvoice) {
    store::File<rec::INVH_C> header(*db);
    header.clear();
    header.rec.INVNO = "INV99999999999999999";  // 20 characters
    header.rec.CLIENT_ID = kAccount;
    header.rec.DATE = d26(12, 1);
    header.rec.LAYBYE = header.rec.DEPOSIT = header.rec.HANDFEE = kAmount;
    ASSERT_TRUE(header.add());
    store::File<rec::INVD_C> lines(*db);
    lines.clear();
    // The lines belong to the header by this number, and the session names the invoice by it; all
    // three must hold the same value for the lines to be printed.
    lines.rec.INVNO = header.rec.INVNO;
    lines.rec.STOCK_CODE = "WM-9999-XL-BLK9";                                     // 15
    lines.rec.DESCRIP = "WASHING MACHINE FRONT LOADER 9KG WITH DRYER, BLACK";  // 50
    lines.rec.QTY = 1;
    lines.rec.SELL = kAmount;
    lines.rec.VAT = kAmount / 10;
    ASSERT_TRUE(lines.add());
    session.INVOICE_NO = header.rec.INVNO.str();
    // The stock code and description are read back from the record, so what is looked for is what
    // the fields really hold, not the text as typed above.
    expectPrintedWhole(origination::invoicePages(*db, session),
                       {kSurname, kFirstName, lines.rec.STOCK_CODE.str(), lines.rec.DESCRIP.str(), "R 999999.99"});
}

TEST_F(WideBook, ProcessingResults) {
    store::File<rec::C5ERROR> errors(*db);
    errors.rec = wideBureauError();
    ASSERT_TRUE(errors.add());
    const auto results = bureau::processingResults(*db, session, "0010");
    ASSERT_TRUE(results.read);
    expectPrintedWhole(results.pages, {kAccount, "REG99999999999", "9999999"},
                       {{"ENQ999999999999", "the processing results print the enquiry number to 15 characters"},
                        {"IDENTITY NUMBER DOES NOT MATCH THE SURNAME RE",
                         "the processing results print the error to 45 characters"}});
}

// The insurer's monthly lists: a payment whose fee and optional insurance are the widest their
// picture prints (999999.99).
TEST_F(WideBook, InsurerMonthlyLists) {
    store::File<rec::TRANSACT> tra(*db);
    for (const char* type : {"Loan", "Payment"}) {
        tra.clear();
        tra.rec.CLIENT_ID = kAccount;
        // No loan 99 is stored for this client, so the lists get the fee and the insurance from
        // these ledger rows alone. Both rows lie on 5 December, inside the month asked for.
        tra.rec.LOAN_NO = 99;
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.TYPE = type;
        tra.rec.ZDATE = d26(12, 5);
        tra.rec.MTH_FEE = kAmount;
        tra.rec.OPT_INS = kAmount;
        tra.rec.ZUNIQUE = std::string("M") + type;
        ASSERT_TRUE(tra.add());
    }
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = kAccount;
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    // SetUp leaves the identity number out; the funeral plan's list prints it, so it is put into
    // the stored client before either list is made.
    clients.rec.ID_NUMBER = "9912319999999";
    ASSERT_TRUE(clients.put());
    const insurer::Period december{d26(12, 1), d26(12, 31)};
    NullProgress progress;
    {
        SCOPED_TRACE("Monthly Fee");
        auto fees = insurer::writeMonthlyFees(*db, root, "0010", december, d26(12, 14), clockCount(9, 5, 0), progress);
        expectPrintedWhole(fees.pages, {kAccount, "999999.99"});
    }
    {
        SCOPED_TRACE("Unity Sure Funeral Plan");
        auto onDemand = insurer::writeUnityOnDemand(*db, root, "0010", december, progress);
        expectPrintedWhole(onDemand.pages, {kAccount, kSurname, "9912319999999", "999999.99"});
    }
}

// The lay-bye deposit's receipt and the UnitySure forms.
TEST_F(WideBook, DepositReceiptAndFuneralForms) {
    rec::TRANSACT deposit{};
    deposit.CLIENT_ID = kAccount;
    deposit.LOAN_NO = 0;
    deposit.LOAN_TYPE = "Short Term";
    deposit.TYPE = "LayBye";
    deposit.ZDATE = d26(12, 5);
    deposit.CREDIT = kAmount;
    deposit.RECEIPT_NO = kDocument;
    session.CLIENT_ID = kAccount;
    {
        SCOPED_TRACE("deposit receipt");
        expectPrintedWhole(origination::depositReceiptPages(*db, session, deposit), {kAccount, kSurname, "R 999999.99"});
    }
    // The forms are asked for by kind alone, with no client or loan passed, so there is no value
    // to look for and only their own wording is tested.
    for (const FuneralForm form :
         {FuneralForm::Application, FuneralForm::AnnexA, FuneralForm::AnnexB, FuneralForm::Employed, FuneralForm::Unemployed}) {
        SCOPED_TRACE(funeralFormTitle(form));
        expectPrintedWhole(funeralFormPages(*db, form), {});
    }
}

// "INSURANCE INFORMATION": the wide loan as the month's new business, its client's address as
// wide as its two lines and postal code make it.
TEST_F(WideBook, InsuranceInformation) {
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = kAccount;
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    clients.rec.H_ADDR1 = "UNIT 9999 KWAGGASRAND HEIGHTS";  // 30 with its blank
    // The code is a number and is printed with four digits, 2 as "0002". The whole address is then
    // 29 + 2 + 30 + 2 + 4 = 67 characters, the commas and blanks between its parts included.
    clients.rec.H_CODE = 2;
    ASSERT_TRUE(clients.put());
    session.START_DATE = d26(12, 1);
    session.END_DATE = d26(12, 14);
    session.BRANCH = "001";
    NullProgress progress;
    int printed = 0;
    // The pages are handed over through this callback, so the checks run inside it. An ASSERT that
    // fails here ends the callback only, not the test.
    insurer::runInsuranceInformation(*db, session, progress, [&](report::PageSet&& pages, const insurer::BranchCover&) {
        ++printed;
        expectPrintedWhole(pages, {kAccount, kSurname, std::string("UNIT 9999 KWAGGASRAND HEIGHTS, ") + kTown + ", 0002"});
        // The account number at 6.8 points, in the PDF file Print writes.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fsb.pdf"));
        QString error;
        ASSERT_TRUE(ui::writePdf(pages, file, &error)) << error.toStdString();
        std::vector<std::string> words;
        for (const auto& word : report::pdfWords(file)) words.push_back(word.first);
        // Compares whole words, where expectPrintedWhole looks for a run of characters. The number
        // has no blank in it and so is read as one word; cut to "001000000" it would match none.
        EXPECT_NE(std::find(words.begin(), words.end(), kAccount), words.end()) << "the account number printed cut";
    });
    // Without this count the test would pass with nothing checked if the callback were never
    // called. One call is expected, for branch 001.
    EXPECT_EQ(printed, 1);
}

}  // namespace
}  // namespace tova::reports::testing
