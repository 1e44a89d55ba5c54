#pragma once
// The global values of one running program (the system's GLO: values), held in one object
// that is passed by reference. A window that works on a thread of its own in the original
// design gets a copy.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "dictionary/zunique.h"

namespace tova {


struct Session {
    // The logged-in user.
    int USER_CODE = 0;               // GLO:USER_CODE; 1 is the system administrator
    std::string LOGPROG;             // GLO:LOGPROG, the user name
    std::string USER_BRANCH;         // GLO:USER_BRANCH: "All", a branch code, or blank

    // The installation.
    std::string BRANCH_ID;           // GLO:BRANCH_ID (CON:BRANCH_ID)
    double VAT_RATE = 0;             // GLO:VAT_RATE, percent
    std::string INSTALL_DRIVE;       // GLO:INSTALL_DRIVE, e.g. "C"
    bool SECURITY = false;           // GLO:SECURITY
    bool EOD = false;                // GLO:EOD
    std::string CONNECT_STRING;      // GLO:CONNECT_STRING, the ODBC connection of C5Resp
    std::filesystem::path WORK_FOLDER;  // the working folder (the program's ".\")
    std::string VERSION = "[1.10 e]";  // GLO:VERSION, printed in report footers
    bool PRINT_FLAG = true;          // GLO:PRINT_FLAG: reports may print from the preview

    // The current client and loan.
    std::string CLIENT_ID;           // GLO:CLIENT_ID
    int LOAN_NO = 0;                 // GLO:LOAN_NO
    std::string LOAN_TYPE;           // GLO:LOAN_TYPE

    // The selection dialogs' choices.
    std::int32_t START_DATE = 0;     // GLO:START_DATE, day number
    std::int32_t END_DATE = 0;       // GLO:END_DATE, day number
    std::string BRANCH;              // GLO:BRANCH_CODE: branch chosen in a selection dialog, blank = all
    std::string SHORTNAME;           // GLO:SHORTNAME: that branch's short name, set on Accept
    bool CANCELLED = false;          // GLO:CANCELLED

    // Today's date and time as the program sees them (day number, clock count); tests set
    // them, the program takes them from the clock.
    std::int32_t today() const;
    std::int32_t clock() const;
    std::int32_t fixedToday = 0;     // non-zero: use this instead of the calendar
    std::int32_t fixedClock = 0;

    // The program's one ZUNIQUE generator, shared by every copy of the session so that no
    // two rows of this program get the same stamp. Tests may put in one with a fixed clock.
    std::shared_ptr<ZuniqueGenerator> stamps = std::make_shared<ZuniqueGenerator>();
};

}  // namespace tova
