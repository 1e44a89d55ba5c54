#pragma once
// The bureau's buttons in the client workspace.

#include "workspace/ui/workspace_actions.h"

namespace tova::bureau::ui {

void registerBureauActions(workspace::ui::WorkspaceActions& actions);

}  // namespace tova::bureau::ui
