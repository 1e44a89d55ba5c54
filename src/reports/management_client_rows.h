#pragma once
// One client's rows as the management report reads them: its loans, transactions, statement
// charges and schedule rows, each file read once as the range of the client's key (from loan 0
// "Short Term" on, as every step of the report reads a client), in key order. Every figure of
// the client is then worked out from these rows, where each step used to read them again.

#include <vector>

#include "dictionary/records.h"
#include "reports/book_reading.h"
#include "store/database.h"
#include "store/file.h"
#include "store/status.h"

namespace tova::reports {

struct ClientRows {
    std::vector<rec::LOANS> loans;
    std::vector<rec::TRANSACT> transactions;  // every loan's, loan 0's too
    std::vector<std::int64_t> transactionIds; // their row identities: the order they were posted
    std::vector<rec::CSTAT> charges;          // every loan's
    std::vector<rec::SCHEDULE> schedule;      // every loan's
};

// Which files a read takes besides the loans.
struct ClientRowFiles {
    bool transactions = false;
    bool charges = false;
    bool schedule = false;
};

class ClientRowReader {
public:
    // Reads only the fields the report's figures and corrections use (see the .cpp).
    explicit ClientRowReader(store::Database& db);

    // Replaces `rows` with the client's rows of the files asked for (the others are left
    // empty). A failed read is returned; the rows are then incomplete.
    store::Status read(const rec::CLIENT& client, ClientRowFiles files, ClientRows& rows);
    // Tells the files asked for that these clients' rows are read next, in this order
    // (expectClientRows): the `ahead` of forEachBranchClient.
    void expect(const std::vector<const rec::CLIENT*>& clients, ClientRowFiles files);

private:
    store::File<rec::LOANS> loans_;
    store::File<rec::TRANSACT> tra_;
    store::File<rec::CSTAT> cstat_;
    store::File<rec::SCHEDULE> schedule_;
};

}  // namespace tova::reports
