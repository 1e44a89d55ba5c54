/*
 * Saves an employer and carries a changed physical address over to the clients who work there.
 * saveEmployer checks the code, then writeEmployer compares the address with the one held at
 * opening, updates the matching clients and stores the employer row in the same transaction. Both
 * look at the pending row through a copy of the handle's save buffer.
 */
#include "workspace/employers.h"

#include <cstring>
#include <vector>

#include "store/walk.h"

namespace tova::workspace {

EmployerAddress EmployerAddress::of(const rec::EMPLOYER& e) {
    return {e.ADDR1.str(), e.ADDR2.str(), e.ADDR3.str(), e.P_CODE};
}

bool checkEmployerCode(const rec::EMPLOYER& e, Prompter& prompter) {
    if (!e.EMP_CODE.view().empty()) return true;
    prompter.inform("Employer Code Error", "Please enter the Employer Code", Icon::Stop);
    return false;
}

store::Status writeEmployer(store::Database& db, store::FileBase& employer, bool insert,
                            const EmployerAddress& opening) {
    rec::EMPLOYER e;
    const auto bytes = employer.saveBuffer();
    // `employer` must be a handle on the employer file: FileBase does not carry the row type, and
    // the buffer is copied as raw bytes of an EMPLOYER record.
    std::memcpy(static_cast<void*>(&e), bytes.data(), sizeof e);
    const EmployerAddress now = EmployerAddress::of(e);
    // An insert ignores `opening`; a new employer with a blank address therefore leaves the
    // clients alone.
    const bool moved = insert ? !(now == EmployerAddress{}) : !(now == opening);

    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st && moved) {
        store::File<rec::CLIENT> clients(db);
        clients.clear();
        clients.rec.EMPLOYER = e.NAME;
        const std::string name = e.NAME.str();
        // Row identities are gathered first and written afterwards, because reget and put use the
        // same handle as the walk and would disturb its position and record.
        std::vector<std::int64_t> rows;
        st = store::forEachInRange(clients, rec::CLIENT::Key::BY_EMPLOYER, 1,
                                   [&](const rec::CLIENT& c) {
                                       if (c.EMPLOYER.view() == name) rows.push_back(clients.rowId());
                                   });
        for (auto id : rows) {
            if (!st) break;
            // Reading the full row again means that put changes just the four work address fields.
            st = clients.reget(id);
            if (!st) break;
            clients.rec.W_ADDR1 = e.ADDR1;
            clients.rec.W_ADDR2 = e.ADDR2;
            clients.rec.W_ADDR3 = e.ADDR3;
            clients.rec.W_CODE = e.P_CODE;
            if (st = clients.put(); !st) break;
        }
    }
    if (st) st = insert ? employer.add() : employer.put();
    if (st) st = frame.commit();
    return st;
}

core::Result<> saveEmployer(store::Database& db, Prompter& prompter, store::FileBase& employer, bool insert,
                            const EmployerAddress& opening) {
    rec::EMPLOYER e;
    const auto bytes = employer.saveBuffer();
    std::memcpy(static_cast<void*>(&e), bytes.data(), sizeof e);
    if (!checkEmployerCode(e, prompter)) return core::Result<>::refused();
    if (auto st = writeEmployer(db, employer, insert, opening); !st) return core::Result<>::failed(st);
    return core::Result<>::done();
}

}  // namespace tova::workspace
