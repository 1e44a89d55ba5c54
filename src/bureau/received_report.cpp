#include "bureau/received_report.h"

namespace tova::bureau {
namespace {

std::string_view trimmedText(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string reportCell(std::string_view s, std::size_t width) { return std::string(s.substr(0, width)); }

}  // namespace

report::Layout receivedReportLayout(const std::string& date, const std::string& time, const std::string& branchId,
                                    const std::string& version) {
    report::Layout layout;
    layout.landscape = true;
    layout.title = "Complete Data Received from CompuScan";
    layout.headings = {"Date: " + date};
    layout.columns = {
        {"Ref No", 0, 50, report::Align::Right},  {"File", 60, 80},    {"Job ID", 145, 50, report::Align::Right},
        {"Type", 205, 80},                        {"Message", 290, 330}, {"Status", 625, 50},
        {"Reg No", 680, 100},
    };
    layout.footer = {date, time, branchId, version, true};
    return layout;
}

bool printedOnReceivedReport(const ResponseLine& line) {
    auto type = trimmedText(line.type);
    return type == "NLR" || type == "CSENQ";
}

std::vector<std::string> receivedReportCells(const ResponseLine& line) {
    const bool success = trimmedText(line.status) == "SUCCESS";
    std::string registration;
    if (success) registration = reportCell(trimmedText(line.type) == "NLR" ? line.miscData : line.enquiryReference, 20);
    return {std::to_string(line.lineNumber), reportCell(line.type, 20), std::to_string(line.job),
            reportCell(line.subType, 20), success ? std::string() : reportCell(line.message, 70),
            reportCell(line.status, 8), registration};
}

}  // namespace tova::bureau
