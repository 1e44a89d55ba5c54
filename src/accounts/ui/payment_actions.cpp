#include "accounts/ui/payment_actions.h"

#include "accounts/loan_corrections.h"
#include "accounts/deletions.h"
#include "accounts/refund.h"
#include "accounts/sale_actions.h"
#include "accounts/sales_discount.h"
#include "accounts/write_offs.h"
#include "accounts/ui/payment_form.h"
#include "accounts/ui/sale_action_windows.h"
#include "accounts/ui/schedule_windows.h"
#include "accounts/ui/statement_actions.h"
#include "platform/profile_file.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/report/qt_report_output.h"
#include "workspace/ui/client_windows.h"

namespace tova::accounts {
namespace {

using workspace::ui::After;
using Action = tova::ui::WindowContext;

ActionContext domain(Action& a) { return {a.db, a.session, a.prompter, a.transaction}; }
core::ui::WindowContext window(Action& a) { return {a.db, a.session, a.prompter, a.history, a.parent}; }

// The session's client is the one highlighted in the client list.
void takeClient(Action& a) {
    if (a.client) a.session.CLIENT_ID = a.client->CLIENT_ID.str();
}

// A prompt of the workspace that answers in the session: false when it was cancelled.
std::function<bool(Session&)> prompt(Action& a, void (*run)(core::ui::WindowContext&)) {
    return [&a, run](Session&) {
        auto wc = window(a);
        run(wc);
        return !a.session.CANCELLED;
    };
}

using QueryDialogue = core::Result<QueryRun> (*)(ActionContext&, const rec::LOANS&, const DateLoanPrompt&,
                                                 const RoutineTable&);

// Query and Reverse Query run here, on the highlighted sale. Whatever the routine did (a
// write-off, a deletion, a reversal and their rows), or where the dialogue stopped (it showed
// why), the workspace then reads its lists again and recomputes the client panel, so that
// it shows the loan as it now stands.
workspace::ui::WorkspaceAction queryButton(QueryDialogue dialogue) {
    return [dialogue](Action& a) {
        if (!a.sale) return After::Nothing;
        auto ctx = domain(a);
        (void)dialogue(ctx, *a.sale, prompt(a, workspace::ui::Get_Date_Loan_No), accountRoutines());
        return After::Reset;
    };
}

}  // namespace

const RoutineTable& accountRoutines() {
    static const RoutineTable table = [] {
        RoutineTable t;
        registerWriteOffs(t);
        t["Calc_Statement_Balance"] = statementBalanceRoutine();
        t["Give_Sales_Discount"] = Give_Sales_Discount;
        t["Reverse_Sales_Discount"] = Reverse_Sales_Discount;
        t["Refund_Sale"] = Refund_Sale;
        t["Reverse_Refund"] = Reverse_Refund;
        t["Delete_Transaction"] = Delete_Transaction;
        t["Delete_Sale"] = Delete_Sale;
        return t;
    }();
    return table;
}

tova::ui::ProcedureRows paymentActions(const WorkstationSettings& settings) {
    using tova::ui::Reach;
    const std::string pinKey = settings.secret("Bureau", "PinKey").value_or(Secret{}).reveal();
    const auto moneyIni = settings.moneyIni();

    using core::Right;
    tova::ui::ProcedureRows rows;
    auto add = [&rows](const char* control, Right right, workspace::ui::WorkspaceAction action) {
        rows.push_back({Reach::Workspace, control, right, std::move(action)});
    };
    add("?MAK_PAY", Right::session(&Session::RIGHT_MPAY), ui::withReschedule([pinKey, moneyIni](Action& a) {
        if (!a.sale) return After::Nothing;
        takeClient(a);
        auto ctx = domain(a);
        auto askDate = [&a](Session& s) {
            reports::Get_Date(s, a.prompter, a.parent);
            return !s.CANCELLED;
        };
        auto runForm = [&](const LoanFigures& figures) {
            ProfileFile money(moneyIni);
            tova::ui::QtReportOutput output(a.prompter, a.parent);
            PaymentServices sv{a.db, a.session, a.prompter, output, money, pinKey};
            // The form shows why a posting stopped; closed without a payment, it is cancelled.
            if (Update_Payment_New(sv, figures, tova::ui::Request::Insert, nullptr, a.parent) ==
                tova::ui::Response::Completed)
                return core::Result<>::done();
            return core::Result<>::cancelled();
        };
        // Every stop was shown where it happened; the workspace reads its lists again.
        (void)Make_Payment_Action(ctx, *a.sale, askDate, runForm);
        return After::Reset;
    }));
    add("?PRN_RECP", Right::none(), [](Action& a) {
        if (!a.client || !a.sale || !a.transaction) return After::Nothing;
        tova::ui::QtReportOutput output(a.prompter, a.parent);
        // A read that failed was reported by the print.
        (void)Print_Receipt_Action(a.db, a.session, a.prompter, output, a.client->CLIENT_ID.str(), *a.sale,
                                   *a.transaction);
        return After::Nothing;
    });
    add("?INT1602", Right::userCodeOne(), [](Action& a) {
        if (!a.sale) return After::Nothing;
        auto ctx = domain(a);
        return Opening_Balances_Action(ctx, *a.sale, a.parent) ? After::Reset : After::Nothing;
    });
    add("?DEBTCOUNCIL", Right::userCodeOne(), [](Action& a) {
        if (!a.sale) return After::Nothing;
        takeClient(a);
        auto ctx = domain(a);
        if (!administratorOnly(ctx)) return After::Nothing;
        a.session.LOAN_NO = a.sale->LOAN_NO;
        auto askAmount = [&a]() -> std::optional<double> {
            auto wc = window(a);
            workspace::ui::Debt_Couns_Win(wc);
            if (a.session.CANCELLED) return std::nullopt;
            return a.session.DEBTCOUNAMT;
        };
        return debtCounsellorReschedule(ctx, askAmount).isDoneWith(DebtReschedule::Rescheduled) ? After::Reset
                                                                                                 : After::Nothing;
    });
    add("?VAT_RECALC", Right::none(), [](Action& a) {
        takeClient(a);
        if (!prompt(a, workspace::ui::Get_Loan_No)(a.session)) return After::Nothing;
        auto ctx = domain(a);
        return recalcVat(ctx).isDoneWith(VatUpdate::Updated) ? After::Reset : After::Nothing;
    });
    add("?UPDATELOANINTRANS", Right::none(), [](Action& a) {
        auto ctx = domain(a);
        Update_Transact_File_Action(ctx, a.parent);
        return After::Reset;
    });
    add("?LOANUPD", Right::none(), [](Action& a) {
        takeClient(a);
        if (!prompt(a, workspace::ui::Get_Loan_No)(a.session)) return After::Nothing;
        auto ctx = domain(a);
        updateLoansFile(ctx);
        return After::Reset;
    });
    add("?REMARKS", Right::none(), [](Action& a) {
        if (!a.sale) return After::Nothing;
        auto ctx = domain(a);
        Remarks_Action(ctx, *a.sale, a.parent);
        return After::Reset;
    });
    add("?ALLOCATE", Right::none(), [](Action& a) {
        if (!a.sale) return After::Nothing;
        auto ctx = domain(a);
        // The re-allocation showed why it stopped; the workspace reads its lists again.
        (void)Reallocate_Action(ctx, *a.sale, prompt(a, workspace::ui::Get_Loan_No));
        return After::Reset;
    });
    if (routinesPresent(accountRoutines(), queryRoutines()))
        add("?QUERY", Right::session(&Session::RIGHT_XOFF), queryButton(Query_Action));
    if (routinesPresent(accountRoutines(), reverseQueryRoutines()))
        add("?REVQUERY", Right::session(&Session::RIGHT_XOFF), queryButton(Reverse_Query_Action));
    return rows;
}

}  // namespace tova::accounts
