#pragma once
// The windows around the online enquiry: the wait window under which the library call runs
// on a worker thread, the in-program viewer of a result page (no scripts, nothing fetched
// from elsewhere; closing it ends the wait), and Issue Quotation's NLR enquiry step as the
// client workspace calls it.

#include <QDialog>
#include <functional>

#include "bureau/online_enquiry.h"
#include "platform/workstation_settings.h"
#include "core/ui/maintenance_windows.h"
#include "workspace/ui/selling_actions.h"

class QTextBrowser;

namespace tova::bureau::ui {

// "CompuScan": "Connecting to CompuScan. Please wait....." while the call runs; the user
// cannot close it.
class EnquiryWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit EnquiryWaitWindow(QWidget* parent = nullptr);
    void reject() override {}
};

// Runs the call on a worker thread while the wait window stands.
EnquiryRunner workerRunner(QWidget* parent);

// A result page shown in a modal window of the program; open() returns when it is closed.
class PageViewer : public BrowserLauncher {
public:
    explicit PageViewer(QWidget* parent) : parent_(parent) {}
    bool open(const std::filesystem::path& page) override;
    // Runs with each viewer window before it is shown (tests close it from here).
    std::function<void(QDialog&, QTextBrowser&)> onShow;

private:
    QWidget* parent_;
};

// The workspace's "&NLR Enqiry" (workspaceNlrEnquiry) for the highlighted client and sale,
// with this workstation's bureau; nothing without a highlighted client.
workspace::ui::WorkspaceAction nlrEnquiryAction(const WorkstationSettings& settings);

// Issue Quotation's enquiry step for the workspace, with this workstation's bureau.
workspace::ui::QuotationEnquiry quotationEnquiry(const WorkstationSettings& settings);

// The NLR enquiry once the user has asked for one (nlrEnquiry), with this workstation's
// bureau: the step client invoicing's Issue Loan takes.
bool Online_NLR_Enquiry(core::ui::WindowContext& ctx, const rec::CLIENT& client, const WorkstationSettings& settings);

}  // namespace tova::bureau::ui
