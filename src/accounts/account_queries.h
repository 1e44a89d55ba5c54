#pragma once
// The client workspace's Query and Reverse Query: the dialogue around the account routines
// (write-offs, deletions, refund, discount and their reversals). The routines are looked up
// by name in a table, so that the dialogue works with whatever routines the program has;
// the buttons stay disabled until every routine they can call is in the table. A routine
// joins the dialogue's open store transaction and answers with its outcome; the funeral
// policy and the bureau's rows follow only a routine that did its work, in the same
// transaction. No question is asked while that transaction is open: a routine's questions are
// asked before it begins, and what the routine tells in it is told once it has ended.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::accounts {

struct ActionContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    // The row selected in the workspace's transaction list (Delete_Transaction acts on it).
    std::optional<rec::TRANSACT> transaction = std::nullopt;
};

// A routine answers done, refused (its message was shown), cancelled, or failed (the
// file-error report was shown; nothing it wrote stands).
using AccountRoutine = std::function<core::Result<>(ActionContext&)>;
// Routines by their names: "Calc_Statement_Balance", "Write_Off_Bad_Debt", "Delete_Sale",
// "Delete_Transaction", "Refund_Sale", "Repossess_Loan", "Give_Sales_Discount",
// "Small_Bal_Write_Off", "Write_Off_Loan", "Reverse_Bad_Debt", "Reverse_Refund",
// "Reverse_Repossession", "Reverse_Sales_Discount", "Reverse_Small_Bal_Write_Off",
// "Reverse_Write_Off". A routine whose answer decides what it writes has its questions
// under questionsOf(its name): the dialogue asks them before the routine's frame begins (they
// leave their answers in session.routineAnswers) and the routine checks them again inside it.
using RoutineTable = std::map<std::string, AccountRoutine>;
std::string questionsOf(const std::string& routine);

// The date-and-loan prompt (Get_Date_Loan_No): edits session.END_DATE and LOAN_NO; false when
// cancelled.
using DateLoanPrompt = std::function<bool(Session&)>;

// The routines each button needs; a button is enabled only when all are in the table.
const std::vector<std::string>& queryRoutines();
const std::vector<std::string>& reverseQueryRoutines();
bool routinesPresent(const RoutineTable& table, const std::vector<std::string>& names);

// What a done Query did: the chosen routine did its work (its rows and the follow-up rows
// were committed), or the loan is missing, deleted or journalled (nothing said, nothing
// written).
enum class QueryRun { RoutineDone, NoLoan };

// Query: `selected` is the sale selected in the workspace. Refused: a refusal of the query or
// of its routine was shown. Cancelled: the user closed a question or answered No, or the
// routine was cancelled. Failed: a read or write failed, the file-error report was shown,
// nothing written. A statement or routine that was not done is passed on.
core::Result<QueryRun> Query_Action(ActionContext& ctx, const rec::LOANS& selected, const DateLoanPrompt& askDateLoan,
                                    const RoutineTable& routines);

// Reverse Query: acts on the loan the prompt names, of the selected sale's client; answers
// as Query does.
core::Result<QueryRun> Reverse_Query_Action(ActionContext& ctx, const rec::LOANS& selected,
                                            const DateLoanPrompt& askDateLoan, const RoutineTable& routines);

}  // namespace tova::accounts
