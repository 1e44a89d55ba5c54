#include "accounts/payment_reallocation.h"

#include <algorithm>
#include <vector>

#include "accounts/loan_rows.h"
#include "core/config_row.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

std::string paddedClient(const std::string& id) {
    std::string s = id.substr(0, 10);
    s.resize(10, ' ');
    return s;
}

}  // namespace

Components resplitPayment(const ReallocationStep& step, const rec::LOANS& loan, double vatRate,
                          std::int64_t financePaidBefore) {
    const Components& out = step.outstanding;
    Components c;
    std::int64_t rest = step.credit;
    auto plain = [&](Part p, std::int64_t cap, bool needsOutstanding) {
        if (rest <= 0 || (needsOutstanding && out[p] <= 0)) return;
        const std::int64_t share = std::max<std::int64_t>(0, std::min(cap, rest));
        c[p] += share;
        rest -= share;
    };
    auto vatBearing = [&](Part p, std::int64_t cap) {
        if (rest <= 0 || out[p] <= 0) return;
        if (static_cast<double>(cap) * (100.0 + vatRate) <= static_cast<double>(rest) * 100.0) {
            c[p] += cap;
            rest -= cap + cents(fromCents(cap) * vatRate / 100.0);
        } else {
            c[p] += cents(fromCents(rest) / (vatRate + 100.0) * 100.0);
            rest = 0;
        }
    };

    plain(Part::Finance, out[Part::Finance], false);
    plain(Part::Insurance, out[Part::Insurance], true);
    plain(Part::OptIns, out[Part::OptIns], true);
    std::vector<Part> order = {Part::Finance, Part::Insurance, Part::OptIns, Part::InitFee, Part::HandFee,
                               Part::MthFee, Part::Capital};
    if (vatRate == 0) {
        plain(Part::InitFee, std::min(out[Part::InitFee], cents(loan.INIT_FEE)), true);
        plain(Part::HandFee, std::min(out[Part::HandFee], cents(loan.HAND_FEE)), true);
        plain(Part::MthFee, out[Part::MthFee], true);
    } else {
        vatBearing(Part::InitFee, std::min(out[Part::InitFee], cents(loan.INIT_FEE)));
        vatBearing(Part::HandFee, std::min(out[Part::HandFee], cents(loan.HAND_FEE)));
        vatBearing(Part::MthFee, out[Part::MthFee]);
        c[Part::Vat] = cents(fromCents(c[Part::InitFee] + c[Part::MthFee] + c[Part::HandFee]) * vatRate / 100.0);
        // What the fee steps took with their VAT, less the fees and the VAT recomputed from
        // them: a cent over or short of the rounding, kept in the VAT.
        c[Part::Vat] += (step.credit - rest) - c.sum();
    }
    plain(Part::Capital, std::min(out[Part::Capital], cents(loan.LOAN_GRANTED)), true);

    // What the steps leave goes to what each component still has outstanding, then VAT,
    // then capital, so the parts add up to the payment.
    for (Part p : order) {
        if (rest <= 0) break;
        const std::int64_t room = out[p] - c[p];
        if (room > 0) {
            const std::int64_t share = std::min(room, rest);
            c[p] += share;
            rest -= share;
        }
    }
    if (rest > 0) {
        const std::int64_t room = out[Part::Vat] - c[Part::Vat];
        if (room > 0) {
            const std::int64_t share = std::min(room, rest);
            c[Part::Vat] += share;
            rest -= share;
        }
    }
    c[Part::Capital] += std::max<std::int64_t>(0, rest);

    // Interest beyond the contract's finance, once that is paid, is capital.
    const std::int64_t interest = cents(loan.INTEREST_AMOUNT);
    if (interest <= financePaidBefore) {
        const std::int64_t excess = c[Part::Finance] - (interest - financePaidBefore);
        c[Part::Finance] -= excess;
        c[Part::Capital] += excess;
    }
    return c;
}

