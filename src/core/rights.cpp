#include "core/rights.h"

#include <algorithm>

#include "dictionary/loan_type.h"

namespace tova::core {

namespace {

using SessionRight = std::uint8_t Session::*;

// Both field and right are pointers to members, so one loop can copy each flag from a given row to
// a given session. withdrawnAtEndOfDay marks the session fields that withdrawEndOfDay sets to 0.
struct LoginRight {
    RightField field;
    SessionRight right;
    bool withdrawnAtEndOfDay;
};

// BUSERS field -> login value, in the order the login copies them. USER_INV and the second
// schedule copy are handled beside this table.
const std::vector<LoginRight>& loginRights() {
    using B = rec::BUSERS;
    using S = Session;
    // SCHED feeds two session fields: RIGHT_SCHED is withdrawn at end of day while RIGHT_SCHED2
    // keeps the user's own value. A pair missing from this table is neither copied at login nor
    // withdrawn.
    static const std::vector<LoginRight> table = {
        {&B::EOD, &S::RIGHT_EOD, false},
        {&B::AXOFF, &S::RIGHT_AXOFF, true},
        {&B::LINFO, &S::RIGHT_LINFO, true},
        {&B::EXP, &S::RIGHT_EXP, true},
        {&B::MQUERY, &S::RIGHT_MQUERY, true},
        {&B::STAFF, &S::RIGHT_STAFF, true},
        {&B::R_LG, &S::RIGHT_R_LG, false},
        {&B::R_PR, &S::RIGHT_R_PR, false},
        {&B::R_BK_PC, &S::RIGHT_R_BK_PC, false},
        {&B::R_OTHER, &S::RIGHT_R_OTHER, false},
        {&B::R_PAYSCHED, &S::RIGHT_R_PAYSCHED, false},
        {&B::R_BAD, &S::RIGHT_R_BAD, false},
        {&B::R_ADJ, &S::RIGHT_R_ADJ, false},
        {&B::R_DEL, &S::RIGHT_R_DEL, false},
        {&B::R_MFRC, &S::RIGHT_R_MFRC, false},
        {&B::R_AGE, &S::RIGHT_R_AGE, false},
        {&B::R_MAN, &S::RIGHT_R_MAN, false},
        {&B::REACT, &S::RIGHT_REACT, true},
        {&B::ED_CLI, &S::RIGHT_ED_CLI, true},
        {&B::ISSUE, &S::RIGHT_ISSUE, true},
        {&B::MDEL, &S::RIGHT_MDEL, true},
        {&B::MPAY, &S::RIGHT_MPAY, true},
        {&B::XOFF, &S::RIGHT_XOFF, true},
        {&B::SCHED, &S::RIGHT_SCHED, true},
        {&B::SCHED, &S::RIGHT_SCHED2, false},
        {&B::T_ISSUE, &S::RIGHT_T_ISSUE, true},
        {&B::T_DEL, &S::RIGHT_T_DEL, true},
        {&B::T_PAY, &S::RIGHT_T_PAY, true},
        {&B::T_XOFF, &S::RIGHT_T_XOFF, true},
        {&B::T_SCHED, &S::RIGHT_T_SCHED, true},
        {&B::U_REST, &S::RIGHT_U_REST, false},
        {&B::U_DEACT, &S::RIGHT_U_DEACT, true},
        {&B::U_ADJ, &S::RIGHT_U_ADJ, false},
        {&B::ADMIN, &S::RIGHT_ADMIN, false},
        {&B::EMP_EXP_DATE, &S::RIGHT_EMP_EXP_DATE, false},
        {&B::DISC, &S::RIGHT_DISC, false},
        {&B::STK_PUR, &S::RIGHT_STK_PUR, false},
        {&B::STK_DES, &S::RIGHT_STK_DES, false},
        {&B::EARLY_SET, &S::RIGHT_EARLY_SET, false},
        {&B::TELLBAL, &S::RIGHT_TELLBAL, false},
    };
    return table;
}

// Only 1 grants: a stored 2 becomes 0, so the copied session fields hold just 0 or 1.
std::uint8_t flag(std::uint8_t v) { return v == 1 ? 1 : 0; }

}  // namespace

void copyRights(const rec::BUSERS& user, Session& session) {
    // Kept as text, "1" or "0", unlike the numeric flags, so it cannot go through the table.
    session.USER_INV = user.INV == 1 ? "1" : "0";
    for (const auto& r : loginRights()) session.*(r.right) = flag(user.*(r.field));
    // Must follow the loop, which would otherwise write the withdrawn rights back. With EOD set
    // and both MPAY and R_LG at 1, RIGHT_MPAY ends at 0 and RIGHT_R_LG stays 1.
    if (session.EOD) withdrawEndOfDay(session);
}

void copyLoginValues(const rec::BUSERS& user, Session& session) {
    session.USER_CODE = user.CODE;
    copyRights(user, session);
    session.USER_BRANCH = user.BRANCH_CODE.str();
}

void withdrawEndOfDay(Session& session) {
    session.USER_INV = "0";
    for (const auto& r : loginRights())
        if (r.withdrawnAtEndOfDay) session.*(r.right) = 0;
}

const std::vector<AuditedRight>& auditedRights() {
    using B = rec::BUSERS;
    // Not the same set as the other two tables: TELLTRANS is listed only here, while R_MAN is in
    // the login and form tables but not in this one. The wording is separate as well: MDEL reads
    // "Delete 30 day Loans" here and "Delete Sales" on the form.
    static const std::vector<AuditedRight> table = {
        {&B::EOD, "End of Day"},
        {&B::INV, "Capital Source"},
        {&B::AXOFF, "Automatic Write Off"},
        {&B::LINFO, "Client Information"},
        {&B::EXP, "Expenses"},
        {&B::MQUERY, "Query Clients"},
        {&B::STAFF, "Staff Information"},
        {&B::U_REST, "Restore Data"},
        {&B::U_DEACT, "De-activate Clients"},
        {&B::U_ADJ, "Adjust Bank/PC"},
        {&B::TELLTRANS, "Allow Teller to Transfer Funds"},
        {&B::SET_DATE, "Extend Settlement Date"},
        {&B::EARLY_SET, "Allow Early Settlement"},
        {&B::TELLBAL, "Allow adjust Teller Balance"},
        {&B::ADMIN, "Allow place under Admin"},
        {&B::R_BK_PC, "Grant Access to Users"},
        {&B::EMP_EXP_DATE, "Override Emp Expiry Date"},
        {&B::R_LG, "Access to Management Reports"},
        {&B::R_PR, "Access to Branch Manager Repts"},
        {&B::R_OTHER, "Access to Other Trans Reports"},
        {&B::REACT, "Re-activate Clients"},
        {&B::ED_CLI, "Edit Client Data"},
        {&B::ISSUE, "Issue 30 day Loans"},
        {&B::T_ISSUE, "Issue Term Loans"},
        {&B::MDEL, "Delete 30 day Loans"},
        {&B::T_DEL, "Delete term Loans"},
        {&B::MPAY, "Receive 30 day Payments"},
        {&B::T_PAY, "Receive term Payments"},
        {&B::XOFF, "Write off 30 day Loans"},
        {&B::T_XOFF, "Write off term Loans"},
        {&B::SCHED, "Adjust 30 day Schedule"},
        {&B::T_SCHED, "Adjust term Schedule"},
        {&B::DISC, "Allow to give Discount"},
        {&B::STK_PUR, "Initiation Fee"},
        {&B::STK_DES, "Monthly Fee"},
        {&B::STK_USE, "Use Stock"},
        {&B::STK_JNL, "Stock Journal"},
        {&B::STK_INS, "Insert by Group"},
        {&B::STK_ED, "Edit by Group"},
        {&B::STK_DEL, "Delete by Group"},
        {&B::STK_INSITEM, "Insert by Item"},
        {&B::STK_EDITEM, "Edit by Item"},
        {&B::STK_DELITEM, "Delete by Item"},
    };
    return table;
}

const std::vector<FormRight>& formRights() {
    using B = rec::BUSERS;
    // Each row holds the field, its name as text, a group, a label and a last text that is empty
    // except for U_REST and U_DEACT. The name is typed beside the pointer, so the two must be
    // changed together.
    static const std::vector<FormRight> table = {
        {&B::LINFO, "LINFO", "General", "Client Information", ""},
        {&B::ADMIN, "ADMIN", "General", "Allow User to place|Client under Admin", ""},
        {&B::R_BK_PC, "R_BK_PC", "General", "Grant Access to Users", ""},
        {&B::U_REST, "U_REST", "General", "Restore Data", "Utilities Menu"},
        {&B::U_DEACT, "U_DEACT", "General", "Deactivate Clients", "Utilities Menu"},
        {&B::R_PAYSCHED, "R_PAYSCHED", "Reports", "Payment Schedules", ""},
        {&B::R_BAD, "R_BAD", "Reports", "Bad Debt", ""},
        {&B::R_DEL, "R_DEL", "Reports", "Deleted Transactions", ""},
        {&B::R_MAN, "R_MAN", "Reports", "Management Report", ""},
        {&B::REACT, "REACT", "Sales Info", "Re-Activate Client", ""},
        {&B::ED_CLI, "ED_CLI", "Sales Info", "Edit Client Data", ""},
        {&B::MDEL, "MDEL", "Sales Info", "Delete Sales", ""},
        {&B::MPAY, "MPAY", "Sales Info", "Receive Payments", ""},
        {&B::XOFF, "XOFF", "Sales Info", "Query", ""},
        {&B::SCHED, "SCHED", "Sales Info", "Adjust Schedule", ""},
        {&B::ISSUE, "ISSUE", "Sales Info", "Issue Sales", ""},
        {&B::EMP_EXP_DATE, "EMP_EXP_DATE", "Sales Info", "Override Employer Expiry Date", ""},
        // The workspace tests these two rights for loans other than "Short Term"; without
        // a check box they could be neither granted nor withdrawn.
        {&B::T_DEL, "T_DEL", "Sales Info", "Delete Term Sales", ""},
        {&B::T_SCHED, "T_SCHED", "Sales Info", "Adjust Term Schedule", ""},
    };
    return table;
}

void primeNewUser(rec::BUSERS& user) {
    using B = rec::BUSERS;
    // The flags that a new user gets ticked, as far as the form shows them.
    static const std::vector<RightField> ticked = {
        &B::LINFO, &B::R_BK_PC, &B::U_REST, &B::U_DEACT, &B::R_PAYSCHED, &B::R_BAD, &B::R_DEL,
        &B::R_MAN, &B::REACT, &B::ED_CLI, &B::MDEL, &B::MPAY, &B::XOFF, &B::SCHED, &B::ISSUE,
        &B::T_DEL, &B::T_SCHED};
    // Resets the whole record, so anything the caller put in it beforehand is lost; call this
    // first and fill in the rest after. ADMIN and EMP_EXP_DATE are on the form but not in the
    // ticked list.
    user = rec::BUSERS{};
    for (auto f : ticked) user.*f = 1;
}

bool granted(const Right& right, const Session& session) {
    switch (right.kind) {
    case Right::Kind::None: return true;
    // With SECURITY off the field is not looked at and the answer is yes.
    case Right::Kind::SessionField: return !session.SECURITY || session.*right.field == 1;
    case Right::Kind::DeleteQuotation:
        // The loan type current in the session picks the flag. With SECURITY on, a LOAN_TYPE other
        // than kShortTerm, RIGHT_MDEL 1 and RIGHT_T_DEL 0, the answer is no.
        return !session.SECURITY || (session.LOAN_TYPE == kShortTerm ? session.RIGHT_MDEL : session.RIGHT_T_DEL) == 1;
    // SECURITY has no say here: user code 1 is required even when it is off.
    case Right::Kind::UserCodeOne: return session.USER_CODE == 1;
    }
    return true;
}

// granted decides silently; this shows a message on refusal, so use granted where only the answer
// is wanted.
bool checkRight(const Right& right, const Session& session, Prompter& prompter) {
    if (granted(right, session)) return true;
    if (right.kind == Right::Kind::UserCodeOne)
        prompter.inform("Access Denied", "You do not have access to this option", Icon::Stop);
    else
        prompter.inform("Access Error", "You do not have access rights to this option.", Icon::Stop);
    return false;
}

}  // namespace tova::core
