#pragma once
// The CompuScan menu's five reports: each presets and asks its period (one asks none), reads
// under the report window and shows its pages in the preview.

#include "reports/ui/debtors_report_entries.h"

namespace tova::reports::ui {

void Print_Enquiry_Errors(WindowContext& ctx);
void Print_No_NLR_Reg(WindowContext& ctx);
void Print_Enquiry_Success(WindowContext& ctx);
void Print_NLR_Enquiries(WindowContext& ctx);
void Print_NLR_Numbers(WindowContext& ctx);

}  // namespace tova::reports::ui
