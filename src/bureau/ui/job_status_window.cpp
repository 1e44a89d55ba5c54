#include "bureau/ui/job_status_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "bureau/bureau_clock.h"
#include "bureau/job_status.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/bureau/simulator.h"
#include "store/error_report.h"
#include "store/remote_table.h"
#include "ui/report/qt_report_output.h"

namespace tova::bureau::ui {

namespace {

// A caption and one line of text, shown while the run waits on the bureau.
std::shared_ptr<void> openNotice(QWidget* parent, const std::string& caption, const std::string& text) {
    auto window = std::make_shared<QDialog>(parent);
    window->setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QString::fromStdString(text), window.get()));
    window->show();
    QApplication::processEvents();
    return window;
}

}  // namespace

void Comp_Job_Status(BureauContext& ctx) {
    auto& w = ctx.window;
    store::Status st;
    auto log = store::RemoteTable::open(w.session.CONNECT_STRING, rec::C5Resp::def(), st);
    if (!log) {
        store::reportFileError(w.prompter, rec::C5Resp::def().label, st);
        return;
    }
    auto gateway = openGateway(ctx.settings, sessionClock(w.session));
    const DriveMap drives = DriveMap::fromSettings(ctx.settings);
    BureauRun run{w.db, w.session, w.prompter, *gateway, drives,
                  ctx.settings.secret("Bureau", "PinKey").value_or(Secret{}).reveal()};
    ResponseContext response{w.db, *log, *w.session.stamps, w.session.today(), w.session.clock(),
                             w.session.BRANCH_ID, w.session.WORK_FOLDER};
    // Each posted job's received-data report goes to the preview.
    tova::ui::QtReportOutput screen(w.prompter, w.parent);
    response.receivedOutput = &screen;
    response.version = w.session.VERSION;
    response.printAllowed = w.session.PRINT_FLAG;
    QWidget* parent = w.parent;
    bureau::Comp_Job_Status(run, response, [parent](const std::string& caption, const std::string& text) {
        return openNotice(parent, caption, text);
    });
}

}  // namespace tova::bureau::ui
