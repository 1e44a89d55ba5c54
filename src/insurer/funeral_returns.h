#pragma once
// The funeral-plan returns: "Under<branch>.csv" (every policy whose client's latest loan is
// dated 1 August 2017 or later) and "Unity<branch>.csv" (every policy whose premium a payment
// of the period carried). One layout, a title row, the captions, the rows and a total row.

#include <filesystem>
#include <string>

#include "insurer/credit_life_return.h"

namespace tova::insurer {

// The preset period of the funeral-plan returns for `today`: the 17th of the previous month
// to the 16th of this month, but to the 15th in January, October and November.
Period funeralPeriod(DayNumber today);

enum class FuneralReturn { Underwriter, Policies };

// One data row of the policy return, for the printed list "UnitySure Policies".
struct PolicyLine {
    std::string clientId;
    std::string surname;
    std::string idNumber;
    double cover = 0;
    double cost = 0;
    double commission = 0;
};

struct FuneralOutcome : ReturnOutcome {
    std::vector<PolicyLine> lines;  // Policies only
    double premiumTotal = 0;
    double costTotal = 0;
    double commissionTotal = 0;
};

FuneralOutcome writeFuneralReturn(store::Database& db, const std::filesystem::path& folder, FuneralReturn which,
                                  const Period& period, Progress& progress);

}  // namespace tova::insurer
