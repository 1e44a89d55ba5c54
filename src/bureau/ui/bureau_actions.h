#pragma once
// The bureau NLR numbers button of the client workspace.

#include "workspace/ui/workspace_actions.h"

namespace tova::bureau::ui {

void registerNlrNumbersAction(workspace::ui::WorkspaceActions& actions);

}  // namespace tova::bureau::ui
