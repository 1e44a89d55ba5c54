/*
 * Spreads one payment over instalment rows in the order of the vector, changing only the rows in
 * memory.
 */
#include "origination/schedule_laying.h"

#include "dictionary/money.h"

namespace tova::origination {

double layPayment(std::vector<LaidInstalment>& rows, double payment) {
    double left = roundCents(payment);
    for (auto& r : rows) {
        const double open = r.amount - r.received;
        if (cents(open) <= 0) continue;
        r.touched = true;
        // With 100.00 open on two rows, a payment of 150.00 fills the first and puts 50.00 on the
        // second.
        if (cents(left) > cents(open)) {
            r.received = roundCents(r.received + open);
            left = roundCents(left - open);
        } else {
            r.received = roundCents(r.received + left);
            return 0;
        }
    }
    return left;
}

}  // namespace tova::origination
