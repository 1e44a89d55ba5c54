#pragma once
// The client status and deletion actions of the workspace: re-activate, black-list, delete
// a client that has no money rows, delete a lay-bye payment with its deposit rows.

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::workspace {

// Check_Transaction_Error: after a failed write, "Transaction Error" naming the file and the
// error (stop icon, OK); nothing when the write succeeded.
void Check_Transaction_Error(Prompter& prompter, const std::string& file, const store::Status& status);

// "&Re-activate" / "&Black List" on the client with this id. Done when the client was
// written; refused (a client already active), cancelled (the question answered No), or failed
// (reading or writing the client failed, the file-error report was shown).
core::Result<> reactivateClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client);
core::Result<> blackListClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client);

// Whether any quotation, sale, ledger row, sale deposit, lay-bye deposit or client invoice
// names the client: found() is Found::Row when one does, Found::NoRow when none does; failed()
// when a read failed (then whether one does is not known).
store::ReadStatus clientHasTransactions(store::Database& db, const std::string& clientId);

// What a done client delete did: the row was removed, or there was no such client (nothing
// said, nothing written; the caller offers the client form's delete).
enum class ClientDeletion { Deleted, NoClient };

// "&Delete" on the client in session.CLIENT_ID: refused ("Client has existing
// transactions.") while money rows name it; otherwise the client row is removed at once.
// Failed: reading or removing the row failed, the file-error report was shown.
core::Result<ClientDeletion> deleteClient(store::Database& db, Session& session, Prompter& prompter);

// "Delete &Lay Bye" on the row highlighted in the lay-bye list (`row` read with identity
// `rowId`; nullopt when the list is empty): after the confirmation, removes in one
// transaction the payment, the first SALENO row of the same client, sale number and amount
// and the LAY2DEP row of the same client, sale number, date and amount. Done when the rows
// were removed; cancelled (the question answered No); refused (a row that is not a lay-bye of
// `clientId`); failed (a read or write failed: nothing removed, the file-error report shown).
core::Result<> deleteLayBye(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                            const std::optional<rec::TRANSACT>& row, std::int64_t rowId);

}  // namespace tova::workspace
