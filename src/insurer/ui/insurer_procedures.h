#pragma once
// The menu entries of the insurer returns, with their windows.

#include <QWidget>

#include "core/session.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"

namespace tova::report {
class ReportOutput;
}
namespace tova::reports {
struct BranchLookup;
}

namespace tova::insurer::ui {

// Utilities > "Resend UnitySure Data" (policies, then underwriter) and the start-up re-send.
void Send_Unity_Underwriter(store::Database& db, Session& session, Prompter& prompter,
                            const WorkstationSettings& settings, QWidget* frame);
void Send_Unity_Policies(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                         QWidget* frame);

// Reports > "Monthly Fees".
void Print_Monthly_Fees(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                        QWidget* frame, report::ReportOutput* output = nullptr);

// Reports > "UnitySure On Demand". `output`: where the pages go (none: the preview window).
void Print_Unity_OnDemand(store::Database& db, Session& session, Prompter& prompter,
                          const WorkstationSettings& settings, QWidget* frame, report::ReportOutput* output = nullptr);

// Reports > "&Monthly Insurance Report for FSB / NCR": one report and one preview per branch.
// `branches`: the branch file the selection dialog looks up (none: the registered one).
void Print_FSB_NCR(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                   QWidget* frame, report::ReportOutput* output = nullptr,
                   const reports::BranchLookup* branches = nullptr);

// Utilities > "Re-send Credit Life".
void Send_Credit_Life(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                      QWidget* frame);

}  // namespace tova::insurer::ui
