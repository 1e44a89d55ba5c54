#pragma once
// What a loan's figures must be, worked out from its raw LOANS, TRANSACT and CSTAT rows by the
// rules of the one loan account, written out again here without the loan account module, so
// that a generated book can hold every reader of a balance against them.
//
//   money received   "Payment" rows whose status is neither "DEL" nor "JNL", a write-off's own
//                    hidden row ("BAD", "XOF", "SBX", "REP" with HIDDEN set) left out;
//   charges          statement charges not dated on the cut-over (16/02/2009): "Int",
//                    "Interest" and "Mth Fee" are finance, "Insure" insurance, "Opt Ins" and
//                    "Funeral Policy" optional insurance; another type by its amount against
//                    the monthly premiums of the term, else finance;
//   refunds          "Sales" rows with the remark "Refund" or "Refund Rev" that are not
//                    deleted, debit less credit, counted as capital charged;
//   charged to date  capital (with the refunds), the opening amounts and the charges, the
//                    one-off fees, VAT and diverse costs as stored;
//   balance          charged to date less the money received, sign kept;
//   settlement       per component charged less paid, never below 0, summed;
//   outstanding      the contract totals and the refunds less the money received;
//   written off      a loan with the status "BAD", "XOF", "SBX" or "REP" owes what its standing
//                    write-off wrote off: in the order the rows were posted (the file's order),
//                    the first write-off "Admin" row of a code writes the loan off and the next
//                    one of that code is its reversal's, so the last write-off debit not
//                    followed by its reversal stands; to its debit come the refunds posted
//                    after it, less the discounts and the "REC" payments posted after it. That
//                    is its balance and its outstanding amount (sign kept); its settlement is the
//                    same, never below 0.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"

