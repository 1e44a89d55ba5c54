#include "report_kit/report_incomplete.h"

#include "core/config_row.h"

namespace tova::report_kit {

namespace {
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

rec::CONFIG readHeaderConfig(store::Database& db, store::FileFailure& failure) {
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) failure.set(rec::CONFIG::def().label, st);
    return config;
}

bool saysIncomplete(const report::PageSet& pages) {
    for (const auto& page : pages.pages)
        if (report::pageText(page).find(kIncompleteMark) != std::string::npos) return true;
    return false;
}

}  // namespace tova::report_kit
