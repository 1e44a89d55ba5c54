// The online NLR enquiry as client invoicing's Issue Loan makes it, with the bureau, the
// browser and the drive letters of this workstation.

#include <QApplication>
#include <QLabel>

#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "origination/nlr_enquiry.h"
#include "origination/ui/invoice_windows.h"
#include "platform/bureau/simulator.h"
#include "platform/drive_map.h"
#include "platform/ui/desktop_browser.h"

namespace tova::origination::ui {

bool Online_NLR_Enquiry(WindowContext& ctx, const rec::CLIENT& client, WorkstationSettings& settings) {
    auto gateway = bureau::openGateway(settings, bureau::sessionClock(ctx.session));
    bureau::DesktopBrowser browser;
    const DriveMap drives = DriveMap::fromSettings(settings);
    auto key = bureau::bureauPinKey(settings);
    QLabel wait("Connecting to CompuScan. Please wait.....", ctx.parent, Qt::Dialog);
    wait.setWindowTitle("CompuScan");
    wait.setMargin(20);
    NlrEnquiryServices services{*gateway, browser, drives, key ? key->reveal() : std::string(),
                                [&wait](bool busy) {
                                    wait.setVisible(busy);
                                    if (busy) QApplication::processEvents();
                                }};
    return onlineNlrEnquiry(ctx.db, ctx.session, ctx.prompter, client, services);
}

}  // namespace tova::origination::ui
