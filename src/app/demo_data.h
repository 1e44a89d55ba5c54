#pragma once
// The demo working folder's sample business: a few clients with their employers and
// addresses, quotations, loans issued from some of them, a payment on one loan, and a
// supplier whose invoice brought stock units in. Everything goes through the same posting
// routines the windows use, dated around the installation's business day.

#include <cstdint>
#include <filesystem>
#include <string>

namespace tova::app {

struct DemoDataResult {
    bool ok = false;
    std::string error;
};

// Adds the sample business to the freshly installed demo folder `folder` (opened with
// `ownerPassword`), its dates counted from `businessDay`.
DemoDataResult addDemoData(const std::filesystem::path& folder, const std::string& ownerPassword,
                           std::int32_t businessDay);

}  // namespace tova::app
