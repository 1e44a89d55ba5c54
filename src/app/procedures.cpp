/*
 * Builds the table that ties procedure names to the code that runs them, and connects the menu and
 * the report dialogs to it. Groups of rows by subsystem are joined into one table, which is kept
 * in the program's context. Registration hands the menu rows to the menu with their rights, and
 * each call builds a new window context from whatever the program's context holds at that moment.
 * This lets registration happen before the database and the main frame exist, but both must be set
 * before a row is run.
 */
#include "app/procedures.h"

#include "accounts/ui/contract_actions.h"
#include "accounts/ui/interest_windows.h"
#include "accounts/ui/payment_actions.h"
#include "accounts/ui/schedule_windows.h"
#include "accounts/ui/statement_actions.h"
#include "bureau/bureau_login.h"
#include "bureau/ui/bureau_actions.h"
#include "bureau/ui/bureau_cleanup_window.h"
#include "bureau/ui/bureau_utility_windows.h"
#include "bureau/ui/bureau_windows.h"
#include "bureau/ui/enquiry_results_window.h"
#include "bureau/ui/job_status_window.h"
#include "bureau/ui/online_enquiry_window.h"
#include "bureau/ui/queue_windows.h"
#include "core/ui/maintenance_windows.h"
#include "core/ui/settings_windows.h"
#include "dictionary/records.h"
#include "insurer/ui/insurer_procedures.h"
#include "origination/ui/afford_window.h"
#include "origination/ui/captured_sales_windows.h"
#include "origination/ui/invoice_windows.h"
#include "reports/selection.h"
#include "reports/ui/bureau_report_entries.h"
#include "reports/ui/client_documents_actions.h"
#include "reports/ui/client_report_entries.h"
#include "reports/ui/debtors_report_entries.h"
#include "stock/ui/stock_windows.h"
#include "store/error_report.h"
#include "store/file.h"
#include "ui/report/print_setup.h"
#include "utilities/data_exports.h"
#include "utilities/ui/utility_windows.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/ui/selling_actions.h"

