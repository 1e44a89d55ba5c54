/*
 * Reposts one loan's interest and insurance charges day by day over a period. The loan is checked
 * first outside any transaction, then read and checked again inside the one that does the writing.
 * There the period's rows are deleted, the loan's totals are rebuilt from the rows left, and a
 * daily loop accrues interest and posts charges on the 16th. The loan buffer carries the new
 * totals through the loop and is written once, just before the commit.
 */
#include "accounts/interest_recalc.h"

#include <algorithm>
#include <vector>

#include "accounts/charge_row.h"
#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

constexpr const char* kRecalcTitle = "Interest Calculations";

// Why the loan's interest may not be recalculated, or nothing.
const char* recalcRefusal(const rec::LOANS& loan) {
    if (isWriteOffCode(loan.STATUS.view()))
        return "This loan has been written off.|Reverse its write-off before its interest is recalculated.";
    if (loan.STATUS == "DEL") return "This loan has been deleted.|The interest of a deleted loan is not recalculated.";
    return nullptr;
}

// Reads the loan into `loans` and refuses one whose interest may not be recalculated; done
// with Recalculated when it may.
core::Result<LoanRecalc> readRecalculable(store::File<rec::LOANS>& loans, Prompter& prompter, const LoanKey& key) {
    using Result = core::Result<LoanRecalc>;
    keyTo(loans, key);
    const auto read = loans.get(rec::LOANS::Key::BY_CLIENT);
    // A missing loan is a done result, not a failure, so callers must look at the value and not
    // only at success.
    if (read.isNotFound()) return Result::done(LoanRecalc::NoLoan);
    if (!read) return Result::failed(read);
    if (const char* why = recalcRefusal(loans.rec)) {
        prompter.inform(kRecalcTitle, why, Icon::Stop);
        return Result::refused();
    }
    return Result::done(LoanRecalc::Recalculated);
}

}  // namespace

core::Result<LoanRecalc> checkRecalculation(store::Database& db, Prompter& prompter, const LoanKey& key) {
    store::File<rec::LOANS> loans(db);
    return readRecalculable(loans, prompter, key);
}

