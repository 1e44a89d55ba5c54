#pragma once
// The windows of the stock and supplier accounts: the purchases and supplier accounts
// workspaces with their forms, the stock list and form, the stock master and the
// departments. Each takes the caller's handle on its file and a request, and answers
// completed or cancelled; the workspaces take no row.

#include "core/ui/maintenance_windows.h"
#include "store/file.h"
#include "ui/request.h"

namespace tova::stock::ui {

using core::ui::WindowContext;
using tova::ui::Request;
using tova::ui::Response;

// Purchases: suppliers, their invoice headers and lines, their payments.
void Browse_Supplier(WindowContext& ctx);
Response Update_Supplier(WindowContext& ctx, store::FileBase& supplier, Request request);
Response Update_InvH_S(WindowContext& ctx, store::FileBase& header, Request request);
Response Update_InvD_S(WindowContext& ctx, store::FileBase& line, Request request);
Response Update_PayS(WindowContext& ctx, store::FileBase& payment, Request request);

// Supplier accounts: journals, the ageing row, the statement.
void Browse_Supplier_Acc(WindowContext& ctx);
Response Update_JournalS(WindowContext& ctx, store::FileBase& journal, Request request);
Response Select_Invoice(WindowContext& ctx, store::FileBase& header, Request request);
Response Update_Age_S(WindowContext& ctx, store::FileBase& ageing, Request request);
Response Update_StstS(WindowContext& ctx, store::FileBase& statement, Request request);

// Stock units, the stock master, departments.
Response Browse_Stock(WindowContext& ctx, store::FileBase& stock, Request request);
Response Update_Stock(WindowContext& ctx, store::FileBase& stock, Request request);
Response Browse_Stock_Master(WindowContext& ctx, store::FileBase& master, Request request);
Response Update_StkMas(WindowContext& ctx, store::FileBase& master, Request request);
Response Browse_Department(WindowContext& ctx, store::FileBase& department, Request request);
Response Update_Department(WindowContext& ctx, store::FileBase& department, Request request);

}  // namespace tova::stock::ui
