/*
 * Runs the online enquiry behind a wait window and shows the result page inside the program. The
 * three entry points at the end all go through withEnquiry, which builds an OnlineEnquiry from the
 * workstation's settings and the window context and passes it to the step it was given. Within a
 * step, the enquiry calls the library through workerRunner, on a second thread, and shows pages
 * through PageViewer; both block their caller in a nested event loop until they are done.
 */
#include "bureau/ui/online_enquiry_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <thread>

#include "bureau/bureau_clock.h"
#include "bureau/workspace_enquiry.h"
#include "platform/bureau/simulator.h"

namespace tova::bureau::ui {

namespace {

// A page browser that never loads anything the page refers to (images, style sheets,
// frames): the page is the bureau's text and nothing else.
class PlainPageBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // The page's own text still shows, because it comes in through setHtml and not through a load.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

EnquiryWaitWindow::EnquiryWaitWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("CompuScan");
    setObjectName("EnquiryWait");
    // Takes the close button away; the empty reject() covers the other ways out, such as Escape,
    // so accept() is what ends the window.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Connecting to CompuScan. Please wait.....", this));
    setModal(true);
}

EnquiryRunner workerRunner(QWidget* parent) {
    // The call runs off the GUI thread so that the wait window keeps painting. `call` must
    // therefore not touch widgets.
    return [parent](const std::function<std::int32_t()>& call) {
        EnquiryWaitWindow wait(parent);
        std::int32_t result = 1;   // the waiting marker until the library answers
        std::thread worker([&] {
            result = call();
            // Queued, so accept() runs on the GUI thread. If the call finishes before exec() has
            // started, the event waits in the queue and ends the loop as soon as it runs.
            QMetaObject::invokeMethod(&wait, [&wait] { wait.accept(); }, Qt::QueuedConnection);
        });
        wait.exec();
        // The join comes before the result is read and before the locals the worker refers to go
        // away; destroying a thread that is still joinable would end the program.
        worker.join();
        return result;
    };
}

bool PageViewer::open(const std::filesystem::path& page) {
    QFile file(QString::fromStdString(page.string()));
    QString html;
    // A file that cannot be opened and one that is empty both leave html empty, and both lead to
    // the plain message below.
    if (file.open(QIODevice::ReadOnly)) html = QString::fromUtf8(file.readAll());
    QDialog window(parent_);
    window.setWindowTitle(QString::fromStdString(page.filename().string()));
    window.setObjectName("EnquiryPage");
    auto* browser = new PlainPageBrowser(&window);
    // A click on a link neither replaces the page nor starts another program.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    if (html.isEmpty())
        browser->setPlainText("The result page " + QString::fromStdString(page.string()) + " could not be read.");
    else
        browser->setHtml(html);
    auto* close = new QPushButton("&Close", &window);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser);
    layout->addLayout(buttons);
    window.resize(760, 560);
    // An unset hook is skipped; calling an empty std::function would throw.
    if (onShow) onShow(window, *browser);
    window.exec();
    return true;
}

namespace {

// Runs `step` with this workstation's bureau, drive letters and bureau key; the NLR page is
// shown in the program's viewer, and waited for.
template <class Step>
bool withEnquiry(store::Database& db, Session& session, Prompter& prompter, QWidget* parent,
                 const WorkstationSettings& settings, Step&& step) {
    auto gateway = openGateway(settings, sessionClock(session));
    const DriveMap drives = DriveMap::fromSettings(settings);
    PageViewer viewer(parent);
    OnlineEnquiry e{db,
                    session,
                    prompter,
                    *gateway,
                    viewer,
                    viewer,
                    drives,
                    settings.secret("Bureau", "PinKey").value_or(Secret{}).reveal(),
                    workerRunner(parent)};
    // `e` is built from locals of this function, so a step must finish with it before returning
    // and must not keep it.
    return step(e);
}

}  // namespace

workspace::ui::QuotationEnquiry quotationEnquiry(const WorkstationSettings& settings) {
    // The settings are captured by reference: they must outlive the returned function. The same
    // holds for nlrEnquiryAction.
    return [&settings](tova::ui::WindowContext& a, const rec::CLIENT& client) {
        return withEnquiry(a.db, a.session, a.prompter, a.parent, settings,
                           [&client](OnlineEnquiry& e) { return quotationNlrEnquiry(e, client); });
    };
}

workspace::ui::WorkspaceAction nlrEnquiryAction(const WorkstationSettings& settings) {
    return [&settings](tova::ui::WindowContext& a) {
        if (!a.client) return workspace::ui::After::Nothing;
        // Client and sale are copied first, so the enquiry keeps its own records whatever happens
        // to the context meanwhile. Without a sale a blank loan record is passed.
        const rec::CLIENT client = *a.client;
        const rec::LOANS sale = a.sale ? *a.sale : rec::LOANS{};
        const WorkspaceEnquiryEnd end = [&] {
            // withEnquiry can only return a bool, so the real outcome is carried out through this
            // variable and the bool is ignored.
            WorkspaceEnquiryEnd result = WorkspaceEnquiryEnd::Nothing;
            withEnquiry(a.db, a.session, a.prompter, a.parent, settings, [&](OnlineEnquiry& e) {
                result = workspaceNlrEnquiry(e, client, sale);
                return true;
            });
            return result;
        }();
        // Reset is the one outcome passed on to the workspace; every other end leaves it as it is.
        return end == WorkspaceEnquiryEnd::Reset ? workspace::ui::After::Reset : workspace::ui::After::Nothing;
    };
}

bool Online_NLR_Enquiry(core::ui::WindowContext& ctx, const rec::CLIENT& client, const WorkstationSettings& settings) {
    return withEnquiry(ctx.db, ctx.session, ctx.prompter, ctx.parent, settings,
                       [&client](OnlineEnquiry& e) { return nlrEnquiry(e, client); });
}

}  // namespace tova::bureau::ui
