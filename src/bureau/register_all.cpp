#include "bureau/register_all.h"

#include <optional>

#include "bureau/client_registration.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::bureau {

store::Status registerAllClients(store::Database& db, const Session& session, Progress& progress,
                                 std::string& failedFile) {
    store::File<rec::CLIENT> clients(db);
    std::int64_t total = 0;
    if (auto st = clients.count(total); !st) {
        failedFile = clients.label();
        return st;
    }
    ProgressCounter counter(progress, total);
    if (auto st = clients.setFirst(rec::CLIENT::Key::BY_CLIENT); !st) {
        failedFile = clients.label();
        return st;
    }
    std::optional<store::Transaction> frame;
    int inFrame = 0;
    auto land = [&]() -> store::Status {
        if (!frame) return {};
        auto st = frame->commit();
        frame.reset();
        inFrame = 0;
        if (!st) failedFile = "C5REG_CL";
        return st;
    };
    while (true) {
        auto st = clients.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            (void)land();   // the clients queued so far stay queued
            failedFile = clients.label();
            return st;
        }
        counter.step();
        if (!frame) {
            frame.emplace(db);
            if (!frame->ok()) {
                failedFile = "C5REG_CL";
                return frame->status();
            }
        }
        if (auto added = queueClientRegistration(db, clients.rec, session.today(), session.clock(), failedFile,
                                                 BlankAddressLine2::KeepBlank);
            !added) {
            const std::string refused = failedFile;
            (void)land();   // the clients before this one stay queued
            failedFile = refused;
            return added;
        }
        if (++inFrame == kClientsPerFrame)
            if (auto landed = land(); !landed) return landed;
    }
    return land();
}

}  // namespace tova::bureau
