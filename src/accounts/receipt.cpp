#include "accounts/receipt.h"

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "origination/receipt_form.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "store/file.h"

namespace tova::accounts {

using origination::receiptLine;

std::string receiptMessage(const rec::LOANS& loan, const LoanLedger& ledger, int loanNo) {
    const std::int64_t balance = outstandingCents(loan, ledger);
    if (balance > 0 && cents(loan.INTEREST_EARLY) == 0)
        return "The Balance Owing on Loan No: " + std::to_string(loanNo) + " is R " +
               report_kit::formatAmount(amount(balance));
    return "Thank you for paying back Loan No: " + std::to_string(loanNo);
}

report::PageSet receiptPages(store::Database& db, const Session& session, const rec::TRANSACT& payment) {
    store::File<rec::CONFIG> config(db);
    config.clear();
    if (config.setFileOrder()) (void)config.next();
    // The client and loan are the payment's own, whichever the session names as current.
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = payment.CLIENT_ID.view();
    if (!clients.get(rec::CLIENT::Key::BY_CLIENT)) clients.clear();
    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = payment.CLIENT_ID.view();
    loans.rec.LOAN_NO = payment.LOAN_NO;
    loans.rec.LOAN_TYPE = payment.LOAN_TYPE.view();
    if (!loans.get(rec::LOANS::Key::BY_CLIENT)) loans.clear();
    const auto& con = config.rec;
    const auto& cli = clients.rec;
    const auto& loa = loans.rec;

    const bool settlement = payment.REMARKS == "Early Settlement Full" || payment.REMARKS == "Early Settlement Deducted";
    const double paid = settlement ? loa.AMOUNT_REPAID : payment.CREDIT;
    const std::string name =
        (std::string(cli.INITIALS.view()) + ", " + std::string(cli.SURNAME.view())).substr(0, 40);
    // Like the rows above, a loan whose rows cannot be read is printed with what was read:
    // no refund, no write-off.
    LoanLedger ledger;
    if (!readLoanLedger(db, loa, ledger)) ledger = {};
    const std::string message = receiptMessage(loa, ledger, payment.LOAN_NO).substr(0, 50);

    report::ReportWriter w(origination::receiptLayout());
    for (int copy = 1; copy <= 2; ++copy) {
        origination::receiptHeading(w, con, session, payment.ZDATE);
        w.text(receiptLine("Loan Date:", report_kit::formatDate(loa.LOAN_DATE)));
        origination::receiptAddress(w, name, cli);
        w.text(receiptLine("Client Number:", std::string(cli.CLIENT_ID.view())));
        w.text(receiptLine("Amount Paid:", "R " + report_kit::formatAmount(roundCents(paid))));
        w.text(receiptLine("Receipt Message:", message));
        w.text("Received without prejudice of rights");
        if (copy == 2) {
            w.text("as set out below");
            w.text("I acknowledge receipt of change");
            w.blank();
            w.text("______________________________");
            w.text("Signature of Client");
        } else {
            origination::receiptTearLine(w);
        }
    }
    return w.finish();
}

void Print_Receipt(store::Database& db, const Session& session, report::ReportOutput& output,
                   const rec::TRANSACT& payment) {
    if (!session.PRINT_FLAG) return;
    output.print(receiptPages(db, session, payment));
}

std::optional<rec::TRANSACT> findReceiptPayment(store::Database& db, const Session& session) {
    store::File<rec::TRANSACT> tra(db);
    std::optional<rec::TRANSACT> found;
    (void)forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::shortTerm(session), [&](const rec::TRANSACT& t) {
        if (!found && t.TYPE == "Payment" && t.X_DATE == session.LAST_TRAN_DATE && t.X_TIME == session.LAST_TRAN_TIME)
            found = t;
    });
    return found;
}

bool reprintReceipt(store::Database& db, const Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return false;
    auto payment = findReceiptPayment(db, session);
    if (!payment) return false;
    Print_Receipt(db, session, output, *payment);
    return true;
}

}  // namespace tova::accounts
