/*
 * Turns the cash sale form into its stored rows. checkCashSale validates the entries, then
 * postCashSale runs writeCashSale inside a store transaction and repeats the whole run when the
 * user chooses to retry. The quotation row is added first, and the loan, both transactions and the
 * issue-time copy are built from it, so they agree on client, number, date and amounts.
 * cashSaleFees splits the amount paid, so granted amount, fee and VAT add up to it again. The
 * session supplies the client and sale number, and is changed only after the writes succeed.
 */
#include "origination/cash_sale.h"

#include <vector>

#include "dictionary/file_def.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/client_attributes.h"
#include "origination/holiday_calendar.h"
#include "origination/issued_loan_row.h"
#include "origination/layby_rows.h"
#include "origination/posting_frame.h"
#include "origination/quotation_posting.h"
#include "origination/row_stamp.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::origination {

// The VAT is worked from the fee already rounded to the cent, and the granted amount takes what is
// left, so rounding never unbalances the three. Example at 15%: price 1000, fee 115, deposit 200
// gives 915 paid, split into fee 100, VAT 15 and granted 800.
CashSaleFees cashSaleFees(const CashSale& sale, double vatRate) {
    CashSaleFees f;
    f.feeExcl = roundCents(sale.HAND_FEE / (vatRate + 100) * 100);
    f.vat = roundCents(f.feeExcl * vatRate / 100);
    f.granted = sale.amountPaid() - f.feeExcl - f.vat;
    return f;
}

// The deposit is set even when the read failed, from whatever rows were collected, so the status
// must be looked at before the amount is used.
store::Status depositAlreadyPaid(store::Database& db, const std::string& clientId, int saleNo, double& deposit) {
    std::vector<rec::TRANSACT> rows;
    auto st = liveLayByes(db, clientId, saleNo, kShortTerm, rows);
    deposit = sumCents(rows, [](const rec::TRANSACT& t) { return t.CREDIT; });
    return st;
}

// Stops at the first refusal, so the user sees one message at a time. An amount paid of exactly
// zero passes: the deposits may cover the whole price.
CashSaleField checkCashSale(const CashSale& sale, Prompter& prompter) {
    if (sale.DATE == 0) {
        prompter.inform("Date Error", "Please enter the Date", Icon::Stop);
        return CashSaleField::Date;
    }
    if (clip(sale.INVNO).empty()) {
        prompter.inform("Invoice No Error", "Please enter the Invoice number", Icon::Stop);
        return CashSaleField::InvoiceNo;
    }
    if (clip(sale.RECEIPT_NO).empty()) {
        prompter.inform("Receipt No Error", "Please enter the Receipt number", Icon::Stop);
        return CashSaleField::ReceiptNo;
    }
    // A zero fee is allowed but has to be confirmed: answer 1 (Yes) returns to the field, while
    // the default, No, goes on to the remaining checks.
    if (cents(sale.HAND_FEE) == 0 &&
        prompter.ask({"Handling Fee ZERO", "Handling Fee is ZERO. Do you want to edit the amount??", Icon::Question,
                      {"&Yes", "&No"}, 2}) == 1)
        return CashSaleField::HandFee;
    if (cents(sale.PURCHASE) == 0) {
        prompter.inform("Purchase Price Error", "Purchase price is ZERO. Please enter a purchase price!", Icon::Stop);
        return CashSaleField::Purchase;
    }
    // Money is never paid out through a sale: a discount or deposits above the price are
    // refused rather than booked as a negative payment.
    if (cents(sale.amountPaid()) < 0) {
        prompter.inform("Amount Paid Error",
                        "The Amount Paid cannot be negative.|Check the Discount and the Deposit already paid.",
                        Icon::Stop);
        return CashSaleField::Purchase;
    }
    return CashSaleField::None;
}

