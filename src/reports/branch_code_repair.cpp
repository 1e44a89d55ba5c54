/*
 * Compares a client's stored branch code with its account number and, where they differ, corrects
 * the row reread by its id, reporting through the caller's copy or the failure list.
 */
#include "reports/branch_code_repair.h"

#include "store/file.h"

namespace tova::reports {

std::string branchOfAccount(const rec::CLIENT& client) { return client.CLIENT_ID.str().substr(0, 3); }

void repairBranchCode(store::Database& db, rec::CLIENT& client, std::int64_t rowId, std::vector<std::string>& failures) {
    if (client.BRANCH_CODE == branchOfAccount(client)) return;
    store::Transaction frame(db);
    store::Status st = frame.status();
    store::File<rec::CLIENT> row(db);
    if (st) st = row.reget(rowId);
    // Another station may already have corrected the row; then nothing is written and SENT keeps
    // its value.
    if (st && !(row.rec.BRANCH_CODE == branchOfAccount(row.rec))) {
        row.rec.BRANCH_CODE = branchOfAccount(row.rec);
        row.rec.SENT = 0;
        st = row.put();
    }
    if (st) st = frame.commit();
    if (!st) {
        failures.push_back("Client " + client.CLIENT_ID.str() + " (branch code): " + st.text);
        return;
    }
    client = row.rec;
}

}  // namespace tova::reports