core::Result<Reallocation> Reallocate_Payments(store::Database& db, Session& session, Prompter& prompter) {
    using Result = core::Result<Reallocation>;
    prompter.inform("", "Client " + paddedClient(session.CLIENT_ID) + "  Loan# " + std::to_string(session.LOAN_NO));

    // The VAT rate and the loan the payments are replayed against: a read that fails stops the
    // re-allocation before anything is re-split (and leaves the session's VAT rate as it was).
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        store::reportFileError(prompter, rec::CONFIG::def().label, st);
        return Result::failed(st);
    }
    const double vatRate = config.VATRATE;

    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey{session.CLIENT_ID, session.LOAN_NO, session.LOAN_TYPE});
    if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); st.isNotFound()) {
        // No such loan: its payments are replayed against a cleared loan.
        keyTo(loans, LoanKey{session.CLIENT_ID, session.LOAN_NO, session.LOAN_TYPE});
    } else if (st.failed()) {
        store::reportFileError(prompter, loans.label(), st);
        return Result::failed(st);
    }
    const rec::LOANS loan = loans.rec;
    prompter.inform("", "Cap " + plainNumber(loan.LOAN_GRANTED) + "  Int " + plainNumber(loan.INTCALC) + "  Ins " +
                            plainNumber(loan.INSCALC) + "  OptIns " + plainNumber(loan.OPTINSCALC) + "  Hand " +
                            plainNumber(loan.HAND_FEE));
    session.VAT_RATE = vatRate;

    // The totals charged to date; the monthly fees charged are inside finance, and there is
    // no VAT without a VAT rate.
    Components charged = chargedToDate(loan);
    if (!(vatRate > 0)) charged[Part::Vat] = 0;
    const double dailyRate = loan.INTEREST_RATE / 365.0;
    std::int64_t running = charged.sum() - charged[Part::Diverse];
    DayNumber last = loan.LOAN_DATE;
    Components paidSoFar;
    int count = 0;
    LoanFigures figures;

    std::string failedFile;
    store::Status failure;
    {
        store::Transaction frame(db);
        store::File<rec::TRANSACT> tra(db);
        auto fail = [&](const store::Status& st) {
            failedFile = tra.label();
            failure = st;
        };
        if (!frame.ok()) {
            fail(frame.status());
        } else {
            std::vector<std::int64_t> ids;
            // Only money received is replayed: a deleted or journalled payment keeps its split,
            // and so does a write-off's own hidden row and its reversal (the written-off
            // balance, split when it was written off), which would otherwise run the balance
            // down and leave the payments after it nothing to pay but capital.
            if (auto st = forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::TRANSACT& t) {
                    if (paymentCounts(t)) ids.push_back(tra.rowId());
                });
                !st)
                fail(st);
            for (std::size_t i = 0; i < ids.size() && failedFile.empty(); ++i) {
                if (auto st = tra.reget(ids[i]); !st) {
                    fail(st);
                    break;
                }
                auto& t = tra.rec;
                const std::int64_t base = count == 0 ? cents(loan.LOAN_GRANTED) + cents(loan.INIT_FEE) : running;
                const std::int64_t interest = cents(fromCents(base) * dailyRate * (t.ZDATE - last) / 100.0);
                running += interest;
                ++count;
                running -= cents(t.CREDIT);
                last = t.ZDATE;

                ReallocationStep step;
                step.credit = cents(t.CREDIT);
                step.periodInterest = interest;
                for (int k = 0; k < kParts; ++k)
                    step.outstanding.cents[k] = charged.cents[k] - paidSoFar.cents[k];
                step.outstanding[Part::Finance] = interest;
                const std::int64_t financeBefore = paidSoFar[Part::Finance];
                Components parts = resplitPayment(step, loan, vatRate, financeBefore);
                parts[Part::Diverse] = cents(t.DIVERSE);  // kept as it was
                setPaymentParts(t, parts);
                paidSoFar += parts;
                if (auto put = tra.put(); !put) fail(put);
            }
            // The figures after the last payment are read before the rows land, so a read that
            // fails takes the re-split back with it.
            if (failedFile.empty() && count > 0) {
                if (auto st = currentFigures(db, loan, figures); !st) fail(st);
            }
            if (failedFile.empty()) {
                if (auto st = frame.commit(); !st) fail(st);
            }
        }
    }
    if (!failedFile.empty()) {
        store::reportFileError(prompter, failedFile, failure);
        return Result::failed(failure);
    }
    if (count == 0) return Result::done(Reallocation::NoPayments);
    setSessionFigures(session, figures);
    return Result::done(Reallocation::Resplit);
}

}  // namespace tova::accounts
