/*
 * Posts one part payment to a loan as a single unit of database writes, driven from start to end
 * by post(). The checks on the loan come first, then the updates to existing rows, then the new
 * rows, and the settings file last. One ledger record is filled step by step and feeds the paid
 * copy and both bureau records, so it must be complete before they are built. The two fill
 * functions read the client through a statement that post() has left standing on its row.
 */
#pragma once
// A part payment posted by a plain program, the same rows read and written as the store's
// posting in one write transaction entered through the folder's writer queue: the loan (the
// columns the posting needs) checked against what the form saw and its repaid total moved on,
// the configuration's VAT rate, the client's funeral policy, the loan's instalments (only the
// ones the payment reaches are written), the payment's stamp passed beyond those the branch's
// ledger and paid copies hold, the paid copy, the client, the bureau log-in, the bureau's
// account and payment rows and the ledger row; then Money.ini. The payment's split, the laying
// of it on the instalments and the bureau rows' head are the project's own arithmetic; the
// plain program covers the part payment of a live loan, the one the bench posts.
#include <cmath>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/payment_posting.h"
#include "accounts/payment_split.h"
#include "bureau/bureau_codes.h"
#include "bureau/queue_rows.h"
#include "core/session.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "origination/schedule_laying.h"
#include "plain_db.h"
#include "plain_sqlite.h"
#include "platform/profile_file.h"

