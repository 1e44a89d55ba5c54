/*
 * Queues what the credit bureau is told about a payment: an optional loan closure, the account
 * record and the payment registration. queuePaymentRecords sets the order, and the closure goes
 * first because it may change the client row that the later rows read. Each row is started with a
 * date and the session's clock, filled, and added through bureau::addQueueRow with the session's
 * stamps. The first failure ends the work and goes back with a file name; nothing here removes
 * rows already queued, so the caller's transaction has to cover the whole call.
 */
#include "accounts/payment_bureau.h"

#include <algorithm>
#include <cmath>

#include "accounts/loan_account.h"
#include "bureau/bureau_codes.h"
#include "bureau/loan_registration.h"
#include "bureau/queue_rows.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

std::int32_t wholeRand(double amount) { return static_cast<std::int32_t>(roundRand(amount)); }

// The closure row of a closing payment, and the clearing of the client's NLR numbers when
// they are the closed loan's (the client row is written and `f.client` follows it).
store::Status closeLoanRecords(store::Database& db, Session& session, PaymentBureauFacts& f, bool medium,
                               std::string& failedFile) {
    const auto& t = f.payment;
    const auto& l = f.loan;
    auto& cli = f.client;
    if (auto st = queueLoanClosure(db, session, l, t.ZDATE, "C"); !st) {
        // Named by hand, as queueLoanClosure returns only a status and its File object is local to
        // it.
        failedFile = "C5NLR_LC";
        return st;
    }
    // The client's NLR numbers are cleared only when they are this loan's.
    const bool ours = medium ? cli.MT_MFRC_REG == l.MFRC_REG : cli.ST_MFRC_REG == l.MFRC_REG;
    // If the client row holds the number of another loan, closing this one leaves the row
    // untouched. The loan type picks which pair of numbers is compared and cleared.
    if (ours) {
        // The row is read again so that the put changes the stored record, not the caller's copy
        // of it.
        store::File<rec::CLIENT> clients(db);
        clients.clear();
        clients.rec.CLIENT_ID = cli.CLIENT_ID.view();
        if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st) {
            failedFile = clients.label();
            return st;
        }
        // A medium-term closure clears two numbers; the other branch also resets the two
        // short-term dates.
        if (medium) {
            clients.rec.MT_MFRC_REG = "";
            clients.rec.MT_NLR_REG = "";
        } else {
            clients.rec.ST_DATE = 0;
            clients.rec.ST_MFRC_DATE = 0;
            clients.rec.ST_NLR_REG = "";
            clients.rec.ST_MFRC_REG = "";
        }
        if (auto st = clients.put(); !st) {
            failedFile = clients.label();
            return st;
        }
        // Hands the cleared row back through the reference in the facts, so the account record and
        // the caller see what was stored.
        cli = clients.rec;
    }
    return store::Status::success();
}

