/*
 * Walks the client file in key order and queues each client's registration rows, grouping the
 * clients into store frames. A frame is opened before a client's rows are added and counted after
 * them, and the frame still open is landed on the normal way out and on a failed read or add.
 */
#include "bureau/register_all.h"

#include <optional>

#include "bureau/client_registration.h"
#include "bureau/row_frames.h"
#include "bureau/run_count.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::bureau {

store::Status registerAllClients(store::Database& db, const Session& session, Progress& progress,
                                 std::string& failedFile) {
    store::File<rec::CLIENT> clients(db);
    std::int64_t total = 0;
    if (auto st = countForRun(clients, total, failedFile); !st) return st;
    ProgressCounter counter(progress, total);
    if (auto st = clients.setFirst(rec::CLIENT::Key::BY_CLIENT); !st) {
        failedFile = clients.label();
        return st;
    }
    RowFrames frames(db, kClientsPerFrame);
    // Landing writes the queued rows, so its failure is put down to C5REG_CL and not to the client
    // file.
    auto land = [&](store::Status st) {
        if (!st) failedFile = "C5REG_CL";
        return st;
    };
    while (true) {
        auto st = clients.next();
        // End of file is the normal way out, so it is tested before the general failure below.
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            (void)land(frames.land());   // the clients queued so far stay queued
            failedFile = clients.label();
            return st;
        }
        counter.step();
        if (auto opened = frames.open(); !opened) {
            failedFile = "C5REG_CL";
            return opened;
        }
        if (auto added = queueClientRegistration(db, clients.rec, session.today(), session.clock(), failedFile,
                                                 BlankAddressLine2::KeepBlank);
            !added) {
            // Saved because land() overwrites failedFile if it fails too, and the first refusal is
            // the one to name.
            const std::string refused = failedFile;
            (void)land(frames.land());   // the clients before this one stay queued
            failedFile = refused;
            return added;
        }
        if (auto landed = land(frames.counted()); !landed) return landed;
    }
    // Lands the last, partly filled frame: with 450 clients, the 50 after two frames of 200.
    return land(frames.land());
}

}  // namespace tova::bureau
