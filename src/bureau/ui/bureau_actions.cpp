#include "bureau/ui/bureau_actions.h"

#include "bureau/ui/nlr_numbers_window.h"

namespace tova::bureau::ui {

tova::ui::ProcedureRows nlrNumbersActions() {
    using workspace::ui::After;
    // "&Insert Enq + Reg No's": the highlighted client becomes the current one, and the
    // window goes on by itself while the workspace stays usable.
    return {{tova::ui::Reach::Workspace, "?BUTTON37", core::Right::none(), [](tova::ui::WindowContext& a) {
        if (!a.client) return After::Nothing;
        a.session.CLIENT_ID = a.client->CLIENT_ID.str();
        Insert_NLR(a.db, a.prompter, a.session.CLIENT_ID, a.session.today(), a.parent);
        return After::Nothing;
    }}};
}

}  // namespace tova::bureau::ui
