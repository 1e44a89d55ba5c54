#pragma once
// Print_Client_List: every client by name (surname, then initials) with the town and the
// three telephone numbers, report "Client List", and the same rows in the comma-separated
// file ClientList.CSV of the working folder, written in the same pass.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/session.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

// The file's place: ClientList.CSV in the working folder.
std::filesystem::path clientListFile(const Session& session);
// The notice shown before the run, naming the working folder.
std::string clientListNotice(const Session& session);

struct ClientListRun {
    std::optional<report::PageSet> pages;  // none when the user stopped the run
    std::string fileError;                 // why the file was not written, naming it; empty when written
};

// The number of client records, for "Record n of m" (0 when it cannot be read).
std::int64_t clientRecordCount(store::Database& db);

// With `pageSink`, every finished page goes there as soon as it is made (the run keeps none;
// `pages` then only gives their size).
ClientListRun runClientList(store::Database& db, const Session& session, Progress& progress,
                            std::function<void(report::Page&&)> pageSink = {});

}  // namespace tova::reports
