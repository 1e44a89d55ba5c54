#pragma once
// Small reads the debtors reports share: the configuration record, a client or quotation by
// its key (blank when there is none, never the last row read), a status among a list.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::reports {

// The first configuration record (blank when there is none).
rec::CONFIG readConfig(store::Database& db);

// The client with this account number; a blank record when none has it.
rec::CLIENT findClient(store::File<rec::CLIENT>& clients, std::string_view clientId);

// The quotation of the loan (account number, number and type); false when there is none.
bool findQuote(store::File<rec::QLOANS>& quotes, const rec::LOANS& loan);

// Whether the status (without trailing blanks) is one of the texts.
bool statusIn(std::string_view status, std::initializer_list<std::string_view> texts);

// Calls `each(client)` for the clients of the branch code in CLI:BY_BRANCH_CODE order, read as
// the range of that code; false when `each` stopped the walk.
template <class Each>
bool forEachBranchClient(store::File<rec::CLIENT>& clients, const std::string& code, Each each) {
    clients.clear();
    clients.rec.BRANCH_CODE = code;
    if (!clients.setRange(rec::CLIENT::Key::BY_BRANCH_CODE, 1)) return true;
    while (clients.next() && clients.rec.BRANCH_CODE == code)
        if (!each(clients.rec)) return false;
    return true;
}

// The rows of `all` that belong to the loan (client id, loan number and type), in their order.
template <class R>
void rowsOfLoan(const std::vector<R>& all, const rec::LOANS& loan, std::vector<const R*>& found) {
    found.clear();
    for (const auto& row : all)
        if (row.LOAN_NO == loan.LOAN_NO && row.LOAN_TYPE == loan.LOAN_TYPE && row.CLIENT_ID == loan.CLIENT_ID)
            found.push_back(&row);
}

}  // namespace tova::reports
