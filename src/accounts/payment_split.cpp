/*
 * Splits one payment, in whole cents, over what a loan still has outstanding. splitPayment turns
 * the order from paymentOrder into steps, each with a limit taken from the loan, and a Splitter
 * carries the unspent rest from step to step. The first pass keeps to the limits; spread then
 * ignores them and must come last, because it uses up the rest.
 */
#include "accounts/payment_split.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "dictionary/money.h"

namespace tova::accounts {
namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// An instalment's share of a contract total; no limit without a term.
std::int64_t perInstalment(double total, double term) {
    // Written as a negation so that zero, a negative term and NaN all skip the division; run then
    // caps the share by the outstanding amount alone.
    if (!(term >= 1)) return kNoLimit;
    return cents(total / term);
}

struct SplitStep {
    Part part;
    std::int64_t limit;
    bool vatBearing;
};

class Splitter {
public:
    Splitter(std::int64_t credit, const Components& outstanding, double vatRate)
        : rest_(credit), out_(outstanding), rate_(vatRate) {}

    void run(const SplitStep& s) {
        const std::int64_t o = out_[s.part];
        if (rest_ <= 0 || o <= 0) return;
        const std::int64_t cap = std::min(o, s.limit);
        if (!s.vatBearing) {
            take(s.part, std::min(cap, rest_));
            return;
        }
        // The fee with its VAT when the rest covers both; otherwise the VAT-exclusive part
        // of the rest, and its VAT.
        if (static_cast<double>(cap) * (100.0 + rate_) <= static_cast<double>(rest_) * 100.0) {
            // A fee of 100.00 at 15% with 120.00 left books 100.00 and 15.00 VAT, leaving 5.00 for
            // the next step.
            const std::int64_t vat = cents(fromCents(cap) * rate_ / 100.0);
            split_[s.part] += cap;
            split_[Part::Vat] += vat;
            rest_ -= cap + vat;
        } else {
            // With 57.50 left for that fee, 57.50 / 115 * 100 gives 50.00; VAT gets the other 7.50
            // by subtraction, so rounding loses no cent.
            const std::int64_t fee = cents(fromCents(rest_) / (rate_ + 100.0) * 100.0);
            split_[s.part] += fee;
            split_[Part::Vat] += rest_ - fee;
            rest_ = 0;
        }
    }

    // What the steps left: to each component's remaining outstanding in step order, then
    // the VAT still outstanding, then capital.
    void spread(const std::vector<SplitStep>& steps) {
        for (const auto& s : steps) fill(s.part);
        fill(Part::Vat);
        // Not capped by the outstanding capital, so the parts of a positive credit always add up
        // to it.
        take(Part::Capital, rest_);
    }

    const Components& result() const { return split_; }

private:
    void take(Part p, std::int64_t share) {
        // Fee steps can book more VAT than was outstanding, which makes the room in fill negative;
        // without this test rest_ would grow.
        if (share <= 0) return;
        split_[p] += share;
        rest_ -= share;
    }
    void fill(Part p) {
        if (rest_ <= 0) return;
        take(p, std::min(rest_, out_[p] - split_[p]));
    }

    std::int64_t rest_;
    Components out_;
    Components split_;
    double rate_;
};

}  // namespace

std::array<Part, 8> paymentOrder(bool withVat) {
    if (!withVat)
        return {Part::OptIns, Part::Finance, Part::Diverse, Part::Insurance,
                Part::HandFee, Part::InitFee, Part::MthFee, Part::Capital};
    return {Part::OptIns, Part::Finance, Part::Insurance, Part::HandFee,
            Part::Diverse, Part::InitFee, Part::MthFee, Part::Capital};
}

Components splitPayment(std::int64_t credit, const rec::LOANS& loan, const Components& outstanding, double vatRate) {
    // Serves as the number of instalments: insurance of 1200.00 over 12 limits the first pass to
    // 100.00.
    const double term = loan.WRITEOFF_AMOUNT;
    // The loan's own VAT total, not vatRate, decides the order and which steps carry VAT.
    const bool withVat = cents(loan.VAT) != 0;
    auto limit = [&](Part p) -> std::int64_t {
        switch (p) {
            case Part::OptIns: return std::min(cents(loan.OPT_INS), perInstalment(loan.OPT_INS, term));
            case Part::Finance: return cents(loan.INTEREST_AMOUNT);
            case Part::Diverse: return cents(loan.DIVERSE_COSTS);
            case Part::Insurance: return perInstalment(loan.INSURANCE_AMOUNT, term);
            case Part::HandFee: return cents(loan.HAND_FEE);
            case Part::InitFee: return cents(loan.INIT_FEE);
            case Part::MthFee: return cents(loan.MTH_FEE);
            default: return cents(loan.LOAN_GRANTED);
        }
    };
    // With VAT the fees (diverse costs among them) carry it.
    auto vatBearing = [&](Part p) {
        return withVat && (p == Part::HandFee || p == Part::Diverse || p == Part::InitFee || p == Part::MthFee);
    };
    std::vector<SplitStep> steps;
    for (Part p : paymentOrder(withVat)) steps.push_back({p, limit(p), vatBearing(p)});
    Splitter splitter(credit, outstanding, vatRate);
    for (const auto& s : steps) splitter.run(s);
    splitter.spread(steps);
    return splitter.result();
}

}  // namespace tova::accounts
