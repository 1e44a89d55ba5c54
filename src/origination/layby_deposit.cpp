/*
 * Books a lay-bye deposit and prints its receipt. The posting checks the form's values first, then
 * runs its writes in one transaction, where the sale number is checked again and the TRANSACT,
 * SALENO and LAY2DEP rows are added in that order. The TRANSACT row is handed back to the caller,
 * and the receipt is built from such a row rather than from the form. A file error can be retried,
 * which repeats the whole body, while a taken sale number or a bad value goes back to the form
 * with the field to correct.
 */
#include "origination/layby_deposit.h"

#include "core/config_row.h"
#include "dictionary/file_def.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/text.h"
#include "origination/posting_frame.h"
#include "origination/quotation_posting.h"
#include "origination/receipt_form.h"
#include "origination/row_stamp.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::origination {

std::string defaultLayByeRemark(const std::string& clientId, int selectedLoanNo) {
    return std::string(clip(clientId)) + " - " + std::to_string(selectedLoanNo);
}

namespace {

using Failure = PostingFailure;

// Runs inside the frame's transaction and returns false at the first failure, with the reason in
// `failure`, so the frame can undo the rows already added. `written` is filled before the later
// adds, so it counts only when the whole posting succeeds.
bool writeDeposit(store::Database& db, const Session& s, const LayByeDeposit& d, rec::TRANSACT& written, Failure& failure) {
    int next = 0;
    if (auto st = readNextSaleNumber(db, s.CLIENT_ID, next); !st) {
        failure = {"QLOANS", st};
        return false;
    }
    // Only numbers from the next free one upwards pass: with next at 8, sale 7 is refused while 8
    // and 12 go through.
    if (d.LOAN_NO < next) {
        failure.numberTaken = true;
        return false;
    }
    const std::string branch = s.BRANCH_ID.substr(0, 4);
    store::File<rec::TRANSACT> transact(db);
    std::int64_t stamp = 0;
    if (failed(transact, nextFreeStamp(transact, branch, *s.stamps, stamp), failure))
        return false;
    transact.clear();
    auto& t = transact.rec;
    t.CLIENT_ID = s.CLIENT_ID;
    t.LOAN_NO = static_cast<std::int16_t>(d.LOAN_NO);
    t.LOAN_TYPE = kShortTerm;
    t.ZDATE = d.ZDATE;
    t.TYPE = "LayBye";
    t.ACCOUNT = "Petty Cash";
    t.SOURCE = "Cash";
    t.CREDIT = d.CREDIT;
    t.EXPENSE = "0";
    t.RECEIPT_NO = d.RECEIPT_NO;
    t.REMARKS = d.REMARKS;
    t.BRANCH_ID = branch;
    t.X_DATE = s.today();
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG.substr(0, 10);
    t.ZUNIQUE = stampText(stamp);
    if (failed(transact, transact.add(), failure)) return false;
    written = t;

    store::File<rec::SALENO> saleNo(db);
    saleNo.clear();
    saleNo.rec.CLIENT_ID = s.CLIENT_ID;
    saleNo.rec.LOAN_NO = static_cast<std::int16_t>(d.LOAN_NO);
    saleNo.rec.DEPOSIT = d.CREDIT;
    saleNo.rec.BRANCH_ID = branch;
    saleNo.rec.X_DATE = s.today();
    saleNo.rec.X_TIME = s.clock();
    saleNo.rec.X_ID = s.LOGPROG.substr(0, 10);
    saleNo.rec.SENT = 0;
    if (failed(saleNo, saleNo.add(), failure)) return false;

    store::File<rec::LAY2DEP> transfer(db);
    transfer.clear();
    // Fields are matched by name, so the transfer row takes the deposit's own date, amount and
    // ZUNIQUE stamp instead of drawing a new stamp.
    dict::copyByName(rec::TRANSACT::def(), &written, rec::LAY2DEP::def(), &transfer.rec);
    return !failed(transfer, transfer.add(), failure);
}

}  // namespace

