/*
 * Records a sale that already existed before it was entered here, and checks, dates and stores it
 * together with its schedule, loan rows, opening charges and loan transaction. Entries are read by
 * readCapturedEntries, recalculated, checked field by field and then saved by saveCapturedSale,
 * which runs writeCapturedSale inside commitCapture's retry loop. The opening snapshot travels
 * with the entries: its absence means a new sale, its presence a change whose term and first date
 * are compared with it. Client, sale number and loan type tie the rows of the files together, and
 * the sale's own row is written last.
 */
#include "origination/captured_sale.h"

#include <algorithm>
#include <cstring>

#include "core/config_row.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "dictionary/text.h"
#include "origination/holiday_calendar.h"
#include "origination/issued_loan_row.h"
#include "origination/row_stamp.h"
#include "store/error_report.h"

namespace tova::origination {

// Besides being a date, this marks rows: the opening charges are stored under it, and both
// hasLiveRows and writeOpeningRows recognise them by it. Were it changed, opening charges already
// stored would count as live charges and would no longer be replaced.
DayNumber captureCutOver() { return dayNumber(2009, 2, 16); }

// All three conditions must hold: granted, not a top-up, and no expiry date. mayChangeCapturedSale
// refuses every other sale.
bool isCapturedSale(const rec::QLOANS& q) { return q.GRANTED == 1 && q.TOPUP_NO == 0 && q.EXPIRE_DATE == 0; }

// The branch falls back to the first four characters of the session's branch when no configuration
// row is found. It is filled that way after a failed read too, so the caller has to test the
// returned status before using it.
store::ReadStatus capturingBranch(store::Database& db, const Session& session, std::string& branch) {
    rec::CONFIG config;
    store::ReadStatus st = core::readConfig(db, config);
    branch = st.found() == store::Found::Row ? config.BRANCH_ID.str() : session.BRANCH_ID.substr(0, 4);
    return st;
}

// Everything the record held is wiped first, so this must run before any field is filled. The sale
// number starts at 0, which the checks refuse until the user enters one.
void primeCapturedSale(rec::QLOANS& q, const Session& session, const std::string& branch) {
    q = rec::QLOANS{};
    q.CLIENT_ID = session.CLIENT_ID;
    q.LOAN_TYPE = kShortTerm;
    q.LOAN_DATE = session.today();
    q.LOAN_NO = 0;
    q.GRANTED = 1;
    q.BRANCH_ID = branch;
}

namespace {

// The buffer is cleared first so that nothing from an earlier row is left in the rest of the key.
// The number is cast to the field's own type in the file at hand.
template <class R>
void keyTo(store::File<R>& f, const std::string& client, int saleNo, const std::string& type) {
    f.clear();
    f.rec.CLIENT_ID = client;
    f.rec.LOAN_NO = static_cast<decltype(f.rec.LOAN_NO)>(saleNo);
    f.rec.LOAN_TYPE = type;
}

// Reading in key order runs on into the next sale, so this comparison is what ends a scan at the
// last row of the sale.
template <class R>
bool belongs(const R& row, const std::string& client, int saleNo, const std::string& type) {
    return row.CLIENT_ID == client && row.LOAN_NO == saleNo && row.LOAN_TYPE == type;
}

// The row identities of the sale's rows in `f`, in the order of its client key.
template <class R>
store::Status saleRowIds(store::File<R>& f, const rec::QLOANS& q, std::vector<std::int64_t>& ids) {
    const std::string client = q.CLIENT_ID.str(), type = q.LOAN_TYPE.str();
    keyTo(f, client, q.LOAN_NO, type);
    if (auto st = f.set(R::Key::BY_CLIENT); !st) return st;
    while (true) {
        auto st = f.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        if (!belongs(f.rec, client, q.LOAN_NO, type)) return store::Status::success();
        // Only identities are gathered here. The callers fetch each row again by identity, so
        // changing or deleting rows cannot upset a scan that is still running.
        ids.push_back(f.rowId());
    }
}

// Takes the VAT contained in an inclusive amount back out, to the cent. At 14 percent an entry of
// 114.00 contains 14.00 and leaves 100.00.
double withoutVat(double inclusive, double vatRate) { return roundCents(inclusive - vatIncluded(inclusive, vatRate)); }

// The VAT of the fees by the one rule: initiation, handling and monthly fee; optional
// insurance carries none.
double feesVat(const rec::QLOANS& q, double vatRate) { return vatOn(q.INIT_FEE + q.HAND_FEE + q.MTH_FEE, vatRate); }

}  // namespace

// The instalment amounts are not held on the sale, so they come from its schedule rows in key
// order. The first amount and date come from the first row that has an amount, the last amount
// from the final row whatever it holds: 0, 500, 500, 480 gives 500 and 480. After a failed read
// the entries hold only what was read so far, and the status says so.
store::Status readCapturedEntries(store::Database& db, const rec::QLOANS& q, CapturedEntries& entries,
                                  CapturedOpening& opening) {
    entries = CapturedEntries{};
    entries.OPT_INS = q.OPT_INS;
    entries.HAND_FEE = q.HAND_FEE;
    entries.INIT_FEE = q.INIT_FEE;
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    auto st = saleRowIds(schedule, q, ids);
    if (st) {
        bool first = true;
        for (auto id : ids) {
            if (st = schedule.reget(id); !st) break;
            if (first && cents(schedule.rec.AMOUNT) != 0) {
                entries.FIRST_REPAY_AMT = schedule.rec.AMOUNT;
                entries.FIRST_REPAY_DATE = schedule.rec.ZDATE;
                first = false;
            }
            entries.LAST_REPAY_AMT = schedule.rec.AMOUNT;
        }
    }
    // Taken from the same values the form opens with. recalculateCapturedSale later uses it to
    // recognise an untouched fee, and rebuildSchedule to see whether the term or first date has
    // changed.
    opening = {entries.INIT_FEE, entries.HAND_FEE, static_cast<int>(q.WRITEOFF_AMOUNT), entries.FIRST_REPAY_DATE};
    return st;
}

void recalculateCapturedSale(rec::QLOANS& q, const CapturedEntries& entries, const CapturedOpening& opening,
                             double vatRate) {
    // A fee still showing the stored amount it opened with is already without VAT.
    auto fee = [&](double entry, double opened, double& field) {
        // The result comes from the entry and not from the field, so running this again does not
        // take VAT off twice. With 100.00 stored and shown, the field stays 100.00; if 228.00 is
        // typed over it at 14 percent, the field becomes 200.00.
        if (cents(entry) == 0 || cents(entry) != cents(opened)) field = withoutVat(entry, vatRate);
    };
    fee(entries.INIT_FEE, opening.INIT_FEE, q.INIT_FEE);
    fee(entries.HAND_FEE, opening.HAND_FEE, q.HAND_FEE);
    q.OPT_INS = roundCents(entries.OPT_INS);
    // VAT comes off the purchase price before the deposit is subtracted; the deposit is taken as
    // entered. A purchase of 1140.00 at 14 percent with a deposit of 200.00 gives 1000.00 less
    // 200.00, so 800.00 is granted.
    q.LOAN_GRANTED = roundCents(withoutVat(q.PURCHASE, vatRate) - q.DEPOSIT);
    // Must be cleared before the next step, because feesVat adds the monthly fee to the amount it
    // charges VAT on.
    q.MTH_FEE = 0;
    q.VAT = feesVat(q, vatRate);
}

bool repayDateRefused(DayNumber firstDate, DayNumber loanDate, Prompter& prompter) {
    // A date of zero or less counts as not entered and passes here; checkCapturedSale asks for it
    // separately. A first repayment on the purchase date itself is accepted.
    if (firstDate <= 0 || firstDate >= loanDate) return false;
    prompter.inform("Repay Date Error", "Repay Date cannot be earlier than Purchase Date", Icon::Stop);
    return true;
}

// True means refused, and the user has then been told why. A blank number is refused without
// reading the file, and a failed read is refused with the file error instead of the request to
// select a client.
bool clientRefused(store::Database& db, const std::string& clientId, Prompter& prompter) {
    bool known = false;
    if (!clip(clientId).empty()) {
        store::File<rec::CLIENT> client(db);
        client.clear();
        client.rec.CLIENT_ID = clientId;
        const store::ReadStatus st = client.get(rec::CLIENT::Key::BY_CLIENT);
        if (st.failed()) {
            store::reportFileError(prompter, client.label(), st);
            return true;
        }
        known = st.found() == store::Found::Row;
    }
    if (known) return false;
    prompter.inform("Client Error", "Please select a client", Icon::Stop);
    return true;
}

namespace {

// Whether the client has a sale under the number in R: Found::Row, Found::NoRow, or the
// failed read.
template <class R>
store::ReadStatus numberUsed(store::Database& db, const std::string& clientId, int saleNo) {
    store::File<R> f(db);
    // The search is under the short-term type, the one primeCapturedSale gives each new capture.
    keyTo(f, clientId, saleNo, kShortTerm);
    return f.get(R::Key::BY_CLIENT);
}

void tellNumberTaken(Prompter& prompter) {
    prompter.inform("Loan No Error", "This client already has a sale with this number.|Please enter another Loan No",
                    Icon::Stop);
}

}  // namespace

// A read that fails refuses the number as well, since it cannot then be shown to be free. The same
// test is repeated by saleNumberStillFree when the sale is written.
bool saleNumberRefused(store::Database& db, const std::string& clientId, int saleNo, Prompter& prompter) {
    if (saleNo <= 0) {
        prompter.inform("Loan No Error", "Please enter a Loan No", Icon::Stop);
        return true;
    }
    const store::ReadStatus taken = saleNumberTaken(db, clientId, saleNo);
    if (taken.failed()) {
        store::reportFileError(prompter, "QLOANS", taken);
        return true;
    }
    if (!taken) return false;
    tellNumberTaken(prompter);
    return true;
}

// Stops at the first entry that fails, shows its message and returns that field; None means
// everything passed. The order of the tests therefore decides which message the user sees first.
CapturedField checkCapturedSale(store::Database& db, const rec::QLOANS& q, const CapturedEntries& e, bool insert,
                                Prompter& prompter) {
    using F = CapturedField;
    auto stop = [&](F field, const char* title, const char* text) {
        prompter.inform(title, text, Icon::Stop);
        return field;
    };
    if (clientRefused(db, q.CLIENT_ID.str(), prompter)) return F::ClientId;
    if (clip(q.INVNO.view()).empty()) return stop(F::InvoiceNo, "Invoice No Error", "Please enter an Invoice No");
    // On a change only a positive number is required. Looking it up would find the sale's own rows
    // and refuse every change. saleNumberRefused shows its own messages, so the line below speaks
    // only for a change.
    if (insert ? saleNumberRefused(db, q.CLIENT_ID.str(), q.LOAN_NO, prompter) : q.LOAN_NO <= 0) {
        if (!insert) prompter.inform("Loan No Error", "Please enter a Loan No", Icon::Stop);
        return F::LoanNo;
    }
    // Amounts are compared in cents, so a tiny floating-point remainder does not pass as an
    // entered amount.
    if (cents(q.PURCHASE) == 0) return stop(F::Purchase, "Purchase Price Error", "Please enter a Purchase Price");
    // WRITEOFF_AMOUNT holds the number of instalments. It is cut to a whole number, so anything
    // below 1 is refused.
    if (static_cast<int>(q.WRITEOFF_AMOUNT) <= 0) return stop(F::Term, "Term Error", "Please enter a Term");
    if (cents(q.INTEREST_RATE) == 0)
        return stop(F::InterestRate, "Interest Rate Error", "Please enter an Interest Rate");
    if (cents(q.INTEREST_AMOUNT) == 0)
        return stop(F::InterestAmount, "Interest Amount Error", "Please enter an Interest Amount");
    if (cents(q.INSURANCE_AMOUNT) == 0)
        return stop(F::InsuranceAmount, "Insurance Amount Error", "Please enter an Insurance Amount");
    if (cents(e.FIRST_REPAY_AMT) == 0)
        return stop(F::FirstRepayAmt, "First Repay Amount Error", "Please enter First Repay Amount");
    if (cents(e.LAST_REPAY_AMT) == 0)
        return stop(F::LastRepayAmt, "Last Repay Amount Error", "Please enter the Last Repay Amount");
    if (e.FIRST_REPAY_DATE == 0)
        return stop(F::FirstRepayDate, "First Repay Date Error", "Please enter the First Repay Date");
    if (q.LOAN_DATE == 0) return stop(F::LoanDate, "Loan Date Error", "Please enter the Loan Date");
    return F::None;
}

namespace {

// Payments or charges posted to the sale besides what the capture itself wrote: any
// transaction other than its "Loan" row, any statement charge other than an opening row,
// unless deleted.
store::Status hasLiveRows(store::Database& db, const rec::QLOANS& q, bool& live) {
    live = false;
    const std::string client = q.CLIENT_ID.str(), type = q.LOAN_TYPE.str();
    store::File<rec::TRANSACT> transact(db);
    keyTo(transact, client, q.LOAN_NO, type);
    if (auto st = transact.setRange(rec::TRANSACT::Key::BY_CLIENT, 3); !st) return st;
    // One live row is enough to decide, so the scan stops there, and the scan of the charges below
    // then reads nothing.
    while (!live) {
        auto st = transact.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) return st;
        if (!belongs(transact.rec, client, q.LOAN_NO, type)) break;
        // The "Loan" row is left out because writeLoanTransaction deletes and rewrites it on every
        // save; any other row not marked "DEL" blocks the change.
        live = transact.rec.TYPE != "Loan" && transact.rec.STATUS != "DEL";
    }
    store::File<rec::CSTAT> charges(db);
    keyTo(charges, client, q.LOAN_NO, type);
    if (auto st = charges.setRange(rec::CSTAT::Key::BY_CLIENT, 3); !st) return st;
    while (!live) {
        auto st = charges.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) return st;
        if (!belongs(charges.rec, client, q.LOAN_NO, type)) break;
        // Charges dated at the cut-over are the ones writeOpeningRows replaces. A charge on any
        // other date was posted later and would no longer agree with changed figures.
        live = charges.rec.ZDATE != captureCutOver() && charges.rec.STATUS != "DEL";
    }
    return store::Status::success();
}

}  // namespace

