#pragma once
// The monthly credit-life return "Cred<branch>.csv": for every open loan of a client under 65
// that carries credit-life insurance, the outstanding balance and the month's premium split
// into the part paid over to the insurer and the part the branch retains.

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "store/database.h"

namespace tova::insurer {

struct Period {
    DayNumber start = 0;
    DayNumber end = 0;
};

// The calendar month before the month of `today`.
Period creditLifePeriod(DayNumber today);

// The day a client born on it turns 65 today: today's month and day, 65 years back
// (29 February falls back to 28 February).
DayNumber ageCutOff(DayNumber today);

struct ReturnOutcome {
    std::filesystem::path file;             // in the folder only when written()
    store::Status status;                   // a failed read of the data files: no file is left
    std::string fileError;                  // the file could not be created or fully written: none is left
    std::vector<std::string> missingClients;  // loans whose client row was not found
    int rows = 0;                           // data rows written

    bool written() const { return status && fileError.empty(); }
};

// Writes the return into `folder` as of `today`. `version` is the program's version text.
ReturnOutcome writeCreditLifeReturn(store::Database& db, const std::filesystem::path& folder, DayNumber today,
                                    const std::string& version, Progress& progress);

}  // namespace tova::insurer
