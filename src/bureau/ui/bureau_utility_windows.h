#pragma once
// The bureau's bulk utilities on the CompuScan menu (Register All Clients Utility, Export for
// CompuScan, Loan Closure Utility), and the workspace's closure of a sale's registration.

#include "bureau/ui/bureau_windows.h"
#include "workspace/ui/workspace_actions.h"

namespace tova::bureau::ui {

void Comp_Register_All(core::ui::WindowContext& ctx);
void Comp_Export(WindowContext& ctx);
void Comp_Loan_Closures(core::ui::WindowContext& ctx);

// The "&Closure" answer of the workspace's "&NLR Enqiry": asks "Reason for Closure" and
// closes the registration of the sale highlighted in the sales list (nothing without one).
workspace::ui::After closeSaleFromWorkspace(tova::ui::WindowContext& action);

}  // namespace tova::bureau::ui