namespace tova::bench::plain {

// Keeps its statements prepared between payments and rebinds them on each call. The statements and
// the two work vectors are shared by every call, so one object can serve only one posting at a
// time. The database, session and settings file are held by reference and must outlive it.
class PaymentPosting {
public:
    // Columns are read back by position in post() and fillAccount(), so a change to a select list
    // here must be matched by the indexes there.
    PaymentPosting(Db& db, Session& s, ProfileFile& money)
        : db_(db), s_(s), money_(money),
          loan_(db, "SELECT _rid,AMOUNT_REPAID,STATUS,WRITEOFF_AMOUNT,OPT_INS,INSURANCE_AMOUNT,VAT,INTEREST_AMOUNT,"
                    "DIVERSE_COSTS,HAND_FEE,INIT_FEE,MTH_FEE,LOAN_GRANTED,LOAN_DATE,INTEREST_RATE,PURPOSE,NLR_REG,"
                    "MFRC_REG FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE='Short Term'"),
          vatRate_(db, "SELECT VATRATE FROM CONFIG ORDER BY _rid LIMIT 1"),
          repaid_(db, "UPDATE LOANS SET DATE_REPAID=?2,AMOUNT_REPAID=?3,SENT=0,_ver=_ver+1 WHERE _rid=?1"),
          policy_(db, "SELECT _rid,LOAN_NO FROM UNITY WHERE CLIENT_ID=?1"),
          policyPaid_(db, "UPDATE UNITY SET XACTIVE=1,DATEPAID=?2,_ver=_ver+1 WHERE _rid=?1"),
          instalments_(db, "SELECT _rid,AMOUNT,RECEIVED FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                           "AND LOAN_TYPE='Short Term' ORDER BY _rid"),
          received_(db, "UPDATE SCHEDULE SET RECEIVED=?2,PAID_DATE=?3,SENT=0,_ver=_ver+1 WHERE _rid=?1"),
          ledgerStamp_(db, stampSql("TRANSACT")),
          paidStamp_(db, stampSql("PAID")),
          accountStamp_(db, stampSql("C5NLR_BB")),
          client_(db, "SELECT ZTITLE,ID_NUMBER,GENDER,ZDOB,SURNAME,FIRSTNAME,MIDDLENAME,H_ADDR1,H_ADDR2,H_ADDR3,"
                      "H_CODE,OWN_HOUSE,P_ADDR1,P_ADDR2,P_ADDR3,P_CODE,PHONE_HOME,PHONE_WORK,EMPLOYER,EMPNUMBER,"
                      "SALARY_FREQUENCY FROM CLIENT WHERE CLIENT_ID=?1"),
          login_(db, "SELECT BNCHCODE,PIN FROM MLCB ORDER BY _rid LIMIT 1"),
          addPaid_(db, insertSql(rec::PAID::def())),
          addAccount_(db, insertSql(rec::C5NLR_BB::def())),
          addRegistration_(db, insertSql(rec::C5REG_PA::def())),
          addLedger_(db, insertSql(rec::TRANSACT::def())) {}

    // Posts the form's row: `figures` and what the form saw of the loan as it opened.
    void post(rec::TRANSACT t, const accounts::LoanFigures& figures, double repaidSeen, const std::string& statusSeen,
              const std::string& contractPrint) {
        // Money is compared and added in whole cents, so that binary fractions cannot creep into
        // the totals.
        const std::int64_t credit = cents(t.CREDIT);
        WriterBatch frame(db_, 1);
        frame.beginUnit();
        rec::LOANS loan;
        loan.CLIENT_ID = s_.CLIENT_ID;
        loan.LOAN_NO = static_cast<std::int16_t>(s_.LOAN_NO);
        loan.LOAN_TYPE = "Short Term";
        // Zero stands for "no such loan" until a row is found.
        std::int64_t loanRid = 0;
        if (loan_.bind(1, std::string_view(s_.CLIENT_ID)).bind(2, s_.LOAN_NO).step()) {
            loanRid = loan_.i(0);
            loan.AMOUNT_REPAID = loan_.d(1);
            loan.STATUS = loan_.t(2);
            loan.WRITEOFF_AMOUNT = loan_.d(3);
            loan.OPT_INS = loan_.d(4);
            loan.INSURANCE_AMOUNT = loan_.d(5);
            loan.VAT = loan_.d(6);
            loan.INTEREST_AMOUNT = loan_.d(7);
            loan.DIVERSE_COSTS = loan_.d(8);
            loan.HAND_FEE = loan_.d(9);
            loan.INIT_FEE = loan_.d(10);
            loan.MTH_FEE = loan_.d(11);
            loan.LOAN_GRANTED = loan_.d(12);
            loan.LOAN_DATE = static_cast<DayNumber>(loan_.i(13));
            loan.INTEREST_RATE = loan_.d(14);
            loan.PURPOSE = loan_.t(15);
            loan.NLR_REG = loan_.t(16);
            loan.MFRC_REG = loan_.t(17);
            // The values are copied into the record before the reset, because a column can be read
            // only while its row is current.
            loan_.reset();
        }
        // Comparing cents lets two doubles that differ by less than a cent's rounding pass as
        // equal. If the form saw 300.10 repaid and the row now holds 450.15, the posting stops
        // before anything is written.
        if (loanRid == 0 || cents(loan.AMOUNT_REPAID) != cents(repaidSeen) || !(loan.STATUS == statusSeen))
            db_.fail("the loan changed since the form opened");
        // A payment that closes the loan would need more than is done here: the update below
        // writes the date and the repaid total but leaves STATUS alone.
        if (accounts::isWriteOffCode(loan.STATUS.view()) || accounts::closesLoan(credit, figures))
            db_.fail("the plain posting covers part payments of a live loan only");
        // With no configuration row the rate stays zero and the posting goes on.
        double vatRate = 0;
        if (vatRate_.step()) {
            vatRate = vatRate_.d(0);
            vatRate_.reset();
        }
        // The split must come before the repaid total is moved on, as it is worked out from the
        // loan as it stood before this payment.
        accounts::setPaymentParts(t, accounts::splitPayment(credit, loan, figures.outstanding, vatRate));

        // With 300.10 repaid and a credit of 150.05 this is 30010 + 15005 = 45015 cents, or
        // 450.15. The record in memory is changed as well as the row, because fillAccount() takes
        // the new balance from it.
        loan.AMOUNT_REPAID = fromCents(cents(loan.AMOUNT_REPAID) + credit);
        repaid_.bind(1, loanRid).bind(2, static_cast<std::int64_t>(s_.END_DATE)).bind(3, loan.AMOUNT_REPAID).run();

        // The funeral policy of this loan stays active while it is paid.
        if (policy_.bind(1, std::string_view(s_.CLIENT_ID)).step()) {
            // The row's values are taken before the reset ends it. A policy tied to another of the
            // client's loans is left as it is.
            const std::int64_t rid = policy_.i(0);
            const bool ours = policy_.i(1) == s_.LOAN_NO;
            policy_.reset();
            if (ours) policyPaid_.bind(1, rid).bind(2, static_cast<std::int64_t>(s_.END_DATE)).run();
        }

        // The instalments the payment reaches.
        rows_.clear();
        ids_.clear();
        instalments_.bind(1, std::string_view(s_.CLIENT_ID)).bind(2, s_.LOAN_NO);
        // All instalments are read before any is written, so the updates do not change the table
        // under a running select.
        while (instalments_.step()) {
            ids_.push_back(instalments_.i(0));
            rows_.push_back({instalments_.d(1), instalments_.d(2)});
        }
        origination::layPayment(rows_, t.CREDIT);
        // An instalment that was not touched gets no update, so its version and SENT mark stay as
        // they were.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].touched)
                received_.bind(1, ids_[i]).bind(2, rows_[i].received).bind(3, static_cast<std::int64_t>(s_.END_DATE)).run();

        // A blank remark becomes, for client AB12 and loan 3, "AB12 - 3".
        if (t.REMARKS.blank()) t.REMARKS = std::string(clip(s_.CLIENT_ID)) + " - " + std::to_string(s_.LOAN_NO);
        t.X_DATE = s_.END_DATE;
        t.X_TIME = s_.clock();
        t.X_ID = s_.LOGPROG.substr(0, 10);
        t.SENT = 0;
        // The day comes from the payment's own date and only the clock from the session, so the
        // stamp may land among those already held for that day.
        ZuniqueStamp stamp{t.ZDATE, s_.stamps->nextStamp().clock};
        // Both files are searched because the same stamp goes into the ledger row and, through the
        // copy by name, into the paid row.
        passStamps({&ledgerStamp_, &paidStamp_}, t.BRANCH_ID.view(), stamp);
        t.ZUNIQUE = stamp.text().substr(0, 14);

        rec::PAID paid{};
        // The copy is made only now, when the split, remark, session fields and stamp are all in
        // the ledger record; anything set later would be missing from the paid row.
        dict::copyByName(rec::TRANSACT::def(), &t, rec::PAID::def(), &paid);
        add(addPaid_, rec::PAID::def(), &paid);

        rec::C5NLR_BB account;
        rec::C5REG_PA registration;
        // The statement is left on its row on purpose: fillAccount() and fillRegistration() both
        // read from it, and it may be reset only after the second of them.
        if (!client_.bind(1, std::string_view(s_.CLIENT_ID)).step()) db_.fail("no client");
        std::string branchCode;
        // With no log-in row the branch code stays empty and the posting continues.
        if (login_.step()) {
            branchCode = login_.t(0);
            if (!login_.t(1).empty()) db_.fail("the plain posting reads no sealed bureau password");
            login_.reset();
        }
        fillAccount(account, t, loan, branchCode);
        fillRegistration(registration, t);
        client_.reset();
        // The account row takes a fresh stamp, day included, instead of sharing the ledger's. Its
        // file is searched without a branch.
        ZuniqueStamp accountStamp = s_.stamps->nextStamp();
        passStamps({&accountStamp_}, {}, accountStamp);
        account.ZUNIQUE = accountStamp.text();
        add(addAccount_, rec::C5NLR_BB::def(), &account);
        add(addRegistration_, rec::C5REG_PA::def(), &registration);
        add(addLedger_, rec::TRANSACT::def(), &t);
        // The settings are written only after the unit is finished, so a posting stopped earlier
        // leaves them unchanged. Their results are dropped: a setting that cannot be written does
        // not undo the payment.
        frame.finish();

        (void)money_.set("Contract", "Print", contractPrint);
        (void)money_.set("HowRepay", "Source", t.ACCOUNT.view());
        (void)money_.set("BankName", "Source", s_.EMP_NAME);
        (void)money_.set("BankAcc", "Source", "");
    }

private:
    // One mark for each field, so three fields give "?,?,?". The column list and the binding in
    // add() must follow the same field order.
    static std::string insertSql(const dict::FileDef& def) {
        std::string marks;
        for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
        return "INSERT INTO " + def.label + "(" + columns(def) + ") VALUES(" + marks + ")";
    }
    // The highest stamp of a day, of one width, in the range [?2, ?3]: the branch's (?1) in a
    // file whose stamp key holds the branch.
    static std::string stampSql(const char* table) {
        // Without the branch test ?1 does not appear in the text, yet the other parameters keep
        // their numbers, and SQLite still accepts a value bound to 1. The caller can therefore
        // bind all files alike.
        const bool branch = std::string_view(table) != "C5NLR_BB";
        // Stamps are compared as text, where "9" sorts above "10". Holding the length fixed makes
        // text order agree with number order.
        return std::string("SELECT ZUNIQUE FROM ") + table + " WHERE " + (branch ? "BRANCH_ID=?1 AND " : "") +
               "ZUNIQUE>=?2 AND ZUNIQUE<=?3 AND length(ZUNIQUE)=?4 ORDER BY ZUNIQUE DESC LIMIT 1";
    }

    // The record arrives as an untyped pointer, so the definition passed with it must be that of
    // its real type.
    void add(Query& insert, const dict::FileDef& def, const void* record) {
        bindAll(insert.raw(), def, record);
        insert.run();
    }

    // Moves the stamp past every stamp of its day and width the files hold (one look at the
    // highest per file, round again while a file moves it).
    void passStamps(std::initializer_list<Query*> files, std::string_view branch, ZuniqueStamp& stamp) {
        // A later file may push the stamp onto one that an earlier file holds, so the files are
        // gone through again until a whole round leaves it unchanged. A single file needs no
        // second round.
        for (;;) {
            const ZuniqueStamp before = stamp;
            for (Query* q : files) {
                const std::string day = std::to_string(stamp.day);
                for (;;) {
                    const std::string low = stamp.text();
                    // The top of the range is the day followed by nines to the same width: for day
                    // 80000 and stamp "800004512" it is "800009999".
                    const std::string high = day + std::string(low.size() - day.size(), '9');
                    std::string highest;
                    q->bind(1, branch).bind(2, std::string_view(low)).bind(3, std::string_view(high)).bind(
                        4, static_cast<std::int64_t>(low.size()));
                    if (q->step()) {
                        highest = q->t(0);
                        q->reset();
                    }
                    // Nothing at or above the stamp in this width, so it is already free in this
                    // file.
                    if (highest.empty()) break;
                    // The day's digits are cut off and the clock goes one past the highest:
                    // "800004519" gives 4519 + 1 = 4520.
                    stamp.clock = static_cast<ClockCount>(std::stoll(highest.substr(day.size())) + 1);
                    // At the same width nothing higher can be left. If the clock gained a digit,
                    // as from 9999 to 10000, stamps of the new width have not been looked at yet
                    // and the query runs again.
                    if (stamp.text().size() <= low.size()) break;
                }
            }
            if (stamp == before || files.size() == 1) return;
        }
    }

    // The match is exact, letter case included; any other purpose gives an empty code.
    static std::string endUseCode(std::string_view purpose) {
        if (purpose == "Business" || purpose == "Goods") return "F";
        if (purpose == "Housing") return "H";
        if (purpose == "Education") return "S";
        if (purpose == "Consumption" || purpose == "Other") return "O";
        return "";
    }

    // The bureau's full account record of the loan after the payment (the client row in hand).
    void fillAccount(rec::C5NLR_BB& b, const rec::TRANSACT& t, const rec::LOANS& l, const std::string& branchCode) {
        auto wholeRand = [](double v) { return static_cast<std::int32_t>(roundRand(v)); };
        Query& c = client_;
        bureau::startRow(b, t.ZDATE, s_.clock());
        const auto title = c.t(0);
        // The title column serves as a marker here: empty or "N" puts the ID number in the South
        // African field, anything else in the other one. The account number takes it in both
        // cases.
        const bool foreign = !(title.empty() || title == "N");
        b.IDENTITY_NUMBER = foreign ? "" : c.t(1);
        b.NON_SA_IDENTITY_NUMBER = foreign ? c.t(1) : "";
        b.GENDER = c.t(2).substr(0, 1);
        b.DATE_OF_BIRTH = bureau::createdDate(static_cast<DayNumber>(c.i(3)));
        b.BRANCH_CODE = branchCode;
        b.ACCOUNT_NO = c.t(1);
        b.SUB_ACCOUNT_NO = "";
        b.SURNAME = c.t(4);
        b.TITLE = "";
        b.FORENAME1 = bureau::orDefault(c.t(5), "Abc");
        b.FORENAME2 = c.t(6);
        b.RESIDENTIAL_ADDRESS_LINE_1 = bureau::orDefault(c.t(7), "XX");
        b.RESIDENTIAL_ADDRESS_LINE_2 = bureau::orDefault(c.t(8), "XX");
        b.RESIDENTIAL_ADDRESS_LINE_3 = c.t(9);
        b.RESIDENTIAL_ADDRESS_POSTAL_CODE = bureau::postCode(static_cast<std::int16_t>(c.i(10)));
        // Only a stored 1 counts as owner; every other value is sent as tenant.
        b.OWNER_TENANT = c.i(11) == 1 ? "O" : "T";
        b.POSTAL_ADDRESS_LINE_1 = bureau::orDefault(c.t(12), "YY");
        b.POSTAL_ADDRESS_LINE_2 = bureau::orDefault(c.t(13), "YY");
        b.POSTAL_ADDRESS_LINE_3 = c.t(14);
        b.POSTAL_ADDRESS_POST_CODE = bureau::postCode(static_cast<std::int16_t>(c.i(15)));
        b.LOAN_TYPE = "1";
        b.DATE_ACCOUNT_OPENED = bureau::createdDate(l.LOAN_DATE);
        b.DATE_LAST_PAYMENT = bureau::createdDate(t.ZDATE);
        b.LOAN_AMOUNT = wholeRand(l.LOAN_GRANTED);
        b.OPENING_BALANCE_INDICATOR = "O";
        // The repaid total already includes this payment. A loan of 1000 with 350 of charges and
        // 450.15 repaid leaves 899.85; an overpaid loan is held at zero.
        const double balance = std::max(0.0, roundCents(l.LOAN_GRANTED + l.INTEREST_AMOUNT + l.INIT_FEE +
                                                        l.INSURANCE_AMOUNT + l.MTH_FEE + l.DIVERSE_COSTS + l.VAT -
                                                        l.AMOUNT_REPAID));
        b.CURRENT_BALANCE = wholeRand(balance);
        b.CURRENT_BALANCE_INDICATOR = "D";
        b.BALANCE_OVERDUE = 0;
        b.BALANCE_OVERDUE_INDICATOR = "D";
        b.MONTHLY_INSTALMENT = 0;
        b.LOAD_INDICATOR = "P";
        b.MONTHS_IN_ARREARS = 0;
        b.REPAYMENT_PERIOD = 1;
        b.STATUS_CODE = "";
        b.STATUS_DATE = "";
        b.HOME_TEL_CELL_NO = c.t(16);
        b.WORK_TEL_CELL_NO = c.t(17);
        b.EMPLOYER_NAME = c.t(18).substr(0, 20);
        b.END_USE_CODE = endUseCode(l.PURPOSE.view());
        // The same sum as the balance but without the repayments, so it does not move as the loan
        // is paid: 1350 in that example.
        b.TOTAL_AMOUNT_REPAYABLE = wholeRand(l.LOAN_GRANTED + l.INTEREST_AMOUNT + l.DIVERSE_COSTS + l.INIT_FEE +
                                             l.INSURANCE_AMOUNT + l.MTH_FEE + l.VAT);
        b.INTEREST_RATE_TYPE = "F";
        // The fraction is dropped, not rounded: 27.5 is sent as 27.
        b.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = static_cast<std::int32_t>(std::trunc(l.INTEREST_RATE));
        b.RAND_VALUE_INTEREST_CHARGE = wholeRand(l.INTEREST_AMOUNT);
        // The charges alone, without the amount granted: 350 in that example.
        b.RAND_VALUE_TOT_CHARGE_CREDIT =
            wholeRand(l.INIT_FEE + l.MTH_FEE + l.VAT + l.INSURANCE_AMOUNT + l.INTEREST_AMOUNT + l.DIVERSE_COSTS);
        b.EMPLOYEMET_TYPE = "F";
        b.EMPLOYEE_NO = c.t(19).substr(0, 10);
        b.SETTLEMENT_AMOUNT = wholeRand(balance);
        // The pairing is not evident from the names: NLR_REG fills the enquiry reference, while
        // MFRC_REG fills the loan registration number below.
        b.NLR_ENQ_REF_NO = l.NLR_REG.view();
        b.SALARY_FREQUENCY = bureau::salaryFrequencyCode(c.t(20));
        b.NLR_LOAN_REG_NO = l.MFRC_REG.view();
        b.CLIENT_ID = l.CLIENT_ID.view();
        b.LOAN_TYPE1 = l.LOAN_TYPE.view();
        b.LOAN_NO = l.LOAN_NO;
    }

    // The bureau's registration of the payment.
    void fillRegistration(rec::C5REG_PA& r, const rec::TRANSACT& t) {
        bureau::startRow(r, t.ZDATE, s_.clock());
        r.IDENTITY_NUMBER = client_.t(1);
        r.PAYMENT_DATE = bureau::createdDate(t.ZDATE);
        // Rounding to cents first keeps a credit held as 249.9999999 from being cut to 249. The
        // cents are then dropped, so 250.75 is sent as 250.
        r.PAYMENT_AMOUNT = static_cast<std::int32_t>(std::trunc(roundCents(t.CREDIT)));
        r.PAYMENT_TYPE = "P";
        // Client AB12 with loan 3 gives "AB12ST3", and the payment reference puts a "P" before it.
        const std::string loanRef = std::string(t.CLIENT_ID.view()) + "ST" + std::to_string(t.LOAN_NO);
        r.PAYMENT_REF_NO = "P" + loanRef;
        r.LOAN_REF_NO = loanRef;
    }

    Db& db_;
    Session& s_;
    ProfileFile& money_;
    Query loan_, vatRate_, repaid_, policy_, policyPaid_, instalments_, received_, ledgerStamp_, paidStamp_,
        accountStamp_, client_, login_, addPaid_, addAccount_, addRegistration_, addLedger_;
    // Two parallel lists: ids_[i] is the row id of rows_[i], so they must be cleared and filled
    // together and keep the same order. As members they reuse their memory from one posting to the
    // next.
    std::vector<origination::LaidInstalment> rows_;
    std::vector<std::int64_t> ids_;
};

}  // namespace tova::bench::plain
