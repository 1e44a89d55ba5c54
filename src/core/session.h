#pragma once
// The global values of one running program (the system's GLO: values), held in one object
// that is passed by reference. A window that works on a thread of its own in the original
// design gets a copy.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/zunique.h"
#include "platform/workstation_settings.h"

namespace tova {


// The values of GLO:CANCELLED.
inline constexpr std::uint8_t kNotCancelled = 0;
inline constexpr std::uint8_t kCancelled = 1;
inline constexpr std::uint8_t kReschedule = 3;

struct Session {
    // The logged-in user.
    int USER_CODE = 0;               // GLO:USER_CODE; 1 is the system administrator
    std::string LOGPROG;             // GLO:LOGPROG, the user name
    std::string USENAM;              // GLO:USENAM, the logged-in user's full name
    std::string NLR_ENQ_REF;         // GLO:NLR_ENQ_REF, the online enquiry's reference for the next quotation
    std::string USER_BRANCH;         // GLO:USER_BRANCH: "All", a branch code, or blank

    // The logged-in user's rights (GLO:RIGHT_...), 1 = allowed. Set by the login and by the
    // users form when the logged-in user's own record is saved; all 0 without a login.
    // The end-of-day withdrawal clears USER_INV ("0") and the transaction rights.
    std::string USER_INV = "0";      // GLO:USER_INV, "0" or "1" (Capital Source)
    std::uint8_t RIGHT_EOD = 0;
    std::uint8_t RIGHT_AXOFF = 0;
    std::uint8_t RIGHT_LINFO = 0;
    std::uint8_t RIGHT_EXP = 0;
    std::uint8_t RIGHT_MQUERY = 0;
    std::uint8_t RIGHT_STAFF = 0;
    std::uint8_t RIGHT_R_LG = 0;
    std::uint8_t RIGHT_R_PR = 0;
    std::uint8_t RIGHT_R_BK_PC = 0;
    std::uint8_t RIGHT_R_OTHER = 0;
    std::uint8_t RIGHT_R_PAYSCHED = 0;
    std::uint8_t RIGHT_R_BAD = 0;
    std::uint8_t RIGHT_R_ADJ = 0;
    std::uint8_t RIGHT_R_DEL = 0;
    std::uint8_t RIGHT_R_MFRC = 0;
    std::uint8_t RIGHT_R_AGE = 0;
    std::uint8_t RIGHT_R_MAN = 0;
    std::uint8_t RIGHT_REACT = 0;
    std::uint8_t RIGHT_ED_CLI = 0;
    std::uint8_t RIGHT_ISSUE = 0;
    std::uint8_t RIGHT_MDEL = 0;
    std::uint8_t RIGHT_MPAY = 0;
    std::uint8_t RIGHT_XOFF = 0;
    std::uint8_t RIGHT_SCHED = 0;
    std::uint8_t RIGHT_SCHED2 = 0;   // second copy of the schedule right, kept after end of day
    std::uint8_t RIGHT_T_ISSUE = 0;
    std::uint8_t RIGHT_T_DEL = 0;
    std::uint8_t RIGHT_T_PAY = 0;
    std::uint8_t RIGHT_T_XOFF = 0;
    std::uint8_t RIGHT_T_SCHED = 0;
    std::uint8_t RIGHT_U_REST = 0;
    std::uint8_t RIGHT_U_DEACT = 0;
    std::uint8_t RIGHT_U_ADJ = 0;
    std::uint8_t RIGHT_ADMIN = 0;
    std::uint8_t RIGHT_EMP_EXP_DATE = 0;
    std::uint8_t RIGHT_DISC = 0;
    std::uint8_t RIGHT_STK_PUR = 0;
    std::uint8_t RIGHT_STK_DES = 0;
    std::uint8_t RIGHT_EARLY_SET = 0;
    std::uint8_t RIGHT_TELLBAL = 0;