core::Result<> postLayByeDeposit(store::Database& db, Session& session, Prompter& prompter, const LayByeDeposit& d,
                       rec::TRANSACT& written, DepositField& focus) {
    session.CANCELLED = kNotCancelled;
    focus = DepositField::None;
    auto refuse = [&](DepositField field, const std::string& title, const std::string& text) {
        prompter.inform(title, text, Icon::Stop);
        session.CANCELLED = kCancelled;
        focus = field;
        return core::Result<>::refused();
    };
    if (d.ZDATE == 0) return refuse(DepositField::Date, "Date Error", "Please enter the Date");
    // Compared in whole cents, so 0.004 is refused as zero too.
    if (cents(d.CREDIT) == 0) return refuse(DepositField::Amount, "Deposit Error", "Deposit cannot be ZERO");
    // Money paid out is a refund (the workspace's Refund Lay Bye), never a negative deposit.
    if (cents(d.CREDIT) < 0) return refuse(DepositField::Amount, "Deposit Error", "Deposit cannot be negative");
    while (true) {
        // A fresh failure for each attempt, so a taken number or a status from an earlier one
        // cannot leak into this one.
        Failure failure;
        if (writeInFrame(db, "TRANSACT", failure, [&](Failure& f) { return writeDeposit(db, session, d, written, f); }))
            break;
        // Tested before the file-error report because a taken number carries no file status to
        // show; trying again would not cure it, only another number does.
        if (failure.numberTaken)
            return refuse(DepositField::SaleNo, "Sale No Error",
                          "Sale number can only be for a new sale. Sale number " + std::to_string(d.LOAN_NO) +
                              " already exists! ");
        // True means try again: the whole body reruns, with a new look at the client's sale
        // numbers and a new stamp.
        if (store::reportFileError(prompter, failure.file, failure.status)) continue;
        session.CANCELLED = kCancelled;
        return core::Result<>::failed(failure.status);
    }
    session.LAST_TRAN_DATE = written.X_DATE;
    session.LAST_TRAN_TIME = written.X_TIME;
    return core::Result<>::done();
}

report::PageSet depositReceiptPages(store::Database& db, const Session& session, const rec::TRANSACT& deposit) {
    // The branch and the client only fill names and addresses: one that cannot be read is left
    // blank and the receipt says it could not be read.
    store::FileFailure failure;
    rec::CONFIG con{};
    if (auto st = core::readConfig(db, con); st.failed()) failure.set("CONFIG", st);
    // The deposit's own client, whichever the session names as current.
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = deposit.CLIENT_ID.view();
    // A client that is not found and one that cannot be read both leave the record blank, but only
    // the failed read is noted on the receipt.
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st) {
        if (st.failed()) failure.set(clients.label(), st);
        clients.clear();
    }
    const auto& cli = clients.rec;
    const std::string name = std::string(cli.INITIALS.view()) + ", " + std::string(cli.SURNAME.view());

    report::ReportWriter w(receiptLayout());
    for (int copy = 1; copy <= 2; ++copy) {
        receiptHeading(w, con, session, deposit.ZDATE);
        w.text(receiptLine("Client Number:", std::string(cli.CLIENT_ID.view())));
        receiptAddress(w, name, cli);
        w.text(receiptLine("Deposit Paid:", "R " + report_kit::formatAmount(deposit.CREDIT)));
        w.text("Received without prejudice of rights");
        if (copy == 1) receiptTearLine(w);
    }
    report_kit::noteIfIncomplete(w, failure);
    return w.finish();
}

void Print_Deposit_Receipt(store::Database& db, const Session& session, report::ReportOutput& output,
                           const rec::TRANSACT& deposit) {
    if (!session.PRINT_FLAG) return;
    output.print(depositReceiptPages(db, session, deposit));
}

}  // namespace tova::origination
