/*
 * Decides what happens when a selection dialog is accepted or its branch code changes, working on
 * the session and on callbacks for the branch file and the branch list. A callback that is not set
 * counts as a branch not found or a list cancelled. CANCELLED is cleared only when the dialog may
 * close, so a refused Accept leaves it as the caller preset it.
 */
#include "reports/selection.h"

#include "dictionary/text.h"

namespace tova::reports {

BranchLookup& branchLookup() {
    static BranchLookup lookup;
    return lookup;
}

namespace {

// The branch's short name for the session's branch code: blank when the code is blank,
// when no branch has it or when the branch file cannot be read.
void takeShortName(Session& session, const BranchLookup& branches) {
    // Cleared first, so that a blank or unknown code cannot leave the previous branch's name
    // behind.
    session.SHORTNAME.clear();
    std::string code(clip(session.BRANCH));
    if (code.empty() || !branches.find) return;
    if (auto name = branches.find(code)) session.SHORTNAME = std::string(clip(*name));
}

}  // namespace

bool acceptSelection(DateDialog dialog, Session& session, Prompter& prompter, const BranchLookup& branches) {
    switch (dialog) {
        case DateDialog::Range:
        case DateDialog::DateRange:
            if (session.START_DATE > session.END_DATE) {
                prompter.ask({"Range Error", "Invalid Date Range", Icon::None, {"&OK"}, 1});
                return false;
            }
            session.CANCELLED = false;
            return true;
        case DateDialog::Date:
            session.CANCELLED = false;
            return true;
        case DateDialog::DateRangeBranch:
            if (session.START_DATE > session.END_DATE) {
                prompter.ask({"Date Error", "Start Date cannot be greater than End Date", Icon::Question, {"&OK"}, 1});
                // The session changes although the dialog stays open: with an end date of the
                // 10th, a start of the 20th becomes the 9th, and a second Accept passes.
                session.START_DATE = session.END_DATE - 1;
                return false;
            }
            [[fallthrough]];
        case DateDialog::DateBranch:
            session.CANCELLED = false;
            takeShortName(session, branches);
            return true;
    }
    return false;
}

BranchCodeResult branchCodeAccepted(Session& session, const BranchLookup& branches) {
    std::string code(clip(session.BRANCH));
    if (code.empty()) return BranchCodeResult::Stands;
    if (branches.find && branches.find(code)) return BranchCodeResult::Stands;
    // The list works on a copy, and the session's code is written only after a pick.
    std::string picked = code;
    if (branches.browse && branches.browse(session, picked)) {
        session.BRANCH = std::string(clip(picked));
        return BranchCodeResult::Picked;
    }
    return BranchCodeResult::ListCancelled;
}

bool pickBranch(Session& session, const BranchLookup& branches) {
    std::string picked(clip(session.BRANCH));
    if (!branches.browse || !branches.browse(session, picked)) return false;
    session.BRANCH = std::string(clip(picked));
    return true;
}

}  // namespace tova::reports
