#pragma once
// The menu procedure Request Job Status with its two waiting windows.

#include "bureau/ui/bureau_windows.h"

namespace tova::bureau::ui {

void Comp_Job_Status(WindowContext& ctx);

}  // namespace tova::bureau::ui
