/*
 * Changes a client's status flags and removes clients and lay-bye payments, with questions and
 * refusals shown through the prompter. Both status actions go through one local helper that reads
 * the row afresh inside a transaction, applies a small change function and writes it back.
 * Deleting a client depends on a search of six files for rows naming it, and a failed search
 * blocks the delete just as a found row does. Deleting a lay-bye ties three removals to one
 * transaction, so they are committed together or not at all.
 */
#include "workspace/client_status.h"

#include "dictionary/money.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/file_failure.h"
#include "store/walk.h"

namespace tova::workspace {

namespace {

using store::File;

// Reads the client again, changes it and writes it in a transaction.
core::Result<> writeClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client,
                           void (*change)(rec::CLIENT&)) {
    // The handle has its own record, filled by the read below. The caller's `client` supplies just
    // the key, so its other fields, which may be out of date, are not written back.
    File<rec::CLIENT> file(db);
    // Told once the frame has been rolled back.
    HeldMessages told(prompter);
    // Must stay declared after `told`: locals are destroyed in reverse order, so the frame ends
    // before the held messages are released.
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) {
        file.clear();
        file.rec.CLIENT_ID = client.CLIENT_ID;
        st = file.get(rec::CLIENT::Key::BY_CLIENT);
    }
    // Each step runs only while `st` is good, so `st` ends up holding the first failure and a
    // failed read is not followed by a write.
    if (st) {
        change(file.rec);
        st = file.put();
    }
    if (st) st = frame.commit();
    // A client that no longer exists lands here too, because a not-found status also tests false.
    // It is reported as a failure, unlike in deleteClient, where it is a done result.
    if (!st) {
        store::reportFileError(told, "CLIENT", st);
        Check_Transaction_Error(told, "CLIENT", st);
        return core::Result<>::failed(st);
    }
    return core::Result<>::done();
}

// Whether a row of the file names the client: Found::Row, Found::NoRow, or the failed read.
template <class R>
store::ReadStatus anyRowOf(store::Database& db, const std::string& clientId, typename R::Key key) {
    File<R> file(db);
    file.clear();
    file.rec.CLIENT_ID = clientId;
    // Fixing one key part keeps the range to this client's rows whatever the other parts hold, so
    // a single next() answers the question without a loop.
    if (auto st = file.setRange(key, 1); !st) return st;
    return file.next();
}

}  // namespace

void Check_Transaction_Error(Prompter& prompter, const std::string& file, const store::Status& status) {
    if (status.ok()) return;
    prompter.inform("Transaction Error", file + " " + status.text + "|Please call your supervisor before clicking OK!",
                    Icon::Stop);
}

core::Result<> reactivateClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client) {
    // Either flag is enough to go on: BLACKLISTED 0 with INACTIVE 1 still reaches the question.
    if (client.BLACKLISTED == 0 && client.INACTIVE == 0) {
        prompter.inform("Re-activate Client", "Client is already Active", Icon::Stop);
        return core::Result<>::refused();
    }
    if (!prompter.confirm("Re-activate Client", "Are you absolutely sure you want to Re-activate this client?|"))
        return core::Result<>::cancelled();
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // writeClient takes. Both flags are cleared together because the test above treats either one
    // as not active.
    return writeClient(db, prompter, client, [](rec::CLIENT& c) {
        c.INACTIVE = 0;
        c.BLACKLISTED = 0;
        c.EXTRA1 = "Reactivated";
        c.SENT = 0;
    });
}

core::Result<> blackListClient(store::Database& db, Prompter& prompter, const rec::CLIENT& client) {
    if (!prompter.confirm("Black List Client", "Are you absolutely sure you want to Black List this client?|"))
        return core::Result<>::cancelled();
    return writeClient(db, prompter, client, [](rec::CLIENT& c) {
        // INACTIVE is left as it was, so a client that was already inactive keeps the inactive
        // colours in clientColours instead of the black-list ones.
        c.BLACKLISTED = 1;
        c.SENT = 0;
    });
}

store::ReadStatus clientHasTransactions(store::Database& db, const std::string& clientId) {
    using Read = store::ReadStatus (*)(store::Database&, const std::string&);
    // Each lambda binds one row type and its key to a common signature, so the loop can treat six
    // different files alike. A further file that should block the deletion of a client needs its
    // own entry here.
    const Read reads[] = {
        [](store::Database& d, const std::string& id) { return anyRowOf<rec::QLOANS>(d, id, rec::QLOANS::Key::BY_CLIENT); },
        [](store::Database& d, const std::string& id) { return anyRowOf<rec::LOANS>(d, id, rec::LOANS::Key::BY_CLIENT); },
        [](store::Database& d, const std::string& id) {
            return anyRowOf<rec::TRANSACT>(d, id, rec::TRANSACT::Key::BY_CLIENT);
        },
        [](store::Database& d, const std::string& id) { return anyRowOf<rec::SALENO>(d, id, rec::SALENO::Key::BY_CLIENT); },
        [](store::Database& d, const std::string& id) {
            return anyRowOf<rec::LAY2DEP>(d, id, rec::LAY2DEP::Key::BY_CLIENT);
        },
        [](store::Database& d, const std::string& id) { return anyRowOf<rec::INVH_C>(d, id, rec::INVH_C::Key::BY_CLIENT); },
    };
    for (Read read : reads) {
        store::ReadStatus st = read(db, clientId);
        if (st.found() != store::Found::NoRow) return st;   // a row names the client, or the read failed
    }
    // All six searches ended without a row. The caller sees this status as Found::NoRow, not as a
    // failed read.
    return store::Status::error(store::Err::NotFound);
}

