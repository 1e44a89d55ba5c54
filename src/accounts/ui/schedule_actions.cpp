// The workspace buttons that open the schedule windows.

#include "accounts/account_queries.h"
#include "accounts/sale_actions.h"
#include "accounts/ui/schedule_windows.h"
#include "dictionary/loan_type.h"

namespace tova::accounts::ui {
namespace {

using workspace::ui::After;
using Action = tova::ui::WindowContext;

// "&Pay Schedule": the schedule list of the highlighted sale, when it may be paid by schedule.
After paySchedule(Action& a) {
    if (!a.sale) return After::Nothing;
    if (a.client) a.session.CLIENT_ID = a.client->CLIENT_ID.str();
    accounts::ActionContext domain{a.db, a.session, a.prompter, a.transaction};
    if (!payScheduleAllowed(domain, *a.sale)) return After::Nothing;
    a.session.LOAN_TYPE = kShortTerm;
    Browse_SchedMan(a, *a.sale);
    return After::Reset;
}

}  // namespace

workspace::ui::WorkspaceAction withReschedule(workspace::ui::WorkspaceAction payment) {
    return [payment = std::move(payment)](Action& a) {
        After after = payment(a);
        if (a.session.CANCELLED != kReschedule) return after;
        a.session.CANCELLED = kNotCancelled;
        paySchedule(a);
        return After::Reset;
    };
}

tova::ui::ProcedureRows scheduleActions() {
    using tova::ui::Reach;
    auto print = [](void (*run)(WindowContext&)) {
        return [run](Action& a) {
            if (!a.sale) return After::Nothing;
            a.session.CLIENT_ID = a.client ? a.client->CLIENT_ID.str() : a.sale->CLIENT_ID.str();
            a.session.LOAN_NO = a.sale->LOAN_NO;
            a.session.LOAN_TYPE = kShortTerm;
            // The print reads its own copy of the loan's key: the workspace may move on.
            Session copy = a.session;
            WindowContext ctx{a.db, copy, a.prompter, nullptr, a.parent};
            run(ctx);
            return After::Nothing;
        };
    };
    // Pay Schedule's right is the second schedule right; Make Payment going on into it
    // (withReschedule) does not ask it again.
    return {{Reach::Workspace, "?PAY_SCHED", core::Right::session(&Session::RIGHT_SCHED2), paySchedule},
            {Reach::Workspace, "?PRN_SCHED", core::Right::none(), print(Print_Repay_Schedule)},
            {Reach::BranchWorkspace, "?PRN_SCHED", core::Right::none(), print(Print_Schedule)}};
}

}  // namespace tova::accounts::ui
