/*
 * Prepares a charge in the buffer without adding it: the caller sets ZUNIQUE and writes the row.
 */
#include "accounts/charge_row.h"

namespace tova::accounts {

void fillCharge(store::File<rec::CSTAT>& charges, const LoanKey& key, const Session& s, DayNumber day,
                const char* type, Cents debit) {
    keyTo(charges, key);
    auto& c = charges.rec;
    c.ZDATE = day;
    c.TYPE = type;
    c.CREDIT = 0;
    c.DEBIT = fromCents(debit);
    // Only the first four characters of the branch are kept.
    c.BRANCH_ID = s.BRANCH_ID.substr(0, 4);
    c.SENT = 0;
    c.X_DATE = s.today();
    c.X_TIME = s.clock();
    c.X_ID = s.LOGPROG;
}

}  // namespace tova::accounts
