#pragma once
// The CompuScan menu's "&Utility to Clean-up Old Files" and "&Clear ALL CompuScan Files".

#include "bureau/ui/bureau_windows.h"

namespace tova::bureau::ui {

void Comp_Cleanup(WindowContext& ctx);
void Comp_Clear_Files(WindowContext& ctx);

}  // namespace tova::bureau::ui
