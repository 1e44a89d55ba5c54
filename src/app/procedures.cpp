#include "app/procedures.h"

#include "bureau/bureau_login.h"
#include "bureau/ui/bureau_actions.h"
#include "bureau/ui/queue_windows.h"
#include "core/ui/maintenance_windows.h"
#include "core/ui/settings_windows.h"
#include "dictionary/records.h"
#include "insurer/ui/insurer_procedures.h"
#include "origination/ui/captured_sales_windows.h"
#include "origination/ui/afford_window.h"
#include "origination/ui/invoice_windows.h"
#include "reports/selection.h"
#include "reports/ui/bureau_report_entries.h"
#include "reports/ui/client_documents_actions.h"
#include "reports/ui/client_report_entries.h"
#include "reports/ui/debtors_report_entries.h"
#include "stock/ui/stock_windows.h"
#include "store/file.h"
#include "ui/report/print_setup.h"
#include "utilities/data_exports.h"
#include "utilities/ui/utility_windows.h"
#include "accounts/receipt.h"
#include "accounts/ui/contract_actions.h"
#include "accounts/ui/interest_windows.h"
#include "accounts/ui/payment_actions.h"
#include "accounts/ui/schedule_windows.h"
#include "accounts/ui/statement_actions.h"
#include "bureau/ui/bureau_cleanup_window.h"
#include "bureau/ui/bureau_windows.h"
#include "bureau/ui/enquiry_results_window.h"
#include "bureau/ui/job_status_window.h"
#include "bureau/ui/online_enquiry_window.h"
#include "bureau/ui/bureau_utility_windows.h"
#include "ui/report/qt_report_output.h"
#include "workspace/print_requests.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/ui/selling_actions.h"

