/*
 * Connects the insurer returns and reports to the desktop: each procedure puts its questions, runs
 * the work under a progress window, then has failures told and pages shown. Choices travel through
 * the Session, where the dialogs leave the period and CANCELLED for the code that follows. The
 * sending procedures fill a SendContext and leave the messages to the sender, while the printing
 * ones test the outcome themselves. Their optional `output` takes the place of the screen preview.
 */
#include "insurer/ui/insurer_procedures.h"

#include "core/config_row.h"
#include "insurer/insurer_send.h"
#include "insurer/funeral_returns.h"
#include "insurer/insurance_information.h"
#include "insurer/unity_on_demand.h"
#include "reports/book_reading.h"
#include "store/error_report.h"
#include "insurer/monthly_fees.h"
#include "insurer/unity_policies_report.h"
#include "ui/report/qt_report_output.h"
#include "insurer/ui/upload_settings_window.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"
#include "ui/wait_cursor.h"

namespace tova::insurer::ui {

namespace {

// Shows the window from the first step of the work on (after the questions are answered).
struct ShowOnFirstStep : Progress {
    // Held by reference, so the window has to be declared before this object and outlive it.
    tova::ui::ProgressWindow& window;
    explicit ShowOnFirstStep(tova::ui::ProgressWindow& w) : window(w) {}
    void step(int percent, std::int64_t records) override {
        if (!window.isVisible()) window.show();
        window.step(percent, records);
    }
    // Writing a return cannot be stopped from here; cancelling belongs to the window opened for
    // the upload.
    bool cancelled() override { return false; }
};

void sendFuneral(void (*send)(SendContext&), store::Database& db, Session& session, Prompter& prompter,
                 const WorkstationSettings& settings, QWidget* frame) {
    // The caller's settings are const, but the editor has to store what is entered, so a second
    // object is opened on the same folder.
    WorkstationSettings writable(settings.folder());
    CurlInsurerUploader uploader;
    QtUploadSettingsEditor editor(prompter, frame);
    tova::ui::ProgressWindow window(QStringLiteral("Generating Spreadsheet"),
                                    QStringLiteral("Generating Spreadsheet, please wait ..."), false, frame);
    ShowOnFirstStep shown(window);
    // The values follow the member order of SendContext, up to `sending`. The context refers to
    // these locals, which therefore have to live until send returns.
    SendContext ctx{db, session, prompter, writable, uploader, editor, shown,
                    [frame](const std::string& file) { return sendingWindow(file, frame); }};
    // The dialog's answer is read from the session; false makes the sender stop before anything is
    // written.
    ctx.askPeriod = [&] {
        reports::Get_Date_Range(session, prompter, frame);
        return session.CANCELLED != kCancelled;
    };
    ctx.printPolicies = [&](const FuneralOutcome& out) {
        tova::ui::QtReportOutput output(prompter, frame, &settings);
        output.preview(unityPoliciesReport(out), true);
    };
    send(ctx);
}

// A return whose reading failed: what failed, and that its file was not written (the writer
// leaves none).
std::string unreadTransactionsText(const ReturnOutcome& out) {
    return "The transactions could not be read (" + out.status.text + ").|The file " + out.file.filename().string() +
           " was not written.";
}

}  // namespace

void Send_Unity_Underwriter(store::Database& db, Session& session, Prompter& prompter,
                            const WorkstationSettings& settings, QWidget* frame) {
    // The insurer:: prefix picks the sender that takes a SendContext; the plain name would find
    // this function instead.
    sendFuneral(&insurer::Send_Unity_Underwriter, db, session, prompter, settings, frame);
}

void Send_Unity_Policies(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                         QWidget* frame) {
    sendFuneral(&insurer::Send_Unity_Policies, db, session, prompter, settings, frame);
}

void Print_Monthly_Fees(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                        QWidget* frame, report::ReportOutput* output) {
    // Read once, so the preset period and the report's run date agree even when the dialog stays
    // open past midnight.
    const DayNumber today = session.today();
    // Goes back to the first of the month: on the 17th this is today - 17 + 1, sixteen days
    // earlier; on the 1st it is today.
    session.START_DATE = today - static_cast<DayNumber>(dayOf(today)) + 1;
    session.END_DATE = today;
    reports::Get_Date_Range(session, prompter, frame);
    if (session.CANCELLED == kCancelled) return;
    const Period period{session.START_DATE, session.END_DATE};
    const DayNumber runDate = today;
    const std::int32_t runClock = session.clock();
    prompter.ask({"VERY IMPORTANT",
                  "The Monthly Fee file is being prepared. Name of file = " +
                      monthlyFeeFile({}, session.BRANCH_ID).filename().string(),
                  Icon::Question,
                  {"&OK"},
                  1});
    // Declared outside the block to survive it, while the progress window is gone before any
    // message or preview opens.
    MonthlyFees fees;
    {
        tova::ui::ProgressWindow window(QStringLiteral("Generating Report"),
                                        QStringLiteral("Printing Monthly Fee, please wait ..."), true, frame);
        window.show();
        fees = writeMonthlyFees(db, session.WORK_FOLDER, session.BRANCH_ID, period, runDate, runClock, window);
    }
    // Tested first, because a stopped run comes back with no error set and with empty pages, which
    // would otherwise be previewed.
    if (fees.cancelled) return;
    if (!fees.status) {
        prompter.inform("Monthly Fee", unreadTransactionsText(fees), Icon::Stop);
        return;
    }
    // No return after this message: the pages are complete even though the file failed.
    if (!fees.fileError.empty()) prompter.inform("File Error", fees.fileError, Icon::Question);
    tova::ui::QtReportOutput screen(prompter, frame, &settings);
    (output ? *output : screen).preview(fees.pages, true);
}

void Print_Unity_OnDemand(store::Database& db, Session& session, Prompter& prompter,
                          const WorkstationSettings& settings, QWidget* frame, report::ReportOutput* output) {
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        (void)store::reportFileError(prompter, rec::CONFIG::def().label, st);
        return;
    }
    const std::string branchId = config.BRANCH_ID.str();
    // The name is spelled out here, ahead of the run, and not taken from out.file; a change to the
    // writer's naming has to be repeated here.
    prompter.ask({"VERY IMPORTANT", "The UnitySure file is being prepared. Name of file = Unity" + branchId + ".csv",
                  Icon::Question, {"&OK"}, 1});
    const Period preset = onDemandPeriod(session.today());
    session.START_DATE = preset.start;
    session.END_DATE = preset.end;
    reports::Get_Date_Range(session, prompter, frame);
    if (session.CANCELLED == kCancelled) return;
    const Period period{session.START_DATE, session.END_DATE};
    OnDemandOutcome out;
    {
        tova::ui::ProgressWindow window(QStringLiteral("Generating Spreadsheet"),
                                        QStringLiteral("Generating Spreadsheet, please wait ..."), false, frame);
        window.show();
        tova::ui::WaitCursor wait;
        out = writeUnityOnDemand(db, session.WORK_FOLDER, branchId, period, window);
    }
    if (!out.status) {
        prompter.inform("UnitySure", unreadTransactionsText(out), Icon::Stop);
        return;
    }
    if (!out.fileError.empty()) prompter.inform("File Error", out.fileError, Icon::Question);
    tova::ui::QtReportOutput screen(prompter, frame, &settings);
    (output ? *output : screen).preview(out.pages, session.PRINT_FLAG);
}

