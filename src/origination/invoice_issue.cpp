/*
 * Turns a printed invoice into a loan or a cash sale. issueLoanFromInvoice copies the invoice's
 * amounts into the session, sets the issued mark on its header, then runs the caller's steps in
 * order; the run and its steps pass values through the session, chiefly CANCELLED, CLIENT_ID,
 * NEW_LOAN_NO and LOAN_NO. setIssuedMark commits before the first window opens, so its transaction
 * is not held while the user decides. In return, a later stop has to undo the mark through
 * clearIssuedMark.
 */
#include "origination/invoice_issue.h"

#include "dictionary/loan_type.h"
#include "dictionary/picture.h"
#include "origination/invoicing.h"
#include "origination/quotation_posting.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::origination {
namespace {

enum class Mark { Set, NotPrinted, AlreadyIssued, NotFound, Failed };

// Sets the invoice's issued mark, only from 0 and only on a printed invoice of the client,
// in a frame of its own: of two workstations pressing at once, one finds the mark set.
// Failed: `failure` is the store's status, the file-error report was shown.
Mark setIssuedMark(store::Database& db, Prompter& prompter, const std::string& invoiceNo, const std::string& clientId,
                   store::Status& failure) {
    // Each pass opens a new frame and reads the header again, so a retry judges the row as it now
    // stands. The early returns leave the frame uncommitted, and nothing has been written by then.
    while (true) {
        store::Status st;
        Mark mark = Mark::Failed;
        {
            store::Transaction frame(db);
            st = frame.status();
            store::File<rec::INVH_C> h(db);
            if (st) {
                h.clear();
                h.rec.INVNO = invoiceNo;
                st = h.get(rec::INVH_C::Key::BY_INVNO);
                // An invoice that belongs to another client counts as not found, so its mark is
                // never touched.
                if (st.code == store::Err::NotFound || (st && !(h.rec.CLIENT_ID == clientId))) return Mark::NotFound;
            }
            // Tested before PRINTED: a header with ISSUED 1 is reported as issued whatever its
            // printed flag holds.
            if (st && h.rec.ISSUED == 1) return Mark::AlreadyIssued;
            if (st && h.rec.PRINTED != 1) return Mark::NotPrinted;
            if (st) {
                h.rec.ISSUED = 1;
                st = h.put();
            }
            if (st) st = frame.commit();
            if (st) mark = Mark::Set;
        }
        // The outcome is looked at after the frame's block has closed, so no frame stays open
        // while the error report waits for an answer.
        if (mark == Mark::Set) return mark;
        // Another station wrote the header since it was read: read it again.
        if (st.code == store::Err::Changed) continue;
        if (store::reportFileError(prompter, "INVH_C", st)) continue;
        failure = st;
        return Mark::Failed;
    }
}

// A stop: the mark goes back to 0, so Issue Loan can be pressed again.
void clearIssuedMark(store::Database& db, Prompter& prompter, const std::string& invoiceNo) {
    while (true) {
        store::File<rec::INVH_C> h(db);
        h.clear();
        h.rec.INVNO = invoiceNo;
        store::Status st = h.get(rec::INVH_C::Key::BY_INVNO);
        // There is nothing to undo when the header is gone or the mark is already 0, so a repeated
        // call does no harm.
        if (st.code == store::Err::NotFound || (st && h.rec.ISSUED == 0)) return;
        if (st) {
            h.rec.ISSUED = 0;
            st = h.put();
            if (st) return;
        }
        if (st.code == store::Err::Changed) continue;
        if (!store::reportFileError(prompter, "INVH_C", st)) return;
    }
}

// The rights and inactive checks before a sale is made; false when refused (its message
// shown). The refusal of the issue right goes to the run's noIssueRight step as well.
bool maySell(store::Database& db, Session& session, Prompter& prompter, const InvoiceIssueSteps& steps) {
    // The right counts only while SECURITY is on; with it off, RIGHT_ISSUE 0 does not stop the
    // sale.
    if (session.SECURITY && session.RIGHT_ISSUE == 0) {
        prompter.inform("Access Error", "You do not have access rights to this option.", Icon::Stop);
        session.CANCELLED = kCancelled;
        if (steps.noIssueRight) steps.noIssueRight();
        return false;
    }
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = session.CLIENT_ID;
    const store::ReadStatus read = client.get(rec::CLIENT::Key::BY_CLIENT);
    // Only a read that fails refuses here; a client row that is not found passes this test and the
    // next.
    if (read.failed()) {
        store::reportFileError(prompter, client.label(), read);
        return false;
    }
    if (read && client.rec.INACTIVE == 1) {
        prompter.inform("Inactive Client", "Client is Inactive - Cannot issue a quotation", Icon::Stop);
        return false;
    }
    return true;
}

}  // namespace

