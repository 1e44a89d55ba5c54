#pragma once
// The client workspace's "&NLR Enqiry": after the connection and log-in checks the user
// chooses an online credit check of the highlighted client (or the last one's page again),
// or the closure of the highlighted sale's registration on the National Loans Register.

#include "bureau/online_enquiry.h"

namespace tova::bureau {

// What the workspace does afterwards: a credit check that was called resets the window,
// whatever its result.
enum class WorkspaceEnquiryEnd { Nothing, Reset };

// "NLR" / "Enquiry, Closure or Cancel?" ("&Enquiry|&Closure|Cance&l"). Closure: Loan_Closure
// of `sale` (an empty row when no sale is highlighted: it writes no closure row). Enquiry:
// "Enquiry Type" / "CompuScan / Old Result / Cancel ?" ("&Comp|&Old|&Cancel"): Comp runs the
// credit check and shows its page in e.browser on success; Old shows the client's last
// credit-check page in e.browser.
WorkspaceEnquiryEnd workspaceNlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const rec::LOANS& sale);

}  // namespace tova::bureau
