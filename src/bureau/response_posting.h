#pragma once
// Posts one job's response file: every answer line is logged in the bureau's response table
// (C5Resp) and the NLR answers and enquiry numbers are written onto the loans and clients they
// answer. The file is checked whole first; the local writes and the job's "received" mark
// commit together or not at all, and a job already received posts nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bureau/account_figures.h"
#include "core/result.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "platform/report_output.h"
#include "platform/report_writer.h"
#include "store/database.h"
#include "store/remote_table.h"

namespace tova::bureau {

struct ResponseContext {
    store::Database& db;
    store::RemoteTable& log;  // C5Resp
    ZuniqueGenerator& stamps;
    DayNumber today = 0;
    ClockCount now = 0;
    std::string branchId;     // GLO:BRANCH_ID
    // A written-off loan's figures for the registrations the posting queues (the loan account's).
    const WrittenOffOf& writtenOffOf;
    std::filesystem::path workingFolder;  // where "Test.CSV" goes; empty: not written
    // Where the received-data report of each posted job is shown; none: it is not made.
    report::ReportOutput* receivedOutput = nullptr;
    std::string version;       // GLO:VERSION, in the report's footer
    bool printAllowed = true;  // GLO:PRINT_FLAG
    report::ReportWriter* received = nullptr;  // the report being filled while a job posts
};

// What a done posting did: the job is now received, or an earlier run or another station
// had posted it (nothing written).
enum class JobResponse { Posted, AlreadyReceived };

// A message for the user: title and text.
struct Notice {
    std::string title;
    std::string text;
};

// The posting's result and the messages the caller shows, in order. Refused: the file is
// missing, empty, malformed or foreign; nothing written. Failed: a read or write failed, the
// local writes are rolled back and the job stays unanswered; the last notice names the
// store's error ("File Error").
struct PostResult {
    core::Result<JobResponse> result;
    std::vector<Notice> notices;
};

// Posts the response `file` of `job` (a C5JOBID job number).
PostResult postJobResponse(ResponseContext& ctx, std::int32_t job, const std::filesystem::path& file);

// Posts the response of a job the bureau has delivered: its file in `folder` under the send
// date, or under the next day's date for a batch sent just before midnight.
PostResult postDeliveredJob(ResponseContext& ctx, const rec::C5JOBID& job, const std::filesystem::path& folder);

// Days an enquiry on a short-term loan stays valid, by the month it was answered in.
int shortTermExpiryDays(DayNumber answered);

}  // namespace tova::bureau
