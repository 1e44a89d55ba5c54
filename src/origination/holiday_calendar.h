#pragma once
// The public holidays of the HOLIDAY file, read once for a calculation. A file that cannot
// be read counts as one without holidays.

#include <set>

#include "dictionary/day_number.h"
#include "origination/instalment_dates.h"
#include "store/database.h"

namespace tova::origination {

class HolidayCalendar {
public:
    explicit HolidayCalendar(store::Database& db);
    bool contains(DayNumber day) const { return days_.count(day) > 0; }
    // A lookup for the schedule calculations; it refers to this calendar.
    HolidayLookup lookup() const {
        return [this](DayNumber day) { return contains(day); };
    }

private:
    std::set<DayNumber> days_;
};

}  // namespace tova::origination