// The kind of sale is tested first, so no transactions are read for one that does not qualify. If
// the rows cannot be read, the change is refused.
bool mayChangeCapturedSale(store::Database& db, const rec::QLOANS& q, Prompter& prompter) {
    if (!isCapturedSale(q)) {
        prompter.inform("Edit Error",
                        "Only a captured existing sale can be changed here.|This sale is a quotation or a cash sale.",
                        Icon::Stop);
        return false;
    }
    bool live = false;
    if (auto st = hasLiveRows(db, q, live); !st) {
        store::reportFileError(prompter, "TRANSACT", st);
        return false;
    }
    if (live) {
        prompter.inform("Edit Error",
                        "This sale has payments or charges posted to it and can no longer be changed here.",
                        Icon::Stop);
        return false;
    }
    return true;
}

// Works out instalment i, counted from 1, without looking at the others, so capturedSchedule and
// rewriteFile get the same split for the same position.
CapturedInstalment capturedInstalment(const rec::QLOANS& q, const CapturedEntries& e, int i) {
    // At least 1, so that the division below is never by zero.
    const int n = std::max(static_cast<int>(q.WRITEOFF_AMOUNT), 1);
    // Each total over the term to the cent; the last instalment takes what the others left.
    auto share = [&](double total) {
        // Working in whole cents makes the shares add up exactly. 100.00 over 3 gives 33.33, 33.33
        // and 100.00 - 66.66 = 33.34; 200.00 over 3 rounds up to 66.67 twice and leaves 66.66.
        const Cents each = cents(roundCents(total / n));
        return fromCents(i == n ? cents(total) - each * (n - 1) : each);
    };
    CapturedInstalment r;
    // The amount due is what the user entered, not the sum of the components below. With a term of
    // 1 the only instalment takes the last repayment amount.
    r.amount = i == n ? e.LAST_REPAY_AMT : e.FIRST_REPAY_AMT;
    r.insurance = share(q.INSURANCE_AMOUNT);
    r.optIns = share(q.OPT_INS);
    r.interest = share(q.INTEREST_AMOUNT);
    r.capital = share(q.LOAN_GRANTED);
    r.mthFee = share(q.MTH_FEE);
    // Fees and their VAT fall wholly on the first instalment; the later rows keep the zero amounts
    // they start with.
    if (i == 1) {
        r.initFee = q.INIT_FEE;
        r.handFee = q.HAND_FEE;
        r.vat = q.VAT;
    }
    return r;
}

