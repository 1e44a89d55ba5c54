#pragma once
// The demo working folder's sample business: a few clients with their employers and
// addresses, quotations, loans issued from some of them, a payment on one loan, and a
// supplier whose invoice brought stock units in. Everything goes through the same posting
// routines the windows use, dated around the installation's business day.

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/database.h"

namespace tova::app {

struct DemoDataResult {
    bool ok = false;
    std::string error;
};

// Adds the reference files (demo_reference.h) and the sample business to the freshly
// installed demo folder `folder` (opened with `ownerPassword`), its dates counted from
// `businessDay`.
DemoDataResult addDemoData(const std::filesystem::path& folder, const std::string& ownerPassword,
                           std::int32_t businessDay);

// The sample business alone, on data that holds the reference files already and whose
// holidays reach from the year before `businessDay` to the year after it: a branch on the data
// server made with it for a trial. `folder` is the working folder (its Money.ini).
DemoDataResult addDemoBusiness(store::Database& db, const std::filesystem::path& folder, std::int32_t businessDay);

}  // namespace tova::app
