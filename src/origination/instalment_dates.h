#pragma once
// The dates of a repayment schedule: the client's salary frequency, the first repayment
// date, the next instalment date and the move of a due date back to a working day. The
// quotation calculator and the schedule creation of an issued loan share these rules, so a
// loan falls due on the days its quotation showed.

#include <functional>
#include <optional>
#include <string_view>

#include "dictionary/day_number.h"

namespace tova::origination {

enum class SalaryFrequency { Weekly, Fortnightly, Monthly };

// "Weekly", "Fortnightly" or "Monthly", compared exactly (case counts, trailing blanks do
// not); anything else is no frequency.
std::optional<SalaryFrequency> salaryFrequency(std::string_view text);
const char* frequencyText(SalaryFrequency frequency);
// Instalments per month of term: 4, 2 or 1.
int instalmentsPerMonth(SalaryFrequency frequency);

// Whether a date is a public holiday (the HOLIDAY file, or a list in tests).
using HolidayLookup = std::function<bool(DayNumber)>;

// The first repayment date of a sale made on `saleDate` for a client paid with `frequency`
// on `salaryDay` (a weekday 1 = Monday .. 6 = Saturday for weekly and fortnightly earners,
// a day of the month for monthly earners; 0 = none). Before any working-day move.
DayNumber firstRepaymentDate(DayNumber saleDate, SalaryFrequency frequency, int salaryDay);

// The due date after `date`: 7 or 14 days later, or for monthly instalments day
// `anchorDay` of the next calendar month, the month's last day when it is shorter.
DayNumber nextInstalmentDate(DayNumber date, SalaryFrequency frequency, unsigned anchorDay);

// The date moved back, a day at a time, while it is a Saturday, a Sunday or a public holiday.
DayNumber workingDayOnOrBefore(DayNumber date, const HolidayLookup& isHoliday);

}  // namespace tova::origination
