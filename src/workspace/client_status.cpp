#include "workspace/client_status.h"

#include "dictionary/money.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::workspace {

namespace {

using store::File;

// Reads the client again, changes it and writes it in a transaction.
bool writeClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client, void (*change)(rec::CLIENT&)) {
    File<rec::CLIENT> file(db);
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) {
        file.clear();
        file.rec.CLIENT_ID = client.CLIENT_ID;
        st = file.get(rec::CLIENT::Key::BY_CLIENT);
    }
    if (st) {
        change(file.rec);
        st = file.put();
    }
    if (st) st = frame.commit();
    if (!st) {
        store::reportFileError(prompter, "CLIENT", st);
        Check_Transaction_Error(prompter, "CLIENT", st);
    }
    return st.ok();
}

template <class R>
bool anyRowOf(store::Database& db, const std::string& clientId, typename R::Key key) {
    File<R> file(db);
    file.clear();
    file.rec.CLIENT_ID = clientId;
    return file.set(key) && file.next() && file.rec.CLIENT_ID == clientId;
}

}  // namespace

void Check_Transaction_Error(Prompter& prompter, const std::string& file, const store::Status& status) {
    if (status.ok()) return;
    prompter.inform("Transaction Error", file + " " + status.text + "|Please call your supervisor before clicking OK!",
                    Icon::Stop);
}

bool reactivateClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client) {
    if (client.BLACKLISTED == 0 && client.INACTIVE == 0) {
        prompter.inform("Re-activate Client", "Client is already Active", Icon::Stop);
        return false;
    }
    if (!prompter.confirm("Re-activate Client", "Are you absolutely sure you want to Re-activate this client?|"))
        return false;
    return writeClient(db, prompter, client, [](rec::CLIENT& c) {
        c.INACTIVE = 0;
        c.BLACKLISTED = 0;
        c.EXTRA1 = "Reactivated";
        c.SENT = 0;
    });
}

bool blackListClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client) {
    if (!prompter.confirm("Black List Client", "Are you absolutely sure you want to Black List this client?|"))
        return false;
    return writeClient(db, prompter, client, [](rec::CLIENT& c) {
        c.BLACKLISTED = 1;
        c.SENT = 0;
    });
}

bool clientHasTransactions(store::Database& db, const std::string& clientId) {
    return anyRowOf<rec::QLOANS>(db, clientId, rec::QLOANS::Key::BY_CLIENT) ||
           anyRowOf<rec::LOANS>(db, clientId, rec::LOANS::Key::BY_CLIENT) ||
           anyRowOf<rec::TRANSACT>(db, clientId, rec::TRANSACT::Key::BY_CLIENT) ||
           anyRowOf<rec::SALENO>(db, clientId, rec::SALENO::Key::BY_CLIENT) ||
           anyRowOf<rec::LAY2DEP>(db, clientId, rec::LAY2DEP::Key::BY_CLIENT) ||
           anyRowOf<rec::INVH_C>(db, clientId, rec::INVH_C::Key::BY_CLIENT);
}

core::Result<ClientDeletion> deleteClient(store::Database& db, Session& session, Prompter& prompter) {
    using Result = core::Result<ClientDeletion>;
    session.CANCELLED = false;
    if (clientHasTransactions(db, session.CLIENT_ID)) {
        session.CANCELLED = true;
        prompter.inform("Delete Error", "Client has existing transactions.", Icon::Stop);
        return Result::refused();
    }
    File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = session.CLIENT_ID;
    store::Status st = client.get(rec::CLIENT::Key::BY_CLIENT);
    if (st.code == store::Err::NotFound) return Result::done(ClientDeletion::NoClient);
    if (st) st = client.del();
    if (!st) {
        store::reportFileError(prompter, "CLIENT", st);
        return Result::failed(st);
    }
    return Result::done(ClientDeletion::Deleted);
}

bool deleteLayBye(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                  const std::optional<rec::TRANSACT>& row, std::int64_t rowId) {
    if (!prompter.confirm("Delete Transaction", "Are you absolutely sure you want to Delete the Transaction?|"))
        return false;
    if (!row || !(row->TYPE == "LayBye") || !(row->CLIENT_ID == clientId) || clientId.empty()) {
        prompter.inform("Delete Error", "You cannot delete this transaction here.", Icon::Stop);
        return false;
    }
    session.LOAN_NO = row->LOAN_NO;
    const std::int64_t amount = cents(row->CREDIT);

    store::Transaction frame(db);
    store::Status st = frame.status();
    File<rec::TRANSACT> payment(db);
    if (st) st = payment.reget(rowId);
    if (st && !(payment.rec.TYPE == "LayBye" && payment.rec.CLIENT_ID == clientId &&
                payment.rec.LOAN_NO == row->LOAN_NO && cents(payment.rec.CREDIT) == amount))
        st = store::Status::error(store::Err::Changed);

    if (st) {
        File<rec::SALENO> sale(db);
        sale.clear();
        sale.rec.CLIENT_ID = clientId;
        sale.rec.LOAN_NO = row->LOAN_NO;
        if (sale.set(rec::SALENO::Key::BY_CLIENT)) {
            while (sale.next() && sale.rec.CLIENT_ID == clientId && sale.rec.LOAN_NO == row->LOAN_NO) {
                if (cents(sale.rec.DEPOSIT) == amount) {
                    st = sale.del();
                    break;
                }
            }
        }
    }
    if (st) {
        File<rec::LAY2DEP> deposit(db);
        deposit.clear();
        deposit.rec.CLIENT_ID = clientId;
        deposit.rec.LOAN_NO = row->LOAN_NO;
        if (deposit.set(rec::LAY2DEP::Key::BY_CLIENT)) {
            while (deposit.next() && deposit.rec.CLIENT_ID == clientId && deposit.rec.LOAN_NO == row->LOAN_NO) {
                if (deposit.rec.ZDATE == payment.rec.ZDATE && cents(deposit.rec.CREDIT) == amount) {
                    st = deposit.del();
                    break;
                }
            }
        }
    }
    if (st) st = payment.del();
    if (st) st = frame.commit();
    if (!st) {
        store::reportFileError(prompter, "TRANSACT", st);
        return false;
    }
    return true;
}

}  // namespace tova::workspace
