#pragma once
// What a report prints when a read failed before it reached the end of its files: the report
// stops reading there, and its last page says which file could not be read to its end and that
// the figures above are not the whole, so that a part of the totals is never taken for all of
// them. Every report keeps its first failed read in a store::FileFailure (set(label, status) at
// each read) and ends its pages through noteIfIncomplete before finish().

#include <string>

#include "platform/report_pages.h"
#include "platform/report_writer.h"
#include "store/file_failure.h"
#include "store/status.h"

namespace tova::report_kit {

// "REPORT INCOMPLETE: <file> could not be read to its end (<error>). The figures above are not
// the whole."
std::string incompleteNote(const std::string& file, const store::Status& status);

// Adds the note (in bold, after a blank line) when `failure` holds a failed read; nothing
// otherwise.
void noteIfIncomplete(report::ReportWriter& writer, const store::FileFailure& failure);

// Whether a page of the set carries the note (for a caller that tells the user once more, and
// for tests).
bool saysIncomplete(const report::PageSet& pages);

}  // namespace tova::report_kit
