#pragma once
// The unique row text ZUNIQUE: today's day number followed by the clock count of now, both
// as decimal digits ("80781" and "3600001" give "807813600001"; at most 14 characters).
//
// Rows made within the same hundredth of a second would get the same text, so the
// generator remembers the last stamp it handed out and, when the clock has not moved past
// it, hands out the next clock count instead: within one generator no text repeats. Every
// part of the program that stamps rows shares one generator. Another station's stamps are the
// writer's care: in its write frame it takes the next one no row holds (store/stamped_add.h).

#include <concepts>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "dictionary/day_number.h"

namespace tova {

struct ZuniqueStamp {
    DayNumber day = 0;
    ClockCount clock = 0;

    std::string text() const;
    friend auto operator<=>(const ZuniqueStamp&, const ZuniqueStamp&) = default;
};

// The ZUNIQUE text of a day number and a clock count.
std::string zuniqueText(DayNumber day, ClockCount clock);

class ZuniqueGenerator {
public:
    // Where "now" comes from: today's day number and the clock count.
    using Now = std::function<std::pair<DayNumber, ClockCount>()>;

    // Takes now from the calendar and the clock.
    ZuniqueGenerator();
    explicit ZuniqueGenerator(Now now);
    // Takes now from an object with today() and clock(), such as the Session (whose fixed
    // date and time tests set); the object must outlive the generator.
    template <class S>
        requires requires(const S& s) {
            { s.today() } -> std::convertible_to<DayNumber>;
            { s.clock() } -> std::convertible_to<ClockCount>;
        }
    explicit ZuniqueGenerator(const S& source)
        : ZuniqueGenerator(Now([&source] {
              return std::pair<DayNumber, ClockCount>(source.today(), source.clock());
          })) {}

    ZuniqueGenerator(const ZuniqueGenerator&) = delete;
    ZuniqueGenerator& operator=(const ZuniqueGenerator&) = delete;

    // A stamp later than every stamp handed out before: now, or the last one's clock plus
    // one when now is not later. Safe to call from several threads.
    ZuniqueStamp nextStamp();
    // nextStamp().text().
    std::string next();

private:
    std::mutex mutex_;
    Now now_;
    std::optional<ZuniqueStamp> last_;
};

}  // namespace tova
