/*
 * Loads the holiday dates into a set at construction, so repeated dates count once and later
 * lookups read no file.
 */
#include "origination/holiday_calendar.h"

#include "dictionary/records.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::origination {

HolidayCalendar::HolidayCalendar(store::Database& db) {
    store::File<rec::HOLIDAY> holidays(db);
    status_ = store::forEach(holidays, rec::HOLIDAY::Key::BY_DATE, [&](const rec::HOLIDAY& h) { days_.insert(h.DATE); });
}

}  // namespace tova::origination
