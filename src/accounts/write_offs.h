#pragma once
// Write-offs of a loan and their reversal. The four kinds (bad debt, repossession, small
// balance, plain write-off) run the same steps and differ only in their code and texts, so
// one routine and one reversal are driven by the table of kinds. A write-off codes the
// loan's live rows, flags the client, replaces the loan's charge totals by what is
// outstanding and posts the balance as a hidden payment and a matching "Admin" debit; the
// payments before it keep their split (its reversal re-splits them). What it replaces is kept (ADJKEEP) so that the reversal puts the
// loan and the client back exactly. Each routine joins the caller's open store transaction
// and writes everything or nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "accounts/account_queries.h"
#include "accounts/loan_account.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::accounts {

enum class WriteOffKind { BadDebt, Repossession, SmallBalance, WriteOff };

struct WriteOffText {
    WriteOffKind kind;
    const char* code;         // LOA:STATUS and TRA:STATUS
    const char* remark;       // TRA:REMARKS of both rows; the reversal finds them by it
    const char* adminText;    // TRA:EXPENSE of the Admin row
    const char* routine;      // the routine's name in the Query table
    const char* reversal;     // the reversal's name in the Reverse Query table
    const char* errorTitle;   // title of the refusals
    const char* refusal;      // the refusal of a loan already written off
};
const std::array<WriteOffText, 4>& writeOffKinds();
const WriteOffText& writeOffText(WriteOffKind kind);

// The written-off balance B split over the outstanding values in the write-off's order:
// finance, diverse costs, insurance, optional insurance, initiation fee, monthly fee,
// handling fee, capital. With VAT the three fees carry it; what is left after capital is
// not assigned. Whole cents; `vatRate` in percent.
Components splitWriteOff(std::int64_t balance, const Components& outstanding, bool withVat, double vatRate);

// Copy_To_Paid: adds the PAID copy of a TRANSACT row (every field of the same name).
store::Status Copy_To_Paid(store::Database& db, const rec::TRANSACT& row);

// Find_Paid_Copy: reads into `paid` the copy of `row` (same branch and stamp); `found` says
// whether there is one (a row without a copy is normal).
store::Status Find_Paid_Copy(store::File<rec::PAID>& paid, const rec::TRANSACT& row, bool& found);

// What a caller gives a reversal row instead of the reversed row's own texts.
struct ReversalTexts {
    std::optional<std::string> type, expense, status, remarks;
};

// Post_Reversal_Row: adds the reversal of `saved` dated session.END_DATE, credit and debit
// swapped and every component negated (so the pair nets to zero), with fresh stamps, and its
// PAID copy. `posted` gets the row as written.
store::Status Post_Reversal_Row(store::Database& db, Session& session, const rec::TRANSACT& saved,
                                const ReversalTexts& texts, rec::TRANSACT& posted);

// The write-off of the session's loan (CLIENT_ID, LOAN_NO, "Short Term") on END_DATE, for
// STATEMENT_BALANCE, split over the session's OUT_ values.
core::Result<> writeOffLoan(ActionContext& ctx, WriteOffKind kind);
// Its reversal on END_DATE.
core::Result<> reverseWriteOff(ActionContext& ctx, WriteOffKind kind);

// Adds the eight routines to the table of the workspace's Query and Reverse Query.
void registerWriteOffs(RoutineTable& table);

}  // namespace tova::accounts
