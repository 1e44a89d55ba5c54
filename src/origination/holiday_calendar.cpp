#include "origination/holiday_calendar.h"

#include "dictionary/records.h"
#include "store/file.h"

namespace tova::origination {

HolidayCalendar::HolidayCalendar(store::Database& db) {
    store::File<rec::HOLIDAY> holidays(db);
    if (!holidays.setFirst(rec::HOLIDAY::Key::BY_DATE)) return;
    while (holidays.next()) days_.insert(holidays.rec.DATE);
}

}  // namespace tova::origination
