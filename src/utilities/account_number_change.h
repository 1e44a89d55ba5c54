#pragma once
// Change_Account_Numbers: gives a client a new account number in the client's record and in
// every file that holds it, in one frame: all files change or none.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::utilities {

inline constexpr const char* kAccountNumberError = "Account Number Error";
inline constexpr const char* kNewNumberTaken = "The New Account Number already exists";

// One file the change rewrites: its label, the progress window's text, the field holding the
// client's number and the sent flag set to 0 with it (nullptr: the flag stays).
struct AccountFile {
    std::string label;
    std::string windowText;
    std::string numberField;
    const char* sentField;
};

// The nineteen files in their order (CLIENT right after AUDIT), then every other data file
// whose CLIENT_ID field holds a client's number.
const std::vector<AccountFile>& accountFiles();

// Whether a client has this number (the dialog's check of the new number): found() is Row or
// NoRow, or failed() when the client file cannot be read.
store::ReadStatus isClientNumber(store::Database& db, const std::string& clientId);

// The dialog's check on OK: a blank number, an old number that is no client's, or a new one
// that is; the message to show, or empty when the numbers may be changed. A client read that
// fails leaves `read` failed (and the message empty): the caller reports it and changes nothing.
std::string accountChangeRefusal(store::Database& db, const std::string& oldId, const std::string& newId,
                                 store::Status& read);

// Rewrites every row holding `oldId` in an account file to `newId` (the whole field compared,
// so a longer number that merely begins with it is left alone). A row whose new number would
// repeat a unique key of its file is found before anything is written and refuses the whole
// change, naming the file. True when everything changed; otherwise nothing did.
// `fileStarted` hears of each file as it is rewritten: its window text and number of records.
using FileStarted = std::function<void(const std::string& windowText, std::int64_t records)>;
bool changeAccountNumber(store::Database& db, const std::string& oldId, const std::string& newId, Prompter& prompter,
                         Progress& progress, const FileStarted& fileStarted = {});

}  // namespace tova::utilities
