#pragma once
// The menu entries of the debtors book reports: each presets its selection, asks it, runs
// the report under "Generating Report" and shows its pages in the preview.

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"

class QWidget;

namespace tova::report {
class ReportOutput;
}

namespace tova::reports {
struct BranchLookup;
}

namespace tova::reports::ui {

struct DebtorsReportContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    QWidget* parent = nullptr;
    // Where the pages go; none: the preview window. Tests pass a recording output.
    report::ReportOutput* output = nullptr;
    // The branch file the selection dialog looks up; none: the registered one.
    const BranchLookup* branches = nullptr;
};

void Print_Interest_Insurance(DebtorsReportContext& ctx);
void Print_Audit_Trail(DebtorsReportContext& ctx);
void Print_Management_Report(DebtorsReportContext& ctx);
void Print_VAT_Errors(DebtorsReportContext& ctx);
void Print_Sales(DebtorsReportContext& ctx);
void Print_Possible_Cash_Sales(DebtorsReportContext& ctx);
void Print_Loan_Errors(DebtorsReportContext& ctx);
void Print_Insurance_Errors(DebtorsReportContext& ctx);
void Print_QLoan_Errors(DebtorsReportContext& ctx);

}  // namespace tova::reports::ui
