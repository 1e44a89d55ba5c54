#pragma once
// Small reads the debtors reports share: a client or quotation by its key (blank when there is
// none, never the last row read), the clients of a branch, a status among a list. A read that
// fails is kept in the report's store::FileFailure, whose page then says it is incomplete
// (report_kit/report_incomplete.h); it is never taken for a row that is not there.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/records.h"
#include "dictionary/status_sets.h"
#include "store/database.h"
#include "store/file.h"
#include "store/file_failure.h"
#include "store/walk.h"

namespace tova::reports {

// The client with this account number; a blank record when none has it, or when the read
// failed (kept in `failure`).
rec::CLIENT findClient(store::File<rec::CLIENT>& clients, std::string_view clientId, store::FileFailure& failure);

// The quotation of the loan (account number, number and type) into the handle's buffer; false
// when there is none, or when the read failed (kept in `failure`).
bool findQuote(store::File<rec::QLOANS>& quotes, const rec::LOANS& loan, store::FileFailure& failure);

namespace detail {
// The walk of the branch's clients, its first page `firstPage` rows (0: the store's own size).
template <class Each>
store::Status walkBranchClients(store::File<rec::CLIENT>& clients, const std::string& code, int firstPage,
                                Each&& each) {
    clients.clear();
    clients.rec.BRANCH_CODE = code;
    if (auto st = clients.setRange(rec::CLIENT::Key::BY_BRANCH_CODE, 1); !st) return st;
    if (firstPage > 0) clients.sizeNextPage(firstPage);
    return store::walk(clients, std::forward<Each>(each));
}
}  // namespace detail

// Calls `each(client)` for the clients of the branch code in CLI:BY_BRANCH_CODE order, read as
// the range of that code. `each` answers as a store walk's callback (store/walk.h): nothing, a
// store::Walk (Stop: the user stopped the run) or a Status. Success when every client of the
// code was read or `each` stopped the walk; the failed read's status (or the callback's)
// otherwise, so that a branch cut short by a read is never taken for the whole branch.
template <class Each>
store::Status forEachBranchClient(store::File<rec::CLIENT>& clients, const std::string& code, Each&& each) {
    return detail::walkBranchClients(clients, code, 0, std::forward<Each>(each));
}

// The clients of a branch walk whose rows the walk reads next: the client in the handle's
// buffer (the one last read) and those read from the store and not yet handed on.
std::vector<const rec::CLIENT*> clientsAhead(const store::File<rec::CLIENT>& clients);

// Tells `file` that its rows of these clients (by `key`, whose first part is the client's
// account number) are read next, in this order: on the data server their rows come in a few
// statements instead of one per client (store::FileBase::expectRanges). A key that does not
// begin with the account number is told nothing.
template <class R>
void expectClientRows(store::File<R>& file, typename R::Key key, const std::vector<const rec::CLIENT*>& clients) {
    if (store::keyBeginsWith(file.def(), static_cast<int>(key), {"CLIENT_ID"}) != 1) return;
    file.expectRanges(static_cast<int>(key), 1, static_cast<int>(clients.size()),
                      [&](int i) { file.rec.CLIENT_ID = clients[static_cast<std::size_t>(i)]->CLIENT_ID; });
}

// Follows a walk of clients page by page: `arrived(clients)`, called as each client is handed
// on, calls `ahead(clientsAhead(clients))` when that client came with a new page from the
// store, before it is handed on: the moment to tell the files whose rows the walk reads per
// client (expectClientRows). On the data server the pages after the first hold kClientsTold
// clients (a client's record is wide, and a page of them otherwise holds few), so that the rows
// told for them come in few statements; the local store reads nothing ahead for a telling, and
// larger pages of wide records would only cost it their buffers.
inline constexpr int kClientsTold = 512;
class ClientPages {
public:
    template <class Ahead>
    void arrived(store::File<rec::CLIENT>& clients, Ahead&& ahead) {
        // More rows ahead than before this one: it came with a new page.
        const std::size_t now = clients.rowsAhead();
        if (now >= left_) ahead(clientsAhead(clients));
        left_ = now;
        if (clients.pageUsedUp() && clients.database().onServer()) clients.sizeNextPage(kClientsTold);
    }

private:
    std::size_t left_ = 0;
};

// The clients of the branch code that the store holds read ahead for the handle's reads, in
// CLI:BY_BRANCH_CODE order (FileBase::heldRange): every one of them, or none (also when they
// are more than a page of kClientsTold). Nothing is read.
std::vector<const rec::CLIENT*> heldClients(store::File<rec::CLIENT>& clients, const std::string& code);

// forEachBranchClient, which also calls `ahead(clientsAhead(clients))` each time a page of the
// branch's clients comes from the store (ClientPages).
// On the data server its first page holds kClientsTold clients too: a branch's clients then
// come, and are told, in as few pages as they fill. `next`, when not empty, is the code of the
// branch walked after this one: the clients of it that the store already holds (heldClients)
// are told after this branch's, so that the server reads their rows while the program works
// through this branch.
template <class Each, class Ahead>
store::Status forEachBranchClient(store::File<rec::CLIENT>& clients, const std::string& code, Each&& each,
                                  Ahead&& ahead, const std::string& next = {}) {
    ClientPages pages;
    const auto tell = [&](std::vector<const rec::CLIENT*> told) {
        if (!next.empty()) {
            const auto after = heldClients(clients, next);
            told.insert(told.end(), after.begin(), after.end());
        }
        ahead(told);
    };
    return detail::walkBranchClients(clients, code, clients.database().onServer() ? kClientsTold : 0,
                                     [&](const rec::CLIENT& client) {
                                         pages.arrived(clients, tell);
                                         return each(client);
                                     });
}

// The rows of `all` that belong to the loan (client id, loan number and type), in their order.
template <class R>
void rowsOfLoan(const std::vector<R>& all, const rec::LOANS& loan, std::vector<const R*>& found) {
    found.clear();
    for (const auto& row : all)
        if (row.LOAN_NO == loan.LOAN_NO && row.LOAN_TYPE == loan.LOAN_TYPE && row.CLIENT_ID == loan.CLIENT_ID)
            found.push_back(&row);
}

}  // namespace tova::reports
