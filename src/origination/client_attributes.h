#pragma once
// The fields a new sale takes from its client, one copy for every sale that starts from a
// client row: a quotation, a cash sale, a captured outstanding balance.

#include "dictionary/records.h"

namespace tova::origination {

// Where the sale's payment frequency comes from: the client's salary frequency, or "Monthly"
// for a cash sale, which is settled at once on a one-month term whatever the client earns by.
enum class SaleFrequency { ClientSalary, Monthly };

// The client's gender, province and four flags (HDP, LOWINCOME, JURISTIC, RURAL), and the
// payment frequency as `frequency` says. The client id is the caller's: not every sale has
// the client row's (a cash sale keeps the session's client when the row is missing).
void takeClientFields(rec::QLOANS& q, const rec::CLIENT& client, SaleFrequency frequency);

}  // namespace tova::origination
