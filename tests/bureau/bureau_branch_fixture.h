#pragma once
// The branch most bureau tests start from: a session on 15 April 2024 working in a fresh
// folder, and a new database whose MLCB row holds the bureau login (account "ABC123-1",
// password "s3cret" under the test's pin key). Call both under ASSERT_NO_FATAL_FAILURE.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bureau/bureau_login.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::test {

// The session of a branch working in `work` (created here) on 15 April 2024 at `time`.
inline void startBranchSession(Session& session, const std::filesystem::path& work, ClockCount time) {
    std::filesystem::create_directories(work);
    session.fixedToday = dayNumber(2024, 4, 15);
    session.fixedClock = time;
    session.WORK_FOLDER = work;
    session.CS_VENDOR = "Quorvin Software";
    session.stamps = std::make_shared<ZuniqueGenerator>(session);
}

// A new database in `work` with the branch's bureau login, the password kept under `pinKey`.
inline void openBranchWithLogin(std::unique_ptr<store::Database>& db, const std::filesystem::path& work,
                                const std::string& pinKey, const char* branchCode = "ABC123") {
    store::Status st;
    db = store::Database::open(work, "owner-secret", store::Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.text;
    store::File<rec::MLCB> mlcb(*db);
    mlcb.rec.ACC = "ABC123-1";
    ASSERT_TRUE(bureau::setBureauPassword(mlcb.rec, pinKey, "s3cret"));
    mlcb.rec.BNCHCODE = branchCode;
    ASSERT_TRUE(mlcb.add());
}

}  // namespace tova::test
