/*
 * Checks that a transaction row can have a receipt before touching the session, so a refused row
 * leaves the client, sale and payment set earlier in place.
 */
#include "workspace/print_requests.h"

#include "dictionary/loan_type.h"

namespace tova::workspace {

bool receiptRequest(Session& session, const rec::CLIENT& client, const rec::LOANS& sale, const rec::TRANSACT& row) {
    if (!(row.TYPE == "Payment") || row.STATUS == "DEL" || row.STATUS == "JNL") return false;
    session.CLIENT_ID = client.CLIENT_ID.str();
    session.LOAN_NO = sale.LOAN_NO;
    session.LOAN_TYPE = kShortTerm;
    session.LAST_TRAN_DATE = row.X_DATE;
    session.LAST_TRAN_TIME = row.X_TIME;
    return true;
}

}  // namespace tova::workspace
