#pragma once
// The client workspace's buttons of the payments and the sale corrections, plugged into the
// workspace's action table. Buttons whose procedures come later (Query and Reverse Query
// until their routines exist, Pay Schedule, Statement) are left out of the table, so the
// workspace shows them disabled.

#include "accounts/account_queries.h"
#include "platform/workstation_settings.h"
#include "workspace/ui/workspace_actions.h"

namespace tova::accounts {

// The account routines the program has (write-offs, deletions, refund, discount, their
// reversals and the statement balance); Query and Reverse Query are plugged in only when
// every routine they call is here.
RoutineTable& accountRoutines();

void registerPaymentActions(workspace::ui::WorkspaceActions& actions, const WorkstationSettings& settings);

}  // namespace tova::accounts
