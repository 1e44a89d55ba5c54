#pragma once
// Client invoicing's windows: the workspace "Browse Clients for Invoicing"
// (Browse_Client_Invoice) with its clients, their invoice headers and the highlighted
// invoice's lines, and the two forms "Client Invoice Header" (Update_InvHead) and
// "Customer Invoice Detail" (Update_InvDet). The rules are the domain's
// (origination/invoicing.h, origination/invoice_issue.h).

#include <functional>

#include "core/ui/maintenance_windows.h"
#include "dictionary/records.h"
#include "platform/workstation_settings.h"
#include "store/file.h"

namespace tova::origination::ui {

using core::ui::WindowContext;
using tova::ui::Request;
using tova::ui::Response;

// The windows of other subsystems the workspace opens (handed in by the program, since
// those subsystems' windows sit above this one).
struct InvoicingWindows {
    // The client form (Update_Clients) on the workspace's client handle.
    std::function<Response(WindowContext&, store::File<rec::CLIENT>&, Request)> clientForm;
    // The affordability and quotation form (UpdateAfford) for session.NEW_LOAN_NO; true
    // when it saved the quotation.
    std::function<bool(WindowContext&)> affordability;
    // The online NLR enquiry for the client; false stops the issue.
    std::function<bool(WindowContext&, const rec::CLIENT&)> onlineEnquiry;
};

Response Browse_Client_Invoice(WindowContext& ctx, const InvoicingWindows& windows);

// The forms on the caller's handle. Their deletes move the stock units back in the same
// transaction as the rows.
Response Update_InvHead(WindowContext& ctx, store::FileBase& header, Request request);
Response Update_InvDet(WindowContext& ctx, store::FileBase& line, Request request);

}  // namespace tova::origination::ui
