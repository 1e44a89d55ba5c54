#pragma once
// The users' rights: how a user's record becomes the login values of the session, the
// end-of-day withdrawal, the rights the audit trail records, and the rights the users form
// shows.

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"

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

}  // namespace tova::core
