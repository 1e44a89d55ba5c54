#pragma once
// "Complete Data Received from CompuScan": one line per NLR and enquiry answer of a job's
// response, as it is posted.

#include <string>
#include <vector>

#include "bureau/response_file.h"
#include "platform/report_writer.h"

namespace tova::bureau {

// The page layout; `date` and `time` as the report shows them.
report::Layout receivedReportLayout(const std::string& date, const std::string& time, const std::string& branchId,
                                    const std::string& version);
// Whether the line is printed: NLR and CSENQ answers only.
bool printedOnReceivedReport(const ResponseLine& line);
// Its cells: "Ref No", "File", "Job ID", "Type", "Message", "Status", "Reg No".
std::vector<std::string> receivedReportCells(const ResponseLine& line);

}  // namespace tova::bureau
