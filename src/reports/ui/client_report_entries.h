#pragma once
// The menu entries of the lay-bye report, the client list and the ABC list: each asks what
// it needs, runs its report under "Generating Report" (with a Cancel: a stopped run offers
// nothing for printing) and shows the pages in the preview.

#include "reports/ui/debtors_report_entries.h"

namespace tova::reports::ui {

// Reports > LayByes: a period and a branch, asked again until a branch is given.
void Print_LayByes(WindowContext& ctx);
// Reports > Client List: every client, and ClientList.CSV in the working folder.
void Print_Client_List(WindowContext& ctx);
// Reports > ABC List and Branch Reports > ABC List: the debtors book as at a date.
void Print_ABC_List(WindowContext& ctx);

}  // namespace tova::reports::ui
