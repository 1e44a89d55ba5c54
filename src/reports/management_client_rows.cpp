#include "reports/management_client_rows.h"

namespace tova::reports {

namespace {

// The client's rows of one file by its client key, from loan 0 "Short Term" while the client
// id still matches: the range of the key's first part, so no row of the next client is read.
// `ids`, when given, gets each row's identity.
template <class R>
store::Status readClientRange(store::File<R>& file, typename R::Key key, const rec::CLIENT& client,
                              std::vector<R>& rows, std::vector<std::int64_t>* ids = nullptr) {
    rows.clear();
    if (ids) ids->clear();
    file.clear();
    file.rec.CLIENT_ID = client.CLIENT_ID;
    file.rec.LOAN_NO = 0;
    file.rec.LOAN_TYPE = kShortTerm;
    if (auto st = file.setRange(key, 1); !st) return st;
    while (true) {
        auto st = file.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        rows.push_back(file.rec);
        if (ids) ids->push_back(file.rowId());
    }
}

}  // namespace

// Each handle reads by its client key only and decodes the fields the report uses: a loan's
// figures as the loan account and the period list take them (status, dates, price, fees, the
// contract's and the charged totals), a ledger row's date, kind, amounts and parts, a charge's
// date, kind and debit, an instalment's due date and amounts. The rows are copied whole into
// ClientRows, the fields left out blank.
ClientRowReader::ClientRowReader(store::Database& db) : loans_(db), tra_(db), cstat_(db), schedule_(db) {
    (void)loans_.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                 {"CLIENT_ID",     "LOAN_NO",       "LOAN_TYPE",  "LOAN_DATE",  "STATUS",
                                  "INVNO",         "PURCHASE",      "DISCOUNT",   "DEPOSIT",    "LOAN_GRANTED",
                                  "INTEREST_AMOUNT", "INSURANCE_AMOUNT", "OPT_INS", "WRITEOFF_AMOUNT",
                                  "AMOUNT_REPAID", "DIVERSE_COSTS", "VAT",        "INIT_FEE",   "HAND_FEE",
                                  "MTH_FEE",       "INT1602",       "INTCALC",    "INS1602",    "INSCALC",
                                  "OPTINS1602",    "OPTINSCALC"});
    (void)tra_.readFieldsByKey(rec::TRANSACT::Key::BY_CLIENT,
                               {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "ZDATE", "TYPE", "STATUS", "REMARKS", "HIDDEN",
                                "RECEIPT_NO", "CREDIT", "DEBIT", "CAPITAL", "FINANCE", "INSURANCE", "OPT_INS",
                                "VAT_AMOUNT", "INIT_FEE", "HAND_FEE"});
    (void)cstat_.readFieldsByKey(rec::CSTAT::Key::BY_CLIENT,
                                 {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "ZDATE", "TYPE", "CREDIT", "DEBIT", "STATUS"});
    (void)schedule_.readFieldsByKey(rec::SCHEDULE::Key::BY_CLIENT,
                                    {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "ZDATE", "AMOUNT", "RECEIVED"});
}

void ClientRowReader::expect(const std::vector<const rec::CLIENT*>& clients, ClientRowFiles files) {
    expectClientRows(loans_, rec::LOANS::Key::BY_CLIENT, clients);
    if (files.transactions) expectClientRows(tra_, rec::TRANSACT::Key::BY_CLIENT, clients);
    if (files.charges) expectClientRows(cstat_, rec::CSTAT::Key::BY_CLIENT, clients);
    if (files.schedule) expectClientRows(schedule_, rec::SCHEDULE::Key::BY_CLIENT, clients);
}

store::Status ClientRowReader::read(const rec::CLIENT& client, ClientRowFiles files, ClientRows& rows) {
    if (auto st = readClientRange(loans_, rec::LOANS::Key::BY_CLIENT, client, rows.loans); !st) return st;
    rows.transactions.clear();
    rows.transactionIds.clear();
    rows.charges.clear();
    rows.schedule.clear();
    if (files.transactions)
        if (auto st = readClientRange(tra_, rec::TRANSACT::Key::BY_CLIENT, client, rows.transactions,
                                      &rows.transactionIds);
            !st)
            return st;
    if (files.charges)
        if (auto st = readClientRange(cstat_, rec::CSTAT::Key::BY_CLIENT, client, rows.charges); !st) return st;
    if (files.schedule)
        if (auto st = readClientRange(schedule_, rec::SCHEDULE::Key::BY_CLIENT, client, rows.schedule); !st)
            return st;
    return store::Status::success();
}

}  // namespace tova::reports
