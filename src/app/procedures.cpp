#include "app/procedures.h"

#include "core/ui/maintenance_windows.h"
#include "core/ui/settings_windows.h"
#include "dictionary/records.h"
#include "reports/selection.h"
#include "store/file.h"
#include "ui/report/print_setup.h"

namespace tova::app {

namespace {

core::ui::WindowContext windowContext(AppContext& ctx) {
    return core::ui::WindowContext{*ctx.db, ctx.session, ctx.prompter, &ctx.history, ctx.frame};
}

}  // namespace

void registerProcedures(core::Procedures& procedures, AppContext& ctx) {
    using tova::ui::Request;
    procedures.add("Update_Config", [&ctx] { core::ui::Update_Config(*ctx.db, ctx.session, ctx.prompter, ctx.frame); });
    procedures.add("Change_Password",
                   [&ctx] { core::ui::Change_Password(*ctx.db, ctx.session, ctx.prompter, ctx.frame); });
    procedures.add("Print_Setup", [&ctx] {
        // The choice is this workstation's: written to its own settings file.
        WorkstationSettings settings(ctx.settings.folder());
        tova::ui::Print_Setup(settings, ctx.prompter, ctx.frame);
    });
    procedures.add("ContactNo", [&ctx] { core::ui::ContactNo(ctx.session, ctx.settings, ctx.frame); });
    procedures.add("BrowseBUsers", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::BUSERS> users(*ctx.db);
        core::ui::BrowseBUsers(wc, users, Request::None);
    });
    procedures.add("Browse_Branch", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::BRANCH> branch(*ctx.db);
        core::ui::Browse_Branch(wc, branch, Request::None);
    });
    procedures.add("Browse_Branch_Detail", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::BDETAL> detail(*ctx.db);
        core::ui::Browse_Branch_Detail(wc, detail, Request::None);
    });

    // The branch file as the report dialogs look it up.
    auto& branches = reports::branchLookup();
    branches.find = [&ctx](const std::string& code) -> std::optional<std::string> {
        store::File<rec::BRANCH> branch(*ctx.db);
        branch.clear();
        branch.rec.BRANCH_ID = code;
        if (!branch.get(rec::BRANCH::Key::BY_BRANCHID)) return std::nullopt;
        return branch.rec.SHORTNAME.str();
    };
    branches.browse = [&ctx](Session&, std::string& code) {
        auto wc = windowContext(ctx);
        store::File<rec::BRANCH> branch(*ctx.db);
        branch.clear();
        branch.rec.BRANCH_ID = code;
        if (core::ui::Browse_Branch(wc, branch, Request::Select) != tova::ui::Response::Completed) return false;
        code = branch.rec.BRANCH_ID.str();
        return true;
    };
}

}  // namespace tova::app