// Gives one row per month of the term, and no rows when the term is zero or less.
std::vector<CapturedInstalment> capturedSchedule(const rec::QLOANS& q, const CapturedEntries& e,
                                                 const HolidayLookup& isHoliday) {
    std::vector<CapturedInstalment> rows;
    const int n = static_cast<int>(q.WRITEOFF_AMOUNT);
    // The day of the month is kept from the first date, so a short month does not shift the
    // instalments after it.
    const unsigned anchor = dayOf(e.FIRST_REPAY_DATE);
    DayNumber due = e.FIRST_REPAY_DATE;   // before the move to a working day
    for (int i = 1; i <= n; ++i) {
        CapturedInstalment r = capturedInstalment(q, e, i);
        r.date = workingDayOnOrBefore(due, isHoliday);
        rows.push_back(r);
        // The next date is counted from the unmoved one. Counting from the row's date would carry
        // each move to a working day into all later instalments.
        due = nextInstalmentDate(due, SalaryFrequency::Monthly, anchor);
    }
    return rows;
}

void captureLoanTransaction(rec::TRANSACT& t, const rec::QLOANS& q, const Session& s, const std::string& branch,
                            std::int64_t stamp) {
    // Fills the whole row first; the assignments after it replace some of its values and would be
    // lost if they came before.
    t = issuedLoanRow(q);
    // A captured sale's row is always marked as carrying VAT, whatever its amount: the
    // transaction export and the stores of other branches have always shown it so.
    t.VAT = 1;
    t.ACCOUNT = "Petty Cash";
    t.SOURCE = "Cash";
    t.REMARKS = "Existing";
    t.BRANCH_ID = branch;
    t.X_DATE = s.today();
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG.substr(0, 10);
    t.ZUNIQUE = stampText(stamp);
}