// The full account record of the paid loan, as it stands after the payment: a written-off
// loan's charge totals as they stood before its write-off and what it owes after the payment.
void fillAccountRecord(rec::C5NLR_BB& b, const PaymentBureauFacts& f, bool medium) {
    const auto& t = f.payment;
    const auto& l = f.loan;
    const auto& cli = f.client;
    // ZTITLE decides which identity field is used: blank or "N" puts ID_NUMBER in IDENTITY_NUMBER,
    // any other value puts it in NON_SA_IDENTITY_NUMBER, and the other field stays blank.
    // ACCOUNT_NO receives the ID number in both cases.
    const bool foreign = !(cli.ZTITLE.blank() || cli.ZTITLE == "N");
    b.IDENTITY_NUMBER = foreign ? "" : cli.ID_NUMBER.view();
    b.NON_SA_IDENTITY_NUMBER = foreign ? cli.ID_NUMBER.view() : "";
    b.GENDER = cli.GENDER.view().substr(0, 1);
    b.DATE_OF_BIRTH = bureau::createdDate(cli.ZDOB);
    b.BRANCH_CODE = f.branchCode;
    b.ACCOUNT_NO = cli.ID_NUMBER.view();
    b.SUB_ACCOUNT_NO = f.subAccount.substr(0, 4);
    b.SURNAME = cli.SURNAME.view();
    b.TITLE = "";
    b.FORENAME1 = bureau::orDefault(cli.FIRSTNAME.view(), bureau::kFirstNameStandIn);
    b.FORENAME2 = cli.MIDDLENAME.view();
    b.RESIDENTIAL_ADDRESS_LINE_1 = bureau::orDefault(cli.H_ADDR1.view(), "XX");
    b.RESIDENTIAL_ADDRESS_LINE_2 = bureau::orDefault(cli.H_ADDR2.view(), "XX");
    b.RESIDENTIAL_ADDRESS_LINE_3 = cli.H_ADDR3.view();
    b.RESIDENTIAL_ADDRESS_POSTAL_CODE = bureau::postCode(cli.H_CODE);
    b.OWNER_TENANT = cli.OWN_HOUSE == 1 ? "O" : "T";
    b.POSTAL_ADDRESS_LINE_1 = bureau::orDefault(cli.P_ADDR1.view(), "YY");
    b.POSTAL_ADDRESS_LINE_2 = bureau::orDefault(cli.P_ADDR2.view(), "YY");
    b.POSTAL_ADDRESS_LINE_3 = cli.P_ADDR3.view();
    b.POSTAL_ADDRESS_POST_CODE = bureau::postCode(cli.P_CODE);
    b.LOAN_TYPE = medium ? "2" : "1";
    b.DATE_ACCOUNT_OPENED = bureau::createdDate(l.LOAN_DATE);
    b.DATE_LAST_PAYMENT = bureau::createdDate(t.ZDATE);
    b.LOAN_AMOUNT = wholeRand(l.LOAN_GRANTED);
    b.OPENING_BALANCE_INDICATOR = "O";
    // Balance, repayable, interest and charge of credit all come from this one call, so they rest
    // on the same basis whether or not the loan was written off. They are in cents and are
    // converted to rand before rounding.
    const bureau::AccountFigures figures = bureau::accountFigures(l, f.writtenOff);
    b.CURRENT_BALANCE = wholeRand(fromCents(figures.balance));
    b.CURRENT_BALANCE_INDICATOR = "D";
    b.BALANCE_OVERDUE = 0;
    b.BALANCE_OVERDUE_INDICATOR = "D";
    // Already whole rand in the facts, so it is not rounded again.
    b.MONTHLY_INSTALMENT = f.monthlyInstalment;
    b.LOAD_INDICATOR = "P";
    b.MONTHS_IN_ARREARS = 0;
    // A short-term loan always reports 1. Any other type takes its period from WRITEOFF_AMOUNT
    // with the fraction dropped, so 12.0 is sent as 12.
    b.REPAYMENT_PERIOD = l.LOAN_TYPE == kShortTerm ? 1 : static_cast<std::int16_t>(std::trunc(l.WRITEOFF_AMOUNT));
    // Status code and date go together: both are filled for a closing payment and both are blank
    // otherwise.
    b.STATUS_CODE = f.closing ? "C" : "";
    b.STATUS_DATE = f.closing ? bureau::createdDate(t.ZDATE) : "";
    b.HOME_TEL_CELL_NO = cli.PHONE_HOME.view();
    b.WORK_TEL_CELL_NO = cli.PHONE_WORK.view();
    b.EMPLOYER_NAME = cli.EMPLOYER.view().substr(0, 20);
    b.END_USE_CODE = bureau::purposeCode(l.PURPOSE.view());
    b.TOTAL_AMOUNT_REPAYABLE = wholeRand(fromCents(figures.repayable));
    b.INTEREST_RATE_TYPE = "F";
    // The rate is cut, not rounded: 27.5 is sent as 27.
    b.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = static_cast<std::int32_t>(std::trunc(l.INTEREST_RATE));
    b.RAND_VALUE_INTEREST_CHARGE = wholeRand(fromCents(figures.interest));
    b.RAND_VALUE_TOT_CHARGE_CREDIT = wholeRand(fromCents(figures.chargeOfCredit));
    b.EMPLOYEMET_TYPE = "F";
    b.EMPLOYEE_NO = cli.EMPNUMBER.view().substr(0, 10);
    // Copies the figure set above, so CURRENT_BALANCE must be assigned before this line.
    b.SETTLEMENT_AMOUNT = b.CURRENT_BALANCE;
    b.NLR_ENQ_REF_NO = l.NLR_REG.view();
    b.SALARY_FREQUENCY = bureau::salaryFrequencyCode(cli.SALARY_FREQUENCY.view());
    // Read from the loan, because on a closing payment the client's own registration numbers may
    // already have been cleared.
    b.NLR_LOAN_REG_NO = l.MFRC_REG.view();
    b.CLIENT_ID = l.CLIENT_ID.view();
    b.LOAN_TYPE1 = l.LOAN_TYPE.view();
    b.LOAN_NO = l.LOAN_NO;
}

}  // namespace

