/*
 * Queues what the bureau is told when a loan ends, along two separate paths. queueFinalPayments
 * walks the loans, passes over those that fail its tests, has finalPayment total the payments of
 * the others and adds their rows in frames, so a stop midway keeps the earlier ones. Loan_Closure
 * handles one sale: the button pressed becomes a code, and closeSaleRegistration writes the client
 * and the closure row under one transaction. Both paths report a failure as a status plus the
 * file's name in failedFile.
 */
#include "bureau/loan_closure.h"

#include <optional>

#include "bureau/loan_registration.h"
#include "bureau/loan_totals.h"
#include "bureau/queue_rows.h"
#include "bureau/row_frames.h"
#include "dictionary/money.h"
#include "dictionary/money_received.h"
#include "dictionary/status_sets.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

namespace {

// Lets a call site name the file and hand back its status in a single return.
template <class F>
store::Status failed(const F& file, store::Status st, std::string& failedFile) {
    failedFile = file.label();
    return st;
}

}  // namespace

bool termReaches2003(const rec::LOANS& loan) {
    // A loan of 1 November 2002 with a term of 2 reaches 2 January 2003 (62 days) and passes; with
    // a term of 1 it ends on 2 December 2002 and does not.
    return loan.LOAN_DATE + loan.WRITEOFF_AMOUNT * 31 >= dayNumber(2003, 1, 1);
}

bool paidUp(const rec::LOANS& l) {
    return contractOwedCents(l) == 0;
}

store::Status finalPayment(store::Database& db, const rec::LOANS& loan, const rec::CLIENT& client, DayNumber today,
                           ClockCount now, rec::C5REG_P1& row) {
    store::File<rec::TRANSACT> trans(db);
    trans.clear();
    trans.rec.CLIENT_ID = loan.CLIENT_ID;
    trans.rec.LOAN_NO = loan.LOAN_NO;
    trans.rec.LOAN_TYPE = loan.LOAN_TYPE;
    CentSum paid;
    DayNumber last = 0;
    // The 3 limits the walk to rows matching the three key fields filled above. Each counted row
    // overwrites last, so it ends as the date of the final counted row in key order, not as a
    // computed maximum.
    auto walked = store::forEachInRange(trans, rec::TRANSACT::Key::BY_CLIENT, 3, [&](const rec::TRANSACT& t) {
        if (!paymentCounts(t)) return;
        paid += t.CREDIT;
        last = t.ZDATE;
    });
    if (!walked) return walked;

    row = {};
    startRow(row, today, now);
    const std::string ref = loanReference(loan.CLIENT_ID.view(), loan.LOAN_TYPE.view(), loan.LOAN_NO);
    row.IDENTITY_NUMBER = client.ID_NUMBER.view();
    // With no counted payment last is still 0, and the date goes out blank with an amount of 0.
    row.PAYMENT_DATE = last > 0 ? createdDate(last) : "";
    // 123456 cents become 1234: the division drops the fraction of the finished sum, not of each
    // payment.
    row.PAYMENT_AMOUNT = static_cast<std::int32_t>(paid.cents() / 100);
    row.PAYMENT_TYPE = "F";
    row.PAYMENT_REF_NO = "P" + ref;
    row.LOAN_REF_NO = ref;
    return store::Status::success();
}

