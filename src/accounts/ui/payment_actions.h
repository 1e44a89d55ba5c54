#pragma once
// The client workspace's buttons of the payments and the sale corrections, and the account
// routines Query and Reverse Query call, as rows of the program's procedure table. Make
// Payment goes on into Pay Schedule when the payment form asked for a re-schedule. Print
// Receipt is a button of both workspaces. Query and Reverse Query are left out until their
// routines exist, so the workspace shows them disabled; they find the routines by name among
// the table's Reach::Routine rows. After either the workspace reads its lists again.

#include "accounts/account_queries.h"
#include "platform/workstation_settings.h"
#include "workspace/ui/workspace_actions.h"

namespace tova::accounts {

// The account routines the program has, by name (write-offs, deletions, refund, discount,
// their reversals and the statement balance): paymentActions gives each a Reach::Routine row,
// and lists Query and Reverse Query only when every routine they call is here.
const RoutineTable& accountRoutines();

tova::ui::ProcedureRows paymentActions(const WorkstationSettings& settings);

}  // namespace tova::accounts
