/*
 * Checks, reads and stores a client's hand-typed enquiry and registration numbers. Saving writes
 * the client row first and then, inside the same transaction, the loan picked by a walk over the
 * client's loans. The check is separate: saving does not run it, so a caller that wants the
 * refusals must call it first.
 */
#include "bureau/nlr_numbers.h"

#include "dictionary/loan_type.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::bureau {

namespace {

// An empty text counts as blank too, since the search then finds nothing either.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The row id of the client's Short Term loan added last (row ids grow with each row added);
// 0 when the client has none.
store::Status latestShortTermLoan(store::File<rec::LOANS>& loans, const std::string& clientId, std::int64_t& rowId) {
    rowId = 0;
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    if (auto st = loans.setRange(rec::LOANS::Key::BY_CLIENT, 1); !st) return st;
    for (;;) {
        auto st = loans.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) return st;
        if (loans.rec.CLIENT_ID != clientId) break;
        // Keeps the highest row id met, so the order in which the key delivers the loans does not
        // matter.
        if (loans.rec.LOAN_TYPE == kShortTerm && loans.rowId() > rowId) rowId = loans.rowId();
    }
    return {};
}

}  // namespace

NlrRefusal checkNlrNumbers(const NlrNumbers& numbers, DayNumber today) {
    if (!blank(numbers.registration) && blank(numbers.enquiry)) return NlrRefusal::EnquiryBlank;
    // An expiry of today still passes, and a blank one is 0 and so lies before today.
    if (!blank(numbers.enquiry) && numbers.expiry < today) return NlrRefusal::ExpiryPast;
    return NlrRefusal::None;
}

store::Status readNlrNumbers(store::Database& db, const std::string& clientId, NlrNumbers& numbers) {
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = clientId;
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); !st) return st;
    numbers.enquiry = client.rec.ST_NLR_REG.str();
    numbers.registration = client.rec.ST_MFRC_REG.str();
    numbers.expiry = client.rec.ST_DATE;
    return {};
}

store::Status saveNlrNumbers(store::Database& db, const std::string& clientId, const NlrNumbers& numbers) {
    store::Transaction tx(db);
    if (!tx.ok()) return tx.status();
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = clientId;
    // The row is read first so that the put changes three fields and keeps the rest.
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); !st) return st;
    client.rec.ST_NLR_REG = numbers.enquiry;
    client.rec.ST_MFRC_REG = numbers.registration;
    client.rec.ST_DATE = numbers.expiry;
    if (auto st = client.put(); !st) return st;

    if (!blank(numbers.enquiry)) {
        store::File<rec::LOANS> loans(db);
        std::int64_t rowId = 0;
        if (auto st = latestShortTermLoan(loans, clientId, rowId); !st) return st;
        if (rowId != 0) {
            // The walk has moved past the chosen loan, so it must be read again before it is
            // changed.
            if (auto st = loans.reget(rowId); !st) return st;
            loans.rec.NLR_REG = numbers.enquiry;
            loans.rec.MFRC_REG = numbers.registration;
            if (auto st = loans.put(); !st) return st;
        }
    }
    return tx.commit();
}

}  // namespace tova::bureau
