#pragma once
// A loan's Client Loan Summary lines as the account tests compare them: type, date, capital,
// costs and received in cents, and the marker.

#include <string>
#include <vector>

#include "report_kit/report_format.h"
#include "reports/loan_summary.h"

namespace tova::accounts::testing {

inline std::vector<std::string> summaryLines(const reports::LoanSummary& summary) {
    std::vector<std::string> lines;
    for (const auto& l : summary.lines)
        lines.push_back(l.type + " " + report_kit::formatDate(l.date) + " " + std::to_string(l.capital) + "/" +
                        std::to_string(l.costs) + "/" + std::to_string(l.received) + " " + l.marker);
    return lines;
}

}  // namespace tova::accounts::testing
