#pragma once
// The sets of status codes the program's rules test, each named once by what it means, and the
// one test of a status against a set. A status marks a loan (LOA:STATUS) or a ledger row
// (TRA:STATUS): "DEL" deleted, "BAD" bad debt, "REP" repossessed, "SBX" small balance written
// off, "XOF" written off, "JNL" journal, "DIS" sales discount, "CV" refund. Two sets that hold
// the same codes today but mean different things keep their own names, so that either can
// change alone.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "dictionary/text.h"

namespace tova {

// A few status codes (at most eight).
class StatusSet {
public:
    constexpr StatusSet(std::initializer_list<std::string_view> codes) {
        for (auto code : codes) codes_.at(size_++) = code;
    }

    friend bool statusIn(std::string_view status, const StatusSet& set);

private:
    std::array<std::string_view, 8> codes_{};
    std::size_t size_ = 0;
};

// Whether the status, trailing blanks aside, is one of the codes: a named set below, or a few
// codes written where they are tested ({"DEL", "JNL"}).
inline bool statusIn(std::string_view status, const StatusSet& set) {
    status = clip(status);
    for (std::size_t i = 0; i < set.size_; ++i)
        if (set.codes_[i] == status) return true;
    return false;
}

// The codes of the four write-offs: bad debt, write-off, small balance, repossession. A loan
// with one of them is written off; a ledger row with one was re-coded by a write-off or is the
// write-off's own row.
inline constexpr StatusSet kWriteOffCodes{"BAD", "XOF", "SBX", "REP"};

// A loan out of the book: deleted or written off. Such a loan is charged no interest, gets no
// schedule, and is left out of the live loans a report or a return lists.
inline constexpr StatusSet kLoanOutOfBook{"DEL", "BAD", "REP", "SBX", "XOF"};

// A ledger row of a loan that takes the loan out of the credit-life return: a loan out of the
// book, or one given a sales discount.
inline constexpr StatusSet kOutOfCreditLifeReturn{"BAD", "DEL", "REP", "DIS", "SBX", "XOF"};

// A lay-bye row left out of the debtors' balances: deleted or written off.
inline constexpr StatusSet kLayByeOutOfDebtors{"DEL", "SBX", "REP", "XOF", "BAD"};

// A "Payment" row that carried no premium to the insurer: deleted or written off.
inline constexpr StatusSet kPaymentWithoutPremium{"BAD", "REP", "SBX", "XOF", "DEL"};

// A ledger row that is no money received and no charge where a row is judged by its status
// alone (a statement's lines, the arrears): deleted, journalled, or coded by a bad debt,
// write-off or small-balance write-off (a repossession's rows count). A payment read whole is
// judged by paymentCounts (dictionary/money_received.h).
inline constexpr StatusSet kNoMoneyReceived{"DEL", "JNL", "SBX", "XOF", "BAD"};

// A ledger row the user may not delete: deleted already, journalled, a refund, or the row of a
// bad debt, write-off or small-balance write-off.
inline constexpr StatusSet kRowNotDeletable{"DEL", "JNL", "SBX", "CV", "XOF", "BAD"};

// The write-offs whose "Admin" row credits a loan's legal costs, and so goes when the "Legal"
// row is deleted: bad debt, small balance, write-off (never a repossession).
inline constexpr StatusSet kLegalCostsWriteOffCodes{"BAD", "SBX", "XOF"};

}  // namespace tova