namespace {

using Failure = CaptureFailure;

// A cleared schedule row of the captured loan: its key, the instalment's date, the branch and
// the stamp; setAmounts gives it its amounts.
template <class R>
void startCapturedRow(R& x, const rec::QLOANS& q, const CapturedInstalment& r, const std::string& branch,
                      std::int64_t stamp) {
    // The same buffer serves one instalment after another, so it is emptied to keep values of the
    // previous row out of the new one.
    x = R{};
    x.CLIENT_ID = q.CLIENT_ID.view();
    x.LOAN_TYPE = q.LOAN_TYPE.view();
    x.LOAN_NO = q.LOAN_NO;
    x.ZDATE = r.date;
    x.BRANCH_ID = branch;
    x.ZUNIQUE = stampText(stamp);
}

// The amounts, components and fees of a row; what the row holds besides stays.
template <class R>
void setAmounts(R& x, const CapturedInstalment& r, const std::string& branch) {
    x.AMOUNT = r.amount;
    x.INSURANCE = r.insurance;
    x.OPT_INS = r.optIns;
    x.INT_AMOUNT = r.interest;
    x.CAPITAL = r.capital;
    x.INIT_FEE = r.initFee;
    x.MTH_FEE = r.mthFee;
    x.VAT = r.vat;
    x.HAND_FEE = r.handFee;
    x.BRANCH_ID = branch;
}

// Keeps the three schedule files in step: each instalment gets one row in each, with the same
// amounts, date and stamp. Every method stops at the first failure, describes it in the failure
// passed in and returns false; it does not undo rows already written.
class ScheduleWriter {
public:
    ScheduleWriter(store::Database& db, const Session& s, const std::string& branch)
        : orig_(db), quote_(db), live_(db), s_(s), branch_(branch) {}

