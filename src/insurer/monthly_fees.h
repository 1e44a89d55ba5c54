#pragma once
// The monthly fee list of a period: the monthly service fee issued with each loan (the loan's
// fee spread over its term) and the monthly fee received with each payment, written to
// "MthFee<branch>.csv" and shown as the report "Monthly Fee".

#include <filesystem>
#include <string>
#include <vector>

#include "insurer/credit_life_return.h"
#include "platform/report_pages.h"

namespace tova::insurer {

struct FeeLine {
    std::string clientId;
    int loanNo = 0;
    DayNumber date = 0;
    bool issue = false;    // a "Loan" row: the issued fee applies
    bool receipt = false;  // a "Payment" row: the received fee applies
    double issued = 0;
    double received = 0;
};

struct MonthlyFees : ReturnOutcome {
    bool cancelled = false;  // stopped by the user: the unfinished file was removed
    report::PageSet pages;   // the report "Monthly Fee", built line by line with the file
    double issuedTotal = 0;
    double receivedTotal = 0;
};

// The file's name for the branch.
std::filesystem::path monthlyFeeFile(const std::filesystem::path& folder, const std::string& branchId);

// Writes the file and builds the report "Monthly Fee" together, a line at a time (nothing is
// held); the report's footer shows the run's date and time.
MonthlyFees writeMonthlyFees(store::Database& db, const std::filesystem::path& folder, const std::string& branchId,
                             const Period& period, DayNumber runDate, std::int32_t runClock, Progress& progress);

}  // namespace tova::insurer
