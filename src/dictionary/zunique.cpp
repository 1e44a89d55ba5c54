/*
 * Makes row stamps that strictly increase within one generator, by checking each clock reading
 * against the last stamp under a lock.
 */
#include "dictionary/zunique.h"

namespace tova {

std::string ZuniqueStamp::text() const { return zuniqueText(day, clock); }

std::string zuniqueText(DayNumber day, ClockCount clock) { return std::to_string(day) + std::to_string(clock); }

ZuniqueGenerator::ZuniqueGenerator() : ZuniqueGenerator(Now([] { return std::pair(today(), clockNow()); })) {}

ZuniqueGenerator::ZuniqueGenerator(Now now) : now_(std::move(now)) {}

ZuniqueStamp ZuniqueGenerator::nextStamp() {
    auto [day, clock] = now_();
    ZuniqueStamp stamp{day, clock};
    std::lock_guard lock(mutex_);
    // Stamps compare by day, then clock: after {80781, 500}, a reading of {80781, 498} becomes
    // {80781, 501}.
    if (last_ && stamp <= *last_) stamp = {last_->day, last_->clock + 1};
    last_ = stamp;
    return stamp;
}

std::string ZuniqueGenerator::next() { return nextStamp().text(); }

}  // namespace tova