namespace {

using Failure = PostingFailure;

// Starts from an empty row, so fields not set here stay at their defaults. The discount gets no
// field of its own and shows only in the lower LOAN_GRANTED.
void fillCashSaleQuotation(rec::QLOANS& q, const CashSale& sale, const CashSaleFees& fees, const rec::CLIENT& c,
                   const Session& s, DayNumber expiry) {
    q = rec::QLOANS{};
    q.CLIENT_ID = s.CLIENT_ID;
    q.LOAN_NO = static_cast<std::int16_t>(s.NEW_LOAN_NO);
    q.LOAN_TYPE = kShortTerm;
    q.LOAN_DATE = q.REPAY_DATE = q.INTCALCDATE = sale.DATE;
    q.WRITEOFF_AMOUNT = 1.0;
    q.REMTERM = 1;
    q.NODAYS = 1;
    q.LOAN_GRANTED = fees.granted;
    q.BRANCH_ID = s.BRANCH_ID.substr(0, 4);
    takeClientFields(q, c, SaleFrequency::Monthly);
    q.VAT = fees.vat;
    q.HAND_FEE = fees.feeExcl;
    q.PURCHASE = sale.PURCHASE;
    q.DEPOSIT = sale.DEPOSIT;
    q.INVNO = sale.INVNO;
    q.SALES_DESCRIP = sale.SALES_DESCRIP;
    q.GRANTED = 1;
    // With GRANTED 1, this non-zero value keeps the row from matching the captured-sale rule
    // (TOPUP_NO 0 and EXPIRE_DATE 0), so it is not opened for change as one.
    q.TOPUP_NO = 1;
    q.LOANTYPE = "Short Term";
    q.EXPIRE_DATE = expiry;
    q.X_ID = s.LOGPROG.substr(0, 10);
    q.X_DATE = s.today();
    q.X_TIME = s.clock();
}

// The cash sale's own rows, its "Loan" row and its "Payment" row, before the caller sets the
// type, the amount paid and the receipt number: unlike an issued loan's "Loan" row
// (issued_loan_row.h) they carry the amount paid with the handling fee and its VAT inside,
// and of the components only the capital, the handling fee and the VAT.
void fillCashSaleRow(rec::TRANSACT& t, const rec::QLOANS& q, const Session& s, std::int64_t stamp) {
    // Clears whatever the previous row left in the shared buffer; without it the payment row would
    // also carry the debit of the loan row.
    t = rec::TRANSACT{};
    t.CLIENT_ID = q.CLIENT_ID.view();
    t.LOAN_NO = q.LOAN_NO;
    t.LOAN_TYPE = q.LOAN_TYPE.view();
    t.ZDATE = q.LOAN_DATE;
    t.CAPITAL = q.LOAN_GRANTED;
    t.VAT_AMOUNT = q.VAT;
    t.VAT = vatFlag(q.VAT);
    t.HAND_FEE = q.HAND_FEE;
    t.BRANCH_ID = q.BRANCH_ID.view();
    t.X_DATE = s.today();
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG.substr(0, 10);
    t.ZUNIQUE = stampText(stamp);
}

// Has to run inside a transaction: it returns false at the first failed step and leaves the rows
// already added for the caller's frame to take back.
bool writeCashSale(store::Database& db, const Session& s, const CashSale& sale, Failure& failure) {
    // The sale number is checked inside the frame: another station may have used it since
    // the window opened.
    int next = 0;
    if (auto st = readNextSaleNumber(db, s.CLIENT_ID, next); !st) {
        failure = {"QLOANS", st};
        return false;
    }
    // A next number above the session's means the session's is used up: with 5 in the session, 5
    // passes and 6 is refused.
    if (next > s.NEW_LOAN_NO) {
        failure.numberTaken = true;
        return false;
    }
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = s.CLIENT_ID;
    // A failed read stops the posting, but a client that is merely not found does not: the buffer
    // is cleared and the sale is booked with blank client fields.
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); st.failed()) {
        failure = {client.label(), st};
        return false;
    } else if (!st) {
        client.clear();
    }

    const CashSaleFees fees = cashSaleFees(sale, s.VAT_RATE);
    HolidayCalendar holidays(db);
    // Checked before the expiry date is worked out, because that date depends on a complete
    // holiday list.
    if (calendarFailed(holidays.status(), failure)) return false;
    store::File<rec::QLOANS> quotation(db);
    fillCashSaleQuotation(quotation.rec, sale, fees, client.rec, s, sale.DATE + quotationExpiryDays(sale.DATE, holidays.lookup()));
    // A duplicate key means the number was used after the check above, so it is reported as a
    // taken number and not as a file error.
    if (auto st = quotation.add(); !st) {
        failure = {quotation.label(), st, st.code == store::Err::DupKey};
        return false;
    }
    // The later rows are built from this copy of the quotation as it stands after the add.
    const rec::QLOANS q = quotation.rec;

    std::string file;
    // The helper names the file it failed on, so the error report points at the right one.
    if (auto st = takeOverLayByes(db, s, s.CLIENT_ID, s.NEW_LOAN_NO, kShortTerm, sale.DATE, file); !st) {
        failure = {file, st};
        return false;
    }

    store::File<rec::LOANS> loan(db);
    loan.rec = rec::LOANS{};
    // Copying by name also brings over quotation values that do not belong on a loan, such as
    // GRANTED 1 and the user and time stamp; the lines below reset them.
    dict::copyByName(rec::QLOANS::def(), &q, rec::LOANS::def(), &loan.rec);
    loan.rec.REMARKS = "";
    loan.rec.COMMENTS = "";
    loan.rec.GRANTED = 0;
    loan.rec.X_ID = "";
    loan.rec.X_DATE = 0;
    loan.rec.X_TIME = 0;
    loan.rec.FUND_SOURCE = "";
    loan.rec.SENT = 0;
    loan.rec.DEBTCOUN = 0;
    loan.rec.NLR_REG = "";
    loan.rec.MFRC_REG = "";
    // The sale is settled by its own payment: the stored amount repaid says so.
    loan.rec.AMOUNT_REPAID = sale.amountPaid();
    if (failed(loan, loan.add(), failure)) return false;

    store::File<rec::TRANSACT> transact(db);
    const std::string branch(q.BRANCH_ID.view());
    std::int64_t stamp = 0;
    // The stamp is fetched before the row is filled, since it goes into ZUNIQUE.
    if (failed(transact, nextFreeStamp(transact, branch, *s.stamps, stamp), failure))
        return false;
    fillCashSaleRow(transact.rec, q, s, stamp);
    transact.rec.TYPE = "Loan";
    transact.rec.DEBIT = sale.amountPaid();
    transact.rec.RECEIPT_NO = sale.INVNO;
    if (failed(transact, transact.add(), failure)) return false;
    // The loan row has used the first stamp, so the payment needs a fresh one. Its credit equals
    // the loan's debit, which brings the sale to zero: 915 against 915 in the example above.
    if (failed(transact, nextFreeStamp(transact, branch, *s.stamps, stamp), failure))
        return false;
    fillCashSaleRow(transact.rec, q, s, stamp);
    transact.rec.TYPE = "Payment";
    transact.rec.CREDIT = sale.amountPaid();
    transact.rec.RECEIPT_NO = sale.RECEIPT_NO.substr(0, 10);
    if (failed(transact, transact.add(), failure)) return false;

    store::File<rec::ORIGLOAN> copy(db);
    copy.rec = rec::ORIGLOAN{};
    // Taken from the quotation and not from the loan row, so the amount repaid set on the loan is
    // not carried into this copy.
    dict::copyByName(rec::QLOANS::def(), &q, rec::ORIGLOAN::def(), &copy.rec);
    copy.rec.REMARKS = "";
    copy.rec.COMMENTS = "";
    copy.rec.LOAN_APPLIED = 0;
    copy.rec.SENT = 0;
    return !failed(copy, copy.add(), failure);
}

}  // namespace

// Each attempt starts with a fresh Failure, so an earlier error cannot be mistaken for the current
// one.
core::Result<> postCashSale(store::Database& db, Session& session, Prompter& prompter, const CashSale& sale) {
    while (true) {
        Failure failure;
        if (writeInFrame(db, "QLOANS", failure, [&](Failure& f) { return writeCashSale(db, session, sale, f); })) break;
        // Not retried, because the session would still hold the same used number.
        if (failure.numberTaken) {
            prompter.inform("Sale Number Taken",
                            "Another workstation has just used sale number " + std::to_string(session.NEW_LOAN_NO) +
                                " for this client.|Nothing was saved: start the cash sale again.",
                            Icon::Stop);
            return core::Result<>::refused();
        }
        if (store::reportFileError(prompter, failure.file, failure.status)) continue;
        return core::Result<>::failed(failure.status);
    }
    // Reached only after a successful posting, so a refused or failed sale leaves the session as
    // it was.
    session.LOAN_NO = session.NEW_LOAN_NO;
    session.QUOTE_FLAG = 0;
    return core::Result<>::done();
}

}  // namespace tova::origination
