#pragma once
// The texts every printed report shares: dates dd/mm/yyyy with leading zeros, times hh:mm,
// amounts with two decimals and no thousands separators, the header's company line and the
// standard footer.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"

namespace tova::report_kit {

// dd/mm/yyyy; a zero day number (no date) gives an empty text.
std::string formatDate(DayNumber day);
// A date typed into a dd/mm/yyyy entry: the one reader of typed dates (dictionary/picture.h).
using ::tova::parseDate;
// hh:mm of a clock count; 0 (no time) gives an empty text.
std::string formatTime(ClockCount clock);
// Two decimals, a leading minus when negative, no thousands separators: 1234.5 -> "1234.50".
std::string formatAmount(double amount);
// The amount's text, or an empty text when it is zero to the cent (a column that leaves a
// nil amount blank): 0.004 -> "", -12.5 -> "-12.50".
std::string amountOrBlank(double amount);

// The report header's company line: the configuration's name and its three address lines,
// each without trailing blanks, joined by ", ", at most 65 characters.
std::string headerAddress(const rec::CONFIG& config);
// The same line with its blank parts left out ("Demo Branch, Soweto", not "Demo Branch, ,
// Soweto, "): for the prints whose header line is this program's own.
std::string headerAddressWithoutBlanks(const rec::CONFIG& config);

// Address parts, each without trailing blanks, joined by ", " with the blank ones left out
// ("12 Main Road, Pretoria, 0002", not "12 Main Road, , Pretoria, 0002").
std::string joinAddress(std::initializer_list<std::string_view> parts);
// A postal code as the clerk knows it: four digits with their leading zeros ("0002"); no
// code (0) gives an empty text, a blank part of an address.
std::string postalCodeText(int code);

// The footer every report carries: the run's date and time, the installation's branch id and
// the program version, and the page number.
report::Footer standardFooter(const Session& session, DayNumber runDate, ClockCount runTime);

}  // namespace tova::report_kit
