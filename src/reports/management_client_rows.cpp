#include "reports/management_client_rows.h"

namespace tova::reports {

namespace {

// The client's rows of one file by its client key, from loan 0 "Short Term" while the client
// id still matches: the range of the key's first part, so no row of the next client is read.
template <class R>
store::Status readClientRange(store::File<R>& file, typename R::Key key, const rec::CLIENT& client,
                              std::vector<R>& rows) {
    rows.clear();
    file.clear();
    file.rec.CLIENT_ID = client.CLIENT_ID;
    file.rec.LOAN_NO = 0;
    file.rec.LOAN_TYPE = "Short Term";
    if (auto st = file.setRange(key, 1); !st) return st;
    while (true) {
        auto st = file.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        rows.push_back(file.rec);
    }
}

}  // namespace

store::Status ClientRowReader::read(const rec::CLIENT& client, ClientRowFiles files, ClientRows& rows) {
    if (auto st = readClientRange(loans_, rec::LOANS::Key::BY_CLIENT, client, rows.loans); !st) return st;
    rows.transactions.clear();
    rows.charges.clear();
    rows.schedule.clear();
    if (files.transactions)
        if (auto st = readClientRange(tra_, rec::TRANSACT::Key::BY_CLIENT, client, rows.transactions); !st) return st;
    if (files.charges)
        if (auto st = readClientRange(cstat_, rec::CSTAT::Key::BY_CLIENT, client, rows.charges); !st) return st;
    if (files.schedule)
        if (auto st = readClientRange(schedule_, rec::SCHEDULE::Key::BY_CLIENT, client, rows.schedule); !st)
            return st;
    return store::Status::success();
}

}  // namespace tova::reports