bureau::WrittenOffOf writtenOffForBureauOn(store::Database& db) {
    // The returned function holds a reference to the database and must not be called after that
    // database is gone.
    return [&db](const rec::LOANS& loan, std::optional<bureau::WrittenOffLoan>& writtenOff) {
        return writtenOffFigures(db, loan, writtenOff);
    };
}

store::Status queueLoanClosure(store::Database& db, Session& session, const rec::LOANS& loan, DayNumber created,
                               std::string_view closeCode) {
    store::File<rec::C5NLR_LC> closures(db);
    // The row's date is the one passed in, while its time is the session's current clock. A caller
    // can therefore queue a closure for a day other than today.
    bureau::startRow(closures.rec, created, session.clock());
    auto& c = closures.rec;
    c.NLR_LOAN_REG_NO = loan.MFRC_REG.view().substr(0, 14);
    c.NLR_LOAN_CLOSE_CODE = closeCode;
    c.CLIENT_ID = loan.CLIENT_ID.view();
    c.LOAN_TYPE = loan.LOAN_TYPE.view();
    c.LOAN_NO = loan.LOAN_NO;
    return bureau::addQueueRow(closures, *session.stamps);
}

store::Status queuePaymentRegistration(store::Database& db, Session& session, const rec::CLIENT& client,
                                       std::string_view clientId, int loanNo, std::string_view loanType,
                                       DayNumber date, std::int32_t rand, bool closing) {
    store::File<rec::C5REG_PA> regs(db);
    bureau::startRow(regs.rec, date, session.clock());
    auto& r = regs.rec;
    r.IDENTITY_NUMBER = client.ID_NUMBER.view();
    r.PAYMENT_DATE = bureau::createdDate(date);
    r.PAYMENT_AMOUNT = rand;
    r.PAYMENT_TYPE = closing ? "F" : "P";
    // One reference serves both fields: the loan reference goes out as it is, and the payment
    // reference is the same text with "P" in front.
    const std::string loanRef = bureau::loanReference(clientId, loanType, loanNo);
    r.PAYMENT_REF_NO = "P" + loanRef;
    r.LOAN_REF_NO = loanRef;
    return bureau::addQueueRow(regs, *session.stamps);
}

store::Status queuePaymentRecords(store::Database& db, Session& session, PaymentBureauFacts& f,
                                  std::string& failedFile) {
    const auto& t = f.payment;
    const auto& l = f.loan;
    auto& cli = f.client;
    // The loan's own type, not the session's current loan: the rows describe the loan paid.
    const bool medium = l.LOAN_TYPE == "Med Term";

    // Runs before the account record is filled. A failure here returns at once, so neither the
    // account record nor the registration is queued.
    if (f.closing) {
        if (auto st = closeLoanRecords(db, session, f, medium, failedFile); !st) return st;
    }

    store::File<rec::C5NLR_BB> accounts(db);
    bureau::startRow(accounts.rec, t.ZDATE, session.clock());
    fillAccountRecord(accounts.rec, f, medium);
    if (auto st = bureau::addQueueRow(accounts, *session.stamps); !st) {
        failedFile = accounts.label();
        return st;
    }

    // Rounding to cents first removes floating-point noise, and the cents are then dropped: 149.99
    // registers as 149, while 150.00 held as 149.9999999 still registers as 150. The account
    // record's amounts go through wholeRand instead, so the two need not match to the rand.
    const auto rand = static_cast<std::int32_t>(std::trunc(roundCents(t.CREDIT)));
    // Client and loan number come from the payment row, but the type comes from the loan, as does
    // the medium-term test above.
    if (auto st = queuePaymentRegistration(db, session, cli, t.CLIENT_ID.view(), t.LOAN_NO, l.LOAN_TYPE.view(), t.ZDATE,
                                           rand, f.closing);
        !st) {
        failedFile = "C5REG_PA";
        return st;
    }
    return store::Status::success();
}

}  // namespace tova::accounts
