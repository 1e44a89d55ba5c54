/*
 * Works out the session's date and clock afresh on each call, caching nothing.
 */
#include "core/session.h"

#include "dictionary/day_number.h"

namespace tova {

// Unqualified, today() would name this member and call itself.
std::int32_t Session::today() const { return fixedToday ? fixedToday : ::tova::today(); }
std::int32_t Session::clock() const { return fixedClock ? fixedClock : ::tova::clockNow(); }

}  // namespace tova
