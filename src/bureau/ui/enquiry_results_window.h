#pragma once
// "View Enquiry Results": the job list with "&View Enquiry Info", which shows the chosen
// job's result page in the web browser.

#include "bureau/ui/bureau_windows.h"
#include "platform/bureau/browser.h"

namespace tova::bureau::ui {

// `browser`: where the page is shown; none: the desktop's browser.
void Comp_View_Enq(WindowContext& ctx, BrowserLauncher* browser = nullptr);

}  // namespace tova::bureau::ui
