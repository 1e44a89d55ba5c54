#pragma once
// How domain code hands finished report pages to the user: through the preview (which
// prints them when the user chooses Print) or straight to the printer. The Qt version shows
// the preview window; tests use RecordingReportOutput, which keeps the pages and answers
// from a script.

#include <deque>
#include <vector>

#include "platform/report_pages.h"

namespace tova::report {

class ReportOutput {
public:
    virtual ~ReportOutput() = default;

    // Shows the pages in the report preview; when the user chooses Print there (allowed only
    // with printAllowed), sends the same pages to the printer. True when Print was chosen.
    virtual bool preview(const PageSet& pages, bool printAllowed) = 0;

    // Sends the pages straight to the printer, without a preview. True when they were sent.
    virtual bool print(const PageSet& pages) = 0;
};

class RecordingReportOutput : public ReportOutput {
public:
    bool preview(const PageSet& pages, bool printAllowed) override {
        previewed.push_back(pages);
        bool chosen = printAllowed && (printAnswers.empty() ? false : printAnswers.front());
        if (!printAnswers.empty()) printAnswers.pop_front();
        if (chosen) printed.push_back(pages);
        return chosen;
    }
    bool print(const PageSet& pages) override {
        printed.push_back(pages);
        return true;
    }

    // Queue whether the user chooses Print in the next previews (default: Exit).
    RecordingReportOutput& choosePrint(bool print) {
        printAnswers.push_back(print);
        return *this;
    }

    std::vector<PageSet> previewed;
    std::vector<PageSet> printed;
    std::deque<bool> printAnswers;
};

}  // namespace tova::report