void Print_FSB_NCR(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                   QWidget* frame, report::ReportOutput* output, const reports::BranchLookup* branches) {
    const DayNumber today = session.today();
    session.START_DATE = dayNumber(yearOf(today), monthOf(today), 1);
    session.END_DATE = today;
    // Blank stands for every branch, so that is the preset unless the dialog picks one.
    session.BRANCH.clear();
    // A cancel left in the session by an earlier dialog must not end this run.
    session.CANCELLED = kNotCancelled;
    reports::Get_Date_Range_Branch(session, prompter, frame, branches);
    if (session.CANCELLED == kCancelled) return;
    tova::ui::QtReportOutput screen(prompter, frame, &settings);
    // Chosen before the run, since the callback below previews each branch as soon as it is
    // complete, with the progress window still open.
    report::ReportOutput& pages = output ? *output : screen;
    InsuranceInformationRun run;
    {
        tova::ui::ProgressWindow window(QStringLiteral("Generating Report"),
                                        QStringLiteral("Printing FSB / NCR, please wait ..."), true, frame);
        window.show();
        run = runInsuranceInformation(db, session, window, [&](report::PageSet&& set, const BranchCover&) {
            pages.preview(set, session.PRINT_FLAG);
        });
    }
    // The two messages do not exclude each other: corrections may have failed before the reading
    // did. A cancelled run passes here too, so its failed corrections are still told.
    if (!run.readError.empty())
        prompter.inform("FSB / NCR", "The data files could not be read (" + run.readError + ").", Icon::Stop);
    if (!run.failures.empty()) {
        std::string text = std::to_string(run.failures.size()) + " correction(s) could not be saved:";
        for (const auto& f : run.failures) text += "|" + f;
        prompter.inform("FSB / NCR", text);
    }
}

void Send_Credit_Life(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                      QWidget* frame) {
    WorkstationSettings writable(settings.folder());
    CurlInsurerUploader uploader;
    QtUploadSettingsEditor editor(prompter, frame);
    tova::ui::ProgressWindow progress(QStringLiteral("Generating Credit Life"),
                                      QStringLiteral("Collecting Insurance, please wait ..."), false, frame);
    ShowOnFirstStep shown(progress);
    // askPeriod and printPolicies stay unset, as the credit-life sender uses neither.
    SendContext ctx{db, session, prompter, writable, uploader, editor, shown,
                    [frame](const std::string& file) { return sendingWindow(file, frame); }};
    insurer::Send_Credit_Life(ctx);
}

}  // namespace tova::insurer::ui
