/*
 * Words the note that ends a report whose reading failed, and finds it again in finished pages.
 */
#include "report_kit/report_incomplete.h"

namespace tova::report_kit {

namespace {
// Shared by the writer of the note and the search in saysIncomplete, so both must keep using this
// one text.
constexpr const char* kIncompleteMark = "REPORT INCOMPLETE: ";
}

std::string incompleteNote(const std::string& file, const store::Status& status) {
    return kIncompleteMark + file + " could not be read to its end (" + status.text +
           "). The figures above are not the whole.";
}

void noteIfIncomplete(report::ReportWriter& writer, const store::FileFailure& failure) {
    if (!failure.failed()) return;
    writer.blank();
    writer.text(incompleteNote(failure.file, failure.status), true);
}

bool saysIncomplete(const report::PageSet& pages) {
    for (const auto& page : pages.pages)
        if (report::pageText(page).find(kIncompleteMark) != std::string::npos) return true;
    return false;
}

}  // namespace tova::report_kit
