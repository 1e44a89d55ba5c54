#pragma once
// "Print &Contract" of the client workspaces: the contract of the highlighted sale (the tax
// invoice's page with the issued loan's date and its own schedule's terms), or, where the
// workspace offers the choice, the affordability print of the sale.

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

namespace tova::accounts {

// What the action printed.
enum class ContractPrint { Nothing, Contract, Credibility };

// Sets the session's client and loan to the selected sale; a deleted sale or sale number 0
// prints nothing. With offerChoice the user picks "Document to be Printed" / "Contract or
// Credibility?" ("&Contract|C&redibility"; closing the question prints nothing); without it
// the contract is printed. Nothing is printed while session.PRINT_FLAG is off.
ContractPrint Print_Contract_Action(store::Database& db, Session& session, Prompter& prompter,
                                    report::ReportOutput& output, const rec::LOANS& selected, bool offerChoice);

}  // namespace tova::accounts
