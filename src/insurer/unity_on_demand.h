#pragma once
// The funeral-plan premiums collected with the payments of a period, each split into the
// branch's share (40 %) and the insurer's (60 %): written to "Unity<branch>.csv" (a layout of
// its own, replacing the policy return of that name) and printed as "Unity Sure Funeral Plan".
// Nothing is uploaded.

#include <filesystem>
#include <string>

#include "insurer/credit_life_return.h"
#include "platform/report_pages.h"

namespace tova::insurer {

// The preset period: the 17th of the previous month to the 16th of this month.
Period onDemandPeriod(DayNumber today);

// The branch's and the insurer's share of a premium, each rounded to the cent by itself.
struct PremiumSplit {
    double branch = 0;
    double insurer = 0;
};
PremiumSplit splitPremium(double premium);

struct OnDemandOutcome : ReturnOutcome {
    report::PageSet pages;  // the printed list, built row by row with the file
    double premiumTotal = 0;
    double branchTotal = 0;
    double insurerTotal = 0;
};

// Reads the payments of the period by date and writes the file and the pages together, a row
// at a time. A payment whose client is not found is listed with blank names.
OnDemandOutcome writeUnityOnDemand(store::Database& db, const std::filesystem::path& folder,
                                   const std::string& branchId, const Period& period, Progress& progress);

}  // namespace tova::insurer
