#pragma once
// The statement's buttons: the client workspace's and the branch workspace's Statement, and
// the statement balance routine that Query calls by name.

#include "accounts/account_queries.h"
#include "workspace/ui/workspace_actions.h"

namespace tova::accounts {

// "?STAT" on both workspaces.
tova::ui::ProcedureRows statementActions();

// The account routine "Calc_Statement_Balance" with its progress window (one of
// accountRoutines()).
AccountRoutine statementBalanceRoutine();

}  // namespace tova::accounts
