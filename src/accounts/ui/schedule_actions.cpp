// The workspace buttons that open the schedule windows.

#include "accounts/account_queries.h"
#include "accounts/sale_actions.h"
#include "accounts/ui/schedule_windows.h"

namespace tova::accounts::ui {
namespace {

using workspace::ui::After;
using Action = workspace::ui::ActionContext;

}  // namespace

void registerScheduleActions(workspace::ui::WorkspaceActions& actions, workspace::ui::WorkspaceActions& branchActions) {
    auto paySchedule = [](Action& a) {
        if (!a.sale) return After::Nothing;
        if (a.client) a.session.CLIENT_ID = a.client->CLIENT_ID.str();
        accounts::ActionContext domain{a.db, a.session, a.prompter, a.transaction};
        if (!payScheduleAllowed(domain, *a.sale)) return After::Nothing;
        a.session.LOAN_TYPE = "Short Term";
        ScheduleContext ctx{a.db, a.session, a.prompter, a.parent};
        Browse_SchedMan(ctx, *a.sale);
        return After::Reset;
    };
    actions.add("?PAY_SCHED", paySchedule);
    // Make Payment hands over to Pay Schedule when the payment form asked for a re-schedule.
    if (const auto* pay = actions.find("?MAK_PAY")) {
        actions.add("?MAK_PAY", [payment = *pay, paySchedule](Action& a) {
            After after = payment(a);
            if (a.session.CANCELLED != kReschedule) return after;
            a.session.CANCELLED = kNotCancelled;
            paySchedule(a);
            return After::Reset;
        });
    }
    auto print = [](void (*run)(ScheduleContext&)) {
        return [run](Action& a) {
            if (!a.sale) return After::Nothing;
            a.session.CLIENT_ID = a.client ? a.client->CLIENT_ID.str() : a.sale->CLIENT_ID.str();
            a.session.LOAN_NO = a.sale->LOAN_NO;
            a.session.LOAN_TYPE = "Short Term";
            // The print reads its own copy of the loan's key: the workspace may move on.
            Session copy = a.session;
            ScheduleContext ctx{a.db, copy, a.prompter, a.parent};
            run(ctx);
            return After::Nothing;
        };
    };
    actions.add("?PRN_SCHED", print(Print_Repay_Schedule));
    branchActions.add("?PRN_SCHED", print(Print_Schedule));
}

}  // namespace tova::accounts::ui
