#include "insurer/ui/insurer_procedures.h"

#include <QApplication>
#include <QCursor>

#include "insurer/insurer_send.h"
#include "insurer/funeral_returns.h"
#include "insurer/monthly_fees.h"
#include "insurer/unity_policies_report.h"
#include "ui/report/qt_report_output.h"
#include "insurer/ui/upload_settings_window.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"

namespace tova::insurer::ui {

namespace {

// Shows the window from the first step of the work on (after the questions are answered).
struct ShowOnFirstStep : Progress {
    tova::ui::ProgressWindow& window;
    explicit ShowOnFirstStep(tova::ui::ProgressWindow& w) : window(w) {}
    void step(int percent, std::int64_t records) override {
        if (!window.isVisible()) window.show();
        window.step(percent, records);
    }
    bool cancelled() override { return false; }
};

void sendFuneral(void (*send)(SendContext&), store::Database& db, Session& session, Prompter& prompter,
                 const WorkstationSettings& settings, QWidget* frame) {
    WorkstationSettings writable(settings.folder());
    CurlInsurerUploader uploader;
    QtUploadSettingsEditor editor(prompter, frame);
    tova::ui::ProgressWindow window(QStringLiteral("Generating Spreadsheet"),
                                    QStringLiteral("Generating Spreadsheet, please wait ..."), false, frame);
    ShowOnFirstStep shown(window);
    SendContext ctx{db, session, prompter, writable, uploader, editor, shown,
                    [frame](const std::string& file) { return sendingWindow(file, frame); }};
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

}  // namespace

void Send_Unity_Underwriter(store::Database& db, Session& session, Prompter& prompter,
                            const WorkstationSettings& settings, QWidget* frame) {
    sendFuneral(&insurer::Send_Unity_Underwriter, db, session, prompter, settings, frame);
}

void Send_Unity_Policies(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                         QWidget* frame) {
    sendFuneral(&insurer::Send_Unity_Policies, db, session, prompter, settings, frame);
}

void Print_Monthly_Fees(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                        QWidget* frame) {
    const DayNumber today = session.today();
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
    MonthlyFees fees;
    {
        tova::ui::ProgressWindow window(QStringLiteral("Generating Report"),
                                        QStringLiteral("Printing Monthly Fee, please wait ..."), false, frame);
        window.show();
        fees = writeMonthlyFees(db, session.WORK_FOLDER, session.BRANCH_ID, period, window);
    }
    if (!fees.status) {
        prompter.inform("Monthly Fee", "The transactions could not be read (" + fees.status.text + ").", Icon::Stop);
        return;
    }
    if (!fees.fileError.empty()) prompter.inform("File Error", fees.fileError, Icon::Question);
    tova::ui::QtReportOutput output(prompter, frame, &settings);
    output.preview(monthlyFeeReport(fees, period, runDate, runClock), true);
}

void Send_Credit_Life(store::Database& db, Session& session, Prompter& prompter, const WorkstationSettings& settings,
                      QWidget* frame) {
    WorkstationSettings writable(settings.folder());
    CurlInsurerUploader uploader;
    QtUploadSettingsEditor editor(prompter, frame);
    tova::ui::ProgressWindow progress(QStringLiteral("Generating Credit Life"),
                                      QStringLiteral("Collecting Insurance, please wait ..."), false, frame);
    ShowOnFirstStep shown(progress);
    SendContext ctx{db, session, prompter, writable, uploader, editor, shown,
                    [frame](const std::string& file) { return sendingWindow(file, frame); }};
    insurer::Send_Credit_Life(ctx);
}

}  // namespace tova::insurer::ui
