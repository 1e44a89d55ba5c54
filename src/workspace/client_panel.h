#pragma once
// The client panel of both workspaces (Refresh_Client_Panel): the employer warning, the
// client's balance, the next payment date and the existing commitment GLO:BALST, with the
// small repairs the panel makes on the way (the age-65 insurance flag, the instalments of
// a paid-up loan, a repaid amount never filled in). A loan's figures come from the loan
// account (accounts/loan_account.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "accounts/loan_account.h"
#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::workspace {

// Which workspace asks: the full one counts only loans with a blank status in the balance;
// the branch-limited one counts every loan that is not deleted.
enum class Workspace { Full, Branch };

struct ClientPanel {
    std::string employerWarning;     // EMPLOYER_WARNING: "High Risk Emp" or blank
    bool issueQuotationEnabled = true;
    // CSBALANCE; none when a read the balance or the panel's figures need failed (the panel
    // said so), since a part of the client's loans is not their balance.
    std::optional<double> balance = 0.0;
    DayNumber nextPayment = 0;       // NXTST: the first instalment still owed, 0 when none
    bool overdue = false;            // NXTST set and before today: shown in red
    // The ledger (refunds net of their reversals, a standing write-off) of each live loan
    // (neither "DEL" nor "BAD"), by loan number and type, as the panel read it: the sales
    // list's colours count it.
    std::map<std::pair<int, std::string>, accounts::LoanLedger> ledgers;
    accounts::LoanLedger ledgerOf(const rec::LOANS& loan) const {
        auto it = ledgers.find({loan.LOAN_NO, loan.LOAN_TYPE.str()});
        return it == ledgers.end() ? accounts::LoanLedger{} : it->second;
    }
};

// Compute_Client_Balance: the balance of the client's loans (every loan type), summed in
// whole cents from the loan account's list balance (refunds included; a written-off loan's
// by its write-off). Failed, with the read's status, when a loan or its rows cannot be read.
core::Result<double> Compute_Client_Balance(store::Database& db, const std::string& clientId, Workspace workspace);

// Refresh_Client_Panel for the client row `client` (its CLIENT_ID). Sets session.BALST.
// Repairs are written each in a transaction on a row read again; a refused write shows
// the file-error report and the panel goes on. A read that fails (the employer, the loans,
// their rows, a schedule) is told once with the file-error report, the panel has no balance
// and BALST is 0, and no repair is made from what was not read.
ClientPanel Refresh_Client_Panel(store::Database& db, Session& session, Prompter& prompter,
                                 const rec::CLIENT& client, Workspace workspace);

// The age in whole years on `day` of someone born on `born` (0 when born is 0).
int ageOn(DayNumber born, DayNumber day);

// Count_Client_Loans: GLO:LOAN_COUNT (1 plus the loans not deleted), GLO:LAST_LOAN_NO,
// GLO:LAST_INT_RATE and GLO:LAST_LOAN_DATE from the last loan read, of session.CLIENT_ID.
// The failed read's status when the client's loans cannot be read to their end.
store::Status Count_Client_Loans(store::Database& db, Session& session);

}  // namespace tova::workspace
