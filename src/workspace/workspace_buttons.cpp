/*
 * Holds the workspace's buttons as one constant table and runs the checks that come before a
 * button's action. The table is built on first use; findButton looks a row up by control name, and
 * checkButton takes such a row together with the right its action needs. The outcome is left in
 * the session's CANCELLED as well as returned, and LOAN_TYPE may be changed on the way.
 */
#include "workspace/workspace_buttons.h"

#include "dictionary/loan_type.h"

namespace tova::workspace {

namespace {

using P = Place;
using O = OnRefusal;

// Leaves the remaining members at their defaults: no end-of-day block, Stay on refusal, no
// short-term setting. Such a button still has its right checked in checkButton.
WorkspaceButton plain(const char* control, const char* caption, Place place) { return {control, caption, place}; }

// A button that may be refused (by the end of day, or the right its row names): whether the
// end of day blocks it and what a refusal does to the window.
WorkspaceButton checked(const char* control, const char* caption, Place place, bool eod, OnRefusal onRefusal) {
    return {control, caption, place, eod, onRefusal};
}

}  // namespace

const std::vector<WorkspaceButton>& workspaceButtons() {
    // The lambda runs once, on the first call; after that the vector is const, so references and
    // pointers to its rows stay valid until the program ends.
    static const std::vector<WorkspaceButton> table = [] {
        std::vector<WorkspaceButton> t{
            checked("?REVATE", "&Re-activate", P::ClientList, false, O::ClientNoTab),
            plain("?BLACKLIST", "&Black List", P::ClientList),
            plain("?SHOW_INACTIVE", "Inactive", P::ClientList),
            checked("?INSERT", "&Insert", P::ClientList, false, O::CloseWindow),
            checked("?CHANGE", "&Change", P::ClientList, false, O::CloseWindow),
            checked("?DELETE", "&Delete", P::ClientList, false, O::CloseWindow),
            plain("?NLRENQ", "&NLR Enqiry", P::ClientNoTab),
            plain("?REG_CLIENT", "&Register Client on CompuScan", P::ClientNoTab),
            plain("?BUTTON37", "&Insert Enq + Reg No's", P::ClientNoTab),
            // The UnitySure funeral plan's blank forms (no client data; straight to the printer).
            plain("?UNITY_APPLICATION", "Application Form", P::FuneralPlan),
            plain("?UNITY_ANNEXA", "Annexure A", P::FuneralPlan),
            plain("?UNITY_ANNEXB", "Annexure B", P::FuneralPlan),
            plain("?UNITY_EMPLOYED", "Cover : Employed", P::FuneralPlan),
            plain("?UNITY_UNEMPLOYED", "Cover : Unemployed", P::FuneralPlan),
            checked("?DELLAYBYE", "Delete &Lay Bye", P::QuotationTab, false, O::Stay),
            checked("?INSERT:2", "Issue &Quotation", P::QuotationTab, true, O::SurnameTab),
            plain("?OUTSTAND", "&Outstanding Sales", P::QuotationTab),
            checked("?DELETE:2", "&Delete Quotation", P::QuotationTab, true, O::SurnameTab),
            plain("?CONTRACT", "&Print &Quotation", P::QuotationTab),
            plain("?BUTTON25", "Print S&chedule", P::QuotationTab),
            checked("?ISSUELOAN", "&Sale Transaction", P::QuotationTab, false, O::SurnameTab),
            checked("?CASHSALE", "&Cash Sale", P::QuotationTab, true, O::SurnameTab),
            plain("?REFLAYBYE", "&Refund Lay Bye", P::QuotationTab),
            checked("?ISSUELOAN:2", "&Re-create Sale", P::QuotationTab, false, O::SurnameTab),
            plain("?DEPOSIT", "&Make Lay Bye", P::QuotationTab),
            plain("?VIEWSCH", "View Schedule", P::QuotationTab),
            checked("?QUERY", "&Query", P::SalesTab, true, O::SurnameTab),
            checked("?INT1602", "Int as at 16/02/2009", P::SalesTab, false, O::Stay),
            checked("?DEBTCOUNCIL", "Debt Council Re-sched", P::SalesTab, false, O::Stay),
            checked("?MAK_PAY", "&Make Payment", P::SalesTab, true, O::SurnameTab),
            plain("?VAT_RECALC", "Recalc VAT", P::SalesTab),
            checked("?REVQUERY", "&Reverse Query", P::SalesTab, true, O::SurnameTab),
            plain("?LOAN_SUMMARY", "&Sale Summary", P::SalesTab),
            plain("?PRN_CONT", "Print &Contract", P::SalesTab),
            plain("?PRN_SCHED", "Print &Schedule", P::SalesTab),
            plain("?PRN_RECP", "Print &Receipt", P::SalesTab),
            checked("?PAY_SCHED", "&Pay Schedule", P::SalesTab, false, O::SurnameTab),
            plain("?UPDATELOANINTRANS", "Update Transact file", P::SalesTab),
            plain("?LOANUPD", "Update Loans file", P::SalesTab),
            plain("?STAT", "&Statement", P::SalesTab),
            plain("?REMARKS", "&Remarks", P::SalesTab),
            plain("?ALLOCATE", "Re-allocate Distribution", P::SalesTab),
            plain("?CLOSE", "Clos&e", P::Window),
        };
        // Neither helper takes setsShortTerm, so the two buttons that need it are marked here.
        // Comparing as string_view compares the text; two const char pointers would compare
        // addresses.
        for (auto& b : t)
            if (std::string_view(b.control) == "?INSERT:2" || std::string_view(b.control) == "?CASHSALE")
                b.setsShortTerm = true;
        return t;
    }();
    return table;
}

const WorkspaceButton* findButton(std::string_view control) {
    // The name must match in full: "?INSERT" does not find "?INSERT:2".
    for (const auto& b : workspaceButtons())
        if (control == b.control) return &b;
    // An unknown name gives null, which the caller has to test for.
    return nullptr;
}

bool checkButton(const WorkspaceButton& button, const core::Right& right, Session& session, Prompter& prompter) {
    session.CANCELLED = false;
    // A refusal here does not return early, so the right is still checked and its message can
    // follow this one. For example, ?CASHSALE pressed after the end of day shows Access Denied,
    // sets LOAN_TYPE to kShortTerm, then checks the right.
    if (button.endOfDayBlocks && session.EOD) {
        prompter.inform("Access Denied", "End of Day procedure completed", Icon::Stop);
        session.CANCELLED = true;
    }
    // Set before the right check and not undone by a refusal, so LOAN_TYPE has already changed
    // when that check fails.
    if (button.setsShortTerm) session.LOAN_TYPE = kShortTerm;
    // This line can only raise the flag: a right that is granted does not clear an end-of-day
    // refusal.
    if (!core::checkRight(right, session, prompter)) session.CANCELLED = true;
    return !session.CANCELLED;
}

}  // namespace tova::workspace
