// The loan checking reports and the sales report: which loans each check prints, the order
// and texts of their pages, the sales groups and totals.
#include "reports/loan_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "debtors_fixture.h"
#include "platform/progress.h"

namespace tova::reports::testing {
namespace {

// The setter runs last, so it can override the defaults as well as fill in amounts; the "loan 0"
// cases use this to replace loan number 1.
rec::LOANS loanWith(std::function<void(rec::LOANS&)> set) {
    rec::LOANS l{};
    l.CLIENT_ID = "A1";
    l.LOAN_NO = 1;
    l.LOAN_TYPE = "Short Term";
    set(l);
    return l;
}

// A table test: each row is one loan, one check and the expected verdict. The loop uses EXPECT, so
// one wrong row does not hide the others, and prints the row's description.
TEST(LoanChecks, WhichLoansEachCheckPrints) {
    struct Case {
        const char* what;
        LoanCheck check;
        rec::LOANS loan;
        bool printed;
        // Left null, it stands for a loan without a quotation; only the QLoanErrors rows that need
        // one set it.
        const rec::QLOANS* quote = nullptr;
    };
    // The rows of the table hold the address of this one quotation, so it has to live as long as
    // they do.
    static rec::QLOANS quote = [] {
        rec::QLOANS q{};
        q.LOAN_GRANTED = 100.00;
        q.PURCHASE = 200.00;
        return q;
    }();
    // Returns a setter for a given VAT. The fees come to 100 + 50 = 150, and 15% of that is 22.50,
    // so 22.49 is one cent short.
    auto fees = [](double vat) {
        return [vat](rec::LOANS& l) {
            l.INIT_FEE = 100;
            l.MTH_FEE = 50;
            l.VAT = vat;
        };
    };
    // A loan that meets every condition: 800 granted + 50 handling fee = 850 repaid, on the loan
    // date itself, without interest when the rate is 0. The rows below spoil one condition at a
    // time. Amounts count in cents, so 850.001 still passes as 850.00 while 849.99 does not.
    auto cashSale = [](double rate) {
        return [rate](rec::LOANS& l) {
            l.LOAN_GRANTED = 800;
            l.HAND_FEE = 50;
            l.AMOUNT_REPAID = 850;
            l.LOAN_DATE = l.REPAY_DATE = d26(3, 2);
            l.INTEREST_RATE = rate;
        };
    };
    const Case cases[] = {
        {"VAT one cent short", LoanCheck::VatErrors, loanWith(fees(22.49)), true},
        {"VAT right", LoanCheck::VatErrors, loanWith(fees(22.50)), false},
        {"VAT short but deleted", LoanCheck::VatErrors, loanWith([&](rec::LOANS& l) { fees(22.49)(l); l.STATUS = "DEL"; }), false},
        {"VAT short but written off", LoanCheck::VatErrors, loanWith([&](rec::LOANS& l) { fees(1)(l); l.STATUS = "XOF"; }), false},
        {"optional insurance carries no VAT", LoanCheck::VatErrors, loanWith([](rec::LOANS& l) {
             // 500 + 152 + 100 = 752, and 15% of that is 112.80. Had the optional 300 been
             // counted, the VAT due would be 157.80 and the loan would be printed.
             l.INIT_FEE = 500; l.MTH_FEE = 152; l.HAND_FEE = 100; l.OPT_INS = 300; l.VAT = 112.80; }), false},
        {"paid in full on the loan date", LoanCheck::PossibleCashSales, loanWith(cashSale(0)), true},
        {"with interest", LoanCheck::PossibleCashSales, loanWith(cashSale(0.5)), false},
        {"bad debt", LoanCheck::PossibleCashSales, loanWith([&](rec::LOANS& l) { cashSale(0)(l); l.STATUS = "BAD"; }), false},
        {"repaid later", LoanCheck::PossibleCashSales, loanWith([&](rec::LOANS& l) { cashSale(0)(l); l.REPAY_DATE += 1; }), false},
        {"one cent short", LoanCheck::PossibleCashSales, loanWith([&](rec::LOANS& l) { cashSale(0)(l); l.AMOUNT_REPAID = 849.99; }), false},
        {"repaid to the tenth of a cent", LoanCheck::PossibleCashSales, loanWith([&](rec::LOANS& l) { cashSale(0)(l); l.AMOUNT_REPAID = 850.001; }), true},
        {"loan 0, nothing granted", LoanCheck::LoanErrors, loanWith([](rec::LOANS& l) { l.LOAN_NO = 0; }), true},
        {"loan 0, granted", LoanCheck::LoanErrors, loanWith([](rec::LOANS& l) { l.LOAN_NO = 0; l.LOAN_GRANTED = 5; }), false},
        {"loan 1, nothing granted", LoanCheck::LoanErrors, loanWith([](rec::LOANS&) {}), false},
        {"insurance equals its charges", LoanCheck::InsuranceErrors, loanWith([](rec::LOANS& l) {
             // 40 + 60 = 100, exactly the insurance amount; only an amount below the sum is an
             // error.
             l.INSURANCE_AMOUNT = 100; l.INS1602 = 40; l.INSCALC = 60; }), false},
        {"insurance one cent below", LoanCheck::InsuranceErrors, loanWith([](rec::LOANS& l) {
             l.INSURANCE_AMOUNT = 99.99; l.INS1602 = 40; l.INSCALC = 60; }), true},
        {"optional insurance one cent below", LoanCheck::InsuranceErrors, loanWith([](rec::LOANS& l) {
             // The optional insurance is compared with its own pair of charges: 10.00 is below 0 +
             // 10.01, although the ordinary insurance is in order.
             l.OPT_INS = 10; l.OPTINS1602 = 0; l.OPTINSCALC = 10.01; }), true},
        {"insurance below but written off", LoanCheck::InsuranceErrors, loanWith([](rec::LOANS& l) {
             // An insurance of 0 against charges of 60 would be printed, were it not for the
             // status.
             l.INSCALC = 60; l.STATUS = "SBX"; }), false},
        {"equal after rounding to cents", LoanCheck::QLoanErrors, loanWith([](rec::LOANS& l) {
             // 100.004 rounds to 100.00, the amount quoted, so the two agree.
             l.LOAN_GRANTED = 100.004; l.PURCHASE = 200; }), false, &quote},
        {"price differs", LoanCheck::QLoanErrors, loanWith([](rec::LOANS& l) {
             l.LOAN_GRANTED = 100; l.PURCHASE = 201; }), true, &quote},
        {"granted differs, deleted loan too", LoanCheck::QLoanErrors, loanWith([](rec::LOANS& l) {
             // Unlike the VAT check, this one does not pass over deleted loans.
             l.LOAN_GRANTED = 90; l.PURCHASE = 200; l.STATUS = "DEL"; }), true, &quote},
        {"no quotation", LoanCheck::QLoanErrors, loanWith([](rec::LOANS& l) { l.PURCHASE = 201; }), false},
    };
    const rec::CLIENT client{};
    // The 15 is the VAT rate in percent, on which the VAT amounts in the table rest.
    for (const auto& c : cases)
        EXPECT_EQ(loanFailsCheck(c.check, {c.loan, client, c.quote, 15}), c.printed) << c.what;
}

// The detail lines of every page: between the column captions and the footer.
std::vector<std::string> details(const report::PageSet& pages, const std::string& captions) {
    std::vector<std::string> out;
    // Turned on by the caption line and off by the footer, so neither is collected, and page
    // headers fall outside as well. The captions must match a whole line exactly; otherwise the
    // result is empty.
    bool in = false;
    for (const auto& l : lines(pages)) {
        // Tested before the collecting branch, or the footer would be taken for a detail line.
        if (l.rfind("Report Date/Time:", 0) == 0) in = false;
        else if (in) out.push_back(l);
        else if (l == captions) in = true;
    }
    return out;
}

class LoanChecksBookTest : public DebtorsBookTest {};

TEST_F(LoanChecksBookTest, LoanErrorsInStoredOrderAndVatErrorsWithTheirClients) {
    addClient("A1", "001", "ADAMS", "A");
    {
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = "A1";
        ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        c.rec.FIRSTNAME = "Anna";
        ASSERT_TRUE(c.put());
    }
    // No client record is added for Z9, so the loan check must print a loan whose client is
    // unknown.
    addLoan(loan("Z9", 0));  // stored first, so printed first
    // This loan fails two checks: number 0 with nothing granted, and VAT of 22.49 where 22.50 is
    // due.
    auto vat = loan("A1", 0);
    vat.INIT_FEE = 100;
    vat.MTH_FEE = 50;
    vat.VAT = 22.49;
    addLoan(vat);
    auto stranger = loan("Q5", 2);  // a client the client file does not know: blank names
    // 15% of 10 is 1.50 against a stored VAT of 0.00, so it appears on the VAT report. Its number
    // is 2, which keeps it off the loan errors.
    stranger.INIT_FEE = 10;
    stranger.LOAN_GRANTED = 10;
    addLoan(stranger);

    NullProgress progress;
    auto errors = runLoanCheck(LoanCheck::LoanErrors, *db, session, progress);
    ASSERT_TRUE(errors);
    EXPECT_EQ(details(*errors, "Client Ref # Loan No"), (std::vector<std::string>{"Z9 0", "A1 0"}));

    session.VAT_RATE = 0;  // refreshed from the configuration (15)
    auto vatPages = runLoanCheck(LoanCheck::VatErrors, *db, session, progress);
    ASSERT_TRUE(vatPages);
    EXPECT_EQ(session.VAT_RATE, 15);
    // Z9 is absent because it carries no fees and so owes no VAT. The figures 22.50 and 1.50 come
    // out only with the refreshed rate of 15.
    EXPECT_EQ(details(*vatPages, "Account No Seq # First Name Surname Existing VAT New Calculated VAT"),
              (std::vector<std::string>{"A1 0 Anna ADAMS 22.49 22.50", "Q5 2 0.00 1.50"}));
    EXPECT_EQ(lines(*vatPages)[0], "Tova Furnishers, 12 Main Road, , ");
}

TEST_F(LoanChecksBookTest, SalesByBranchWithTotals) {
    addClient("A1", "001", "ADAMS", "A");
    addClient("B2", "002", "BROWN", "B");
    // The price is the one including VAT; the report works out the price without it.
    auto sale = [&](const std::string& client, int no, DayNumber date, double price, const char* status = "") {
        auto l = loan(client, no);
        l.LOAN_DATE = date;
        l.PURCHASE = price;
        l.STATUS = status;
        addLoan(l);
    };
    sale("B2", 1, d26(12, 1), 230.00);              // first day of the period
    sale("A1", 1, d26(12, 14), 115.00);             // last day
    sale("A1", 2, d26(12, 5), 100.01);
    // The 999.00 marks sales that must stay out, here by date and below by status.
    sale("A1", 3, d26(11, 30), 999.00);             // before the period
    sale("A1", 4, d26(12, 15), 999.00);             // after it
    sale("A1", 5, d26(12, 5), 999.00, "DEL");
    sale("B2", 2, d26(12, 5), 999.00, "BAD");
    auto [start, end] = salesPeriod(session.today());
    EXPECT_EQ(start, d26(12, 1));
    EXPECT_EQ(end, d26(12, 14));
    // runSales reads the period from the session, so it has to be set first.
    session.START_DATE = start;
    session.END_DATE = end;

    NullProgress progress;
    auto pages = runSales(*db, session, progress);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 2u);  // each branch on its own page
    // Splitting the pages into two sets lets details() look at each page alone, which shows that
    // no sale strays onto the other branch's page.
    report::PageSet first, second;
    first.pages = {pages->pages[0]};
    second.pages = {pages->pages[1]};
    const std::string captions = "Date Purchase Price (Excl) Purchase Price (Incl)";
    // 100.01 / 115 * 100 = 86.9652 -> 86.97; 115.00 -> 100.00; 230.00 -> 200.00.
    EXPECT_EQ(details(first, captions),
              (std::vector<std::string>{"14/12/2026 100.00 115.00", "05/12/2026 86.97 100.01", "001 186.97 215.01"}));
    // Branch 002 comes second although its sale was stored first. The grand total stands on the
    // last page: 186.97 + 200.00 = 386.97 and 215.01 + 230.00 = 445.01.
    EXPECT_EQ(details(second, captions), (std::vector<std::string>{"01/12/2026 200.00 230.00", "002 200.00 230.00",
                                                                  "Grand Total 386.97 445.01"}));
    EXPECT_EQ(lines(first)[1], "Period: 01/12/2026 to 14/12/2026");
}

TEST_F(LoanChecksBookTest, SalesOfAnEmptyPeriod) {
    session.START_DATE = session.END_DATE = d26(12, 1);
    NullProgress progress;
    auto pages = runSales(*db, session, progress);
    ASSERT_TRUE(pages);
    // Even without sales there is a page, with one line of a bare 0.00 and no branch code before
    // the grand total.
    EXPECT_EQ(details(*pages, "Date Purchase Price (Excl) Purchase Price (Incl)"),
              (std::vector<std::string>{"0.00", "Grand Total 0.00 0.00"}));
}

}  // namespace
}  // namespace tova::reports::testing