core::Result<ClientDeletion> deleteClient(store::Database& db, Session& session, Prompter& prompter) {
    using Result = core::Result<ClientDeletion>;
    // Reset first so that a refusal from an earlier call does not linger. It turns true only when
    // rows are found; a failed read leaves it false.
    session.CANCELLED = false;
    const store::ReadStatus transactions = clientHasTransactions(db, session.CLIENT_ID);
    // Tested before the row check, because after a failed read it is unknown whether money rows
    // exist, and going on could remove a client that still has some.
    if (transactions.failed()) {
        store::reportFileError(prompter, "CLIENT", transactions);
        return Result::failed(transactions);
    }
    if (transactions.found() == store::Found::Row) {
        session.CANCELLED = true;
        prompter.inform("Delete Error", "Client has existing transactions.", Icon::Stop);
        return Result::refused();
    }
    File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = session.CLIENT_ID;
    store::Status st = client.get(rec::CLIENT::Key::BY_CLIENT);
    // Has to come before the general failure test, which would otherwise report a missing client
    // as a file error.
    if (st.isNotFound()) return Result::done(ClientDeletion::NoClient);
    if (st) st = client.del();
    if (!st) {
        store::reportFileError(prompter, "CLIENT", st);
        return Result::failed(st);
    }
    return Result::done(ClientDeletion::Deleted);
}

core::Result<> deleteLayBye(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                            const std::optional<rec::TRANSACT>& row, std::int64_t rowId) {
    using Result = core::Result<>;
    if (!prompter.confirm("Delete Transaction", "Are you absolutely sure you want to Delete the Transaction?|"))
        return Result::cancelled();
    // The absent row is tested first, since the tests after it dereference `row`. An empty
    // `clientId` is refused even when the row's own client is blank too and the two would match.
    if (!row || !(row->TYPE == "LayBye") || !(row->CLIENT_ID == clientId) || clientId.empty()) {
        prompter.inform("Delete Error", "You cannot delete this transaction here.", Icon::Stop);
        return Result::refused();
    }
    // Set before the transaction starts, so the sale number stays in the session even if the
    // delete then fails.
    session.LOAN_NO = row->LOAN_NO;
    // Whole cents make the amount matches below integer comparisons, free of rounding differences.
    const std::int64_t amount = cents(row->CREDIT);

    // Told once the frame has been rolled back.
    HeldMessages told(prompter);
    store::Transaction frame(db);
    store::FileFailure failure;
    failure.set("TRANSACT", frame.status());
    File<rec::TRANSACT> payment(db);
    // The list may be older than the stored row, so the payment is read again by identity and
    // compared with what the user saw. If the list showed 150.00 (15000 cents) and the row now
    // holds 175.00 (17500), the delete ends with Err::Changed before a deposit is touched.
    if (!failure.failed() && failure.set("TRANSACT", payment.reget(rowId)) &&
        !(payment.rec.TYPE == "LayBye" && payment.rec.CLIENT_ID == clientId && payment.rec.LOAN_NO == row->LOAN_NO &&
          cents(payment.rec.CREDIT) == amount))
        failure.set("TRANSACT", store::Status::error(store::Err::Changed));

    // The first sale deposit of the sale with the payment's amount, and the lay-bye deposit of
    // the payment's day and amount; a walk whose read fails stops the delete.
    if (!failure.failed()) {
        File<rec::SALENO> sale(db);
        sale.clear();
        sale.rec.CLIENT_ID = clientId;
        sale.rec.LOAN_NO = row->LOAN_NO;
        store::Status removed;
        // The two fixed key parts limit the walk to this client and sale. Stopping at the first
        // match matters when a sale has two deposits of the same amount: one payment takes one of
        // them, and the other stays for its own payment.
        auto walked = store::forEachInRange(sale, rec::SALENO::Key::BY_CLIENT, 2, [&](const rec::SALENO& s) {
            if (cents(s.DEPOSIT) != amount) return store::Walk::Next;
            // The callback's return value just steers the walk, so the outcome of the removal
            // travels out through `removed` and is checked separately from the walk itself.
            removed = sale.del();
            return store::Walk::Stop;
        });
        if (failure.set("SALENO", walked)) failure.set("SALENO", removed);
    }
    if (!failure.failed()) {
        File<rec::LAY2DEP> deposit(db);
        deposit.clear();
        deposit.rec.CLIENT_ID = clientId;
        deposit.rec.LOAN_NO = row->LOAN_NO;
        store::Status removed;
        auto walked = store::forEachInRange(deposit, rec::LAY2DEP::Key::BY_CLIENT, 2, [&](const rec::LAY2DEP& d) {
            // The day comes from the row read again, not from the list's copy, because ZDATE is
            // not among the fields compared above.
            if (!(d.ZDATE == payment.rec.ZDATE && cents(d.CREDIT) == amount)) return store::Walk::Next;
            removed = deposit.del();
            return store::Walk::Stop;
        });
        if (failure.set("LAY2DEP", walked)) failure.set("LAY2DEP", removed);
    }
    if (!failure.failed()) failure.set("TRANSACT", payment.del());
    if (!failure.failed()) failure.set("TRANSACT", frame.commit());
    // Later steps are skipped once one has failed, so `failure` still names the file where the
    // trouble began.
    if (failure.failed()) {
        store::reportFileError(told, failure.file, failure.status);
        return Result::failed(failure.status);
    }
    return Result::done();
}

}  // namespace tova::workspace
