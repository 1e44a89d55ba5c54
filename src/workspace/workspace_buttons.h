#pragma once
// The action buttons of the client workspace as one table: where each button stands, its
// caption, and the rights and end-of-day checks that run when it is pressed, before its
// action. The actions themselves are plugged into the window (see ui/workspace_actions.h);
// a button without an action is shown disabled.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "platform/prompter.h"

namespace tova::workspace {

// Where a button stands: above the sheet with the client list (hidden on the Quotation and
// Sales tabs), on the "By &Client No" tab, on the Quotation tab, on the Sales tab, or below
// the sheet; the funeral plan's forms stand in a group of their own on the "By &Client No" tab.
enum class Place { ClientList, ClientNoTab, QuotationTab, SalesTab, Window, FuneralPlan };

// The right a button needs under security.
enum class Right {
    None,
    Session,         // the Session member `right`
    DeleteQuotation, // RIGHT_MDEL for a "Short Term" loan type, else RIGHT_T_DEL
    UserCodeOne,     // only user code 1, whatever the security switch says
};

// What a refused check does to the window.
enum class OnRefusal { Stay, ClientNoTab, SurnameTab, CloseWindow };

struct WorkspaceButton {
    const char* control;        // "?MAK_PAY"
    const char* caption;        // "&Make Payment"
    Place place;
    bool endOfDayBlocks = false;
    Right right = Right::None;
    std::uint8_t Session::*sessionRight = nullptr;
    OnRefusal onRefusal = OnRefusal::Stay;
    bool setsShortTerm = false; // the check sets GLO:LOAN_TYPE to "Short Term" first
};

// Every button of the workspace, in window order.
const std::vector<WorkspaceButton>& workspaceButtons();
const WorkspaceButton* findButton(std::string_view control);

// Runs the button's checks: clears GLO:CANCELLED, shows each failing check's message and
// sets GLO:CANCELLED. True when the action may run.
bool checkButton(const WorkspaceButton& button, Session& session, Prompter& prompter);

}  // namespace tova::workspace