store::Status queueFinalPayments(store::Database& db, const Session& session, Progress& progress,
                                 std::string& failedFile) {
    if (auto st = db.ensureFile(rec::C5REG_P1::def()); !st) {
        failedFile = rec::C5REG_P1::def().label;
        return st;
    }
    store::File<rec::LOANS> loans(db);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::C5REG_P1> finals(db);
    std::int64_t total = 0;
    if (auto st = loans.count(total); !st) return failed(loans, st, failedFile);
    ProgressCounter counter(progress, total);
    if (auto st = loans.setFirst(rec::LOANS::Key::BY_CLIENT); !st) return failed(loans, st, failedFile);

    RowFrames frames(db, kLoansPerFrame);
    // The frames hold nothing but final-payment rows, so a failed landing is reported under that
    // file's name.
    auto land = [&](store::Status st) { return st ? st : failed(finals, st, failedFile); };
    while (true) {
        auto st = loans.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            (void)land(frames.land());
            return failed(loans, st, failedFile);
        }
        // Stepped before the tests below, so that loans passed over also move the progress towards
        // the total.
        counter.step();
        const rec::LOANS& loan = loans.rec;
        if (!termReaches2003(loan)) continue;
        // A written-off loan's write-off queued its closing payment; its charge totals are no
        // longer what it was charged, so they cannot tell it paid up either.
        if (statusIn(loan.STATUS.view(), kWriteOffCodes)) continue;
        clients.clear();
        clients.rec.CLIENT_ID = loan.CLIENT_ID;
        // A read that fails stops the run as a failed write does: the frame open lands what was
        // queued before it, and the run may simply be run again.
        auto stop = [&](const std::string& file, store::Status failure) {
            (void)land(frames.land());
            // Set after the landing, because land writes its own file name here when it fails and
            // the read that stopped the run is the one to report.
            failedFile = file;
            return failure;
        };
        const store::ReadStatus client = clients.get(rec::CLIENT::Key::BY_CLIENT);
        if (client.failed()) return stop(clients.label(), client);
        if (client.found() == store::Found::NoRow) continue;   // a loan without its client
        if (!paidUp(loan)) continue;
        finals.clear();
        // This must be built exactly as finalPayment builds LOAN_REF_NO, or a row queued earlier
        // would not be found and the loan would be queued twice.
        finals.rec.LOAN_REF_NO = loanReference(loan.CLIENT_ID.view(), loan.LOAN_TYPE.view(), loan.LOAN_NO);
        const store::ReadStatus queued = finals.get(rec::C5REG_P1::Key::BY_REFNO);
        if (queued.failed()) return stop(finals.label(), queued);
        if (queued.found() == store::Found::Row) continue;   // queued by an earlier run
        rec::C5REG_P1 row;
        // The row is completed before the frame is opened for it, so a failed read of the payments
        // leaves no half-made row to undo.
        if (auto st = finalPayment(db, loan, clients.rec, session.today(), session.clock(), row); !st)
            return stop(rec::TRANSACT::def().label, st);
        if (auto opened = frames.open(); !opened) return failed(finals, opened, failedFile);
        finals.rec = row;
        if (auto added = finals.add(); !added) {
            (void)land(frames.land());
            return failed(finals, added, failedFile);
        }
        // Loans passed over never get here, so a frame fills by rows added: 450 of them land as
        // 200, 200 and a last 50 after the loop.
        if (auto landed = land(frames.counted()); !landed) return landed;
    }
    return land(frames.land());
}

std::optional<std::string> closureCode(int button) {
    static const char* const codes[] = {"P", "C", "T", "G", "H", "V"};
    // Button 3 gives "T"; 0 and 7 give nothing and never index the table.
    if (button < 1 || button > 6) return std::nullopt;
    return codes[button - 1];
}

store::Status closeSaleRegistration(store::Database& db, Session& session, const rec::LOANS& sale,
                                    std::string_view code, std::string& failedFile) {
    // Leaving here also keeps the comparison with the client's numbers below from matching on two
    // blanks.
    if (sale.MFRC_REG.blank()) return {};   // nothing registered, nothing to close
    store::Transaction frame(db);
    if (!frame.ok()) {
        // Written out because the closure file has not been opened yet and there is no label to
        // ask for.
        failedFile = "C5NLR_LC";
        return frame.status();
    }
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = sale.CLIENT_ID;
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st) return failed(clients, st, failedFile);
    auto& c = clients.rec;
    // The client's numbers are cleared only when they are this sale's.
    if (c.ST_MFRC_REG == sale.MFRC_REG.view() || c.MT_MFRC_REG == sale.MFRC_REG.view()) {
        c.ST_DATE = 0;
        c.ST_NLR_REG = "";
        c.ST_MFRC_REG = "";
        c.ST_MFRC_DATE = 0;
        c.SENT = 0;
        if (auto st = clients.put(); !st) return failed(clients, st, failedFile);
    }
    store::File<rec::C5NLR_LC> closures(db);
    startRow(closures.rec, session.today(), session.clock());
    // The queue row takes at most the first 14 characters; a shorter number passes whole.
    closures.rec.NLR_LOAN_REG_NO = sale.MFRC_REG.view().substr(0, 14);
    closures.rec.NLR_LOAN_CLOSE_CODE = code;
    closures.rec.CLIENT_ID = sale.CLIENT_ID;
    closures.rec.LOAN_TYPE = sale.LOAN_TYPE;
    closures.rec.LOAN_NO = sale.LOAN_NO;
    if (auto st = addQueueRow(closures, *session.stamps); !st) return failed(closures, st, failedFile);
    // The commit comes last, so each failure above returns without it and the client is not
    // committed as cleared without a closure row.
    auto st = frame.commit();
    if (!st) failedFile = closures.label();
    return st;
}

void Loan_Closure(store::Database& db, Session& session, Prompter& prompter, const rec::LOANS& sale) {
    // The order of the buttons is tied to the table in closureCode by position alone: "&Early
    // Settle" is third and so is "T". Moving one means moving the other.
    const int button =
        prompter.ask({"Reason for Closure",
                      "Paid Up, Closed, Early Settlement, Cancelled by Client, Cancelled by ML or Cancelled within "
                      "cooling off period?",
                      Icon::Question,
                      {"&Paid Up", "&Closed", "&Early Settle", "C&lient Cancel", "&ML cancel", "Cooling &Off"},
                      1});
    auto code = closureCode(button);
    if (!code) return;
    std::string failedFile;
    if (auto st = closeSaleRegistration(db, session, sale, *code, failedFile); !st)
        store::reportFileError(prompter, failedFile, st);
}

}  // namespace tova::bureau
