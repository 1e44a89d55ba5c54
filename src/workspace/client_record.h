#pragma once
// The rules of the client form (Update_Clients) without its window: priming a new client,
// the values derived while the user types, the checks of single fields, the "Inactive"
// tick, the activation dialog, and the save with its audit and credit bureau rows.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::workspace {

// A new client before the window opens.
void primeNewClient(rec::CLIENT& client, const Session& session);

// Derived values.
std::string branchCodeOf(std::string_view accountNo);                       // first three characters
std::string initialsOf(std::string_view firstName, std::string_view middleName);
double grossIncome(const rec::CLIENT& c);                                   // SALARY + OVERTIME + HP_3
double totalExpenses(const rec::CLIENT& c);                                 // the fifteen expenses
// Date of birth (when empty) and gender (when blank) from a non-blank ID number; never
// overwrites a value already there.
void deriveFromIdNumber(rec::CLIENT& c, DayNumber today);

// Checks of single fields; each shows its message and is false to keep the focus there.
bool checkCellphone(std::string_view cellphone, Prompter& prompter);
// The salary day, set back to 0 when refused.
bool checkSalaryDay(rec::CLIENT& c, Prompter& prompter);
// The surname of a new client needs the branch code (from the account number) first.
bool checkBranchCode(const rec::CLIENT& c, Prompter& prompter);

// The "Inactive" tick may be set when the client's first loan that is not "DEL" or "BAD" is
// paid up (or there is none).
bool inactiveTickEnabled(store::Database& db, const std::string& clientId);

// The activation button: its text for CLI:EXTRA1, and the choice of the "Client
// Activation" dialog applied to the client ("Deactivated" hands the client over and makes
// it inactive, "Reactivated" clears both).
std::string activationCaption(std::string_view extra1);
void applyActivation(rec::CLIENT& c, std::string_view choice);

// What the form remembers when it opens.
struct ClientOpening {
    std::string accountNo;   // CLI:CLIENT_ID (change)
    std::string idNumber;
    std::string surname;
    std::string employer;
    static ClientOpening of(const rec::CLIENT& c);
};

// "&Accept" of an insert or change, before anything is written: the account number rule
// (a changed account number is put back), GLO:CLIENT_ID, the sent flag, and the branch code
// a new client needs. False when the save is refused (the message is shown).
bool prepareClientSave(Session& session, Prompter& prompter, rec::CLIENT& client, bool insert,
                       const std::string& typedAccountNo, const ClientOpening& opening);

// Then, in one transaction: the client row (added or written back through `client`, the
// caller's handle), the audit rows of a change (ID number, surname, employer, each when it
// differs from `opening`) and the bureau registration rows of a new client. A refused row
// writes nothing; the store's status is returned for the form's message.
store::Status writeClient(store::Database& db, const Session& session, Prompter& prompter,
                          store::File<rec::CLIENT>& client, bool insert, const ClientOpening& opening);

// Both steps: done when saved, refused by the checks (the message shown), or failed with the
// store's status for the form's message.
core::Result<> saveClient(store::Database& db, Session& session, Prompter& prompter, store::File<rec::CLIENT>& client,
                          bool insert, const std::string& typedAccountNo, const ClientOpening& opening);

// The workspace's "Insert New Client" audit row after a completed insert.
void auditNewClient(store::Database& db, const Session& session, Prompter& prompter, const std::string& clientId);

// Copies the chosen employer into the client: name, work addresses, the domicilium when it
// is blank, and the employer code.
void takeEmployer(rec::CLIENT& c, const rec::EMPLOYER& e);

}  // namespace tova::workspace
