/*
 * Looks up a client or a loan's quote by key through the caller's file buffer, and lists client
 * rows the file holds by pointer; a failed read is noted in the caller's `failure`, a missing row
 * is not.
 */
#include "reports/book_reading.h"

#include <algorithm>

namespace tova::reports {

// A missing row and a failed read both give a default record, so only `failure` tells them apart.
rec::CLIENT findClient(store::File<rec::CLIENT>& clients, std::string_view clientId, store::FileFailure& failure) {
    clients.clear();
    clients.rec.CLIENT_ID = clientId;
    const store::ReadStatus st = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (st.found() == store::Found::Row) return clients.rec;
    if (st.failed()) failure.set(clients.label(), st);
    return {};
}

// On true the quote is in quotes.rec, until the next use of that buffer.
bool findQuote(store::File<rec::QLOANS>& quotes, const rec::LOANS& loan, store::FileFailure& failure) {
    quotes.clear();
    quotes.rec.CLIENT_ID = loan.CLIENT_ID;
    quotes.rec.LOAN_NO = loan.LOAN_NO;
    quotes.rec.LOAN_TYPE = loan.LOAN_TYPE;
    const store::ReadStatus st = quotes.get(rec::QLOANS::Key::BY_CLIENT);
    if (st.failed()) failure.set(quotes.label(), st);
    return st.found() == store::Found::Row;
}

std::vector<const rec::CLIENT*> heldClients(store::File<rec::CLIENT>& clients, const std::string& code) {
    rec::CLIENT values;
    clients.def().clear(&values);
    // Set in a separate record, leaving the caller's clients.rec out of the key.
    values.BRANCH_CODE = code;
    std::vector<const rec::CLIENT*> held;
    for (const void* row :
         clients.heldRange(static_cast<int>(rec::CLIENT::Key::BY_BRANCH_CODE), 1, &values, kClientsTold))
        held.push_back(static_cast<const rec::CLIENT*>(row));
    return held;
}

std::vector<const rec::CLIENT*> clientsAhead(const store::File<rec::CLIENT>& clients) {
    // The current record comes first, so the list is never empty; this pointer follows the buffer
    // when it is refilled.
    std::vector<const rec::CLIENT*> ahead{&clients.rec};
    for (std::size_t i = 0; i < clients.rowsAhead(); ++i)
        if (const void* row = clients.rowAhead(i)) ahead.push_back(static_cast<const rec::CLIENT*>(row));
    return ahead;
}

}  // namespace tova::reports
