#pragma once
// The statement's buttons: the client workspace's and the branch workspace's Statement, and
// the statement balance routine that Query calls by name.

#include "workspace/ui/workspace_actions.h"

namespace tova::accounts {

// Adds "Calc_Statement_Balance" to the account routines (before the payment actions are
// registered, so Query sees it) and the "?STAT" action to both workspaces.
void registerStatementActions(workspace::ui::WorkspaceActions& actions,
                              workspace::ui::WorkspaceActions& branchActions);

}  // namespace tova::accounts
