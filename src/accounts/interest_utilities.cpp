/*
 * Repairs and resets stored interest outside the normal run: moves the loans' INTCALCDATE, takes
 * back one day's charges, wipes all interest, or prepares June 2010 for a rerun with corrected
 * insurance. Each routine changes the register, charge rows and loans inside one transaction, and
 * a store failure returns its status before the commit is reached. Where only some charge rows go,
 * loan totals are not reduced by subtraction: the rows are deleted first, then readLoanRows
 * re-counts what remains, so that order must hold.
 */
#include "accounts/interest_utilities.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "accounts/run_register.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::accounts {
namespace {

// Calls `each(file)` for every row of the file in stored order, with the row just read in the
// buffer (so that put and del reach it).
template <class R, class F>
store::Status forEachRow(store::File<R>& f, Progress& progress, F each) {
    // Gathers the row ids before calling `each`, so a callback that rewrites or deletes rows
    // cannot disturb the walk that finds them, and the counter knows its total at the start. An
    // empty file succeeds without a call; the first failure ends the loop.
    std::vector<std::int64_t> ids;
    if (auto st = store::forEachInFileOrder(f, [&](const R&) { ids.push_back(f.rowId()); }); !st) return st;
    ProgressCounter counter(progress, static_cast<std::int64_t>(ids.size()));
    for (auto id : ids) {
        if (auto st = f.reget(id); !st) return st;
        if (auto st = each(f); !st) return st;
        counter.step();
    }
    return store::Status::success();
}

using Key = std::tuple<std::string, int, std::string>;

}  // namespace

// Moves INTCALCDATE on live loans only, and never to before LOAN_DATE. With a loan dated day 100
// and `day` 150, an INTCALCDATE of 0 lies before the loan and becomes 100, while 120 becomes 150.
// With `day` 90 the outer max lifts the result back to 100.
store::Status setIntCalcDate(store::Database& db, DayNumber day, Progress& progress) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = setFirstRunDate(db, day); !st) return st;
    store::File<rec::LOANS> loans(db);
    if (auto st = forEachRow(loans, progress, [&](store::File<rec::LOANS>& f) {
            auto& l = f.rec;
            if (!liveForInterest(l)) return store::Status::success();
            l.INTCALCDATE = std::max<DayNumber>(l.INTCALCDATE < l.LOAN_DATE ? l.LOAN_DATE : day, l.LOAN_DATE);
            return f.put();
        });
        !st)
        return st;
    return frame.commit();
}

store::Status removeInterestRun(store::Database& db, DayNumber day, Progress& progress) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    // A file that is not there holds nothing to remove; one whose look-up fails is the
    // routine's failure, never a file without the day's rows.
    const store::TableStatus runs = db.fileExists(rec::CON_DATA::def().label);
    if (runs.failed()) return runs;
    if (runs.exists())
        if (auto st = setFirstRunDate(db, 0); !st) return st;
    const store::TableStatus charged = db.fileExists(rec::CSTAT::def().label);
    if (charged.failed()) return charged;
    // The register may already have been changed above, so this early exit has to commit too.
    if (charged.absent()) return frame.commit();

    // The day's rows by loan: whether a month's charge goes (the totals are re-counted from
    // the rows that remain once the day's rows are deleted).
    struct Backout {
        bool monthCharge = false;
    };
    std::map<Key, Backout> byLoan;
    std::vector<std::int64_t> rows;
    store::File<rec::CSTAT> charges(db);
    charges.clear();
    charges.rec.ZDATE = day;
    // Only collects ids and the loans concerned; deleting waits until the walk over the date index
    // is over.
    if (auto st = store::forEachInRange(charges, rec::CSTAT::Key::BY_DATE, 1, [&](const rec::CSTAT& c) {
            rows.push_back(charges.rowId());
            // For the cut-over date `byLoan` therefore stays empty: the charge rows are still
            // deleted, but no loan is re-counted or written.
            if (day == cutOverDate()) return;   // opening rows are in no total
            auto& b = byLoan[{c.CLIENT_ID.str(), c.LOAN_NO, c.LOAN_TYPE.str()}];
            const auto total = chargeTotal(c.TYPE.view());
            // A flag, not a count: three such rows for one loan still give back a single month of
            // REMTERM. A loan with only interest rows that day gets none back.
            if (total != ChargeTotal::None && !isInterestRow(c.TYPE.view())) b.monthCharge = true;
        });
        !st)
        return st;

    ProgressCounter counter(progress, static_cast<std::int64_t>(byLoan.size() + rows.size()));
    for (auto id : rows) {
        if (auto st = charges.reget(id); !st) return st;
        if (auto st = charges.del(); !st) return st;
        counter.step();
    }
    store::File<rec::LOANS> loans(db);
    for (const auto& [key, b] : byLoan) {
        keyTo(loans, LoanKey{std::get<0>(key), std::get<1>(key), std::get<2>(key)});
        if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) {
            // Charge rows whose loan no longer exists have already been deleted, and there are no
            // totals to correct, so this is no failure.
            if (st.code == store::Err::NotFound) continue;
            return st;
        }
        auto& l = loans.rec;
        LoanRows remaining;
        if (auto st = readLoanRows(db, l, remaining); !st) return st;
        applyChargeTotals(l, remaining);
        // WRITEOFF_AMOUNT serves here as the ceiling for REMTERM: with a ceiling of 12, 11 goes up
        // to 12 and 12 stays.
        if (b.monthCharge && l.REMTERM < static_cast<int>(l.WRITEOFF_AMOUNT)) ++l.REMTERM;
        if (auto st = loans.put(); !st) return st;
        counter.step();
    }
    const store::TableStatus penaltyFile = db.fileExists(rec::PENINT::def().label);
    if (penaltyFile.failed()) return penaltyFile;
    if (penaltyFile.exists()) {
        store::File<rec::PENINT> penalties(db);
        // Goes through the whole penalty file and compares dates row by row; rows of other days
        // are passed over unchanged.
        if (auto st = forEachRow(penalties, progress, [&](store::File<rec::PENINT>& f) {
                return f.rec.DATE == day ? f.del() : store::Status::success();
            });
            !st)
            return st;
    }
    return frame.commit();
}

