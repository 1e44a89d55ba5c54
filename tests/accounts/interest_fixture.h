/*
 * Writes clients, loans, charges and payments straight into the test store, runs the interest over
 * them and turns the resulting rows into short texts a test can compare. A test adds the client
 * first, then its loan and any earlier rows, calls the run with a date, and reads back charges and
 * totals. The helpers share the store and session of the account fixture and pass data through the
 * store's files, each opening its own file handle unless the caller hands one in.
 */
#pragma once
// A small loan book for the interest runs, beside the accounts fixture's loan (whose client
// is not marked for interest, so the runs pass it over).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "accounts/interest_run.h"
#include "dictionary/money.h"
#include "platform/progress.h"

namespace tova::accounts::testing {

// The defaults are chosen to split evenly: over a term of 3, insurance 30, monthly fee 60 and
// optional insurance 12 come to 10.00, 20.00 and 4.00 a billing day, and 36.5% a year on 1000 is
// 1.00 a day.
struct BookLoan {
    std::string client;
    int loanNo = 1;
    DayNumber loanDate = 0;
    // Interest charged beyond interestOrg goes to the penalty file: with 10 instead of 150, the
    // worked loan's 6.01 + 23.33 = 29.34 leaves 19.34 there.
    double granted = 1000, rate = 36.5, interest = 150, interestOrg = 150, insurance = 30, optIns = 12,
           initFee = 100, mthFee = 60, vat = 24;
    int term = 3;
    int remTerm = -1;   // -1: the term (never charged)
    // 0 means never run, so charging starts from the loan date; a loan last charged on 16/05 is
    // next billed on 16/06.
    DayNumber intCalcDate = 0;
    // intCalc counts monthly fees together with interest: after two billing days the worked loan
    // holds 6.01 + 23.33 + 2 x 20.00 = 69.34.
    double intCalc = 0, insCalc = 0, optInsCalc = 0;
    std::string status;
    int debtCoun = 0;
    double purchase = 0, deposit = 0;
};

class InterestTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // Row stamps are built from the session's date and clock, so both are fixed to let a test
        // work out the exact ZUNIQUE it expects. The run date is passed separately and may differ.
        session.fixedToday = ymd(2017, 6, 16);
        session.fixedClock = clockCount(9, 0, 0);
    }

    // With calcInt 0 the runs pass over the client's loans.
    void addInterestClient(const std::string& id, int calcInt = 1) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.SURNAME = "Client " + id;
        clients.rec.CALC_INT = static_cast<std::uint8_t>(calcInt);
        clients.rec.NUMBER = static_cast<std::int32_t>(clients.count() + 100);
        ASSERT_TRUE(clients.add());
    }

    void addBookLoan(const BookLoan& b) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        auto& l = loans.rec;
        l.CLIENT_ID = b.client;
        l.LOAN_NO = static_cast<std::int16_t>(b.loanNo);
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = b.loanDate;
        l.LOAN_GRANTED = b.granted;
        l.INTEREST_RATE = b.rate;
        l.INTEREST_AMOUNT = b.interest;
        l.INTEREST_ORG = b.interestOrg;
        l.INSURANCE_AMOUNT = b.insurance;
        l.OPT_INS = b.optIns;
        l.INIT_FEE = b.initFee;
        l.MTH_FEE = b.mthFee;
        l.VAT = b.vat;
        // The term is kept in WRITEOFF_AMOUNT; REMTERM holds only the part not yet charged.
        l.WRITEOFF_AMOUNT = b.term;
        // Only a negative remTerm falls back to the term, so an explicit 0 stays 0.
        l.REMTERM = static_cast<std::int16_t>(b.remTerm < 0 ? b.term : b.remTerm);
        l.INTCALCDATE = b.intCalcDate;
        l.INTCALC = b.intCalc;
        l.INSCALC = b.insCalc;
        l.OPTINSCALC = b.optInsCalc;
        l.STATUS = b.status;
        l.DEBTCOUN = static_cast<std::uint8_t>(b.debtCoun);
        l.PURCHASE = b.purchase;
        l.DEPOSIT = b.deposit;
        ASSERT_TRUE(loans.add());
    }

    // Adds the charge row alone. The loan's totals do not follow, so a test that plants earlier
    // charges sets intCalc, insCalc and optInsCalc in its BookLoan to match.
    void addRow(const std::string& client, DayNumber date, const char* type, double debit, int loanNo = 1,
                const char* loanType = "Short Term") {
        store::File<rec::CSTAT> charges(*db);
        charges.clear();
        charges.rec.CLIENT_ID = client;
        charges.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        charges.rec.LOAN_TYPE = loanType;
        charges.rec.ZDATE = date;
        charges.rec.TYPE = type;
        charges.rec.DEBIT = debit;
        ASSERT_TRUE(charges.add());
    }

    void addPayment(const std::string& client, DayNumber date, double credit, const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = 1;
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.ZDATE = date;
        tra.rec.TYPE = "Payment";
        tra.rec.CREDIT = credit;
        tra.rec.STATUS = status;
        tra.rec.BRANCH_ID = "0010";
        tra.rec.ZUNIQUE = session.stamps->next();
        ASSERT_TRUE(tra.add());
    }

    // The worked loan: dated 10/05/2017, never run, one payment of 500.00 on 01/06/2017.
    // The worked loan, charged by the runs of 16/05 and 16/06/2017, read into `loans` to be
    // changed and put back.
    void chargedWorkedLoan(store::File<rec::LOANS>& loans) {
        addWorkedLoan();
        // One run is enough for both billing days, because a loan never charged is caught up from
        // its loan date.
        ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
        // The key fields are filled on a cleared record, and the row found stays current in the
        // caller's handle, ready for put().
        loans.clear();
        loans.rec.CLIENT_ID = "WRK0000001";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    }

    void addWorkedLoan(const std::string& client = "WRK0000001") {
        addInterestClient(client);
        BookLoan b;
        b.client = client;
        b.loanDate = ymd(2017, 5, 10);
        addBookLoan(b);
        addPayment(client, ymd(2017, 6, 1), 500);
    }

    RunResult run(DayNumber date, const RunSettings& settings = monthlyRun()) {
        ScriptedPrompter yes;
        // Answers Yes in advance, for the question asked when the month has already been run.
        yes.answer(1);
        // EXPECT is used because ASSERT cannot return from a function with a result; the run goes
        // ahead even if this fails, and callers check the failure in the RunResult themselves.
        EXPECT_TRUE(startRun(*db, yes, date).isDone());
        NullProgress progress;
        return runInterest(*db, session, settings, date, progress);
    }

    rec::LOANS loanOf(const std::string& client, int loanNo = 1) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        loans.rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        return loans.rec;
    }

    // "dd/mm/yyyy Type amount" of the client's statement charges in key order.
    std::vector<std::string> chargesOf(const std::string& client) {
        std::vector<std::string> out;
        // Rows are picked by client alone, so charges of the client's other loan numbers and loan
        // types are listed too.
        for (const auto& c : allRows<rec::CSTAT>()) {
            if (!(c.CLIENT_ID == client)) continue;
            auto ymdv = calendarDate(c.ZDATE);
            char text[80];
            std::snprintf(text, sizeof text, "%02u/%02u/%04d %s %.2f", unsigned(ymdv.day()), unsigned(ymdv.month()),
                          int(ymdv.year()), std::string(c.TYPE.view()).c_str(), c.DEBIT);
            out.push_back(text);
        }
        return out;
    }

    // Loan totals as "INTCALC INSCALC OPTINSCALC REMTERM dd/mm/yyyy".
    std::string totalsOf(const std::string& client) {
        auto l = loanOf(client);
        char text[120];
        auto d = calendarDate(l.INTCALCDATE);
        // Two billing days on the worked loan give "69.34 20.00 8.00 1 16/06/2017": insurance 2 x
        // 10.00, optional insurance 2 x 4.00, and 3 - 2 = 1 month left.
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %d %02u/%02u/%04d", l.INTCALC, l.INSCALC, l.OPTINSCALC,
                      l.REMTERM, unsigned(d.day()), unsigned(d.month()), int(d.year()));
        return text;
    }
};

}  // namespace tova::accounts::testing