core::Result<LoanRecalc> recalculateInterest(store::Database& db, const Session& s, Prompter& prompter,
                                             const LoanKey& key, DayNumber start, DayNumber end) {
    using Result = core::Result<LoanRecalc>;
    store::File<rec::LOANS> loans(db);
    // Anything but Recalculated, NoLoan included, goes back to the caller as it stands. The check
    // also leaves the loan's key in the buffer, which the read inside the frame uses again.
    if (auto check = readRecalculable(loans, prompter, key); !check.isDoneWith(LoanRecalc::Recalculated)) return check;
    if (start == 0 || start < loans.rec.LOAN_DATE) {
        prompter.inform("Dates", "The START DATE must not be before the loan date", Icon::Stop);
        return Result::refused();
    }

    // Written off or deleted at another station since the check: nothing is written.
    bool refusedSince = false;
    // Every early return leaves the frame before its commit. A refusal found inside it returns
    // success too, so refusedSince is what tells it from a recalculation that landed.
    const auto written = [&]() -> store::Status {
        store::Transaction frame(db);
        if (!frame.ok()) return frame.status();
        if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return st;   // read inside the frame
        if (recalcRefusal(loans.rec)) {
            refusedSince = true;
            return store::Status::success();
        }
        auto& l = loans.rec;
        const bool funeral = l.LOAN_DATE > dayNumber(2017, 7, 31);
        const char* optType = funeral ? "Funeral Policy" : "Opt Ins";
        const DayNumber opening = cutOverDate();

        // Delete the period's rows; what stays counts as charged. The charges that stay and are
        // dated after the start are not yet in the principal there: each joins it after its
        // own day's interest.
        store::File<rec::CSTAT> charges(db);
        std::vector<std::int64_t> ids;
        std::vector<std::pair<DayNumber, Cents>> later;
        Cents insured = cents(l.INS1602), optCharged = cents(l.OPTINS1602);
        if (auto st = forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, key, [&](const rec::CSTAT& c) {
                if (c.ZDATE == opening) return;
                // The start day is left out and the end day included, matching the daily loop:
                // from 16 March to 16 May, a row of 16 March stays and one of 16 May goes. Other
                // types, such as "Mth Fee", stay.
                const bool redone = c.ZDATE > start && c.ZDATE <= end &&
                                    (c.TYPE == "Int" || c.TYPE == "Insure" || chargeTypeIs(c, optType));
                if (redone) {
                    ids.push_back(charges.rowId());
                    return;
                }
                if (c.ZDATE > start) later.emplace_back(c.ZDATE, cents(c.DEBIT));
                if (c.TYPE == "Insure") insured += cents(c.DEBIT);
                else if (chargeTypeIs(c, "Opt Ins") || chargeTypeIs(c, "Funeral Policy")) optCharged += cents(c.DEBIT);
            });
            !st)
            return st;
        for (auto id : ids) {
            if (auto st = charges.reget(id); !st) return st;
            if (auto st = charges.del(); !st) return st;
        }
        // The totals hold the rows that remain (not the stored totals less the rows deleted,
        // which would go wrong on a total that never counted one of them).
        LoanRows remaining;
        if (auto st = readLoanRows(db, l, remaining); !st) return st;
        applyChargeTotals(l, remaining);
        l.VAT = fromCents(feeVatCents(l, s.VAT_RATE));

        std::vector<std::pair<DayNumber, Cents>> payments;
        store::File<rec::TRANSACT> ledger(db);
        if (auto st = forEachLoanRow(ledger, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
                if (paymentCounts(t)) payments.emplace_back(t.ZDATE, cents(t.CREDIT));
            });
            !st)
            return st;

        // Payments after the start are not taken off here; the daily loop takes each on its own
        // day.
        Cents principal = interestBaseCents(l);
        for (const auto& [day, debit] : later) principal -= debit;
        for (const auto& [day, credit] : payments)
            if (day <= start) principal -= credit;
        const double dailyRate = l.INTEREST_RATE / 365;
        const int term = static_cast<int>(l.WRITEOFF_AMOUNT);
        long long stamp = std::stoll(zuniqueText(s.today(), s.clock()));
        // Each row takes the next stamp. A failed add, a duplicate key included, ends the whole
        // recalculation, unlike the monthly run, which passes over a charge already posted.
        auto add = [&](DayNumber d, const char* type, Cents debit) {
            fillCharge(charges, key, s, d, type, debit);
            auto& c = charges.rec;
            c.ZUNIQUE = std::to_string(++stamp).substr(0, 14);
            return charges.add();
        };

        Cents accrued = 0;
        // Payments up to the start are already off the principal. The loop matches days exactly,
        // so the list must be in date order and begin after the start.
        auto pay = payments.begin();
        while (pay != payments.end() && pay->first <= start) ++pay;
        for (DayNumber d = start + 1; d <= end; ++d) {
            for (; pay != payments.end() && pay->first == d; ++pay) principal -= pay->second;
            if (dayOf(d) == 16 && term > 0) {
                // The month's share, capped at what is still to charge: 100.00 over a term of 3
                // gives 33.33 on three billing days, and the 0.01 left on a fourth.
                const Cents i = std::min(cents(l.INSURANCE_AMOUNT) - insured, cents(l.INSURANCE_AMOUNT / term));
                if (!funeral && i > 0) {
                    if (auto st = add(d, "Insure", i); !st) return st;
                    insured += i;
                    l.INSCALC = roundCents(l.INSCALC + fromCents(i));
                    principal += i;
                }
                const Cents n = std::min(cents(l.OPT_INS) - optCharged, cents(l.OPT_INS / term));
                if (n > 0) {
                    if (auto st = add(d, optType, n); !st) return st;
                    optCharged += n;
                    l.OPTINSCALC = roundCents(l.OPTINSCALC + fromCents(n));
                    principal += n;
                }
            }
            // Insurance posted today already bears interest today. At 36.5 percent a year the
            // daily rate is 0.1, so 1000.00 accrues 1.00 a day.
            if (principal > 0) accrued += cents(fromCents(principal) * dailyRate / 100);
            if (dayOf(d) == 16) {
                l.INTCALC = roundCents(l.INTCALC + fromCents(accrued));
                if (auto st = add(d, "Int", accrued); !st) return st;
                // Interest joins the principal only once posted, so it compounds by billing day
                // and not daily.
                principal += accrued;
                accrued = 0;
            }
            for (const auto& [day, debit] : later)
                if (day == d) principal += debit;
        }
        if (auto st = loans.put(); !st) return st;
        return frame.commit();
    }();
    if (!written) return Result::failed(written);
    if (refusedSince) {
        // The buffer still holds the loan as read inside the frame, so the reason shown is the
        // current one. The message waits until the frame has closed, so no transaction stays open
        // while it is shown.
        prompter.inform(kRecalcTitle, recalcRefusal(loans.rec), Icon::Stop);
        return Result::refused();
    }
    return Result::done(LoanRecalc::Recalculated);
}

}  // namespace tova::accounts
