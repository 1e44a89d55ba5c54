#pragma once
// The printed list "UnitySure Policies": one line per row of the policy return and a total
// line (premium total under "Policy", cost total under "Premium", commission total).

#include "insurer/funeral_returns.h"
#include "platform/report_pages.h"

namespace tova::insurer {

report::PageSet unityPoliciesReport(const FuneralOutcome& policies);

}  // namespace tova::insurer
