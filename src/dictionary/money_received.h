#pragma once
// Which "Payment" rows of a loan are money received. The loan account (accounts/loan_account.h)
// totals them into LOA:AMOUNT_REPAID and every figure built on it; the rule is kept here, below
// the loan account, because the bureau's loan closure sums the same payments.

#include "dictionary/records.h"
#include "dictionary/status_sets.h"

namespace tova {

// A write-off's hidden "Payment" row (and the reversal row of it): it carries the kind's code
// and is no money received, whether the write-off stands or was reversed. Only the
// repossession's code "REP" would otherwise count.
inline bool writeOffHiddenRow(const rec::TRANSACT& row) {
    return row.TYPE == "Payment" && row.HIDDEN != 0 && statusIn(row.STATUS.view(), kWriteOffCodes);
}

// A payment row counts as money received: type "Payment", status neither "DEL" nor "JNL",
// and not a write-off's own hidden row. A payment that a write-off re-coded to its code (not
// hidden) was money received and still counts, so a write-off never changes the repaid
// total. The one rule used by the re-total, the components paid, the schedule laying, the
// loan closure's final payment and every later reader.
inline bool paymentCounts(const rec::TRANSACT& row) {
    if (!(row.TYPE == "Payment") || writeOffHiddenRow(row)) return false;
    return !(row.STATUS == "DEL") && !(row.STATUS == "JNL");
}

}  // namespace tova
