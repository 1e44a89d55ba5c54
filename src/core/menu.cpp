/*
 * Builds the menu tree once and settles three things about its entries: whether one shows, whether
 * it can be chosen, and what runs when it is. The small builders make the nodes, build nests them
 * in display order, and menuBar hands out the one shared constant tree. Nothing about the user is
 * stored in it; isVisible works from the session at each call. Entries name procedures as text,
 * which isAvailable and dispatch look up in the Procedures table passed to them.
 */
#include "core/menu.h"

namespace tova::core {

namespace {

// Makes an entry that calls one procedure; a second has to be appended afterwards, as build does
// for the UnitySure resend. The name is a map key and must equal the registered one letter for
// letter: a misspelt name still compiles and merely leaves the entry unavailable.
MenuItem item(std::string caption, std::string procedure, Visibility v = Visibility::Shown, std::string hint = {}) {
    MenuItem m;
    m.caption = std::move(caption);
    m.hint = std::move(hint);
    m.visibility = v;
    m.procedures = {std::move(procedure)};
    return m;
}

MenuItem menu(std::string caption, std::vector<MenuItem> items, Visibility v = Visibility::Shown) {
    MenuItem m;
    m.caption = std::move(caption);
    m.visibility = v;
    m.items = std::move(items);
    return m;
}

// The default caption is empty, which is what makes MenuItem::separator() true.
MenuItem separator() { return MenuItem{}; }

// Leaves procedures empty: the action is left to the frame, and dispatch returns false for it.
MenuItem standard(std::string caption, Standard action, std::string hint) {
    MenuItem m;
    m.caption = std::move(caption);
    m.hint = std::move(hint);
    m.standard = action;
    return m;
}

std::vector<MenuItem> build() {
    using V = Visibility;
    std::vector<MenuItem> bar;

    bar.push_back(menu("&File", {
        item("P&rint Setup...", "Print_Setup", Visibility::Shown, "Setup Printer"),
        separator(),
        item("&Configure System", "Update_Config"),
        item("&Users", "BrowseBUsers", V::AdminOnly),
        item("Change &Password", "Change_Password"),
        menu("Export", {
            item("Client", "Export_Client"),
            item("Loans", "Export_Loans"),
            item("Transact", "Export_Transact"),
            item("Employer", "Export_Employer"),
            item("Expenses", "Export_Expenses"),
            item("Affact", "Export_Affact"),
            item("CStat", "Export_CStat"),
            item("Insure", "Export_Insure"),
            item("Lay2Dep", "Export_Lay2Dep"),
            item("Paid", "Export_Paid"),
            item("Schedule", "Export_Schedule"),
        }),
        separator(),
        standard("E&xit", Standard::Exit, "Exit this application"),
    }));

    // The first two entries are alternatives: with USER_BRANCH "All" Browse_Clients_Quote_New
    // shows, with another value Browse_Clients_Quote_Filter does, never both.
    bar.push_back(menu("&Administration", {
        item("&Sales", "Browse_Clients_Quote_New", V::AllScope),
        item("& Branch Sales", "Browse_Clients_Quote_Filter", V::BranchScope),
        item("&Interest Calculations", "Browse_Stat", V::AllScope),
        item("&Capture Existing Sales", "Browse_QLoans"),
    }));

    bar.push_back(menu("&Sales and Purchases", {
        item("&Sales", "Browse_Client_Invoice"),
        menu("&Purchases", {
            item("&Purchases", "Browse_Supplier"),
            item("&Accounting", "Browse_Supplier_Acc"),
        }),
        item("Stock &Master", "Browse_Stock_Master"),
        item("&Department", "Browse_Department"),
        item("S&tock", "Browse_Stock"),
    }));

    // The visibility rule stands on the menu node alone. The entries inside keep Shown, so
    // isVisible is true for them even in a branch session, and they disappear only because their
    // menu does.
    bar.push_back(menu("&CompuScan", {
        item("&Set-up Code", "BrowseMLCB"),
        menu("&View Files Before Sending", {
            item("&Enquiries", "Browse_Enquiries"),
            item("&Registrations", "Browse_Registrations"),
            item("&Loan Closures", "Browse_Loan_Closures"),
            item("&Payments", "Browse_Payments"),
        }),
        item("&View Enquiry Batch File", "Comp_Browse_Enquiry"),
        item("&Send Batch File", "Comp_Send_Batch"),
        item("&Request Job Status", "Comp_Job_Status"),
        item("Re-send &Batch", "Comp_Resend_Batch"),
        item("&View Enquiry Results", "Comp_View_Enq"),
        menu("&NLR Enquiry Batches", {
            item("&Confirm Batch Processing", "Comp_Confirm"),
        }),
        item("Register &All Clients Utility", "Comp_Register_All"),
        item("&Export for CompuScan", "Comp_Export"),
        item("&Edit Job ID File", "CompJobID"),
        item("&Utility to Clean-up Old Files", "Comp_Cleanup"),
        item("&Clear ALL CompuScan Files", "Comp_Clear_Files"),
        item("&Loan Closure Utility", "Comp_Loan_Closures"),
        menu("&Reports", {
            item("&NLR Enquiry ", "Print_NLR_Enquiries"),
            item("NLR + &Registration No's", "Print_NLR_Numbers"),
            item("&Percentage Success with Enquiries", "Print_Enquiry_Success"),
            item("Request &Job Status Errors", "Print_Enquiry_Errors"),
            item("No NLR R&egistration No's", "Print_No_NLR_Reg"),
        }),
    }, V::HiddenForBranch));

    bar.push_back(menu("&Maintenance", {
        item("&Branch Detail", "Browse_Branch_Detail"),
        item("&Public Holidays", "Browse_Holidays"),
        item("&Employers", "Browse_Employers"),
        item("&Postal Codes", "BrowsePost"),
        item("Branch &List", "Browse_Branch"),
        separator(),
        item("&Calculate Monthly Interest", "Calc_Monthly_Interest"),
        separator(),
        item("Calculate &Year End Interest", "Calc_Annual_Interest", V::HiddenForBranch),
        separator(),
        item("&Utility to Remove Existing Int, Ins, Opt Ins", "Remove_All_Interest", V::AllScope),
    }));

    // BranchScope here and AllScope on the next menu are opposites, so one of the two report menus
    // shows in a session. Print_ABC_List and Print_Audit_Trail are named in both; a renamed
    // procedure must be changed in each.
    bar.push_back(menu("Branch &Reports", {
        item("&ABC List", "Print_ABC_List"),
        item("&Branch Audit", "Print_Audit_Trail"),
    }, V::BranchScope));

    bar.push_back(menu("&Reports", {
        item("&ABC List", "Print_ABC_List"),
        item("A&udit List", "Print_Audit_Trail"),
        item("&Interest + Insurance", "Print_Interest_Insurance"),
        item("&Loan Errors - Zero Value", "Print_Loan_Errors"),
        item("&Management", "Print_Management_Report"),
        item("&Sales", "Print_Sales"),
        item("&VAT Errors", "Print_VAT_Errors"),
        item("&Difference in Loans and QLoans", "Print_QLoan_Errors"),
        item("&Possible Cash Sales", "Print_Possible_Cash_Sales"),
        item("&Insurance Errors", "Print_Insurance_Errors"),
        item("La&yByes", "Print_LayByes"),
        item("&Monthly Insurance Report for FSB / NCR", "Print_FSB_NCR"),
        item("Client List", "Print_Client_List"),
        item("Monthly Fees", "Print_Monthly_Fees"),
        item("UnitySure On Demand", "Print_Unity_OnDemand"),
    }, V::AllScope));

    // Built apart from the list because item takes a single procedure. Send_Unity_Policies runs
    // before Send_Unity_Underwriter, and dispatch runs neither unless both are registered and both
    // rights are granted.
    MenuItem resend = item("Resend UnitySure Data", "Send_Unity_Policies");
    resend.procedures.push_back("Send_Unity_Underwriter");
    bar.push_back(menu("&Utilities", {
        resend,
        item("&Backup Data", "Backup_Data"),
        item("Restore Data", "Restore_Data"),
        item("Re-send Credit Life", "Send_Credit_Life"),
        separator(),
        item("Rebui&ld Indexes", "Rebuild_Indexes"),
        separator(),
        item("&Re-create Schedule File from OrigSced", "Recreate_Schedule_File"),
        item("Re-create Schedule if Missing", "Recreate_Missing_Schedules"),
        separator(),
        item("&Correct Insurance Amounts", "Correct_Insurance_Amounts"),
        item("Correct &Loan Amounts (Purchase - Deposit)", "Correct_Loan_Amounts"),
        item("Remove &Interest Calculation", "Remove_Interest_Run"),
        item("&Update Loan Interest Calc Date", "Set_IntCalc_Date"),
        item("Change &Account Numbers", "Change_Account_Numbers"),
        item("Update &Zero VAT", "Fix_Zero_VAT"),
        item("Remove Insurance after 01/08/2017", "Remove_Insurance"),
    }));

    bar.push_back(menu("&Contact No's", {
        item("& Contact numbers", "ContactNo"),
    }));
    return bar;
}

}  // namespace

const std::vector<MenuItem>& menuBar() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid between calls.
    static const std::vector<MenuItem> bar = build();
    return bar;
}

