/*
 * Gives the received-data report its page layout, its line filter and its cells. The cells are
 * positional, so receivedReportCells must return them in the order in which receivedReportLayout
 * lists the columns.
 */
#include "bureau/received_report.h"

#include "dictionary/text.h"

namespace tova::bureau {

report::Layout receivedReportLayout(const std::string& date, const std::string& time, const std::string& branchId,
                                    const std::string& version) {
    report::Layout layout;
    layout.landscape = true;
    layout.title = "Complete Data Received from CompuScan";
    layout.headings = {"Date: " + date};
    layout.columns = {
        {"Ref No", 0, 50, report::Align::Right},  {"File", 60, 80},    {"Job ID", 145, 50, report::Align::Right},
        {"Type", 205, 80},                        {"Message", 290, 330}, {"Status", 625, 50},
        {"Reg No", 680, 104},
    };
    layout.footer = {date, time, branchId, version, true};
    return layout;
}

bool printedOnReceivedReport(const ResponseLine& line) {
    // Clipped first, so padding around the stored type does not defeat the exact comparison.
    auto type = clip(line.type);
    return type == "NLR" || type == "CSENQ";
}

std::vector<std::string> receivedReportCells(const ResponseLine& line) {
    const bool success = clip(line.status) == "SUCCESS";
    std::string registration;
    // An NLR answer has its registration number in miscData; other types take enquiryReference. A
    // line without success leaves this cell blank and shows its message instead.
    if (success) registration = firstBytes(clip(line.type) == "NLR" ? line.miscData : line.enquiryReference, 20);
    return {std::to_string(line.lineNumber), firstBytes(line.type, 20), std::to_string(line.job),
            firstBytes(line.subType, 20), success ? std::string() : firstBytes(line.message, 70),
            firstBytes(line.status, 8), registration};
}

}  // namespace tova::bureau
