/*
 * Gathers what a job status run needs, which is the remote response log, the gateway, the drive
 * map, the report output and the session's values, and then hands control to
 * bureau::Comp_Job_Status. The run gets its windows as callbacks, so this file supplies the
 * display and the called procedure decides when each one appears. Later objects are built from
 * earlier ones, so the order of the declarations is also the order of their lifetimes.
 */
#include "bureau/ui/job_status_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "accounts/payment_bureau.h"
#include "bureau/bureau_clock.h"
#include "bureau/job_status.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/bureau/simulator.h"
#include "store/error_report.h"
#include "store/remote_table.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::bureau::ui {

namespace {

// A caption and one line of text, shown while the run waits on the bureau.
std::shared_ptr<void> openNotice(QWidget* parent, const std::string& caption, const std::string& text) {
    // The handle is typed void, yet shared_ptr keeps the QDialog deleter: the notice disappears
    // when the caller drops the last copy.
    auto window = std::make_shared<QDialog>(parent);
    window->setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QString::fromStdString(text), window.get()));
    window->show();
    // The notice has no event loop of its own, so pending events are handled here to get it
    // painted before the run goes on.
    QApplication::processEvents();
    return window;
}

// "File clean up": the job, the file being cleaned and the rows read, while the display lives.
std::function<void(std::int32_t, const std::string&, std::int64_t)> cleanupDisplay(QWidget* parent) {
    // The returned function holds this pointer, so the window lives as long as any copy of that
    // function. The three labels are its children, which keeps their raw pointers valid for the
    // same time.
    auto window = std::make_shared<QDialog>(parent);
    window->setWindowTitle(QStringLiteral("File clean up"));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("Cleaning NLR files, please wait ..."), window.get()));
    auto* job = new QLabel(QStringLiteral("Job ID No"), window.get());
    auto* file = new QLabel(window.get());
    auto* rows = new QLabel(window.get());
    layout->addWidget(job);
    layout->addWidget(file);
    layout->addWidget(rows);
    window->show();
    QApplication::processEvents();
    return [window, job, file, rows](std::int32_t number, const std::string& name, std::int64_t count) {
        job->setText(QStringLiteral("Job ID No %1").arg(number));
        file->setText(QString::fromStdString(name));
        rows->setText(QString::number(count));
        // Lets the new counts appear while the clean-up keeps the thread busy.
        QApplication::processEvents();
    };
}

}  // namespace

void Comp_Job_Status(WindowContext& ctx) {
    auto& w = ctx;
    store::Status st;
    // Opened before anything else is built: without the log the run ends here, with the error told
    // and no gateway opened.
    auto log = store::RemoteTable::open(w.session.CONNECT_STRING, rec::C5Resp::def(), st);
    if (!log) {
        store::reportFileError(w.prompter, rec::C5Resp::def().label, st);
        return;
    }
    auto gateway = openGateway(*ctx.settings, sessionClock(w.session));
    const DriveMap drives = DriveMap::fromSettings(*ctx.settings);
    BureauRun run{w.db, w.session, w.prompter, *gateway, drives,
                  ctx.settings->secret("Bureau", "PinKey").value_or(Secret{}).reveal()};
    QWidget* parent = w.parent;
    tova::ui::QtReportOutput output(w.prompter, parent);
    const WrittenOffOf writtenOffOf = accounts::writtenOffForBureauOn(w.db);
    // Designated initialisers must follow the order in which the struct declares its members, so a
    // new member has to be added at the matching place.
    ResponseContext response{.db = w.db,
                             .log = *log,
                             .stamps = *w.session.stamps,
                             .today = w.session.today(),
                             .now = w.session.clock(),
                             .branchId = w.session.BRANCH_ID,
                             .writtenOffOf = writtenOffOf,
                             .workingFolder = w.session.WORK_FOLDER,
                             // Each posted job's received-data report goes to the preview as well.
                             .receivedOutput = &output,
                             .version = w.session.VERSION,
                             .printAllowed = w.session.PRINT_FLAG};
    // Both windows are passed as factories: nothing is shown until the steps call for it, and
    // whoever receives the result owns the window.
    BureauSteps steps(
        run, response, output,
        [parent]() -> std::unique_ptr<Progress> {
            auto window = std::make_unique<tova::ui::ProgressWindow>(
                QStringLiteral("Loan Closure Utility"), QStringLiteral("Processing NLR Info, please wait ..."), false,
                parent);
            window->show();
            return window;
        },
        [parent] { return cleanupDisplay(parent); });
    // The qualified name reaches the procedure of the enclosing namespace, which has the same name
    // as this one.
    bureau::Comp_Job_Status(run, steps, [parent](const std::string& caption, const std::string& text) {
        return openNotice(parent, caption, text);
    });
}

}  // namespace tova::bureau::ui
