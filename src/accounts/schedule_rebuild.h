#pragma once
// The two utilities that repair the repayment schedules of many loans at once.
//
// Recreate_Missing_Schedules gives every live loan of one branch (the first three characters
// of its account number), dated on or after a chosen day, that has no schedule rows its
// schedule, by the schedule creation of the loan issue (origination/schedule_creation.h) for
// that loan; each loan's schedule lands in a store transaction of its own, so a failure keeps
// the loans done before it and stops the run.
//
// Recreate_Schedule_File throws the whole SCHEDULE file away and builds it again from the
// initial schedules (ORIGSCED, duplicates of one loan, date and amount left out, through the
// work file TEMSCH), then lays every loan's payments on its own rows again. It runs in one
// store transaction, which holds the write lock from the emptying to the last row: no other
// station writes to a half-built file, and a failure leaves the schedules as they were.

#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::accounts {

// What the missing-schedule run shows as it goes.
struct MissingScheduleCounts {
    std::int64_t read = 0;     // "Record" n
    std::int64_t records = 0;  // "of" m: the rows of LOANS
    std::int64_t created = 0;  // "No of Created Schedules"
};

// Whether the run treats the loan: of the branch (a blank branch matches none), dated on or
// after `fromDate`, not deleted or written off, with a term.
bool missingScheduleCandidate(const rec::LOANS& loan, DayNumber fromDate, const std::string& branch);

// The run over LOANS in account-number order, with the day and branch chosen
// (session.EMP_DATE, session.CLIBRANCH). `shown` is told each loan read with the counts so far.
// Cancelled: the user stopped it. Failed: a read or write failed and the file-error report was
// shown. Either way the loans done before stay done.
core::Result<> recreateMissingSchedules(
    store::Database& db, const Session& session, Prompter& prompter, Progress& progress,
    const std::function<void(const rec::LOANS&, const MissingScheduleCounts&)>& shown, MissingScheduleCounts& counts);

// The phases of the file rebuild, as its window names them.
enum class RebuildPhase { RemovingDuplicates, RecreatingRecords, UpdatingPayments };
const char* rebuildPhaseText(RebuildPhase phase);

struct ScheduleRebuildCounts {
    std::int64_t initialRows = 0;  // ORIGSCED rows read
    std::int64_t duplicates = 0;   // of them left out
    std::int64_t scheduleRows = 0; // SCHEDULE rows written
    std::int64_t payments = 0;     // payments laid
};

// The file rebuild, after the Yes/No question ("Re-create Schedule File", No the default;
// No: cancelled, nothing done). `phase` is told when each phase starts with its row count;
// `progress` gets every row read (a busy bar: the work's size is not the rows' sum). Failed:
// the file-error report was shown (and the user chose not to try again); nothing was changed.
core::Result<> Recreate_Schedule_File(store::Database& db, Prompter& prompter, Progress& progress,
                                      const std::function<void(RebuildPhase, std::int64_t rows)>& phase,
                                      ScheduleRebuildCounts& counts);

}  // namespace tova::accounts