    // A stamp free in both files whose stamps are unique; the SCHEDULE row shares it.
    store::Status freeStamp(std::int64_t& stamp) {
        // A stamp free in the first file may be taken in the second. It is then dropped and the
        // next one tried, until the lookup in the second file finds nothing.
        while (true) {
            if (auto st = nextFreeStamp(orig_, branch_, *s_.stamps, stamp); !st) return st;
            quote_.clear();
            quote_.rec.BRANCH_ID = branch_;
            quote_.rec.ZUNIQUE = stampText(stamp);
            auto st = quote_.get(rec::QSCHED::Key::BY_UNIQUE);
            if (st.code == store::Err::NotFound) return store::Status::success();
            if (!st) return st;
        }
    }

    // The stamp is settled before any of the three rows is added, since all three carry it.
    bool build(const rec::QLOANS& q, const std::vector<CapturedInstalment>& rows, Failure& failure) {
        for (const auto& r : rows) {
            std::int64_t stamp = 0;
            if (failed(orig_, freeStamp(stamp), failure)) return false;
            startCapturedRow(orig_.rec, q, r, branch_, stamp);
            setAmounts(orig_.rec, r, branch_);
            if (failed(orig_, orig_.add(), failure)) return false;
            startCapturedRow(quote_.rec, q, r, branch_, stamp);
            setAmounts(quote_.rec, r, branch_);
            if (failed(quote_, quote_.add(), failure)) return false;
            startCapturedRow(live_.rec, q, r, branch_, stamp);
            setAmounts(live_.rec, r, branch_);
            if (failed(live_, live_.add(), failure)) return false;
        }
        return true;
    }

    // New amounts on the rows that exist, numbered in each file's client-key order; dates,
    // receipts and stamps stay.
    bool rewrite(const rec::QLOANS& q, const CapturedEntries& e, Failure& failure) {
        return rewriteFile(orig_, q, e, failure) && rewriteFile(quote_, q, e, failure) &&
               rewriteFile(live_, q, e, failure);
    }

    // Finds the rows by the client, number and type in q, so these must still be the values the
    // rows were stored under.
    bool removeAll(const rec::QLOANS& q, Failure& failure) {
        return removeFile(orig_, q, failure) && removeFile(quote_, q, failure) && removeFile(live_, q, failure);
    }

private:
    template <class R>
    bool rewriteFile(store::File<R>& f, const rec::QLOANS& q, const CapturedEntries& e, Failure& failure) {
        std::vector<std::int64_t> ids;
        if (failed(f, saleRowIds(f, q, ids), failure)) return false;
        // A row's instalment number is simply its place in key order. This holds only while the
        // rows match the term, which rebuildSchedule checks before a rewrite is chosen.
        int i = 0;
        for (auto id : ids) {
            if (failed(f, f.reget(id), failure)) return false;
            setAmounts(f.rec, capturedInstalment(q, e, ++i), branch_);
            if (failed(f, f.put(), failure)) return false;
        }
        return true;
    }

