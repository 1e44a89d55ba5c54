#pragma once
// The frame of a report printed entry by entry from a list sorted by branch, then by kind
// (the audit trail, the interest and insurance list), so a sorted list can be handed in as it
// comes out of the sort: before an entry of another kind or branch the kind's totals close,
// before one of another branch the branch's too, and the end closes both.

#include <string>
#include <utility>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/file_failure.h"

namespace tova::reports {

// The page frame both reports share: the company line, `title` with the branch's short name,
// "From <start> to <end>" and the standard footer with the installation's branch id. The
// caller adds the columns.
inline report::Layout periodLayout(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                   ClockCount runTime, const std::string& title, DayNumber start, DayNumber end) {
    report::Layout layout;
    layout.company = report_kit::headerAddress(config);
    layout.title = title;
    layout.headings = {"From " + report_kit::formatDate(start) + " to " + report_kit::formatDate(end)};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    return layout;
}

class BranchKindPrinter {
public:
    BranchKindPrinter(const BranchKindPrinter&) = delete;
    BranchKindPrinter& operator=(const BranchKindPrinter&) = delete;
    virtual ~BranchKindPrinter() = default;

    // The last kind and branch closed, the note of a read that failed, the pages.
    report::PageSet finish(const store::FileFailure& readFailure) {
        closeKind();
        closeBranch();
        report_kit::noteIfIncomplete(writer_, readFailure);
        return writer_.finish();
    }

protected:
    explicit BranchKindPrinter(report::Layout layout) : writer_(std::move(layout)) {}

    // Closes the groups an entry of `branch` and `kind` ends; they are the open ones after.
    void enter(const std::string& branch, const std::string& kind) {
        if (printed_ && (kind != openKind_ || branch != openBranch_)) closeKind();
        if (printed_ && branch != openBranch_) closeBranch();
        openKind_ = kind;
        openBranch_ = branch;
        printed_ = true;
    }
    // The totals of the open kind (of the open branch), and of the open branch, printed and
    // reset.
    virtual void closeKind() = 0;
    virtual void closeBranch() = 0;
    const std::string& openKind() const { return openKind_; }
    const std::string& openBranch() const { return openBranch_; }

    report::ReportWriter writer_;

private:
    std::string openKind_, openBranch_;
    bool printed_ = false;
};

}  // namespace tova::reports
