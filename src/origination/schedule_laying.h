#pragma once
// How a payment lands on a repayment schedule: from the loan's first instalment, it fills
// the earliest instalments that are not yet fully received (compared in whole cents). An
// instalment the payment only partly covers takes what is left and the laying stops there;
// one that the rest covers exactly also stops it. Shared by the schedule creation, the
// payment posting and the reversals, which all lay payments the same way.

#include <vector>

namespace tova::origination {

struct LaidInstalment {
    double amount = 0;      // SCH:AMOUNT
    double received = 0;    // SCH:RECEIVED
    bool touched = false;   // the laying changed (or, for nothing to lay, stamped) this row
};

// Lays `payment` (rounded to the cent) on the instalments and returns what is left over
// when they run out. A payment of 0.00 touches the first instalment still open and adds
// nothing to it.
double layPayment(std::vector<LaidInstalment>& rows, double payment);

}  // namespace tova::origination
