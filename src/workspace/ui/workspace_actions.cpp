/*
 * Each accessor returns a reference to its own function-local static, created on first call.
 */
#include "workspace/ui/workspace_actions.h"

namespace tova::workspace::ui {

WorkspaceActions& workspaceActions() {
    static WorkspaceActions table;
    return table;
}

WorkspaceActions& branchWorkspaceActions() {
    static WorkspaceActions table;
    return table;
}

}  // namespace tova::workspace::ui
