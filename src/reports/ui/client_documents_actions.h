#pragma once
// The client workspace's document buttons that the reports provide: "&Sale Summary" on both
// workspaces (the highlighted sale's loan summary in the preview) and the five UnitySure
// forms of the full workspace (straight to the printer).

#include "ui/procedure_table.h"

namespace tova::report {
class ReportOutput;
}

namespace tova::reports::ui {

// "?LOAN_SUMMARY" on both workspaces and the five funeral-plan forms on the full one.
// `output`: where pages go (tests); none: the preview window and the printer.
tova::ui::ProcedureRows clientDocumentActions(report::ReportOutput* output = nullptr);

}  // namespace tova::reports::ui