namespace tova::app {

namespace {

core::ui::WindowContext windowContext(AppContext& ctx) {
    return core::ui::WindowContext{*ctx.db, ctx.session, ctx.prompter, &ctx.history, ctx.frame};
}

utilities::ui::UtilityContext utilityContext(AppContext& ctx) {
    return utilities::ui::UtilityContext{*ctx.db, ctx.session, ctx.prompter, ctx.settings,
                                         DriveMap::fromSettings(ctx.settings), ctx.frame};
}

void registerUtilities(core::Procedures& procedures, AppContext& ctx) {
    using Run = void (*)(utilities::ui::UtilityContext&);
    const std::pair<const char*, Run> items[] = {
        {"Backup_Data", utilities::ui::Backup_Data},
        {"Restore_Data", utilities::ui::Restore_Data},
        {"Rebuild_Indexes", utilities::ui::Rebuild_Indexes},
        {"Change_Account_Numbers", utilities::ui::Change_Account_Numbers},
        {"Correct_Loan_Amounts", utilities::ui::Correct_Loan_Amounts},
        {"Fix_Zero_VAT", utilities::ui::Fix_Zero_VAT},
        {"Remove_Insurance", utilities::ui::Remove_Insurance},
    };
    for (const auto& [name, run] : items)
        procedures.add(name, [&ctx, run = run] {
            auto uc = utilityContext(ctx);
            run(uc);
        });
    for (const auto& exportDef : utilities::exportSpecs())
        procedures.add(exportDef.procedure, [&ctx, procedure = exportDef.procedure] {
            auto uc = utilityContext(ctx);
            utilities::ui::runExport(uc, procedure);
        });
}

void registerInterestRuns(core::Procedures& procedures, AppContext& ctx) {
    using Run = void (*)(accounts::ui::InterestContext&);
    const std::pair<const char*, Run> items[] = {
        {"Calc_Monthly_Interest", accounts::ui::Calc_Monthly_Interest},
        {"Calc_Annual_Interest", accounts::ui::Calc_Annual_Interest},
        {"Remove_All_Interest", accounts::ui::Remove_All_Interest},
        {"Correct_Insurance_Amounts", accounts::ui::Correct_Insurance_Amounts},
        {"Remove_Interest_Run", accounts::ui::Remove_Interest_Run},
        {"Set_IntCalc_Date", accounts::ui::Set_IntCalc_Date},
        {"Browse_Stat", accounts::ui::Browse_Stat},
    };
    for (const auto& [name, run] : items)
        procedures.add(name, [&ctx, run = run] {
            accounts::ui::InterestContext ic{*ctx.db, ctx.session, ctx.prompter, ctx.frame};
            run(ic);
        });
}

// The debtors book reports of the Reports and Branch Reports menus.
void registerDebtorsReports(core::Procedures& procedures, AppContext& ctx) {
    using Run = void (*)(reports::ui::DebtorsReportContext&);
    const std::pair<const char*, Run> items[] = {
        {"Print_Interest_Insurance", reports::ui::Print_Interest_Insurance},
        {"Print_Audit_Trail", reports::ui::Print_Audit_Trail},
        {"Print_Management_Report", reports::ui::Print_Management_Report},
        {"Print_VAT_Errors", reports::ui::Print_VAT_Errors},
        {"Print_Sales", reports::ui::Print_Sales},
        {"Print_Possible_Cash_Sales", reports::ui::Print_Possible_Cash_Sales},
        {"Print_Loan_Errors", reports::ui::Print_Loan_Errors},
        {"Print_Insurance_Errors", reports::ui::Print_Insurance_Errors},
        {"Print_QLoan_Errors", reports::ui::Print_QLoan_Errors},
        // CompuScan > Reports.
        {"Print_Enquiry_Errors", reports::ui::Print_Enquiry_Errors},
        {"Print_No_NLR_Reg", reports::ui::Print_No_NLR_Reg},
        {"Print_Enquiry_Success", reports::ui::Print_Enquiry_Success},
        {"Print_NLR_Enquiries", reports::ui::Print_NLR_Enquiries},
        {"Print_NLR_Numbers", reports::ui::Print_NLR_Numbers},
    };
    for (const auto& [name, run] : items)
        procedures.add(name, [&ctx, run = run] {
            reports::ui::DebtorsReportContext rc{*ctx.db, ctx.session, ctx.prompter, ctx.frame};
            run(rc);
        });
}

// The client reports of the Reports menu.
void registerClientReports(core::Procedures& procedures, AppContext& ctx) {
    using Run = void (*)(reports::ui::DebtorsReportContext&);
    const std::pair<const char*, Run> items[] = {
        {"Print_LayByes", reports::ui::Print_LayByes},
        {"Print_Client_List", reports::ui::Print_Client_List},
        {"Print_ABC_List", reports::ui::Print_ABC_List},
    };
    for (const auto& [name, run] : items)
        procedures.add(name, [&ctx, run = run] {
            reports::ui::DebtorsReportContext rc{*ctx.db, ctx.session, ctx.prompter, ctx.frame};
            run(rc);
        });
}

}  // namespace

void registerProcedures(core::Procedures& procedures, AppContext& ctx) {
    using tova::ui::Request;
    registerUtilities(procedures, ctx);
    registerInterestRuns(procedures, ctx);
    registerDebtorsReports(procedures, ctx);
    registerClientReports(procedures, ctx);
    procedures.add("Send_Unity_Policies",
                   [&ctx] { insurer::ui::Send_Unity_Policies(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame); });
    procedures.add("Send_Unity_Underwriter", [&ctx] {
        insurer::ui::Send_Unity_Underwriter(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame);
    });
    procedures.add("Print_Monthly_Fees",
                   [&ctx] { insurer::ui::Print_Monthly_Fees(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame); });
    procedures.add("Print_Unity_OnDemand", [&ctx] {
        insurer::ui::Print_Unity_OnDemand(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame);
    });
    procedures.add("Print_FSB_NCR",
                   [&ctx] { insurer::ui::Print_FSB_NCR(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame); });
    procedures.add("Send_Credit_Life",
                   [&ctx] { insurer::ui::Send_Credit_Life(*ctx.db, ctx.session, ctx.prompter, ctx.settings, ctx.frame); });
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
    // The bureau queue files before sending, and the bureau log-in.
    using QueueList = void (*)(core::ui::WindowContext&);
    const std::pair<const char*, QueueList> queueLists[] = {
        {"Browse_Registrations", bureau::ui::Browse_Registrations},
        {"Browse_Payments", bureau::ui::Browse_Payments},
        {"Browse_Loan_Closures", bureau::ui::Browse_Loan_Closures},
        {"Browse_Enquiries", bureau::ui::Browse_Enquiries},
        {"Comp_Browse_Enquiry", bureau::ui::Comp_Browse_Enquiry},
    };
    for (const auto& [name, run] : queueLists)
        procedures.add(name, [&ctx, run = run] {
            auto wc = windowContext(ctx);
            run(wc);
        });
    procedures.add("BrowseMLCB", [&ctx] {
        auto wc = windowContext(ctx);
        WorkstationSettings settings = ctx.settings;
        auto key = bureau::bureauPinKey(settings);
        if (!key) {
            ctx.prompter.inform("Password Error", "The password cannot be sealed on this workstation", Icon::Stop);
            return;
        }
        bureau::ui::BrowseMLCB(wc, key->reveal());
    });
    procedures.add("Browse_Branch_Detail", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::BDETAL> detail(*ctx.db);
        core::ui::Browse_Branch_Detail(wc, detail, Request::None);
    });

