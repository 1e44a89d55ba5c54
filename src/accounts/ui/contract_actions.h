#pragma once
// "Print &Contract" on both client workspaces: the full workspace asks for the contract or the
// affordability print of the highlighted sale, the branch workspace prints the contract.

#include "workspace/ui/workspace_actions.h"

namespace tova::report {
class ReportOutput;
}

namespace tova::accounts::ui {

// "?PRN_CONT" on both workspaces. `output`: where pages go (tests); none: the preview
// window and the printer.
tova::ui::ProcedureRows contractActions(report::ReportOutput* output = nullptr);

}  // namespace tova::accounts::ui
