#pragma once
// The public holidays of the HOLIDAY file, read once for a calculation. When the file cannot
// be read to its end, status() is the failed read's, and a caller that writes dates from the
// calendar stops with it (a calendar short of holidays would move instalment dates).

#include <set>

#include "dictionary/day_number.h"
#include "origination/instalment_dates.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::origination {

class HolidayCalendar {
public:
    explicit HolidayCalendar(store::Database& db);
    bool contains(DayNumber day) const { return days_.count(day) > 0; }
    const store::Status& status() const { return status_; }
    // A lookup for the schedule calculations; it refers to this calendar.
    HolidayLookup lookup() const {
        return [this](DayNumber day) { return contains(day); };
    }

private:
    std::set<DayNumber> days_;
    store::Status status_;
};

}  // namespace tova::origination
