/*
 * Fills a new database with employers, languages, postal codes and public holidays, and works out
 * the holiday dates itself. The fixed tables are copied row by row into records; employers go
 * through saveEmployer, while the other three kinds are added directly to their files. Holidays
 * are calculated per year from the Easter date and the fixed days, then moved on from Sundays.
 * Storing stops at the first row that fails, and the result names that row with the store's own
 * text. Nothing here takes back rows stored before the failure, so undoing them is up to the
 * caller.
 */
#include "app/demo_reference.h"

#include <algorithm>
#include <chrono>

#include "dictionary/records.h"
#include "store/file.h"
#include "workspace/employers.h"

namespace tova::app {
namespace {

// The street code is a number and the box code is text, matching how they are assigned to P_CODE
// and POSCODE below. A street code with a leading zero would lose it in this form.
struct DemoEmployer {
    const char* name;
    const char* code;
    bool government;
    const char* contact;
    const char* phone;
    const char* street;
    const char* suburb;
    const char* town;
    std::int16_t streetCode;
    const char* box;
    const char* boxSuburb;
    const char* boxTown;
    const char* boxCode;
};

// The employers the demo clients name.
const DemoEmployer kEmployers[] = {
    {"Demo Retail Holdings", "DRH001", false, "Human Resources", "011 555 0101", "15 Commissioner Street",
     "Marshalltown", "Johannesburg", 2001, "PO Box 61234", "Marshalltown", "Johannesburg", "2107"},
    {"Gauteng Health", "GH0001", true, "Salaries Office", "011 555 0202", "45 Commissioner Street", "Marshalltown",
     "Johannesburg", 2001, "Private Bag X85", "Marshalltown", "Johannesburg", "2107"},
    {"Demo Motors", "DM0001", false, "Payroll", "011 555 0303", "88 Republic Road", "Ferndale", "Randburg", 2194,
     "PO Box 4410", "Ferndale", "Randburg", "2160"},
    {"City Transport", "CT0001", false, "Personnel Department", "011 555 0404", "3 Faraday Street", "Selby",
     "Johannesburg", 2001, "PO Box 9100", "Johannesburg", "Johannesburg", "2000"},
};

// The official languages a client may be served in.
const char* const kLanguages[] = {"Afrikaans", "English",  "isiNdebele", "isiXhosa", "isiZulu",  "Sepedi",
                                  "Sesotho",   "Setswana", "siSwati",    "Tshivenda", "Xitsonga"};

// A suburb has two codes, one for post boxes and one for street delivery: Ferndale is 2160 and
// 2194. The box suburb and box code of each employer above agree with a row here, so change both
// tables together.
struct DemoPostal {
    const char* town;
    const char* suburb;
    const char* postal;
    const char* street;
};

// The places the demo clients live and work.
const DemoPostal kPostalCodes[] = {
    {"Johannesburg", "Johannesburg", "2000", "2001"}, {"Johannesburg", "Marshalltown", "2107", "2001"},
    {"Johannesburg", "Soweto", "1804", "1804"},       {"Johannesburg", "Lenasia", "1820", "1827"},
    {"Johannesburg", "Alexandra", "2014", "2090"},    {"Randburg", "Randburg", "2125", "2194"},
    {"Randburg", "Ferndale", "2160", "2194"},
};

// Relies on truncating integer division and on remainders that are not negative, so the year must
// be a positive Gregorian one.
DayNumber easterSunday(int year) {
    // The Gregorian computus (Meeus, Jones and Butcher).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    // For 2024, a is 10, h is 4, l is 5 and m is 0, so the shared sum is 123: 123 / 31 gives month
    // 3, and 123 % 31 + 1 gives day 31, which is 31 March.
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return dayNumber(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

DemoDataResult failed(const std::string& what, const store::Status& st) {
    return {false, what + ": " + st.text};
}

}  // namespace

std::vector<PublicHoliday> publicHolidays(int year) {
    auto on = [year](unsigned month, unsigned day) { return dayNumber(year, month, day); };
    const DayNumber easter = easterSunday(year);
    // Easter Sunday itself is not listed, only the days counted from it: with Easter on 31 March
    // 2024, Good Friday is 29 March and Family Day is 1 April.
    std::vector<PublicHoliday> days = {
        {on(1, 1), "New Year's Day"},        {on(3, 21), "Human Rights Day"}, {easter - 2, "Good Friday"},
        {easter + 1, "Family Day"},          {on(4, 27), "Freedom Day"},      {on(5, 1), "Workers' Day"},
        {on(6, 16), "Youth Day"},            {on(8, 9), "National Women's Day"}, {on(9, 24), "Heritage Day"},
        {on(12, 16), "Day of Reconciliation"}, {on(12, 25), "Christmas Day"}, {on(12, 26), "Day of Goodwill"},
    };
    std::sort(days.begin(), days.end(), [](const auto& x, const auto& y) { return x.date < y.date; });
    auto taken = [&days](DayNumber d) {
        return std::any_of(days.begin(), days.end(), [d](const auto& h) { return h.date == d; });
    };
    // Collected apart from days because adding to that vector inside the loop could reallocate it
    // and invalidate the loop's iterators. It also keeps the added days from being examined as
    // holidays themselves.
    std::vector<PublicHoliday> observed;
    for (const auto& h : days) {
        if (weekday(h.date) != 0) continue;
        // Steps past days already in the list. Christmas 2022 was a Sunday and the 26th is the Day
        // of Goodwill, so the observed day becomes Tuesday the 27th. Two Sunday holidays are at
        // least a week apart, so their observed days need no check against each other.
        DayNumber next = h.date + 1;
        while (taken(next)) ++next;
        observed.push_back({next, h.name + " observed"});
    }
    days.insert(days.end(), observed.begin(), observed.end());
    // The observed days were appended after December, so a second sort is needed to restore date
    // order.
    std::sort(days.begin(), days.end(), [](const auto& x, const auto& y) { return x.date < y.date; });
    return days;
}

// Both years are included, and a firstYear after lastYear simply stores no holidays. The prompter
// is used only by the employer save.
DemoDataResult addDemoReferenceData(store::Database& db, Prompter& prompter, int firstYear, int lastYear) {
    for (const auto& e : kEmployers) {
        // A fresh, cleared record for each row keeps values of the previous employer from carrying
        // over.
        store::File<rec::EMPLOYER> employer(db);
        employer.clear();
        auto& r = employer.rec;
        r.NAME = e.name;
        r.EMP_CODE = e.code;
        r.GOVT = e.government ? 1 : 0;
        r.CONTACT = e.contact;
        r.PHONE = e.phone;
        r.ADDR1 = e.street;
        r.ADDR2 = e.suburb;
        r.ADDR3 = e.town;
        r.P_CODE = e.streetCode;
        r.POSADD1 = e.box;
        r.POSADD2 = e.boxSuburb;
        r.POSADD3 = e.boxTown;
        r.POSCODE = e.boxCode;
        r.STATUS = "Normal";
        if (auto saved = workspace::saveEmployer(db, prompter, employer, true, {}); !saved)
            return failed("the employer " + std::string(e.name), saved.status());
    }
    for (const char* name : kLanguages) {
        store::File<rec::LANGUAGE> language(db);
        language.clear();
        language.rec.NAME = name;
        if (auto st = language.add(); !st) return failed("the language " + std::string(name), st);
    }
    for (const auto& p : kPostalCodes) {
        store::File<rec::POSTAL> postal(db);
        postal.clear();
        postal.rec.TOWN = p.town;
        postal.rec.SUBURB = p.suburb;
        postal.rec.POSTAL = p.postal;
        postal.rec.STREET = p.street;
        if (auto st = postal.add(); !st) return failed("the postal code of " + std::string(p.suburb), st);
    }
    for (int year = firstYear; year <= lastYear; ++year)
        for (const auto& h : publicHolidays(year)) {
            store::File<rec::HOLIDAY> holiday(db);
            holiday.clear();
            holiday.rec.DATE = h.date;
            holiday.rec.DESCRIPTION = h.name;
            if (auto st = holiday.add(); !st) return failed("the holiday " + h.name, st);
        }
    return {true, {}};
}

// The years on either side are included so that dates shortly before or well after the business
// day find their holidays: a day in 2024 stores 2023, 2024 and 2025.
DemoDataResult addBranchReferenceData(store::Database& db, Prompter& prompter, DayNumber businessDay) {
    return addDemoReferenceData(db, prompter, yearOf(businessDay) - 1, yearOf(businessDay) + 1);
}

}  // namespace tova::app
