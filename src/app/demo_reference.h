#pragma once
// The reference files a branch starts with, as the demo folder holds them: the employers its
// clients work for, with their addresses; the languages; the postal codes of the places the
// clients live and work; and the public holidays of the years its schedules reach. They are
// stored before the demo's sales, because the holiday file moves instalment dates and
// quotation expiries.

#include <string>
#include <vector>

#include "app/demo_data.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::app {

struct PublicHoliday {
    DayNumber date = 0;
    std::string name;
};

// South Africa's public holidays of `year`, in date order: the fixed days, Good Friday and
// Family Day around Easter Sunday, and for a holiday that falls on a Sunday the next day that
// is no holiday already (the Monday; the Tuesday after a Christmas on a Sunday).
std::vector<PublicHoliday> publicHolidays(int year);

// Stores the employers (through the employer form's save), the languages, the postal codes
// and the public holidays of the years `firstYear` to `lastYear`.
DemoDataResult addDemoReferenceData(store::Database& db, Prompter& prompter, int firstYear, int lastYear);

// The same reference files for a branch made on the data server, its public holidays those of
// the year before `businessDay`'s to the year after it.
DemoDataResult addBranchReferenceData(store::Database& db, Prompter& prompter, DayNumber businessDay);

}  // namespace tova::app
