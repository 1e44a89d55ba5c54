#pragma once
// Small reads the debtors reports share: the configuration record, a client or quotation by
// its key (blank when there is none, never the last row read), a status among a list.

#include <initializer_list>
#include <string_view>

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

}  // namespace tova::reports
