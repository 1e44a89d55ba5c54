#pragma once
// Send Batch File: every unsent row of the twelve queue files goes into one new batch file in
// the installation folder, the file is handed to the bureau, and the job number it answers
// with is recorded in C5JOBID and stamped on exactly the rows written into that file. The
// run prints "CompuScan Send Results" through the report preview.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "bureau/batch_rows.h"
#include "bureau/bureau_run.h"
#include "bureau/sent_lines.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/bureau/gateway.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/backend.h"
#include "store/database.h"
#include "store/file_failure.h"
#include "store/status.h"

namespace tova::bureau {

// What the library's answer to a send means for the run.
struct SendOutcome {
    bool isJob = false;          // a positive result: the job number
    bool preview = true;         // the report still goes to the preview
    std::optional<Message> message;   // what the user is told
};
// The answer to a send (`lastJob` is GLO:CS_JOBID for the "Server Error" texts).
SendOutcome sendOutcome(std::int32_t result, std::int32_t lastJob);

// Writes every unsent row of the twelve sections into `file` (created empty), numbering and
// marking each row written and holding back the unsendable ones, reads the enquiry history the
// stamps will need and adds the batch's job row (nothing written), all in one frame.
WrittenRows buildBatch(store::Database& db, const std::filesystem::path& file, Progress& progress, DayNumber today);

// The bureau took the batch as `job`: the job number into its job row and, with each row's line
// number in the file, onto exactly the written rows and the enquiry history read with them, in
// one frame that only writes. The first file that failed, if any (the frame then rolled back).
store::FileFailure stampBatch(store::Database& db, const WrittenRows& rows, std::int32_t job);

// The bureau took no job: the rows' marks undone and the job row removed, in one frame.
store::FileFailure releaseBatch(store::Database& db, const WrittenRows& rows);

// What a run does once the bureau has taken a batch as `job` and `stamp` (the job row and the
// stamps in one frame) failed all the same: the failure is shown, and the job number alone is
// written into the batch's job row in a frame of its own, so the next run stamps the rows still
// marked. False when even that failed: the job number is then written beside `batchFile`
// (takenJobFile), where the next run's settling finds it, and the clerk is shown the job number
// and the file.
bool recordJobAlone(store::Database& db, Prompter& prompter, store::RowRef jobRow, std::int32_t job,
                    const store::FileFailure& stamp, const std::filesystem::path& batchFile);

// The "CompuScan Send Results" pages.
report::PageSet sendReport(const Session& session, const std::string& branchId, DayNumber day, ClockCount time,
                           const SentLines& lines, std::optional<std::int32_t> job);

// Calls the library with the log-in of MLCB for the batch file at `file`. Nothing is sent when
// the log-in could not be read (the file-error report was shown): nullopt.
std::optional<std::int32_t> sendFile(BureauRun& run, const std::filesystem::path& file);

// What becomes of a batch that holds no line: Send Batch File and Re-send Batch tell the clerk
// and remove its file; the final payments of the status request pass on in silence, the file
// left where it is.
enum class EmptyBatch { Told, Kept };

// How a send ended: the library's answer (none when it was not called), and whether the run's
// report still goes to the preview.
struct Sent {
    std::optional<std::int32_t> answer;
    bool report = true;
    // The job number the bureau gave, for the report.
    std::optional<std::int32_t> job() const;
};

// The one send path of every batch: `rows` as built into `path` (by buildBatch, buildResend or
// the final payments' build) is sent with the log-in of MLCB and the answer acted on. A build
// that failed or a file that could not be written sends nothing: the file, cut short, is
// removed and the clerk told. On a job number the job row and the stamps land in one frame
// (recordJobAlone when they cannot); on any other answer, or when the log-in could not be
// read, the marks are undone and the job row removed, so the rows go out again. `outcomeOf`
// reads the answer (sendOutcome or resendOutcome); `progress` is closed before the call and
// before anything is shown.
Sent sendBuilt(BureauRun& run, const WrittenRows& rows, const std::filesystem::path& path,
               std::unique_ptr<Progress>& progress, SendOutcome (*outcomeOf)(std::int32_t, std::int32_t),
               EmptyBatch empty);

// The whole Send Batch File run.
void Comp_Send_Batch(BureauRun& run, const OpenProgress& openProgress, report::ReportOutput& output);

// Re-send: every row of `job` written into a new file, each marked (its JOBID kept) with the
// batch's job row in one frame.
WrittenRows buildResend(store::Database& db, const std::filesystem::path& file, std::int32_t job,
                        Progress& progress, DayNumber today);

// The re-send's answer table: the send's, with "Incorrect Branch User" as a batch error.
SendOutcome resendOutcome(std::int32_t result, std::int32_t lastJob);

// Whether the job chosen in "Select Job ID" may go again: 0 is refused ("Please select a JOB
// ID"); a job whose response was received asks first.
bool mayResend(store::Database& db, Prompter& prompter, std::int32_t job);

// The "Select Job ID" window: the job chosen, nothing when the user cancelled or said No.
using SelectJob = std::function<std::optional<std::int32_t>()>;

// The whole Re-send Batch run: a successful send moves every row of the job to the new job
// with its line number in the new file, with the new job row, in one transaction.
void Comp_Resend_Batch(BureauRun& run, const SelectJob& selectJob, const OpenProgress& openProgress,
                       report::ReportOutput& output);

}  // namespace tova::bureau