namespace tova::book {

using Cents = std::int64_t;

inline bool statusIs(const rec::TRANSACT& t, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (t.STATUS == c) return true;
    return false;
}

struct LoanBook {
    rec::LOANS loan;
    std::vector<rec::TRANSACT> rows;
    std::vector<rec::CSTAT> charges;
};

struct Figures {
    Cents repaid = 0;
    Cents paidParts = 0;   // the parts of the money received, summed
    Cents finance = 0, insurance = 0, optional = 0;   // the charges' totals by kind
    Cents refunds = 0;
    Cents balance = 0, settlement = 0, outstanding = 0;
    bool writtenOff = false;   // figured by a standing write-off
};

inline bool writeOffCode(const rec::TRANSACT& t) { return statusIs(t, {"BAD", "XOF", "SBX", "REP"}); }

// The amount a standing write-off of the loan wrote off and what the rows posted after its
// "Admin" row move, or nothing when none stands.
struct Standing {
    Cents writtenOff = 0, refunds = 0, discounts = 0, received = 0;
};
inline std::optional<Standing> standingWriteOff(const LoanBook& b) {
    std::vector<std::string> open;   // the codes written off and not reversed yet
    std::optional<Standing> standing;
    std::string standingCode;
    for (const auto& t : b.rows) {
        const bool own = t.TYPE == "Admin" && writeOffCode(t) &&
                         (t.REMARKS == "Bad Debt Write Off" || t.REMARKS == "Repossession" ||
                          t.REMARKS == "Small Balance Write Off");
        if (own) {
            const std::string code = t.STATUS.str();
            if (auto it = std::find(open.begin(), open.end(), code); it != open.end()) {
                open.erase(it);
                if (code == standingCode) standing.reset();
            } else {
                open.push_back(code);
                standing = Standing{cents(t.DEBIT), 0, 0, 0};
                standingCode = code;
            }
            continue;
        }
        if (!standing) continue;
        if (t.TYPE == "Sales" && !(t.STATUS == "DEL") && (t.REMARKS == "Refund" || t.REMARKS == "Refund Rev"))
            standing->refunds += cents(t.DEBIT) - cents(t.CREDIT);
        if (t.TYPE == "Sales" && t.STATUS == "DIS") standing->discounts += cents(t.CREDIT) - cents(t.DEBIT);
        if (t.TYPE == "Payment" && t.STATUS == "REC") standing->received += cents(t.CREDIT);
    }
    return standing;
}

inline Cents monthlyPremium(double total, double term) { return term >= 1 ? cents(total / term) : -1; }

inline Figures figuresOf(const LoanBook& b) {
    const auto& l = b.loan;
    Figures f;
    // capital, finance, insurance, optional insurance, initiation fee, handling fee,
    // monthly fee, VAT, diverse costs
    std::array<Cents, 9> paid{};
    for (const auto& t : b.rows) {
        if (t.TYPE == "Sales" && !(t.STATUS == "DEL") && (t.REMARKS == "Refund" || t.REMARKS == "Refund Rev"))
            f.refunds += cents(t.DEBIT) - cents(t.CREDIT);
        if (!(t.TYPE == "Payment") || statusIs(t, {"DEL", "JNL"})) continue;
        if (t.HIDDEN != 0 && statusIs(t, {"BAD", "XOF", "SBX", "REP"})) continue;
        f.repaid += cents(t.CREDIT);
        const std::array<Cents, 9> parts{cents(t.CAPITAL),  cents(t.FINANCE),  cents(t.INSURANCE),
                                         cents(t.OPT_INS),  cents(t.INIT_FEE), cents(t.HAND_FEE),
                                         cents(t.MTH_FEE),  cents(t.VAT_AMOUNT), cents(t.DIVERSE)};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            paid[i] += parts[i];
            f.paidParts += parts[i];
        }
    }
    for (const auto& c : b.charges) {
        if (c.ZDATE == dayNumber(2009, 2, 16)) continue;
        const Cents debit = cents(c.DEBIT);
        if (c.TYPE == "Int" || c.TYPE == "Interest" || c.TYPE == "Mth Fee") f.finance += debit;
        else if (c.TYPE == "Insure") f.insurance += debit;
        else if (c.TYPE == "Opt Ins" || c.TYPE == decltype(c.TYPE)("Funeral Policy")) f.optional += debit;
        else if (debit == monthlyPremium(l.OPT_INS, l.WRITEOFF_AMOUNT)) f.optional += debit;
        else if (debit == monthlyPremium(l.INSURANCE_AMOUNT, l.WRITEOFF_AMOUNT)) f.insurance += debit;
        else f.finance += debit;
    }
    const std::array<Cents, 9> charged{cents(l.LOAN_GRANTED) + f.refunds,
                                       cents(l.INT1602) + f.finance,
                                       cents(l.INS1602) + f.insurance,
                                       cents(l.OPTINS1602) + f.optional,
                                       cents(l.INIT_FEE),
                                       cents(l.HAND_FEE),
                                       0,
                                       cents(l.VAT),
                                       cents(l.DIVERSE_COSTS)};
    for (std::size_t i = 0; i < charged.size(); ++i) {
        f.balance += charged[i];
        f.settlement += std::max<Cents>(0, charged[i] - paid[i]);
    }
    f.balance -= f.repaid;
    f.outstanding = cents(l.LOAN_GRANTED) + cents(l.INTEREST_AMOUNT) + cents(l.INSURANCE_AMOUNT) + cents(l.OPT_INS) +
                    cents(l.INIT_FEE) + cents(l.HAND_FEE) + cents(l.MTH_FEE) + cents(l.VAT) +
                    cents(l.DIVERSE_COSTS) + f.refunds - f.repaid;
    const bool codeOnLoan = l.STATUS == "BAD" || l.STATUS == "XOF" || l.STATUS == "SBX" || l.STATUS == "REP";
    if (const auto w = standingWriteOff(b); codeOnLoan && w) {
        f.writtenOff = true;
        f.balance = w->writtenOff + w->refunds - w->discounts - w->received;
        f.outstanding = f.balance;
        f.settlement = std::max<Cents>(0, f.balance);
    }
    return f;
}

}  // namespace tova::book