    template <class R>
    bool removeFile(store::File<R>& f, const rec::QLOANS& q, Failure& failure) {
        std::vector<std::int64_t> ids;
        if (failed(f, saleRowIds(f, q, ids), failure)) return false;
        for (auto id : ids)
            if (failed(f, f.reget(id), failure) || failed(f, f.del(), failure)) return false;
        return true;
    }

    store::File<rec::ORIGSCED> orig_;
    store::File<rec::QSCHED> quote_;
    store::File<rec::SCHEDULE> live_;
    // Held by reference for its stamp source, so the session must outlive the writer; the branch
    // is copied.
    const Session& s_;
    std::string branch_;
};

// The loan row from the sale: every field the two files share, except the deposit receipt,
// the cash deposit and the registrations, which keep the row's own values (the old row's on
// a change, blank on a new one).
void loanFromSale(rec::LOANS& l, const rec::QLOANS& q) {
    // The copy by name overwrites every field the two records share, so the values to keep are set
    // aside first and put back afterwards.
    const rec::LOANS before = l;
    dict::copyByName(rec::QLOANS::def(), &q, rec::LOANS::def(), &l);
    l.DEPRECEIPTNO = before.DEPRECEIPTNO;
    l.CASHDEP = before.CASHDEP;
    l.NLR_REG = before.NLR_REG;
    l.DEBTCOUN = before.DEBTCOUN;
    l.MFRC_REG = before.MFRC_REG;
}

// The issue-time copy the same way; the amount applied for is not the sale's.
void copyFromSale(rec::ORIGLOAN& o, const rec::QLOANS& q) {
    const rec::ORIGLOAN before = o;
    dict::copyByName(rec::QLOANS::def(), &q, rec::ORIGLOAN::def(), &o);
    o.DEPRECEIPTNO = before.DEPRECEIPTNO;
    o.CASHDEP = before.CASHDEP;
    o.LOAN_APPLIED = before.LOAN_APPLIED;
}

// Puts the sale's row of `f` (read by its client key) replaced by `build(row)`, or adds it.
template <class R, class Build>
bool replaceRow(store::File<R>& f, const rec::QLOANS& q, Build build, Failure& failure) {
    keyTo(f, q.CLIENT_ID.str(), q.LOAN_NO, q.LOAN_TYPE.str());
    auto st = f.get(R::Key::BY_CLIENT);
    // Not finding the row is the normal case for a new sale. Any other error is recorded and ends
    // the step before the buffer is touched.
    if (!st && st.code != store::Err::NotFound) return !failed(f, st, failure);
    const bool found = static_cast<bool>(st);
    // On a new row the buffer is blank when the builder sees it; on a change it holds the stored
    // row, which is how the builders can keep the row's own values.
    if (!found) f.rec = R{};
    build(f.rec);
    return !failed(f, found ? f.put() : f.add(), failure);
}

bool writeOpeningRows(store::Database& db, const Session& s, const rec::QLOANS& q, const std::string& branch,
                      Failure& failure) {
    store::File<rec::CSTAT> charges(db);
    // The opening rows a change replaces.
    std::vector<std::int64_t> ids;
    if (failed(charges, saleRowIds(charges, q, ids), failure)) return false;
    for (auto id : ids) {
        if (failed(charges, charges.reget(id), failure)) return false;
        // Only the opening charges go; charges with another date stay as they are.
        if (charges.rec.ZDATE == captureCutOver() && failed(charges, charges.del(), failure)) return false;
    }
    // One stamp is drawn for the group and each kind of charge has a fixed offset from it: from
    // 1000, "Interest" takes 1000, "Insure" 1001 and "Opt Ins" 1002.
    const std::int64_t stamp = stampNumber(s.stamps->nextStamp());
    struct Opening {
        const char* type;
        double debit;
        bool always;
    } rows[] = {{"Interest", q.INT1602, true}, {"Insure", q.INS1602, true}, {"Opt Ins", q.OPTINS1602, false}};
    std::int64_t offset = 0;
    for (const auto& o : rows) {
        const std::int64_t mine = offset++;
        // The offset has already moved on, so leaving out a row does not renumber the others.
        // Interest and insurance get their row even at zero; optional insurance only when there is
        // an amount.
        if (!o.always && cents(o.debit) <= 0) continue;
        charges.rec = rec::CSTAT{};
        auto& c = charges.rec;
        c.CLIENT_ID = q.CLIENT_ID.view();
        c.LOAN_NO = q.LOAN_NO;
        c.LOAN_TYPE = q.LOAN_TYPE.view();
        c.ZDATE = captureCutOver();
        c.TYPE = o.type;
        c.DEBIT = o.debit;
        c.BRANCH_ID = branch;
        c.ZUNIQUE = stampText(stamp + mine);
        if (failed(charges, charges.add(), failure)) return false;
    }
    return true;
}

// Replaces the sale's "Loan" transaction by deleting the old one and adding a new one with a fresh
// stamp. On a new sale there is normally nothing to delete, and other transaction types are left
// alone.
bool writeLoanTransaction(store::Database& db, const Session& s, const rec::QLOANS& q, const std::string& branch,
                          Failure& failure) {
    store::File<rec::TRANSACT> transact(db);
    std::vector<std::int64_t> ids;
    if (failed(transact, saleRowIds(transact, q, ids), failure)) return false;
    for (auto id : ids) {
        if (failed(transact, transact.reget(id), failure)) return false;
        if (transact.rec.TYPE == "Loan" && failed(transact, transact.del(), failure)) return false;
    }
    std::int64_t stamp = 0;
    if (failed(transact, nextFreeStamp(transact, branch, *s.stamps, stamp), failure))
        return false;
    captureLoanTransaction(transact.rec, q, s, branch, stamp);
    return !failed(transact, transact.add(), failure);
}

// The interest state a capture starts from: the cut-over date, or the purchase date for a
// sale made after it (interest is never reckoned from before the sale existed).
DayNumber interestStart(const rec::QLOANS& q) { return std::max(captureCutOver(), q.LOAN_DATE); }

// Decides whether the schedule must be made afresh or can keep its rows with new amounts. A
// changed term or first date moves the dates, and a row count that differs from the term, such as
// 11 rows for 12 instalments, would spoil the numbering by position.
bool rebuildSchedule(const rec::QLOANS& q, const CapturedOpening& o, const CapturedEntries& e,
                     std::size_t rowsNow) {
    return static_cast<int>(q.WRITEOFF_AMOUNT) != o.term || e.FIRST_REPAY_DATE != o.firstDate ||
           rowsNow != static_cast<std::size_t>(std::max(static_cast<int>(q.WRITEOFF_AMOUNT), 0));
}

// Writes all rows of one sale and returns false at the first failure, so it has to run inside the
// frame commitCapture provides. A null opening means a new sale. It changes q as it goes, and the
// loan rows and the sale row are copied from q, so the figures must be final before those steps.
bool writeCapturedSale(store::Database& db, const Session& s, store::FileBase& sale, rec::QLOANS& q, const CapturedEntries& e,
           const CapturedOpening* opening, Failure& failure) {
    const bool insert = opening == nullptr;
    std::string branch;
    if (auto st = capturingBranch(db, s, branch); st.failed()) {
        failure = {"CONFIG", st};
        return false;
    }
    if (insert) {
        // Checked inside the frame: another station may have used the number since OK's check.
        if (!saleNumberStillFree(db, q, failure)) return false;
        // On a new sale the entries include VAT, so it is taken off here. On a change q's fees are
        // used as they stand.
        q.INIT_FEE = withoutVat(e.INIT_FEE, s.VAT_RATE);
        q.HAND_FEE = withoutVat(e.HAND_FEE, s.VAT_RATE);
        q.OPT_INS = roundCents(e.OPT_INS);
        q.X_TIME = s.clock();
        q.X_DATE = s.today();
        q.X_ID = s.LOGPROG.substr(0, 10);
    }
    // The captured state of the interest runs: nothing charged since the cut-over yet.
    q.INTCALC = q.INSCALC = q.OPTINSCALC = 0;
    // A purchase on 1 January 2009 starts at the cut-over, 16 February; one on 1 March 2009 starts
    // on 1 March.
    q.INTCALCDATE = interestStart(q);

    HolidayCalendar holidays(db);
    // Checked before any date is worked out, because instalments dated without the holidays could
    // fall on one.
    if (calendarFailed(holidays.status(), failure)) return false;
    ScheduleWriter schedule(db, s, branch);
    store::File<rec::SCHEDULE> live(db);
    std::vector<std::int64_t> liveRows;
    if (!insert && failed(live, saleRowIds(live, q, liveRows), failure)) return false;
    // The test for a new sale comes first, so a null opening is never dereferenced.
    if (insert || rebuildSchedule(q, *opening, e, liveRows.size())) {
        if (!insert && !schedule.removeAll(q, failure)) return false;
        const auto rows = capturedSchedule(q, e, holidays.lookup());
        if (!schedule.build(q, rows, failure)) return false;
        // Takes the date after its move to a working day. It has to be set before the loan rows
        // and the sale are written, as they all take it from q.
        if (!rows.empty()) q.REPAY_DATE = rows.front().date;
    } else if (!schedule.rewrite(q, e, failure)) {
        return false;
    }

    store::File<rec::LOANS> loan(db);
    if (!replaceRow(loan, q, [&](rec::LOANS& l) { loanFromSale(l, q); }, failure)) return false;
    store::File<rec::ORIGLOAN> copy(db);
    if (!replaceRow(copy, q, [&](rec::ORIGLOAN& o) { copyFromSale(o, q); }, failure)) return false;
    if (!writeOpeningRows(db, s, q, branch, failure)) return false;
    if (!writeLoanTransaction(db, s, q, branch, failure)) return false;

    // Last, the sale itself through the form's handle.
    putSale(sale, q);
    auto st = insert ? sale.add() : sale.put();
    if (!st) {
        // A duplicate key on a new sale means the number was used in the meantime. The mark makes
        // commitCapture say so instead of reporting a file error.
        failure = {sale.label(), st, insert && st.code == store::Err::DupKey};
        return false;
    }
    return true;
}

}  // namespace

