#pragma once
// One frame for a posting's writes (a sale, a quotation, a loan issue, a lay-bye deposit):
// every row lands, or none does; and the write that failed, which the file-error report names.

#include <functional>
#include <string>

#include "store/database.h"
#include "store/file.h"
#include "store/file_failure.h"

namespace tova::origination {

// What stopped a posting's writes: the store's carrier of the failed file (for the file-error
// report) and, beside it, whether the sale number was taken meanwhile by another workstation.
struct PostingFailure : store::FileFailure {
    bool numberTaken = false;  // the sale number was taken meanwhile
};

// True when the write `st` of `file` failed; the failure then names that file and status.
bool failed(const store::FileBase& file, const store::Status& st, PostingFailure& failure);

// True when the holiday calendar's read `st` failed; the failure then names HOLIDAY.
bool calendarFailed(const store::Status& calendarRead, PostingFailure& failure);

// Runs `write` (false with the failure filled in) in one store transaction and commits it.
// False when the frame could not begin, a write failed or the commit failed; a begin or
// commit failure is told under `label`. A frame left without its commit takes every row back.
bool writeInFrame(store::Database& db, const std::string& label, PostingFailure& failure,
                  const std::function<bool(PostingFailure&)>& write);

}  // namespace tova::origination