    // The installation.
    std::string BRANCH_ID;           // GLO:BRANCH_ID (CON:BRANCH_ID)
    std::string TRAN_BRANCH;         // GLO:TRAN_BRANCH (CON:BRANCH_ID)
    std::string CLIBRANCH;           // GLO:CLIBRANCH: branch of the branch-limited workspace
    double VAT_RATE = 0;             // GLO:VAT_RATE, percent
    std::string INSTALL_DRIVE;       // GLO:INSTALL_DRIVE, a drive root such as "C:\"; blank until found
    bool SECURITY = false;           // GLO:SECURITY
    bool EOD = false;                // GLO:EOD
    std::string CONNECT_STRING;      // GLO:CONNECT_STRING, the ODBC connection of C5Resp
    Secret OWNER_PASSWORD;           // GLO:OWNER_PASSWORD: opens the data; never logged or shown
    std::string CS_VENDOR;           // GLO:CS_VENDOR, the vendor name given to the bureau's library
    std::int32_t CS_JOBID = 0;       // GLO:CS_JOBID, the job last handled by the job status request
    std::string SYS_TYPE;            // GLO:SYS_TYPE
    std::filesystem::path WORK_FOLDER;  // the working folder (the program's ".\")
    std::string VERSION = "[1.10 e]";  // GLO:VERSION, printed in report footers
    bool PRINT_FLAG = true;          // GLO:PRINT_FLAG: reports may print from the preview

    // The current client and loan.
    std::string CLIENT_ID;           // GLO:CLIENT_ID
    int LOAN_NO = 0;                 // GLO:LOAN_NO
    std::string LOAN_TYPE;           // GLO:LOAN_TYPE

    // The client workspace.
    std::string ID_NUMBER;           // GLO:ID_NUMBER: ID number of a client about to be captured
    double BALST = 0;                // GLO:BALST: the client's existing commitment (client panel)
    int LOAN_COUNT = 0;              // GLO:LOAN_COUNT, GLO:LAST_LOAN_NO, GLO:LAST_INT_RATE,
    int LAST_LOAN_NO = 0;            // GLO:LAST_LOAN_DATE: the client's loans as counted by
    double LAST_INT_RATE = 0;        // Count_Client_Loans
    std::int32_t LAST_LOAN_DATE = 0;

    // The current loan's figures, set by the loan re-total before a payment or a query and
    // by the payment re-allocation (accounts/loan_account.h).
    double AMOUNT_LEFT = 0;          // GLO:AMOUNT_LEFT, the outstanding amount
    double SETTLEMENT_AMOUNT = 0;    // GLO:SETTLEMENT_AMOUNT, the sum of the nine OUT_ values
    double OUT_CAPITAL = 0;          // GLO:OUT_CAPITAL ... GLO:OUT_DIVERSE: outstanding per component
    double OUT_FINANCE = 0;
    double OUT_INSURANCE = 0;
    double OUT_OPT_INS = 0;
    double OUT_INIT_FEE = 0;
    double OUT_HAND_FEE = 0;
    double OUT_MTH_FEE = 0;
    double OUT_VAT = 0;
    double OUT_DIVERSE = 0;
    double STATEMENT_BALANCE = 0;    // GLO:STATEMENT_BALANCE, closing balance of the statement
    double DEBTCOUNAMT = 0;          // GLO:DEBTCOUNAMT, the debt counsellor's instalment
    std::string EMP_NAME;            // GLO:EMP_NAME, the employer last chosen in a list
    // The last payment posted (its TRA:X_DATE and TRA:X_TIME), by which a receipt reprint
    // finds its row.
    std::int32_t LAST_TRAN_DATE = 0; // GLO:LAST_TRAN_DATE
    std::int32_t LAST_TRAN_TIME = 0; // GLO:LAST_TRAN_TIME
    // The "Print Receipt" tick: kept for the whole run, clear at start, shared with the
    // deposit form.
    bool PRINT_RECEIPT = false;      // GLO:PRINT_RECEIPT