// Runs the write in a frame until it succeeds, the number proves taken or the user gives up. An
// error returned from here has already been shown, and is marked so that the caller need not show
// it again.
store::Status commitCapture(store::Database& db, Prompter& prompter, store::FileBase& sale,
                            const std::function<bool(CaptureFailure&)>& write) {
    const std::vector<char> asTyped = sale.saveBuffer();
    while (true) {
        CaptureFailure failure;
        if (writeInFrame(db, sale.label(), failure, write)) return store::Status::success();
        // The write may have put calculated values into the form's buffer. Putting the typed ones
        // back lets a retry, or the user, go on from what was entered.
        sale.restoreBuffer(asTyped);
        store::Status st = failure.status;
        if (failure.numberTaken) {
            tellNumberTaken(prompter);
            // saleNumberStillFree sets the mark without an error status, so the status may still
            // read as success here. It is turned into a duplicate key error, or the caller would
            // take the sale as saved.
            if (st) st = store::Status::error(store::Err::DupKey);
            st.reported = true;
            return st;
        }
        // A true answer means try again; otherwise the error goes back to the caller.
        if (store::reportFileError(prompter, failure.file, st)) continue;
        st.reported = true;
        return st;
    }
}

store::Status saveCapturedSale(store::Database& db, const Session& session, Prompter& prompter, store::FileBase& sale,
                               const CapturedEntries& entries, const CapturedOpening* opening) {
    const std::vector<char> asTyped = sale.saveBuffer();
    return commitCapture(db, prompter, sale, [&](CaptureFailure& failure) {
        rec::QLOANS q;
        // Each attempt starts from a fresh copy of the typed record, because writeCapturedSale
        // alters q. The bytes are copied as they are, so `sale` must be a file whose record is a
        // QLOANS.
        std::memcpy(static_cast<void*>(&q), asTyped.data(), sizeof q);
        return writeCapturedSale(db, session, sale, q, entries, opening, failure);
    });
}

