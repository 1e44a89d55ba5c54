#include "accounts/ui/payment_actions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "accounts/loan_corrections.h"
#include "accounts/deletions.h"
#include "accounts/receipt.h"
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

using core::Right;
using tova::ui::Reach;
using workspace::ui::After;
using workspace::ui::WorkspaceAction;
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

// The routines the context's procedure table holds (its Reach::Routine rows), by name, for the
// dialogue: each runs on the window context the dialogue's own context was made from.
RoutineTable tableRoutines(Action& a) {
    RoutineTable routines;
    if (!a.procedures) return routines;
    for (const auto* row : a.procedures->rows(Reach::Routine))
        routines[row->name] = [&a, row](ActionContext& c) {
            // The routine talks through the dialogue's prompter, which holds what is told while
            // the dialogue's frame is open.
            Action own{.db = a.db,
                       .session = a.session,
                       .prompter = c.prompter,
                       .history = a.history,
                       .parent = a.parent,
                       .settings = a.settings,
                       .drives = a.drives,
                       .output = a.output,
                       .branches = a.branches,
                       .procedures = a.procedures,
                       .client = a.client,
                       .quotation = a.quotation,
                       .layBye = a.layBye,
                       .sale = a.sale,
                       .transaction = c.transaction};
            return row->routine(own);
        };
    return routines;
}

// Query and Reverse Query run here, on the highlighted sale. Whatever the routine did (a
// write-off, a deletion, a reversal and their rows), or where the dialogue stopped (it showed
// why), the workspace then reads its lists again and recomputes the client panel, so that
// it shows the loan as it now stands.
WorkspaceAction queryButton(QueryDialogue dialogue) {
    return [dialogue](Action& a) {
        if (!a.sale) return After::Nothing;
        auto ctx = domain(a);
        (void)dialogue(ctx, *a.sale, prompt(a, workspace::ui::Get_Date_Loan_No), tableRoutines(a));
        return After::Reset;
    };
}

// An account routine as a row of the procedure table, run on the context's data and session.
tova::ui::ProcedureRow accountRoutineRow(const std::string& name, const AccountRoutine& run) {
    return tova::ui::routineRow(name, [run](Action& a) {
        auto ctx = domain(a);
        return run(ctx);
    });
}

// "Make Payment": the payment form on the highlighted sale, with this workstation's Money.ini
// and the bureau's pin key.
WorkspaceAction makePayment(std::string pinKey, std::filesystem::path moneyIni) {
    return [pinKey = std::move(pinKey), moneyIni = std::move(moneyIni)](Action& a) {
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
    };
}

// "Print Receipt" of both workspaces, on the highlighted payment. The branch workspace reads
// its lists again after a receipt was asked for; the full workspace leaves them as they are.
WorkspaceAction printReceipt(After afterReceipt) {
    return [afterReceipt](Action& a) {
        if (!a.client || !a.sale || !a.transaction) return After::Nothing;
        if (!receiptRequest(a.session, a.client->CLIENT_ID.str(), *a.sale, *a.transaction)) return After::Nothing;
        tova::ui::QtReportOutput output(a.prompter, a.parent);
        (void)reprintReceipt(a.db, a.session, a.prompter, output);   // shows its own failure
        return afterReceipt;
    };
}

After openingBalances(Action& a) {
    if (!a.sale) return After::Nothing;
    auto ctx = domain(a);
    return Opening_Balances_Action(ctx, *a.sale, a.parent) ? After::Reset : After::Nothing;
}

After debtCounsellor(Action& a) {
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
}

After vatRecalculation(Action& a) {
    takeClient(a);
    if (!prompt(a, workspace::ui::Get_Loan_No)(a.session)) return After::Nothing;
    auto ctx = domain(a);
    return recalcVat(ctx).isDoneWith(VatUpdate::Updated) ? After::Reset : After::Nothing;
}

