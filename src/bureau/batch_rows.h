#pragma once
// A batch's rows and its file, as both the send path (batch_send.h) and the settling of a batch
// an earlier run left (batch_settling.h) know them: the batch file's name and what it tells,
// the rows written into it and the enquiry history stamped with them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bureau/sent_lines.h"
#include "dictionary/day_number.h"
#include "store/backend.h"
#include "store/database.h"
#include "store/file_failure.h"
#include "store/status.h"

namespace tova::bureau {

// The batch file's name: the date as yyyymmdd and the time as hhmmss, each taken as a number
// (so the time loses its leading zeros), then ".txt".
std::string batchFileName(DayNumber today, ClockCount now);

// The file beside a batch file that holds the job number the bureau gave it, when the store
// refused to record it: the batch file's name with ".job".
std::filesystem::path takenJobFile(const std::filesystem::path& batchFile);

// The time a batch file was begun, read back from its name (batchFileName); nullopt for a name
// of another form.
std::optional<ClockCount> batchBegun(std::string_view fileName);

// The rows of one queue file written into a batch file, in file order, each as it was written
// back with its mark (its identity and version, so that its stamp needs no read), and how to
// stamp them.
struct WrittenFile {
    std::string label;
    std::vector<store::RowRef> rows;
    std::vector<std::int32_t> lines;      // each row's line number in the file
    std::vector<std::uint8_t> finished;   // each row's FINISHED without the mark
    // Job 0 undoes the marks; another job is stamped (the queue files' stamp writes each row's
    // line number with it; the final payments' keeps the one written at the build).
    store::Status (*stamp)(store::Database&, const WrittenFile&, std::int32_t job);
};

// The rows written into one batch file: what Send Batch File, Re-send Batch and the final
// payments of the status request build, and what the send path stamps or releases.
struct WrittenRows {
    std::vector<WrittenFile> byFile;
    std::set<std::tuple<std::string, std::string, int>> enquiryLoans;   // client, loan type, loan no
    // The unsent enquiry history of those client loans, read before the bureau is called.
    std::vector<store::RowRef> history;
    store::RowRef jobRow;   // the batch's job row, added with the marks (none when nothing was written)
    SentLines report;
    std::int32_t lines = 0;
    bool fileOk = true;
    // A queue file that could not be read to its end, or a write-back or the frame that failed:
    // the batch is not sent, and nothing of the build is kept.
    store::FileFailure failure;
};

// The unsent enquiry history of the client loans in `rows.enquiryLoans`, into `rows.history`.
store::Status readHistory(store::Database& db, WrittenRows& rows);
// The job number onto that history.
store::Status stampHistory(store::Database& db, const WrittenRows& rows, std::int32_t job);

}  // namespace tova::bureau
