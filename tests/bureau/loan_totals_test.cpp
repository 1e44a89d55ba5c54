// The bureau's totals of a loan: which charges each record's set counts, and the NLR loan
// registration's total summed in cents, so that a true total ending in half a rand is rounded
// up as every other amount the bureau is sent.

#include <gtest/gtest.h>

#include "bureau/loan_totals.h"
#include "bureau/registration_after_enquiry.h"
#include "dictionary/day_number.h"

namespace tova::bureau::testing {
namespace {

// A loan whose every charge is a power of two rand, so a total names the charges it counts.
rec::LOANS powersOfTwo() {
    rec::LOANS l{};
    l.LOAN_GRANTED = 1;
    l.INTEREST_AMOUNT = 2;
    l.INSURANCE_AMOUNT = 4;
    l.OPT_INS = 8;
    l.INIT_FEE = 16;
    l.HAND_FEE = 32;
    l.MTH_FEE = 64;
    l.VAT = 128;
    l.DIVERSE_COSTS = 256;
    return l;
}

TEST(BureauLoanTotals, EachRecordsSetCountsItsOwnCharges) {
    const rec::LOANS l = powersOfTwo();
    struct Case {
        const char* record;
        std::int64_t cents;
        std::int64_t rand;
    };
    const Case cases[] = {
        {"the whole contract", contractTotalCents(l), 511},
        {"the account record: no optional insurance, no handling fee", accountRepayableCents(l), 511 - 8 - 32},
        {"the registration's T: nor diverse costs", registrationTotalCents(l), 511 - 8 - 32 - 256},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cents, c.rand * 100) << c.record;

    // The loan record's R: the amount granted and its interest at the loan's rate, no charge.
    rec::LOANS record{};
    record.LOAN_GRANTED = 1000;
    record.INTEREST_RATE = 25.4;
    record.INTEREST_AMOUNT = 999;
    EXPECT_EQ(loanRecordRepayableCents(record), 125400);
}

// 16000.00 + 2332.50 + 148.78 + 530.46 + 394.21 + 228.55 = 19634.50: the registration's total
// and its credit charge (3634.50) go to the bureau as 19635 and 3635.
TEST(BureauLoanTotals, TheRegistrationsTotalAtHalfARandIsRoundedUp) {
    rec::LOANS l{};
    l.CLIENT_ID = "C1";
    l.LOAN_NO = 1;
    l.LOAN_TYPE = "Short Term";
    l.WRITEOFF_AMOUNT = 6;
    l.LOAN_GRANTED = 16000.00;
    l.INTEREST_AMOUNT = 2332.50;
    l.INSURANCE_AMOUNT = 148.78;
    l.INIT_FEE = 530.46;
    l.MTH_FEE = 394.21;
    l.VAT = 228.55;
    l.OPT_INS = 99.99;        // no part of T
    l.DIVERSE_COSTS = 0.49;   // nor this
    rec::CLIENT client{};
    client.ID_NUMBER = "8001015009087";
    const rec::C5NLR_LR r = registrationAfterEnquiry(l, client, "NLR00000017", 3300, dayNumber(2024, 2, 1), 0);
    EXPECT_EQ(registrationTotalCents(l), 1963450);
    EXPECT_EQ(r.TOTAL_AMOUNT_REPAYABLE, 19635);
    EXPECT_EQ(r.CURRENT_BALANCE, 19635);
    EXPECT_EQ(r.SETTLEMENT_AMOUNT, 19635);
    EXPECT_EQ(r.RAND_VALUE_TOT_CHARGE_OF_CREDIT, 3635);
    EXPECT_EQ(r.RAND_VALUE_INTEREST_CHARGE, 2333);
    EXPECT_EQ(r.LOAN_AMOUNT, 16000);
}

}  // namespace
}  // namespace tova::bureau::testing