core::Result<InvoiceSale> issueLoanFromInvoice(store::Database& db, Session& session, Prompter& prompter,
                                               const rec::CLIENT& selected, const std::string& invoiceNo,
                                               const InvoiceIssueSteps& steps) {
    using Result = core::Result<InvoiceSale>;
    if (invoiceNo.empty()) return Result::done(InvoiceSale::NoInvoice);
    store::File<rec::INVH_C> header(db);
    header.clear();
    header.rec.INVNO = invoiceNo;
    if (auto st = header.get(rec::INVH_C::Key::BY_INVNO); !st) {
        if (st.code == store::Err::NotFound) return Result::done(InvoiceSale::NoInvoice);
        store::reportFileError(prompter, "INVH_C", st);
        return Result::failed(st);
    }
    // The amounts come from this copy, read before the mark is set. The session fields are filled
    // before the refusals below, so a refused run leaves them changed.
    const rec::INVH_C h = header.rec;
    session.INVOICE_NO = invoiceNo;
    session.PURCHASE_AMOUNT = h.INV_TOT;
    session.END_DATE = h.DATE;
    session.LAYBYE_AMOUNT = h.LAYBYE;
    session.DEPOSIT_AMOUNT = h.DEPOSIT;
    session.HANDLING_FEE = plainNumber(h.HANDFEE);
    session.CLIENT_ID = selected.CLIENT_ID.str();
    session.LOAN_TYPE = kShortTerm;

    store::Status markFailure;
    switch (setIssuedMark(db, prompter, invoiceNo, session.CLIENT_ID, markFailure)) {
    case Mark::Set: break;
    case Mark::AlreadyIssued:
        prompter.inform("Issue Error", "Loan already issued on this Invoice", Icon::Stop);
        return Result::refused();
    case Mark::NotPrinted:
        prompter.inform("Issue Error", "This Invoice has not been printed yet.|Press Print Invoice first.", Icon::Stop);
        return Result::refused();
    case Mark::NotFound: return Result::done(InvoiceSale::NoInvoice);
    case Mark::Failed: return Result::failed(markFailure);
    }
    // From here on the mark is set, so an exit short of a finished sale has to go through stop; a
    // plain return would leave the invoice marked and the next press refused as already issued.
    auto stop = [&](Result result) {
        clearIssuedMark(db, prompter, invoiceNo);
        return result;
    };
    // The goods are this invoice's, joined as Print Invoice joins them.
    if (auto st = invoiceDescription(db, invoiceNo, session.SALES_DESCRIP); !st) {
        store::reportFileError(prompter, "INVD_C", st);
        return stop(Result::failed(st));
    }
    // Puts the client and loan type back after a form and the refresh, whatever those left in the
    // session, because the issue and the agreement print that follow work from it.
    auto afterForm = [&] {
        if (steps.refresh) steps.refresh();
        session.CLIENT_ID = selected.CLIENT_ID.str();
        session.LOAN_TYPE = kShortTerm;
    };

    if (selected.SURNAME == "CASH SALE") {
        // CANCELLED is tested right after askDate, so a value left by an earlier window would stop
        // this run if it were not reset.
        session.CANCELLED = kNotCancelled;
        session.START_DATE = session.today();
        if (!steps.askDate() || session.CANCELLED == kCancelled) return stop(Result::cancelled());
        if (!maySell(db, session, prompter, steps)) return stop(Result::refused());
        session.NEW_LOAN_NO = nextSaleNumber(db, session.CLIENT_ID);
        // The outcome is held until afterForm has run, so the session is restored after a
        // cancelled form too.
        const bool posted = steps.cashSale();
        afterForm();
        if (!posted) return stop(Result::cancelled());
        return Result::done(InvoiceSale::CashSale);
    }

    session.NLR_ENQ_REF.clear();
    session.CANCELLED = kNotCancelled;
    if (!steps.askDate() || session.CANCELLED == kCancelled) return stop(Result::cancelled());
    if (!maySell(db, session, prompter, steps)) return stop(Result::refused());
    // Answering no skips the enquiry and the run goes on; only an enquiry that was asked for and
    // returned false stops it.
    if (prompter.confirm("Affordability Requirement", "Do you want to do an On-Line NLR Enquiry?") &&
        !steps.onlineEnquiry())
        return stop(Result::cancelled());

    session.CANCELLED = kNotCancelled;
    session.NEW_LOAN_NO = nextSaleNumber(db, session.CLIENT_ID);
    const bool quoted = steps.affordability();
    afterForm();
    if (!quoted) return stop(Result::cancelled());
    // Uses LOAN_NO, which the affordability step sets when it saves the quotation, not the
    // NEW_LOAN_NO it was given.
    if (const auto issued = steps.issue(session.CLIENT_ID, session.LOAN_NO); !issued)
        return stop(Result::passOn(issued));
    // The loan is committed; the agreement prints after it.
    if (steps.printAgreement) steps.printAgreement();
    if (steps.refresh) steps.refresh();
    return Result::done(InvoiceSale::LoanIssued);
}

}  // namespace tova::origination
