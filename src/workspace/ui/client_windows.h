#pragma once
// The client form and the small windows around the client workspace: the ID check, the
// employer, postal code, holiday and language lists and forms, and the workspace prompts.

#include "core/ui/maintenance_windows.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::workspace::ui {

using core::ui::WindowContext;
using tova::ui::Request;
using tova::ui::Response;

// "Verify New Client ID": the number typed into session.ID_NUMBER; completed when accepted.
Response Get_IDNumber(WindowContext& ctx);

// The client form on the caller's handle (insert, change, view, delete).
Response Update_Clients(WindowContext& ctx, store::File<rec::CLIENT>& client, Request request);

// Employers: the maintenance list, the choose-only list of the client form, the form.
Response Browse_Employers(WindowContext& ctx, store::FileBase& employer, Request request);
Response Browse_Emp(WindowContext& ctx, store::FileBase& employer, Request request);
Response Update_Employers(WindowContext& ctx, store::FileBase& employer, Request request);

// Postal codes, public holidays, languages.
Response BrowsePost(WindowContext& ctx, store::FileBase& postal, Request request);
Response UpdatePostal(WindowContext& ctx, store::FileBase& postal, Request request);
Response Browse_Holidays(WindowContext& ctx, store::FileBase& holiday, Request request);
Response Update_Holidays(WindowContext& ctx, store::FileBase& holiday, Request request);
Response Select_Language(WindowContext& ctx, store::FileBase& language, Request request);

// The workspace prompts: they answer in the session (GLO:LOAN_NO, GLO:END_DATE,
// GLO:DEBTCOUNAMT) and GLO:CANCELLED.
void Outstanding(WindowContext& ctx);
void Get_Loan_No(WindowContext& ctx);
void Get_Date_Loan_No(WindowContext& ctx);
void Debt_Couns_Win(WindowContext& ctx);

}  // namespace tova::workspace::ui
