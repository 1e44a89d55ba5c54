#pragma once
// What the five selection dialogs decide (Get_Range, Get_Date_Range, Get_Date,
// Get_Date_Range_Branch, Get_Date_Branch), apart from their windows: the checks on Accept
// with their messages, the branch code lookup and the branch's short name. The dialogs edit
// the session's START_DATE, END_DATE, BRANCH (the branch code, blank = all branches),
// SHORTNAME and CANCELLED; a caller presets the dates, calls a dialog and stops when
// CANCELLED is set afterwards.

#include <functional>
#include <optional>
#include <string>

#include "core/session.h"
#include "platform/prompter.h"

namespace tova::reports {

enum class DateDialog {
    Range,            // Get_Range
    DateRange,        // Get_Date_Range (the same dialog under another name)
    Date,             // Get_Date
    DateRangeBranch,  // Get_Date_Range_Branch
    DateBranch,       // Get_Date_Branch
};

// The branch file as the branch dialogs use it. The application fills the registry at
// start-up (the branch list belongs to the core); tests pass their own.
struct BranchLookup {
    // The short name of the branch with this code, read by Bra:By_BranchID; nullopt when no
    // branch has the code.
    std::function<std::optional<std::string>(const std::string& code)> find;
    // The branch list (Browse_Branch) opened for a selection at `code`; true when the user
    // picked a branch, whose code is then in `code`.
    std::function<bool(Session& session, std::string& code)> browse;
};

// The lookup the dialogs use when none is passed.
BranchLookup& branchLookup();

// Accept pressed: runs the dialog's check. True when the dialog is to close (with CANCELLED
// cleared and, for the branch dialogs, SHORTNAME set); false when it stays open (the message
// has been shown; Get_Date_Range_Branch has moved the start date to the day before the end
// date and the start date field is to get the focus).
bool acceptSelection(DateDialog dialog, Session& session, Prompter& prompter, const BranchLookup& branches);

// The branch code field left after a change. Blank: all branches, nothing looked up. A code
// that a branch has stands. Otherwise the branch list opens at the typed code: a picked
// branch's code replaces it; a cancelled list leaves the typed code (result ListCancelled:
// the focus goes back to the field).
enum class BranchCodeResult { Stands, Picked, ListCancelled };
BranchCodeResult branchCodeAccepted(Session& session, const BranchLookup& branches);

// The "..." button beside the branch code: the branch list at the current code; a picked
// branch's code becomes the session's branch code. True when a branch was picked.
bool pickBranch(Session& session, const BranchLookup& branches);

}  // namespace tova::reports
