#pragma once
// The users' rights: how a user's record becomes the login values of the session, the
// end-of-day withdrawal, the rights the audit trail records, the rights the users form
// shows, and the right a procedure needs before it runs.

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"

namespace tova::core {

using RightField = std::uint8_t rec::BUSERS::*;

// Copies the user's code, branch scope and rights into the session (the login). When the
// business day is already closed (session.EOD) the end-of-day withdrawal follows.
void copyLoginValues(const rec::BUSERS& user, Session& session);

// Copies only the rights (not the code nor the branch scope): what the users form does after
// saving the logged-in user's own record. The end-of-day withdrawal still holds.
void copyRights(const rec::BUSERS& user, Session& session);

// Clears USER_INV ("0") and the transaction rights; the report, utility and second schedule
// rights stay.
void withdrawEndOfDay(Session& session);

// Rights whose changes the users form records in the audit trail, in the order compared.
struct AuditedRight {
    RightField field;
    const char* description;   // AUD:DESCRIP
};
const std::vector<AuditedRight>& auditedRights();

// The rights the users form shows, by tab, in the form's order.
struct FormRight {
    RightField field;
    const char* name;          // the field's name in the record ("MPAY")
    const char* tab;           // "General", "Reports", "Sales Info"
    const char* caption;
    const char* group;         // a group box the check box stands in, or ""
};
const std::vector<FormRight>& formRights();

// Primes a new user: the rights the form shows start as the form's defaults; a right the
// form cannot show starts at 0, so that nothing is granted that cannot be taken away.
void primeNewUser(rec::BUSERS& user);

// The right a procedure needs before it runs, as its row of the procedure table names it
// (ui/procedure_table.h). Whoever runs the row checks it first with checkRight: the menu
// before an item's procedures, the client workspace when a button is pressed. Rights that a
// procedure checks in the middle of its own flow are not written here.
struct Right {
    enum class Kind {
        None,
        SessionField,     // the Session member `field` is 1, or security is off
        DeleteQuotation,  // RIGHT_MDEL for a "Short Term" loan type, else RIGHT_T_DEL, or security is off
        UserCodeOne,      // only user code 1, whatever the security switch says
    };
    Kind kind = Kind::None;
    std::uint8_t Session::*field = nullptr;   // for SessionField

    static constexpr Right none() { return {}; }
    static constexpr Right session(std::uint8_t Session::*member) { return {Kind::SessionField, member}; }
    static constexpr Right deleteQuotation() { return {Kind::DeleteQuotation, nullptr}; }
    static constexpr Right userCodeOne() { return {Kind::UserCodeOne, nullptr}; }

    bool operator==(const Right&) const = default;
};

// Whether the session holds the right (the loan type it reads is the session's as it stands).
bool granted(const Right& right, const Session& session);

// True when the session holds the right; otherwise shows the refusal ("Access Error", or
// "Access Denied" for the administrator's own options) and is false.
bool checkRight(const Right& right, const Session& session, Prompter& prompter);

}  // namespace tova::core
