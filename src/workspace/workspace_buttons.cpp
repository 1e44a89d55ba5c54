#include "workspace/workspace_buttons.h"

namespace tova::workspace {

namespace {

using P = Place;
using O = OnRefusal;

WorkspaceButton plain(const char* control, const char* caption, Place place) { return {control, caption, place}; }

WorkspaceButton guarded(const char* control, const char* caption, Place place, bool eod,
                        std::uint8_t Session::*right, OnRefusal onRefusal) {
    return {control, caption, place, eod, Right::Session, right, onRefusal};
}

}  // namespace

const std::vector<WorkspaceButton>& workspaceButtons() {
    static const std::vector<WorkspaceButton> table = [] {
        std::vector<WorkspaceButton> t{
            guarded("?REVATE", "&Re-activate", P::ClientList, false, &Session::RIGHT_REACT, O::ClientNoTab),
            plain("?BLACKLIST", "&Black List", P::ClientList),
            plain("?SHOW_INACTIVE", "Inactive", P::ClientList),
            guarded("?INSERT", "&Insert", P::ClientList, false, &Session::RIGHT_ED_CLI, O::CloseWindow),
            guarded("?CHANGE", "&Change", P::ClientList, false, &Session::RIGHT_ED_CLI, O::CloseWindow),
            guarded("?DELETE", "&Delete", P::ClientList, false, &Session::RIGHT_ED_CLI, O::CloseWindow),
            plain("?NLRENQ", "&NLR Enqiry", P::ClientNoTab),
            plain("?REG_CLIENT", "&Register Client on CompuScan", P::ClientNoTab),
            plain("?BUTTON37", "&Insert Enq + Reg No's", P::ClientNoTab),
            // The UnitySure funeral plan's blank forms (no client data; straight to the printer).
            plain("?UNITY_APPLICATION", "Application Form", P::FuneralPlan),
            plain("?UNITY_ANNEXA", "Annexure A", P::FuneralPlan),
            plain("?UNITY_ANNEXB", "Annexure B", P::FuneralPlan),
            plain("?UNITY_EMPLOYED", "Cover : Employed", P::FuneralPlan),
            plain("?UNITY_UNEMPLOYED", "Cover : Unemployed", P::FuneralPlan),
            // Removing a lay-bye payment removes money received: it needs the right that
            // guards deleting money rows.
            guarded("?DELLAYBYE", "Delete &Lay Bye", P::QuotationTab, false, &Session::RIGHT_MDEL, O::Stay),
            guarded("?INSERT:2", "Issue &Quotation", P::QuotationTab, true, &Session::RIGHT_ISSUE, O::SurnameTab),
            plain("?OUTSTAND", "&Outstanding Sales", P::QuotationTab),
            {"?DELETE:2", "&Delete Quotation", P::QuotationTab, true, Right::DeleteQuotation, nullptr, O::SurnameTab},
            plain("?CONTRACT", "&Print &Quotation", P::QuotationTab),
            plain("?BUTTON25", "Print S&chedule", P::QuotationTab),
            // Issuing a loan needs the issue right, as Issue Quotation does.
            guarded("?ISSUELOAN", "&Sale Transaction", P::QuotationTab, false, &Session::RIGHT_ISSUE, O::SurnameTab),
            guarded("?CASHSALE", "&Cash Sale", P::QuotationTab, true, &Session::RIGHT_ISSUE, O::SurnameTab),
            plain("?REFLAYBYE", "&Refund Lay Bye", P::QuotationTab),
            guarded("?ISSUELOAN:2", "&Re-create Sale", P::QuotationTab, false, &Session::RIGHT_ISSUE, O::SurnameTab),
            plain("?DEPOSIT", "&Make Lay Bye", P::QuotationTab),
            plain("?VIEWSCH", "View Schedule", P::QuotationTab),
            guarded("?QUERY", "&Query", P::SalesTab, true, &Session::RIGHT_XOFF, O::SurnameTab),
            {"?INT1602", "Int as at 16/02/2009", P::SalesTab, false, Right::UserCodeOne, nullptr, O::Stay},
            {"?DEBTCOUNCIL", "Debt Council Re-sched", P::SalesTab, false, Right::UserCodeOne, nullptr, O::Stay},
            guarded("?MAK_PAY", "&Make Payment", P::SalesTab, true, &Session::RIGHT_MPAY, O::SurnameTab),
            plain("?VAT_RECALC", "Recalc VAT", P::SalesTab),
            guarded("?REVQUERY", "&Reverse Query", P::SalesTab, true, &Session::RIGHT_XOFF, O::SurnameTab),
            plain("?LOAN_SUMMARY", "&Sale Summary", P::SalesTab),
            plain("?PRN_CONT", "Print &Contract", P::SalesTab),
            plain("?PRN_SCHED", "Print &Schedule", P::SalesTab),
            plain("?PRN_RECP", "Print &Receipt", P::SalesTab),
            guarded("?PAY_SCHED", "&Pay Schedule", P::SalesTab, false, &Session::RIGHT_SCHED2, O::SurnameTab),
            plain("?UPDATELOANINTRANS", "Update Transact file", P::SalesTab),
            plain("?LOANUPD", "Update Loans file", P::SalesTab),
            plain("?STAT", "&Statement", P::SalesTab),
            plain("?REMARKS", "&Remarks", P::SalesTab),
            plain("?ALLOCATE", "Re-allocate Distribution", P::SalesTab),
            plain("?CLOSE", "Clos&e", P::Window),
        };
        for (auto& b : t)
            if (std::string_view(b.control) == "?INSERT:2" || std::string_view(b.control) == "?CASHSALE")
                b.setsShortTerm = true;
        return t;
    }();
    return table;
}

const WorkspaceButton* findButton(std::string_view control) {
    for (const auto& b : workspaceButtons())
        if (control == b.control) return &b;
    return nullptr;
}

bool checkButton(const WorkspaceButton& button, Session& session, Prompter& prompter) {
    session.CANCELLED = false;
    if (button.endOfDayBlocks && session.EOD) {
        prompter.inform("Access Denied", "End of Day procedure completed", Icon::Stop);
        session.CANCELLED = true;
    }
    if (button.setsShortTerm) session.LOAN_TYPE = "Short Term";
    bool allowed = true;
    switch (button.right) {
    case Right::None: break;
    case Right::Session: allowed = !session.SECURITY || session.*button.sessionRight == 1; break;
    case Right::DeleteQuotation:
        allowed = !session.SECURITY ||
                  (session.LOAN_TYPE == "Short Term" ? session.RIGHT_MDEL : session.RIGHT_T_DEL) == 1;
        break;
    case Right::UserCodeOne:
        if (session.USER_CODE != 1) {
            prompter.inform("Access Denied", "You do not have access to this option", Icon::Stop);
            session.CANCELLED = true;
        }
        break;
    }
    if (!allowed) {
        prompter.inform("Access Error", "You do not have access rights to this option.", Icon::Stop);
        session.CANCELLED = true;
    }
    return !session.CANCELLED;
}

}  // namespace tova::workspace