bool isVisible(const MenuItem& item, const Session& session) {
    // AllScope and HiddenForBranch give the same answer below; they differ only in the starting
    // state the enum describes.
    const bool all = session.USER_BRANCH == "All";
    switch (item.visibility) {
        case Visibility::Shown: return true;
        case Visibility::AdminOnly: return session.USER_CODE == 1;
        case Visibility::AllScope: return all;
        case Visibility::BranchScope: return !all;
        case Visibility::HiddenForBranch: return all;
    }
    return true;
}

bool isAvailable(const MenuItem& item, const Procedures& procedures) {
    if (item.standard != Standard::None) return true;
    // Without this test the loop below would find nothing missing in an empty list and call a
    // separator or a submenu title available.
    if (item.procedures.empty()) return false;
    for (const auto& p : item.procedures)
        if (!procedures.has(p)) return false;
    return true;
}

bool dispatch(const MenuItem& item, const Session& session, Prompter& prompter, const Procedures& procedures) {
    // A standard action counts as available yet has no procedures, hence the second test. Passing
    // the first also means each name is in the table, so the at() lookups behind right and call do
    // not throw.
    if (!isAvailable(item, procedures) || item.procedures.empty()) return false;
    // Rights are settled for the whole list before anything runs: if the second of two procedures
    // is refused, the first has not run. The loop stops at the first refusal, so one message is
    // shown.
    for (const auto& p : item.procedures)
        if (!checkRight(procedures.right(p), session, prompter)) return false;
    for (const auto& p : item.procedures) procedures.call(p);
    return true;
}

}  // namespace tova::core