// The number counts as taken if any of the three files has it. The result is true for taken, not
// found when all three are free, and the error when a read failed, so callers must test for
// failure before reading false as free.
store::ReadStatus saleNumberTaken(store::Database& db, const std::string& clientId, int saleNo) {
    for (auto used : {numberUsed<rec::QLOANS>, numberUsed<rec::LOANS>, numberUsed<rec::ORIGLOAN>}) {
        store::ReadStatus st = used(db, clientId, saleNo);
        if (st.found() != store::Found::NoRow) return st;   // taken, or the read failed
    }
    return store::Status::error(store::Err::NotFound);
}

bool saleNumberStillFree(store::Database& db, const rec::QLOANS& q, PostingFailure& failure) {
    const store::ReadStatus taken = saleNumberTaken(db, q.CLIENT_ID.str(), q.LOAN_NO);
    if (taken.failed()) {
        failure = {"QLOANS", taken};
        return false;
    }
    if (taken) {
        // The status is left as it was; commitCapture goes by this mark and supplies the error
        // itself.
        failure.numberTaken = true;
        return false;
    }
    return true;
}

// Hands the finished record back to the form's file handle byte for byte, the reverse of the copy
// in saveCapturedSale. It only fills the buffer; the add or put that follows stores it.
void putSale(store::FileBase& sale, const rec::QLOANS& q) {
    std::vector<char> bytes(sizeof q);
    std::memcpy(bytes.data(), static_cast<const void*>(&q), sizeof q);
    sale.restoreBuffer(bytes);
}

}  // namespace tova::origination
