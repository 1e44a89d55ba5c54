#pragma once
// The menu entries of the debtors book reports: each presets its selection, asks it, runs
// the report under "Generating Report" and shows its pages in the preview.

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "ui/window_context.h"

class QWidget;

namespace tova::report {
class ReportOutput;
}

namespace tova::reports {
struct BranchLookup;
}

namespace tova::reports::ui {

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

void Print_Interest_Insurance(WindowContext& ctx);
void Print_Audit_Trail(WindowContext& ctx);
void Print_Management_Report(WindowContext& ctx);
void Print_VAT_Errors(WindowContext& ctx);
void Print_Sales(WindowContext& ctx);
void Print_Possible_Cash_Sales(WindowContext& ctx);
void Print_Loan_Errors(WindowContext& ctx);
void Print_Insurance_Errors(WindowContext& ctx);
void Print_QLoan_Errors(WindowContext& ctx);

}  // namespace tova::reports::ui
