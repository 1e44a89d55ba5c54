/*
 * Copies client details onto a sale row. A salary frequency is taken exactly as stored, blank
 * included, so code reading it later must cope with unknown text.
 */
#include "origination/client_attributes.h"

namespace tova::origination {

void takeClientFields(rec::QLOANS& q, const rec::CLIENT& client, SaleFrequency frequency) {
    q.GENDER = client.GENDER.view();
    q.PROVDIST = client.PROVDIST.view();
    q.HDP = client.HDP;
    q.LOWINCOME = client.LOWINCOME;
    q.JURISTIC = client.JURISTIC;
    q.RURAL = client.RURAL;
    if (frequency == SaleFrequency::Monthly)
        q.PAYMENT_FREQUENCY = "Monthly";
    else
        q.PAYMENT_FREQUENCY = client.SALARY_FREQUENCY.view();
}

}  // namespace tova::origination