namespace tova::app {

namespace {

using tova::ui::menuRow;
using tova::ui::ProcedureRows;
using tova::ui::Reach;
using tova::ui::Request;
using tova::ui::WindowContext;

// A list of a data file opened from the menu: a handle of its own, no request.
template <typename Record, typename Browse>
tova::ui::ProcedureRow browseRow(std::string name, Browse browse) {
    // The file handle lives inside the call, so each opening of the list starts with its own
    // record and position, and the handle is gone once the browse returns. The browse function is
    // captured by value because the row outlives this function.
    return menuRow(std::move(name), [browse](WindowContext& c) {
        store::File<Record> file(c.db);
        browse(c, file, Request::None);
    });
}

// An insurer return, which takes this workstation's settings beside the data.
#define TOVA_INSURER_ROW(name)                                                                                        \
    menuRow(#name, [](WindowContext& c) { insurer::ui::name(c.db, c.session, c.prompter, *c.settings, c.parent); })

// File, Utilities and Administration: the users, branches, configuration, the utilities and
// the exports.
ProcedureRows coreAndUtilityProcedures() {
    namespace core_ui = core::ui;
    namespace util_ui = utilities::ui;
    // Rows whose window function already takes a WindowContext are given directly; the others are
    // wrapped in a lambda that picks the arguments out of it. The right on Restore_Data names a
    // field of the session rather than its value, because the table is built before a user has
    // logged in.
    ProcedureRows rows{
        menuRow("Update_Config", [](WindowContext& c) { core_ui::Update_Config(c.db, c.session, c.prompter, c.parent); }),
        menuRow("Change_Password",
                [](WindowContext& c) { core_ui::Change_Password(c.db, c.session, c.prompter, c.parent); }),
        menuRow("Print_Setup",
                [](WindowContext& c) {
                    // The choice is this workstation's: written to its own settings file.
                    WorkstationSettings settings(c.settings->folder());
                    tova::ui::Print_Setup(settings, c.prompter, c.parent);
                }),
        menuRow("ContactNo", [](WindowContext& c) { core_ui::ContactNo(c.session, *c.settings, c.parent); }),
        browseRow<rec::BUSERS>("BrowseBUsers", core_ui::BrowseBUsers),
        browseRow<rec::BRANCH>("Browse_Branch", core_ui::Browse_Branch),
        browseRow<rec::BDETAL>("Browse_Branch_Detail", core_ui::Browse_Branch_Detail),
        menuRow("Backup_Data", util_ui::Backup_Data),
        menuRow("Restore_Data", core::Right::session(&Session::RIGHT_U_REST), util_ui::Restore_Data),
        menuRow("Rebuild_Indexes", util_ui::Rebuild_Indexes),
        menuRow("Change_Account_Numbers", util_ui::Change_Account_Numbers),
        menuRow("Correct_Loan_Amounts", util_ui::Correct_Loan_Amounts),
        menuRow("Fix_Zero_VAT", util_ui::Fix_Zero_VAT),
        menuRow("Remove_Insurance", util_ui::Remove_Insurance),
    };
    // One row is made for each export definition, so a new export in exportSpecs() gets its
    // procedure without a change here. The name is copied into the lambda, which uses it again at
    // run time to tell runExport which export was chosen.
    for (const auto& exportDef : utilities::exportSpecs())
        rows.push_back(menuRow(exportDef.procedure, [procedure = exportDef.procedure](WindowContext& c) {
            util_ui::runExport(c, procedure);
        }));
    return rows;
}

// The interest runs and the schedule utilities.
ProcedureRows accountProcedures() {
    namespace acc_ui = accounts::ui;
    return {
        menuRow("Calc_Monthly_Interest", acc_ui::Calc_Monthly_Interest),
        menuRow("Calc_Annual_Interest", acc_ui::Calc_Annual_Interest),
        menuRow("Remove_All_Interest", acc_ui::Remove_All_Interest),
        menuRow("Correct_Insurance_Amounts", acc_ui::Correct_Insurance_Amounts),
        menuRow("Remove_Interest_Run", acc_ui::Remove_Interest_Run),
        menuRow("Set_IntCalc_Date", acc_ui::Set_IntCalc_Date),
        menuRow("Browse_Stat", acc_ui::Browse_Stat),
        menuRow("Recreate_Schedule_File", acc_ui::Recreate_Schedule_File),
        menuRow("Recreate_Missing_Schedules", acc_ui::Recreate_Missing_Schedules),
    };
}

// The debtors book and client reports of the Reports and Branch Reports menus, CompuScan's
// reports and the insurer returns.
ProcedureRows reportProcedures() {
    namespace rep_ui = reports::ui;
    // For the insurer rows the macro turns one identifier into both the procedure name and the
    // function called, so the two cannot drift apart. Those rows dereference c.settings, so the
    // context they run on must carry the workstation settings.
    return {
        menuRow("Print_Interest_Insurance", rep_ui::Print_Interest_Insurance),
        menuRow("Print_Audit_Trail", rep_ui::Print_Audit_Trail),
        // The users form's "Management Report" right closes this report to a user without it.
        menuRow("Print_Management_Report", core::Right::session(&Session::RIGHT_R_MAN),
                rep_ui::Print_Management_Report),
        menuRow("Print_VAT_Errors", rep_ui::Print_VAT_Errors),
        menuRow("Print_Sales", rep_ui::Print_Sales),
        menuRow("Print_Possible_Cash_Sales", rep_ui::Print_Possible_Cash_Sales),
        menuRow("Print_Loan_Errors", rep_ui::Print_Loan_Errors),
        menuRow("Print_Insurance_Errors", rep_ui::Print_Insurance_Errors),
        menuRow("Print_QLoan_Errors", rep_ui::Print_QLoan_Errors),
        menuRow("Print_Enquiry_Errors", rep_ui::Print_Enquiry_Errors),
        menuRow("Print_No_NLR_Reg", rep_ui::Print_No_NLR_Reg),
        menuRow("Print_Enquiry_Success", rep_ui::Print_Enquiry_Success),
        menuRow("Print_NLR_Enquiries", rep_ui::Print_NLR_Enquiries),
        menuRow("Print_NLR_Numbers", rep_ui::Print_NLR_Numbers),
        menuRow("Print_LayByes", rep_ui::Print_LayByes),
        menuRow("Print_Client_List", rep_ui::Print_Client_List),
        menuRow("Print_ABC_List", rep_ui::Print_ABC_List),
        TOVA_INSURER_ROW(Send_Unity_Policies),
        TOVA_INSURER_ROW(Send_Unity_Underwriter),
        TOVA_INSURER_ROW(Print_Monthly_Fees),
        TOVA_INSURER_ROW(Print_Unity_OnDemand),
        TOVA_INSURER_ROW(Print_FSB_NCR),
        TOVA_INSURER_ROW(Send_Credit_Life),
    };
}

// CompuScan: the queue files before sending, the log-in, sending batches and the job file.
ProcedureRows bureauProcedures() {
    namespace bur_ui = bureau::ui;
    return {
        menuRow("Browse_Registrations", bur_ui::Browse_Registrations),
        menuRow("Browse_Payments", bur_ui::Browse_Payments),
        menuRow("Browse_Loan_Closures", bur_ui::Browse_Loan_Closures),
        menuRow("Browse_Enquiries", bur_ui::Browse_Enquiries),
        menuRow("Comp_Browse_Enquiry", bur_ui::Comp_Browse_Enquiry),
        menuRow("BrowseMLCB",
                [](WindowContext& c) {
                    // The key is obtained through a copy, so bureauPinKey is not handed the
                    // settings object that the rest of the program shares.
                    WorkstationSettings settings = *c.settings;
                    auto key = bureau::bureauPinKey(settings);
                    // Without a key the window is not opened at all; the user gets the message and
                    // the procedure ends.
                    if (!key) {
                        c.prompter.inform("Password Error", "The password cannot be sealed on this workstation",
                                          Icon::Stop);
                        return;
                    }
                    // The revealed key belongs to the local variable above, which stays alive
                    // until the window has returned.
                    bur_ui::BrowseMLCB(c, key->reveal());
                }),
        menuRow("Comp_Send_Batch", bur_ui::Comp_Send_Batch),
        menuRow("Comp_Resend_Batch", bur_ui::Comp_Resend_Batch),
        menuRow("Comp_Job_Status", bur_ui::Comp_Job_Status),
        menuRow("Comp_Cleanup", bur_ui::Comp_Cleanup),
        menuRow("Comp_Clear_Files", bur_ui::Comp_Clear_Files),
        menuRow("Comp_View_Enq", [](WindowContext& c) { bur_ui::Comp_View_Enq(c); }),
        menuRow("Comp_Register_All", bur_ui::Comp_Register_All),
        menuRow("Comp_Export", bur_ui::Comp_Export),
        menuRow("Comp_Loan_Closures", bur_ui::Comp_Loan_Closures),
        menuRow("Comp_Confirm", bur_ui::Comp_Confirm),
        browseRow<rec::C5JOBID>("CompJobID", bur_ui::CompJobID),
    };
}

// The client workspace, the reference files of the client form, client invoicing, the
// capture of existing sales and the supplier and stock windows.
ProcedureRows clientAndStockProcedures() {
    namespace ws_ui = workspace::ui;
    namespace stk_ui = stock::ui;
    return {
        menuRow("Browse_Clients_Quote_New", ws_ui::Browse_Clients_Quote_New),
        menuRow("Browse_Clients_Quote_Filter", ws_ui::Browse_Clients_Quote_Filter),
        browseRow<rec::EMPLOYER>("Browse_Employers", ws_ui::Browse_Employers),
        browseRow<rec::POSTAL>("BrowsePost", ws_ui::BrowsePost),
        browseRow<rec::HOLIDAY>("Browse_Holidays", ws_ui::Browse_Holidays),
        menuRow("Browse_QLoans", [](WindowContext& c) { origination::ui::Browse_QLoans(c); }),
        // Sales and Purchases > Sales: client invoicing, with the client form of the workspace.
        menuRow("Browse_Client_Invoice",
                [](WindowContext& c) {
                    // The pointer is taken out of the context so that the callbacks below can hold
                    // it by value. They are called with a context of their own, w, and do not
                    // depend on that one carrying settings.
                    const WorkstationSettings* settings = c.settings;
                    // Invoicing reaches the client form, the affordability window and the online
                    // enquiry through these callbacks, and this is where the windows of the other
                    // subsystems are chosen for it. All of them must be set before
                    // Browse_Client_Invoice is called.
                    origination::ui::InvoicingWindows windows;
                    windows.clientForm = [](WindowContext& w, store::File<rec::CLIENT>& client, Request r) {
                        return ws_ui::Update_Clients(w, client, r);
                    };
                    windows.affordability = [settings](WindowContext& w) {
                        // moneyIni() is asked for when the window opens, unlike the selling
                        // actions in programProcedures, which receive its value when the table is
                        // built.
                        return origination::ui::UpdateAfford(w.db, w.session, w.prompter, w.parent,
                                                             settings->moneyIni());
                    };
                    windows.onlineEnquiry = [settings](WindowContext& w, const rec::CLIENT& client) {
                        return bureau::ui::Online_NLR_Enquiry(w, client, *settings);
                    };
                    origination::ui::Browse_Client_Invoice(c, windows);
                }),
        menuRow("Browse_Supplier", stk_ui::Browse_Supplier),
        menuRow("Browse_Supplier_Acc", stk_ui::Browse_Supplier_Acc),
        browseRow<rec::STKMAS>("Browse_Stock_Master", stk_ui::Browse_Stock_Master),
        browseRow<rec::DEPAT>("Browse_Department", stk_ui::Browse_Department),
        browseRow<rec::STOCK>("Browse_Stock", stk_ui::Browse_Stock),
    };
}

// Needs ctx.db to be set, as it is dereferenced here. The context refers to the program's own
// session, history, settings and procedure table instead of holding separate ones, so windows
// opened one after another work on the same state. The frame pointer is read at the time of the
// call.
WindowContext windowContext(AppContext& ctx) {
    WindowContext wc{*ctx.db, ctx.session, ctx.prompter, &ctx.history, ctx.frame};
    wc.settings = &ctx.settings;
    wc.procedures = &ctx.procedures;
    return wc;
}

}  // namespace

// The settings passed in are used while the table is being built, by the payment, selling and
// bureau actions among others. Rows that need settings later take them from the window context
// instead.
tova::ui::ProcedureTable programProcedures(const WorkstationSettings& settings) {
    // A new subsystem joins the program by adding its group of rows to this list. Only the rows
    // with menu reach are registered with the menu afterwards; the others stay reachable through
    // the table that each window context points to.
    return tova::ui::ProcedureTable({
        coreAndUtilityProcedures(),
        accountProcedures(),
        reportProcedures(),
        bureauProcedures(),
        clientAndStockProcedures(),
        // The client workspace's buttons, by the subsystem that runs them.
        accounts::statementActions(),
        accounts::paymentActions(settings),
        accounts::ui::scheduleActions(),
        accounts::ui::contractActions(),
        reports::ui::clientDocumentActions(),
        workspace::ui::sellingActions(bureau::ui::quotationEnquiry(settings), settings.moneyIni()),
        bureau::ui::bureauActions(settings),
        bureau::ui::nlrNumbersActions(),
    });
}

// The callbacks stored here keep a reference to ctx, so ctx must outlive both the procedures
// object and any use of the branch lookup. Nothing here touches the database, so ctx.db may still
// be null at this point.
void registerProcedures(core::Procedures& procedures, AppContext& ctx) {
    // The table must be in its final place before the loop below takes row pointers from it.
    // Assigning ctx.procedures again later would leave the registered callbacks with pointers to
    // the old rows.
    ctx.procedures = programProcedures(ctx.settings);
    // The menu reaches the table's menu rows by name, each with its right; each runs on the
    // program's context.
    for (const auto* row : ctx.procedures.rows(Reach::Menu))
        procedures.add(
            row->name,
            [&ctx, row] {
                // Built on each call and not once at registration, because the database and frame
                // are put into ctx only after the procedures have been registered.
                auto wc = windowContext(ctx);
                row->run(wc);
            },
            row->right);

    // The branch file as the report dialogs look it up.
    auto& branches = reports::branchLookup();
    // Turns a branch code into its short name. An empty result means that no name is available,
    // either because no branch has the code or because the file could not be read; only the second
    // case shows the user an error.
    branches.find = [&ctx](const std::string& code) -> std::optional<std::string> {
        store::File<rec::BRANCH> branch(*ctx.db);
        // The record is cleared first, so the key field is the only one set when the lookup by
        // BY_BRANCHID runs.
        branch.clear();
        branch.rec.BRANCH_ID = code;
        auto st = branch.get(rec::BRANCH::Key::BY_BRANCHID);
        if (st.failed()) {
            // Not read: said, and the branch's name is left blank (the code is then chosen from
            // the branch list, as for a code no branch has).
            auto wc = windowContext(ctx);
            store::reportFileError(wc.prompter, branch.label(), st);
        }
        // Reached both after a reported failure and for an unsuccessful status that is no failure,
        // such as a code without a branch. The second passes without a message.
        if (!st) return std::nullopt;
        return branch.rec.SHORTNAME.str();
    };
    // Lets the user pick a branch from the list, and returns whether one was chosen. The session
    // argument is ignored, as the window context brings the program's own.
    branches.browse = [&ctx](Session&, std::string& code) {
        auto wc = windowContext(ctx);
        store::File<rec::BRANCH> branch(*ctx.db);
        branch.clear();
        // The code already in the dialog is placed in the record before the list opens, so the
        // browse receives it as its starting value.
        branch.rec.BRANCH_ID = code;
        // Any response other than Completed leaves the caller's code as it was, so cancelling the
        // list does not disturb what was entered before.
        if (core::ui::Browse_Branch(wc, branch, Request::Select) != tova::ui::Response::Completed) return false;
        code = branch.rec.BRANCH_ID.str();
        return true;
    };
}

}  // namespace tova::app
