#pragma once
// The CompuScan menu's five reports: each presets and asks its period (one asks none), reads
// under the report window and shows its pages in the preview.

#include "reports/ui/debtors_report_entries.h"

namespace tova::reports::ui {

void Print_Enquiry_Errors(DebtorsReportContext& ctx);
void Print_No_NLR_Reg(DebtorsReportContext& ctx);
void Print_Enquiry_Success(DebtorsReportContext& ctx);
void Print_NLR_Enquiries(DebtorsReportContext& ctx);
void Print_NLR_Numbers(DebtorsReportContext& ctx);

}  // namespace tova::reports::ui