    // The client workspace and the reference files of the client form.
    procedures.add("Browse_Clients_Quote_New", [&ctx] {
        auto wc = windowContext(ctx);
        workspace::ui::Browse_Clients_Quote_New(wc);
    });
    procedures.add("Browse_Clients_Quote_Filter", [&ctx] {
        auto wc = windowContext(ctx);
        workspace::ui::Browse_Clients_Quote_Filter(wc);
    });
    // The statement and the statement balance (before the payment actions: Query calls it).
    accounts::registerStatementActions(workspace::ui::workspaceActions(), workspace::ui::branchWorkspaceActions());
    // The sale summary and the funeral plan's forms.
    reports::ui::registerClientDocumentActions(workspace::ui::workspaceActions(),
                                               workspace::ui::branchWorkspaceActions());
    // The workspace's payment and sale-correction buttons, and its selling buttons.
    accounts::registerPaymentActions(workspace::ui::workspaceActions(), ctx.settings);
    workspace::ui::registerSellingActions(workspace::ui::workspaceActions(),
                                          bureau::ui::quotationEnquiry(ctx.settings), ctx.settings.moneyIni());
    // Pay Schedule and the schedule prints (after the payment actions: Make Payment hands over
    // to Pay Schedule for a re-schedule).
    accounts::ui::registerScheduleActions(workspace::ui::workspaceActions(), workspace::ui::branchWorkspaceActions());
    // Print Contract: the sale's contract (or, on the full workspace, its affordability print).
    accounts::ui::registerContractActions(workspace::ui::workspaceActions(), workspace::ui::branchWorkspaceActions());
    // The schedule utilities of the Utilities menu.
    using ScheduleRun = void (*)(accounts::ui::ScheduleContext&);
    const std::pair<const char*, ScheduleRun> scheduleRuns[] = {
        {"Recreate_Schedule_File", accounts::ui::Recreate_Schedule_File},
        {"Recreate_Missing_Schedules", accounts::ui::Recreate_Missing_Schedules},
    };
    for (const auto& [name, run] : scheduleRuns)
        procedures.add(name, [&ctx, run = run] {
            accounts::ui::ScheduleContext sc{*ctx.db, ctx.session, ctx.prompter, ctx.frame};
            run(sc);
        });
    // The workspace's bureau registration, NLR enquiry and NLR numbers buttons.
    bureau::ui::registerBureauActions(ctx.settings);
    bureau::ui::registerNlrNumbersAction(workspace::ui::workspaceActions());
    // The branch workspace's receipt print (its other prints come with their reports).
    workspace::ui::branchWorkspaceActions().add("?PRN_RECP", [](workspace::ui::ActionContext& a) {
        if (!a.client || !a.sale || !a.transaction) return workspace::ui::After::Nothing;
        if (!workspace::receiptRequest(a.session, *a.client, *a.sale, *a.transaction))
            return workspace::ui::After::Nothing;
        tova::ui::QtReportOutput output(a.prompter, a.parent);
        accounts::reprintReceipt(a.db, a.session, output);
        return workspace::ui::After::Reset;
    });
    // The capture of existing sales (Administration > Capture Existing Sales).
    procedures.add("Browse_QLoans", [&ctx] {
        origination::ui::CaptureContext cc{*ctx.db, ctx.session, ctx.prompter, &ctx.history, ctx.frame};
        origination::ui::Browse_QLoans(cc);
    });
    procedures.add("Browse_Employers", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::EMPLOYER> employer(*ctx.db);
        workspace::ui::Browse_Employers(wc, employer, Request::None);
    });
    procedures.add("BrowsePost", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::POSTAL> postal(*ctx.db);
        workspace::ui::BrowsePost(wc, postal, Request::None);
    });
    procedures.add("Browse_Holidays", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::HOLIDAY> holiday(*ctx.db);
        workspace::ui::Browse_Holidays(wc, holiday, Request::None);
    });

    // Sales and Purchases > Sales: client invoicing, with the client form of the workspace.
    procedures.add("Browse_Client_Invoice", [&ctx] {
        auto wc = windowContext(ctx);
        origination::ui::InvoicingWindows windows;
        windows.clientForm = [](core::ui::WindowContext& c, store::File<rec::CLIENT>& client, Request r) {
            return workspace::ui::Update_Clients(c, client, r);
        };
        windows.affordability = [&ctx](core::ui::WindowContext& c) {
            return origination::ui::UpdateAfford(c.db, c.session, c.prompter, c.parent, ctx.settings.moneyIni());
        };
        windows.onlineEnquiry = [&ctx](core::ui::WindowContext& c, const rec::CLIENT& client) {
            return bureau::ui::Online_NLR_Enquiry(c, client, ctx.settings);
        };
        origination::ui::Browse_Client_Invoice(wc, windows);
    });

    // Sales and Purchases: the supplier workspaces, the stock master, departments and stock.
    procedures.add("Browse_Supplier", [&ctx] {
        auto wc = windowContext(ctx);
        stock::ui::Browse_Supplier(wc);
    });
    procedures.add("Browse_Supplier_Acc", [&ctx] {
        auto wc = windowContext(ctx);
        stock::ui::Browse_Supplier_Acc(wc);
    });
    procedures.add("Browse_Stock_Master", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::STKMAS> master(*ctx.db);
        stock::ui::Browse_Stock_Master(wc, master, Request::None);
    });
    procedures.add("Browse_Department", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::DEPAT> departments(*ctx.db);
        stock::ui::Browse_Department(wc, departments, Request::None);
    });
    procedures.add("Browse_Stock", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::STOCK> units(*ctx.db);
        stock::ui::Browse_Stock(wc, units, Request::None);
    });

    // CompuScan: sending batches and the job file.
    procedures.add("Comp_Send_Batch", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Send_Batch(bc);
    });
    procedures.add("Comp_Resend_Batch", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Resend_Batch(bc);
    });
    procedures.add("Comp_Job_Status", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Job_Status(bc);
    });
    procedures.add("Comp_Cleanup", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Cleanup(bc);
    });
    procedures.add("Comp_Clear_Files", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Clear_Files(bc);
    });
    procedures.add("Comp_View_Enq", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_View_Enq(bc);
    });
    procedures.add("Comp_Register_All", [&ctx] {
        auto wc = windowContext(ctx);
        bureau::ui::Comp_Register_All(wc);
    });
    procedures.add("Comp_Export", [&ctx] {
        bureau::ui::BureauContext bc{windowContext(ctx), ctx.settings};
        bureau::ui::Comp_Export(bc);
    });
    procedures.add("Comp_Loan_Closures", [&ctx] {
        auto wc = windowContext(ctx);
        bureau::ui::Comp_Loan_Closures(wc);
    });
    procedures.add("Comp_Confirm", [&ctx] {
        auto wc = windowContext(ctx);
        bureau::ui::Comp_Confirm(wc);
    });
    procedures.add("CompJobID", [&ctx] {
        auto wc = windowContext(ctx);
        store::File<rec::C5JOBID> jobs(*ctx.db);
        bureau::ui::CompJobID(wc, jobs, Request::None);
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
