/*
 * Formats the created date and time that fillHead writes into a queue row.
 */
#include "bureau/queue_rows.h"

#include "dictionary/picture.h"

namespace tova::bureau {

std::string createdDate(DayNumber day) { return format(day, "@d12"); }

std::string createdTime(ClockCount clock) { return format(clock, "@t05"); }

}  // namespace tova::bureau
