#pragma once
// The run register CON_DATA: one run date per row, no key, read in stored order (the lowest
// row identity first). A register that is started holds one row dated 16/02/2009.

#include "dictionary/day_number.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::accounts {

// Creates the register when missing and gives an empty one its 16/02/2009 row.
store::Status openRegister(store::Database& db);

// Whether a row holds `day` (`holds`), and the date of the row read last: the matching row,
// else the last stored row.
store::Status findRunDate(store::Database& db, DayNumber day, bool& holds, DayNumber& lastRead);

// Adds a row for the run date when its day of month is 16 or more (any day for a run whose
// billing day is later) and it is later than `lastRead`.
store::Status recordRunDate(store::Database& db, DayNumber runDate, DayNumber lastRead);

// Overwrites the date of the first stored row (creating the register as openRegister does).
store::Status setFirstRunDate(store::Database& db, DayNumber day);

// Whether any row holds `day`.
store::Status registerHolds(store::Database& db, DayNumber day, bool& holds);

}  // namespace tova::accounts
