#pragma once
// Print_LayByes: the lay-bye payments that one branch's clients made in a period (report
// "LayByes"), one line per payment and a total. While it reads the clients it repairs every
// client's branch code from the account number, whichever branch is asked.
//
// Every "LayBye" row of a listed client counts, whatever its loan number or type (lay-byes
// paid before a sale exists are filed under loan 0); rows marked "DEL" or "JNL" do not.

#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

struct LayByeRun {
    std::optional<report::PageSet> pages;  // none when the user stopped the run
    std::vector<std::string> failures;     // branch code repairs that could not be saved
};

// The report of session.BRANCH for session.START_DATE to END_DATE; `progress` counts the
// client records ("Record n of m").
LayByeRun runLayByeReport(store::Database& db, const Session& session, Progress& progress);

// The preset of the dialog: the first of this month to today, no branch.
void presetLayByeSelection(Session& session);

}  // namespace tova::reports
