#pragma once
// The action buttons of the client workspace as one table: where each button stands, its
// caption, the end-of-day check and what a refusal does to the window. The right a button
// needs is named on the row it runs (ui/workspace_actions.h): a subsystem's action in the
// program's procedure table, or one of the workspace's own rows for the buttons it runs
// itself. checkButton runs both when the button is pressed, before the row; a button without
// a row is shown disabled.

#include <string_view>
#include <vector>

#include "core/rights.h"
#include "core/session.h"
#include "platform/prompter.h"

namespace tova::workspace {

// Where a button stands: above the sheet with the client list (hidden on the Quotation and
// Sales tabs), on the "By &Client No" tab, on the Quotation tab, on the Sales tab, or below
// the sheet; the funeral plan's forms stand in a group of their own on the "By &Client No" tab.
enum class Place { ClientList, ClientNoTab, QuotationTab, SalesTab, Window, FuneralPlan };

// What a refused check does to the window.
enum class OnRefusal { Stay, ClientNoTab, SurnameTab, CloseWindow };

struct WorkspaceButton {
    const char* control;        // "?MAK_PAY"
    const char* caption;        // "&Make Payment"
    Place place;
    bool endOfDayBlocks = false;
    OnRefusal onRefusal = OnRefusal::Stay;
    bool setsShortTerm = false; // the check sets GLO:LOAN_TYPE to "Short Term" first
};

// Every button of the workspace, in window order.
const std::vector<WorkspaceButton>& workspaceButtons();
const WorkspaceButton* findButton(std::string_view control);

// Runs the button's checks with the right its row names: clears GLO:CANCELLED, shows each
// failing check's message and sets GLO:CANCELLED. True when the action may run.
bool checkButton(const WorkspaceButton& button, const core::Right& right, Session& session, Prompter& prompter);

}  // namespace tova::workspace
