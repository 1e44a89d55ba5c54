#include "bureau/ui/bureau_windows.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "bureau/bureau_clock.h"
#include "platform/bureau/simulator.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/update_form.h"

namespace tova::bureau::ui {

namespace {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::UpdateForm;

OpenProgress processingFiles(QWidget* parent) {
    return [parent]() -> std::unique_ptr<Progress> {
        auto window = std::make_unique<tova::ui::ProgressWindow>(
            QStringLiteral("Processing Files"), QStringLiteral("Busy sending CompuScan data, please wait..."), false,
            parent);
        window->show();
        return window;
    };
}

// Runs `body` with the bureau behind the gateway and the log-in key of this workstation.
template <class F>
void withBureau(BureauContext& ctx, F&& body) {
    auto& w = ctx.window;
    auto gateway = openGateway(ctx.settings, sessionClock(w.session));
    const DriveMap drives = DriveMap::fromSettings(ctx.settings);
    BureauRun run{w.db, w.session, w.prompter, *gateway, drives,
                  ctx.settings.secret("Bureau", "PinKey").value_or(Secret{}).reveal()};
    tova::ui::QtReportOutput output(w.prompter, w.parent);
    body(run, output);
}

}  // namespace

void Comp_Send_Batch(BureauContext& ctx) {
    withBureau(ctx, [&](BureauRun& run, report::ReportOutput& output) {
        bureau::Comp_Send_Batch(run, processingFiles(ctx.window.parent), output);
    });
}

void Comp_Resend_Batch(BureauContext& ctx) {
    withBureau(ctx, [&](BureauRun& run, report::ReportOutput& output) {
        auto select = [&ctx]() {
            SelectJobWindow window(ctx.window, ctx.window.parent);
            return window.choose();
        };
        bureau::Comp_Resend_Batch(run, select, processingFiles(ctx.window.parent), output);
    });
}

Response CompJobID(core::ui::WindowContext& ctx, store::FileBase& jobs, Request request) {
    BrowseDef def;
    def.title = "Browse the Job ID file";
    def.columns = {{"JOB_ID", "Job ID", Qt::AlignRight},
                   {"DATE_SENT", "Date Sent", Qt::AlignLeft, "d06"},
                   {"DATE_REC", "Date Rec", Qt::AlignLeft, "d06"},
                   {"FILENAME", "File Name"},
                   {"PROCESSED", "Processed", Qt::AlignRight}};
    def.tabs = {{"By Job ID", "BY_JOBID", "Job ID"}};
    def.form = [&ctx](Request r, store::FileBase& row) { return UpdateC5JobID(ctx, row, r); };
    BrowseWindow list(jobs, std::move(def), request, ctx.parent);
    list.start();
    list.toLast();
    list.exec();
    return list.response();
}

Response UpdateC5JobID(core::ui::WindowContext& ctx, store::FileBase& job, Request request) {
    UpdateForm form(job, request, ctx.prompter, "Form C5JobID", ctx.parent);
    form.setHistory(ctx.history);
    form.refuse(Request::Insert);
    form.addEntry("Job ID", "JOB_ID");
    form.addDate("Date Sent", "DATE_SENT");
    form.addDate("Date Received", "DATE_REC");
    form.addCheck("Processed", "PROCESSED");
    return form.run();
}

SelectJobWindow::SelectJobWindow(core::ui::WindowContext& ctx, QWidget* parent) : tova::ui::Dialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("Select Job ID"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("Job ID"), this);
    entry_ = new QLineEdit(QStringLiteral("0"), this);
    entry_->setValidator(new QIntValidator(0, 9999999, entry_));
    entry_->setMaxLength(7);
    prompt->setBuddy(entry_);
    list_ = new QPushButton(QStringLiteral("..."), this);
    list_->setAutoDefault(false);
    row->addWidget(prompt);
    row->addWidget(entry_);
    row->addWidget(list_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    process_ = new QPushButton(QStringLiteral("&Process"), this);
    process_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(process_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(list_, &QPushButton::clicked, this, [this] {
        store::File<rec::C5JOBID> jobs(ctx_.db);
        if (CompJobID(ctx_, jobs, Request::Select) == Response::Completed)
            entry_->setText(QString::number(jobs.rec.JOB_ID));
    });
    connect(process_, &QPushButton::clicked, this, &SelectJobWindow::process);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    entry_->setFocus();
}

void SelectJobWindow::process() {
    const std::int32_t job = entry_->text().toInt();
    if (job == 0) {
        mayResend(ctx_.db, ctx_.prompter, 0);
        list_->setFocus();
        return;
    }
    if (mayResend(ctx_.db, ctx_.prompter, job)) chosen_ = job;
    accept();
}

std::optional<std::int32_t> SelectJobWindow::choose() {
    exec();
    return chosen_;
}

}  // namespace tova::bureau::ui