    // The selection dialogs' choices.
    std::int32_t START_DATE = 0;     // GLO:START_DATE, day number
    std::int32_t END_DATE = 0;       // GLO:END_DATE, day number
    std::string BRANCH;              // GLO:BRANCH_CODE: branch chosen in a selection dialog, blank = all
    std::string SHORTNAME;           // GLO:SHORTNAME: that branch's short name, set on Accept
    // GLO:CANCELLED: 0 = went on, 1 = cancelled, 3 = the user asked for a re-schedule.
    // Tested as "non-zero" by the dialogs that only cancel; 3 tells a re-schedule apart.
    std::uint8_t CANCELLED = kNotCancelled;

    // An account routine's questions asked before its frame began (the Query dialogue asks
    // them first, then runs the routine in its frame): the amount typed and what the clerk
    // was asked about (the rows of a question), which the routine checks again in its frame.
    // `given` false: none were asked, the routine asks for itself. Taken by the routine.
    struct RoutineAnswers {
        bool given = false;
        std::int64_t amount = 0;               // cents
        std::vector<std::string> about;
    };
    RoutineAnswers routineAnswers;

    // The account-number change's two numbers.
    std::string OLD_CLIENT_ID;       // GLO:OLD_CLIENT_ID
    std::string NEW_CLIENT_ID;       // GLO:NEW_CLIENT_ID

    // Today's date and time as the program sees them (day number, clock count); tests set
    // them, the program takes them from the clock.
    std::int32_t today() const;
    std::int32_t clock() const;
    std::int32_t fixedToday = 0;     // non-zero: use this instead of the calendar
    std::int32_t fixedClock = 0;

    // The program's one ZUNIQUE generator, shared by every copy of the session so that no
    // two rows of this program get the same stamp. Tests may put in one with a fixed clock.
    std::shared_ptr<ZuniqueGenerator> stamps = std::make_shared<ZuniqueGenerator>();

    // A new sale (quotation posting).
    int NEW_LOAN_NO = 0;             // GLO:NEW_LOAN_NO, the sale number of a new quotation or cash sale
    std::string FUND_SOURCE;         // GLO:FUND_SOURCE, the fund source of a new sale
    int QUOTE_FLAG = 0;              // GLO:QUOTE_FLAG, 1 while printing for a quotation just issued
    // What the caller of the affordability and quotation form hands in, and what it leaves.
    double PURCHASE_AMOUNT = 0;      // GLO:PURCHASE_AMOUNT, purchase price, VAT included
    double DEPOSIT_AMOUNT = 0;       // GLO:DEPOSIT_AMOUNT, cash deposit paid now
    double LAYBYE_AMOUNT = 0;        // GLO:LAYBYE_AMOUNT, deposit already paid; 0 = the sale number's lay-byes
    std::string HANDLING_FEE = "0";  // GLO:HANDLING_FEE, handling fee, VAT included, as text
    std::string SALES_DESCRIP;       // GLO:SALES_DESCRIP, description of the goods
    double OPT_INS_TOTAL = 0;        // GLO:OPT_INS_TOTAL, optional insurance over the term
    std::int32_t FIRST_REPAY_DATE = 0;  // GLO:FIRST_REPAY_DATE
    std::int32_t QUOTE_FIRST_DATE = 0;  // GLO:QUOTE_FIRST_DATE
    std::int32_t EMP_DATE = 0;       // GLO:EMP_DATE, the employment date asked by Get_Emp_Date;
                                     // also the earliest loan date of the missing-schedule run
    std::string CASH_SOURCE;         // GLO:CASH_SOURCE

    // The current supplier and invoice (the supplier workspaces, client invoicing).
    std::int32_t SUPPLIER_CODE = 0;  // GLO:SUPPLIER_CODE: the supplier the workspaces work on
    std::string PARTY_NAME;          // GLO:PARTY_NAME: that supplier's (or client's) name
    std::int32_t LAST_STOCK_NO = 0;  // GLO:LAST_STOCK_NO: highest unit number when a line form opens
    std::string INVOICE_NO;          // GLO:INVOICE_NO: the current invoice number
};

}  // namespace tova
