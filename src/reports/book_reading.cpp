#include "reports/book_reading.h"

#include <algorithm>

namespace tova::reports {

rec::CONFIG readConfig(store::Database& db) {
    store::File<rec::CONFIG> config(db);
    if (config.setFileOrder() && config.next()) return config.rec;
    return {};
}

rec::CLIENT findClient(store::File<rec::CLIENT>& clients, std::string_view clientId) {
    clients.clear();
    clients.rec.CLIENT_ID = clientId;
    if (!clients.get(rec::CLIENT::Key::BY_CLIENT)) return {};
    return clients.rec;
}

bool findQuote(store::File<rec::QLOANS>& quotes, const rec::LOANS& loan) {
    quotes.clear();
    quotes.rec.CLIENT_ID = loan.CLIENT_ID;
    quotes.rec.LOAN_NO = loan.LOAN_NO;
    quotes.rec.LOAN_TYPE = loan.LOAN_TYPE;
    return static_cast<bool>(quotes.get(rec::QLOANS::Key::BY_CLIENT));
}

bool statusIn(std::string_view status, std::initializer_list<std::string_view> texts) {
    return std::find(texts.begin(), texts.end(), status) != texts.end();
}

}  // namespace tova::reports
