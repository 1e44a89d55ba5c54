/*
 * Finds the lay-bye deposits that still stand for a sale number and copies them into LAY2DEP. The
 * copy first gathers the whole list from TRANSACT, then adds one row per deposit. No transaction
 * is opened here, so rows added before a failure stay unless the caller's own transaction undoes
 * them.
 */
#include "origination/layby_rows.h"

#include "dictionary/text.h"
#include "origination/row_stamp.h"
#include "store/file.h"

namespace tova::origination {

bool isLiveLayBye(const rec::TRANSACT& row) {
    return row.TYPE == "LayBye" && !(row.STATUS == "DEL") && !(row.STATUS == "JNL");
}

// Appends to `rows` without clearing it, and a failed read leaves the rows found so far in it.
store::Status liveLayByes(store::Database& db, std::string_view clientId, int saleNo, std::string_view loanType,
                          std::vector<rec::TRANSACT>& rows) {
    store::File<rec::TRANSACT> t(db);
    t.clear();
    t.rec.CLIENT_ID = clientId;
    t.rec.LOAN_NO = static_cast<std::int16_t>(saleNo);
    t.rec.LOAN_TYPE = loanType;
    if (auto st = t.set(rec::TRANSACT::Key::BY_CLIENT); !st) return st;
    while (true) {
        auto st = t.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        // Rows are read in key order from the client, sale number and loan type set above, so the
        // first row that differs ends the group.
        if (!(t.rec.CLIENT_ID == clientId) || t.rec.LOAN_NO != saleNo || !(t.rec.LOAN_TYPE == loanType))
            return store::Status::success();
        if (isLiveLayBye(t.rec)) rows.push_back(t.rec);
    }
}

store::Status takeOverLayByes(store::Database& db, const Session& s, std::string_view clientId, int saleNo,
                              std::string_view loanType, DayNumber date, std::string& failedFile) {
    std::vector<rec::TRANSACT> deposits;
    if (auto st = liveLayByes(db, clientId, saleNo, loanType, deposits); !st) {
        failedFile = "TRANSACT";
        return st;
    }
    store::File<rec::LAY2DEP> layBye(db);
    const std::string user = s.LOGPROG.substr(0, 10);
    for (const auto& t : deposits) {
        std::int64_t stamp = 0;
        const std::string branch(t.BRANCH_ID.view());
        // Searched anew for each deposit, after the earlier copies were added, and under the
        // deposit's own branch rather than the session's.
        if (auto st = nextFreeStamp(layBye, branch, *s.stamps, stamp); !st) {
            failedFile = layBye.label();
            return st;
        }
        layBye.clear();
        auto& l = layBye.rec;
        l.CLIENT_ID = clientId;
        l.LOAN_NO = static_cast<std::int16_t>(saleNo);
        l.LOAN_TYPE = loanType;
        l.ZDATE = date;
        l.CREDIT = t.CREDIT;
        l.DEBIT = 0;
        l.BRANCH_ID = branch;
        l.X_DATE = s.today();
        l.X_TIME = s.clock();
        l.X_ID = user;
        l.ZUNIQUE = stampText(stamp);
        if (auto st = layBye.add(); !st) {
            failedFile = layBye.label();
            return st;
        }
    }
    return store::Status::success();
}

}  // namespace tova::origination