After loanRowsInTransactions(Action& a) {
    auto ctx = domain(a);
    Update_Transact_File_Action(ctx, a.parent);
    return After::Reset;
}

After loanUpdate(Action& a) {
    takeClient(a);
    if (!prompt(a, workspace::ui::Get_Loan_No)(a.session)) return After::Nothing;
    auto ctx = domain(a);
    updateLoansFile(ctx);
    return After::Reset;
}

After editRemarks(Action& a) {
    if (!a.sale) return After::Nothing;
    auto ctx = domain(a);
    Remarks_Action(ctx, *a.sale, a.parent);
    return After::Reset;
}

After reallocate(Action& a) {
    if (!a.sale) return After::Nothing;
    auto ctx = domain(a);
    // The re-allocation showed why it stopped; the workspace reads its lists again.
    (void)Reallocate_Action(ctx, *a.sale, prompt(a, workspace::ui::Get_Loan_No));
    return After::Reset;
}

}  // namespace

const RoutineTable& accountRoutines() {
    static const RoutineTable table = [] {
        RoutineTable t;
        registerWriteOffs(t);
        t["Calc_Statement_Balance"] = statementBalanceRoutine();
        t["Give_Sales_Discount"] = Give_Sales_Discount;
        t[questionsOf("Give_Sales_Discount")] = Give_Sales_Discount_Questions;
        t["Reverse_Sales_Discount"] = Reverse_Sales_Discount;
        t["Refund_Sale"] = Refund_Sale;
        t[questionsOf("Refund_Sale")] = Refund_Sale_Questions;
        t["Reverse_Refund"] = Reverse_Refund;
        t[questionsOf("Reverse_Refund")] = Reverse_Refund_Questions;
        t["Delete_Transaction"] = Delete_Transaction;
        t["Delete_Sale"] = Delete_Sale;
        t[questionsOf("Delete_Sale")] = Delete_Sale_Questions;
        return t;
    }();
    return table;
}

tova::ui::ProcedureRows paymentActions(const WorkstationSettings& settings) {
    const auto workspaceRow = [](const char* control, Right right, WorkspaceAction action) {
        return tova::ui::ProcedureRow{Reach::Workspace, control, right, std::move(action)};
    };
    tova::ui::ProcedureRows rows{
        workspaceRow("?MAK_PAY", Right::session(&Session::RIGHT_MPAY),
                     ui::withReschedule(makePayment(settings.secret("Bureau", "PinKey").value_or(Secret{}).reveal(),
                                                    settings.moneyIni()))),
        workspaceRow("?PRN_RECP", Right::none(), printReceipt(After::Nothing)),
        {Reach::BranchWorkspace, "?PRN_RECP", Right::none(), printReceipt(After::Reset)},
        workspaceRow("?INT1602", Right::userCodeOne(), openingBalances),
        workspaceRow("?DEBTCOUNCIL", Right::userCodeOne(), debtCounsellor),
        workspaceRow("?VAT_RECALC", Right::none(), vatRecalculation),
        workspaceRow("?UPDATELOANINTRANS", Right::none(), loanRowsInTransactions),
        workspaceRow("?LOANUPD", Right::none(), loanUpdate),
        workspaceRow("?REMARKS", Right::none(), editRemarks),
        workspaceRow("?ALLOCATE", Right::none(), reallocate),
    };
    if (routinesPresent(accountRoutines(), queryRoutines()))
        rows.push_back(workspaceRow("?QUERY", Right::session(&Session::RIGHT_XOFF), queryButton(Query_Action)));
    if (routinesPresent(accountRoutines(), reverseQueryRoutines()))
        rows.push_back(
            workspaceRow("?REVQUERY", Right::session(&Session::RIGHT_XOFF), queryButton(Reverse_Query_Action)));
    for (const auto& [name, run] : accountRoutines()) rows.push_back(accountRoutineRow(name, run));
    return rows;
}

}  // namespace tova::accounts
