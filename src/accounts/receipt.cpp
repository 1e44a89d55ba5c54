/*
 * Lays out the two-copy receipt of one payment and prints it, either for a row handed in or for
 * the last transaction the session remembers. A reprint first finds the payment by the session's
 * client, loan, date and time, then goes through the same printing call as a fresh receipt.
 * Configuration, client, loan and ledger are all read before the layout starts, so a read that
 * fails gives no page instead of a half-filled one.
 */
#include "accounts/receipt.h"

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "origination/receipt_form.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {

using origination::receiptLine;

std::string receiptMessage(const rec::LOANS& loan, const LoanLedger& ledger, int loanNo) {
    const std::int64_t balance = outstandingCents(loan, ledger);
    // The balance is a whole number of cents, so one cent still counts as owing, while an overpaid
    // loan (below zero) gets the thanks. Any INTEREST_EARLY gives the thanks too, even with a
    // balance left.
    if (balance > 0 && cents(loan.INTEREST_EARLY) == 0)
        return "The Balance Owing on Loan No: " + std::to_string(loanNo) + " is R " +
               report_kit::formatAmount(fromCents(balance));
    return "Thank you for paying back Loan No: " + std::to_string(loanNo);
}

namespace {

// What a receipt shows besides the payment: the branch, the client, the loan and its ledger.
struct ReceiptFacts {
    rec::CONFIG config;
    rec::CLIENT client;
    rec::LOANS loan;
    LoanLedger ledger;
};

// Reads the receipt's rows; a client or loan no longer there is printed blank, a read that
// fails is answered (its file's label in `failedFile`), so that no balance is printed from a
// blank loan.
store::Status readReceiptFacts(store::Database& db, const rec::TRANSACT& payment, ReceiptFacts& facts,
                               std::string& failedFile) {
    if (auto st = core::readConfig(db, facts.config); st.failed()) {
        failedFile = rec::CONFIG::def().label;
        return st;
    }
    // The client and loan are the payment's own, whichever the session names as current.
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = payment.CLIENT_ID.view();
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); st.isNotFound()) {
        // Clearing also wipes the key set above, so the client number, which is printed from this
        // row, comes out blank together with the name and address.
        clients.clear();
    } else if (st.failed()) {
        failedFile = clients.label();
        return st;
    }
    facts.client = clients.rec;
    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey{payment.CLIENT_ID.str(), payment.LOAN_NO, payment.LOAN_TYPE.str()});
    if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); st.isNotFound()) {
        loans.clear();
    } else if (st.failed()) {
        failedFile = loans.label();
        return st;
    }
    facts.loan = loans.rec;
    // The ledger is looked up from facts.loan, so this has to follow the copy of the loan row. A
    // failure is named after TRANSACT, the file the ledger is built from.
    if (auto st = readLoanLedger(db, facts.loan, facts.ledger); !st) {
        failedFile = rec::TRANSACT::def().label;
        return st;
    }
    return store::Status::success();
}

report::PageSet pagesOf(const Session& session, const rec::TRANSACT& payment, const ReceiptFacts& facts) {
    const auto& con = facts.config;
    const auto& cli = facts.client;
    const auto& loa = facts.loan;
    // A settlement's receipt shows the loan's AMOUNT_REPAID, not this row's credit: with 1500.00
    // repaid in all and a last credit of 900.00 it shows 1500.00. The remarks are compared as
    // text, so their wording must match what the settlement writes.
    const bool settlement = payment.REMARKS == "Early Settlement Full" || payment.REMARKS == "Early Settlement Deducted";
    const double paid = settlement ? loa.AMOUNT_REPAID : payment.CREDIT;
    const std::string name =
        (std::string(cli.INITIALS.view()) + ", " + std::string(cli.SURNAME.view())).substr(0, 40);
    // The loan number comes from the payment, because the loan row is blank when the loan is no
    // longer there.
    const std::string message = receiptMessage(loa, facts.ledger, payment.LOAN_NO).substr(0, 50);

    report::ReportWriter w(origination::receiptLayout());
    // Both copies carry the same heading and figures and differ only at the end: the first closes
    // with the tear line, the second with the lines for the client's signature.
    for (int copy = 1; copy <= 2; ++copy) {
        origination::receiptHeading(w, con, session, payment.ZDATE);
        w.text(receiptLine("Loan Date:", report_kit::formatDate(loa.LOAN_DATE)));
        origination::receiptAddress(w, name, cli);
        w.text(receiptLine("Client Number:", std::string(cli.CLIENT_ID.view())));
        w.text(receiptLine("Amount Paid:", "R " + report_kit::formatAmount(paid)));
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

}  // namespace

// Unlike Print_Receipt, this neither looks at session.PRINT_FLAG nor shows an error: the failed
// file's name is dropped and the caller sees only an empty page set.
report::PageSet receiptPages(store::Database& db, const Session& session, const rec::TRANSACT& payment) {
    ReceiptFacts facts;
    std::string failedFile;
    if (!readReceiptFacts(db, payment, facts, failedFile)) return {};
    return pagesOf(session, payment, facts);
}

core::Result<> Print_Receipt(store::Database& db, const Session& session, Prompter& prompter,
                             report::ReportOutput& output, const rec::TRANSACT& payment) {
    // Printing switched off counts as done, so a caller does not take it for a failure.
    if (!session.PRINT_FLAG) return core::Result<>::done();
    ReceiptFacts facts;
    std::string failedFile;
    if (auto st = readReceiptFacts(db, payment, facts, failedFile); !st) {
        store::reportFileError(prompter, failedFile, st);
        return core::Result<>::failed(st);
    }
    output.print(pagesOf(session, payment, facts));
    return core::Result<>::done();
}

store::Status findReceiptPayment(store::Database& db, const Session& session, std::optional<rec::TRANSACT>& found) {
    // Emptied first, so that a payment left from an earlier call is not taken for a match. The
    // test on `found` below keeps the first match when two payments share a date and time.
    found.reset();
    store::File<rec::TRANSACT> tra(db);
    return forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::shortTerm(session), [&](const rec::TRANSACT& t) {
        if (!found && t.TYPE == "Payment" && t.X_DATE == session.LAST_TRAN_DATE && t.X_TIME == session.LAST_TRAN_TIME)
            found = t;
    });
}

core::Result<bool> reprintReceipt(store::Database& db, const Session& session, Prompter& prompter,
                                  report::ReportOutput& output) {
    using Result = core::Result<bool>;
    // Tested here as well as in Print_Receipt, which answers done when printing is off; without
    // this test the reprint would answer true with nothing printed.
    if (!session.PRINT_FLAG) return Result::done(false);
    std::optional<rec::TRANSACT> payment;
    if (auto st = findReceiptPayment(db, session, payment); !st) {
        store::reportFileError(prompter, rec::TRANSACT::def().label, st);
        return Result::failed(st);
    }
    if (!payment) return Result::done(false);
    // Print_Receipt has already shown the error, so the failure is only passed on.
    if (auto printed = Print_Receipt(db, session, prompter, output, *payment); !printed) return Result::passOn(printed);
    return Result::done(true);
}

}  // namespace tova::accounts
