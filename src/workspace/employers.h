#pragma once
// Saving an employer (Update_Employers): the employer code is required, and a changed
// physical address is copied into the work address of every client of that employer.

#include "core/result.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::workspace {

struct EmployerAddress {
    std::string line1, line2, line3;
    int code = 0;
    static EmployerAddress of(const rec::EMPLOYER& e);
    bool operator==(const EmployerAddress&) const = default;
};

// The employer code is required: "Please enter the Employer Code" when it is blank.
bool checkEmployerCode(const rec::EMPLOYER& e, Prompter& prompter);

// In one transaction: the new physical address into the clients whose employer is exactly
// the typed name (when the address differs from `opening`; on a new employer, when it is
// not blank), and the employer row stored through `employer`. A refused employer row
// leaves the clients as they were.
store::Status writeEmployer(store::Database& db, store::FileBase& employer, bool insert,
                            const EmployerAddress& opening);

// "&Accept": both steps. Done when saved, refused by the code check (the message shown), or
// failed with the store's status for the form's message.
core::Result<> saveEmployer(store::Database& db, Prompter& prompter, store::FileBase& employer, bool insert,
                            const EmployerAddress& opening);

}  // namespace tova::workspace