// Clears every loan, live or not, with no re-count, since no charge rows are left to count. An
// INTCALCDATE of 0 lies before any real loan date, so a later setIntCalcDate puts live loans at
// their LOAN_DATE.
store::Status removeAllInterest(store::Database& db, Progress& progress) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = db.emptyFile(rec::CON_DATA::def()); !st) return st;
    if (auto st = db.emptyFile(rec::CSTAT::def()); !st) return st;
    store::File<rec::LOANS> loans(db);
    if (auto st = forEachRow(loans, progress, [&](store::File<rec::LOANS>& f) {
            f.rec.INTCALC = 0;
            f.rec.INSCALC = 0;
            f.rec.OPTINSCALC = 0;
            f.rec.INTCALCDATE = 0;
            return f.put();
        });
        !st)
        return st;
    return frame.commit();
}

core::Result<> correctInsuranceAmounts(store::Database& db, Prompter& prompter, Progress& progress) {
    const DayNumber june = dayNumber(2010, 6, 16), july = dayNumber(2010, 7, 16), may = dayNumber(2010, 5, 16);
    bool julyRun = false, juneRun = false;
    if (auto st = registerHolds(db, july, julyRun); !st) return core::Result<>::failed(st);
    if (auto st = registerHolds(db, june, juneRun); !st) return core::Result<>::failed(st);
    // Allowed only while the register holds 16 June 2010 and not yet 16 July.
    if (julyRun || !juneRun) {
        prompter.inform("Utility Error", "You can no longer run this utikity", Icon::Stop);
        return core::Result<>::refused();
    }
    const char* reminder = "Remember to run the Interest Calculation for 16/06/2010";
    prompter.inform("Important Reminder", reminder, Icon::Exclamation);

    // Run at once as a lambda so that the transaction object is gone before the closing message
    // waits for the clerk, and so that each failure inside leaves through one status.
    const auto written = [&]() -> store::Status {
        store::Transaction frame(db);
        if (!frame.ok()) return frame.status();
        store::File<rec::CSTAT> charges(db);
        if (auto st = forEachRow(charges, progress, [&](store::File<rec::CSTAT>& f) {
                const auto& c = f.rec;
                // Rows with status DEL stay, even on these two dates.
                if (!(c.STATUS == "DEL") && (c.ZDATE == cutOverDate() || c.ZDATE == june)) return f.del();
                return store::Status::success();
            });
            !st)
            return st;
        store::File<rec::LOANS> loans(db);
        if (auto st = forEachRow(loans, progress, [&](store::File<rec::LOANS>& f) {
                if (!liveForInterest(f.rec)) return store::Status::success();
                // Reads after the deletions above, so the two insurance totals leave out the
                // removed rows.
                LoanRows rows;
                if (auto st = readLoanRows(db, f.rec, rows); !st) return st;
                f.rec.INSCALC = fromCents(rows.insCalc);
                f.rec.OPTINSCALC = fromCents(rows.optInsCalc);
                // Back to the May date, matching the register change below, so that June can be
                // run again.
                f.rec.INTCALCDATE = may;
                return f.put();
            });
            !st)
            return st;
        store::File<rec::CON_DATA> reg(db);
        if (auto st = reg.setFileOrder(); !st) return st;
        for (;;) {
            auto st = reg.next();
            if (st.code == store::Err::EndOfFile) break;
            if (!st) return st;
            // Only the first row holding the June date is moved; reaching the end of the register
            // without one is not a failure.
            if (reg.rec.DATE == june) {
                reg.rec.DATE = may;
                if (auto pt = reg.put(); !pt) return pt;
                break;
            }
        }
        return frame.commit();
    }();
    if (!written) return core::Result<>::failed(written);
    prompter.inform("Important Reminder", reminder, Icon::Exclamation);
    return core::Result<>::done();
}

}  // namespace tova::accounts
