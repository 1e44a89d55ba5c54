/*
 * Connects the bureau's menu procedures and workspace buttons to the code that does the work.
 * Sending and re-sending share one set-up that builds the gateway, drives, key and report output,
 * then runs the procedure with them. The list windows open their row's form through a callback and
 * pass the chosen or highlighted row on, either in the file's buffer or in the session. A failed
 * store call in the registration, marking or batch confirmation is shown to the user through the
 * prompter.
 */
#include "bureau/ui/bureau_windows.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <cstring>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "bureau/bureau_clock.h"
#include "bureau/client_registration.h"
#include "bureau/enquiry_batch.h"
#include "bureau/ui/enquiry_form.h"
#include "bureau/ui/online_enquiry_window.h"
#include "workspace/ui/workspace_actions.h"
#include "store/error_report.h"
#include "platform/bureau/simulator.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "ui/number_entry.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/update_form.h"

namespace tova::bureau::ui {

namespace {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::UpdateForm;

// Returns a function rather than a window, so nothing appears until the sending code calls it. The
// parent is captured by value because the function is used after this call has returned.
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
void withBureau(WindowContext& ctx, F&& body) {
    // The gateway, drives and output are locals here, so the body must be done with them when it
    // returns. The two callers do their whole send inside it.
    auto& w = ctx;
    auto gateway = openGateway(*ctx.settings, sessionClock(w.session));
    const DriveMap drives = DriveMap::fromSettings(*ctx.settings);
    BureauRun run{w.db, w.session, w.prompter, *gateway, drives,
                  ctx.settings->secret("Bureau", "PinKey").value_or(Secret{}).reveal()};
    tova::ui::QtReportOutput output(w.prompter, w.parent);
    body(run, output);
}

}  // namespace

void Comp_Send_Batch(WindowContext& ctx) {
    withBureau(ctx, [&](BureauRun& run, report::ReportOutput& output) {
        bureau::Comp_Send_Batch(run, processingFiles(ctx.parent), output);
    });
}

void Comp_Resend_Batch(WindowContext& ctx) {
    withBureau(ctx, [&](BureauRun& run, report::ReportOutput& output) {
        // Called by the re-send when it needs a job number; each call shows a fresh window, and an
        // empty result means no job was chosen.
        auto select = [&ctx]() {
            SelectJobWindow window(ctx, ctx.parent);
            return window.choose();
        };
        bureau::Comp_Resend_Batch(run, select, processingFiles(ctx.parent), output);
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
    // When the list cannot start, its response is returned without showing the window.
    if (!list.start()) return list.response();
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

namespace {

// Puts `buttons` into the list's button row, before "&Close".
void addListButtons(BrowseWindow& list, std::initializer_list<QPushButton*> buttons) {
    auto* outer = list.layout();
    for (int i = 0; i < outer->count(); ++i) {
        auto* row = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout());
        // The button row is recognised by holding the close button; other items of the outer
        // layout are passed over.
        if (!row || row->indexOf(list.closeButton()) < 0) continue;
        for (auto* b : buttons) {
            // Keeps Enter in the dialog from pressing these buttons.
            b->setAutoDefault(false);
            // The close button's index is looked up anew for each button, as every insertion moves
            // it one to the right. Mark and Process thus end up in the order Mark, Process, Close.
            row->insertWidget(row->indexOf(list.closeButton()), b);
        }
        return;
    }
}

}  // namespace

tova::ui::ProcedureRows bureauActions(const WorkstationSettings& settings) {
    using tova::ui::Reach;
    return {{Reach::Workspace, "?NLRENQ", core::Right::none(), nlrEnquiryAction(settings)},
            {Reach::Workspace, "?REG_CLIENT", core::Right::none(), [](tova::ui::WindowContext& a) {
        // With no client highlighted, the session's current client is the one registered.
        if (a.client) a.session.CLIENT_ID = a.client->CLIENT_ID.str();   // the highlighted client
        std::string failed;
        if (auto st = registerClient(a.db, a.session, a.session.CLIENT_ID, failed); !st)
            store::reportFileError(a.prompter, failed, st);
        return tova::ui::After::Nothing;
    }}};
}

void Comp_Confirm(core::ui::WindowContext& ctx) {
    store::File<rec::C5BATCH> batch(ctx.db);
    BrowseDef def;
    def.title = "Browse the Batch file to be Processed";
    def.columns = {{"CLIENT_ID", "Client ID"},
                   {"SURNAME", "Surname"},
                   {"FORENAME1", "First Name"},
                   {"LOAN_NO", "Loan No", Qt::AlignRight},
                   {"EXPIRY_DATE", "Expiry Date", Qt::AlignLeft, "d06"},
                   {"TOBPROC", "Cancel", Qt::AlignRight},
                   {"TRANS_SUB_TYPE", "Trans Sub Type"}};
    def.tabs = {{"By Client", "BY_CLIENT", "Client ID"}};
    def.form = [&ctx](Request r, store::FileBase& row) { return UpdateC5Batch(ctx, row, r); };
    BrowseWindow list(batch, std::move(def), Request::None, ctx.parent);
    auto* mark = new QPushButton(QStringLiteral("&Mark"), &list);
    auto* process = new QPushButton(QStringLiteral("&Process"), &list);
    addListButtons(list, {mark, process});
    // Re-reads the rows before telling the model, so that the view is redrawn from the new ones.
    // Both buttons use it, since each may change rows behind the list.
    auto refresh = [&list] {
        (void)list.rows().refresh();
        list.model().windowChanged();
    };
    QObject::connect(mark, &QPushButton::clicked, &list, [&ctx, &list, refresh] {
        const auto* row = list.current();
        if (!row) return;
        rec::C5BATCH current;
        // Copies the raw record bytes into a typed row, which relies on the list's record having
        // the layout of C5BATCH. The copy also keeps the values independent of the list.
        std::memcpy(static_cast<void*>(&current), row->record.data(), sizeof current);
        // Client, loan number and loan type together identify the loan to mark. They stay in the
        // session afterwards as its current values.
        ctx.session.CLIENT_ID = current.CLIENT_ID.str();
        ctx.session.LOAN_NO = current.LOAN_NO;
        ctx.session.LOAN_TYPE = current.LOAN_TYPE.str();
        if (auto st = markClientLoan(ctx.db, ctx.session.CLIENT_ID, ctx.session.LOAN_NO, ctx.session.LOAN_TYPE); !st)
            store::reportFileError(ctx.prompter, rec::C5BATCH::def().label, st);
        refresh();
    });
    QObject::connect(process, &QPushButton::clicked, &list, [&ctx, refresh] {
        // Only answer 1, "&Yes", goes on; any other leaves the batch untouched.
        if (ctx.prompter.ask({"NLR Enquiry Batch Process",
                              "You are about to prepare a NLR Enquiry Batch file. Do you wish to proceed?",
                              Icon::Exclamation, {"&Yes", "&No"}, 2}) != 1)
            return;
        std::string failed;
        if (auto st = confirmEnquiryBatch(ctx.db, ctx.session.today(), ctx.session.clock(), failed); !st)
            store::reportFileError(ctx.prompter, failed, st);
        else
            ctx.prompter.inform("Batch Confirmation", "Batch Process completed.", Icon::Information);
        // Runs after a failure as well, so the list shows what the file now holds.
        refresh();
    });
    list.run();
}

Response UpdateC5Batch(core::ui::WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Form C5Batch", ctx.parent);
    form.setHistory(ctx.history);
    form.refuse(Request::Insert);
    addEnquiryTabs(form, EnquiryRow::Batch);
    return form.run();
}

SelectJobWindow::SelectJobWindow(core::ui::WindowContext& ctx, QWidget* parent) : tova::ui::Dialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("Select Job ID"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("Job ID"), this);
    entry_ = new QLineEdit(QStringLiteral("0"), this);
    // Seven characters hold at most 9999999, which fits the 32-bit job number that process() casts
    // to.
    entry_->setMaxLength(7);
    prompt->setBuddy(entry_);
    list_ = new QPushButton(QStringLiteral("..."), this);
    // Leaves Enter to "&Process", the default button.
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
        // The list leaves the chosen row in the buffer of `jobs`, so the number is read from
        // there, and only when a row was really chosen. Otherwise the entry keeps its text.
        if (CompJobID(ctx_, jobs, Request::Select) == Response::Completed)
            entry_->setText(QString::number(jobs.rec.JOB_ID));
    });
    connect(process_, &QPushButton::clicked, this, &SelectJobWindow::process);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    entry_->setFocus();
}

void SelectJobWindow::process() {
    auto typed = tova::ui::typedNumber(entry_, "n_7", "Job ID", ctx_.prompter);
    // Without a usable number the window stays open for another try.
    if (!typed) return;
    const auto job = static_cast<std::int32_t>(*typed);
    // Zero is the entry's starting value and stands for no job. The window stays open with the
    // focus on the list button, so the user can pick one.
    if (job == 0) {
        mayResend(ctx_.db, ctx_.prompter, 0);
        list_->setFocus();
        return;
    }
    // The window closes whatever the answer; a job that may not be re-sent just leaves chosen_
    // empty, which the caller sees as a cancel.
    if (mayResend(ctx_.db, ctx_.prompter, job)) chosen_ = job;
    accept();
}

std::optional<std::int32_t> SelectJobWindow::choose() {
    // The dialog's own result is not needed, because chosen_ is set only by process() and stays
    // empty on cancel.
    exec();
    return chosen_;
}

}  // namespace tova::bureau::ui
