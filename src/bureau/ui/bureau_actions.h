#pragma once
// The bureau NLR numbers button of the client workspace.

#include "workspace/ui/workspace_actions.h"

namespace tova::bureau::ui {

tova::ui::ProcedureRows nlrNumbersActions();

}  // namespace tova::bureau::ui
