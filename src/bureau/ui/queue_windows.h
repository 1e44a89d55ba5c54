#pragma once
// The lists and forms of the bureau queue files (what waits to be sent) and of the bureau
// log-in record. Each list opens its own handle on its file; each form takes the caller's
// handle and a request and answers completed or cancelled.

#include <string>

#include "core/ui/maintenance_windows.h"

namespace tova::bureau::ui {

using core::ui::WindowContext;
using tova::ui::Request;
using tova::ui::Response;

void Browse_Registrations(WindowContext& ctx);
void Browse_Payments(WindowContext& ctx);
void Browse_Loan_Closures(WindowContext& ctx);
void Browse_Enquiries(WindowContext& ctx);

Response Update_Registrations(WindowContext& ctx, store::FileBase& row, Request request);
Response Update_Payments(WindowContext& ctx, store::FileBase& row, Request request);
Response Update_Loan_Closure(WindowContext& ctx, store::FileBase& row, Request request);
// The enquiry queue row: UpdateEnquiries views and deletes; UpdateC5Enq_Gl only views.
Response UpdateEnquiries(WindowContext& ctx, store::FileBase& row, Request request);
Response UpdateC5Enq_Gl(WindowContext& ctx, store::FileBase& row, Request request);

// The batch enquiries with the client's name; the highlighted row's client and loan become the
// session's current ones, and "&Accept" marks all rows of that client loan to be processed.
void Comp_Browse_Enquiry(WindowContext& ctx);

// The bureau log-in: `pinKey` seals and opens the password (see bureau_login.h).
void BrowseMLCB(WindowContext& ctx, const std::string& pinKey);
Response UpdateMLCB(WindowContext& ctx, store::FileBase& row, Request request, const std::string& pinKey);

}  // namespace tova::bureau::ui
