// The Utilities menu's two schedule utilities, each behind its progress window.

#include <QLayout>

#include "accounts/schedule_rebuild.h"
#include "accounts/ui/schedule_windows.h"
#include "ui/progress_window.h"
#include "ui/wait_cursor.h"

namespace tova::accounts::ui {
namespace {

using tova::ui::Response;

}  // namespace

// The dialog edits EMP_DATE and CLIBRANCH in the session itself, so both get their starting values
// first: today and no branch. Cancelling ends the utility before the progress window or wait
// cursor appears, and the session keeps whatever the dialog left in those two fields.
void Recreate_Missing_Schedules(WindowContext& ctx) {
    auto& s = ctx.session;
    s.EMP_DATE = s.today();
    s.CLIBRANCH.clear();
    if (Get_Sch_Date(s, ctx.prompter, ctx.parent) != Response::Completed) return;
    // Declared ahead of the window and so destroyed after it: the wait cursor lasts until the
    // window has gone.
    tova::ui::WaitCursor wait;
    tova::ui::ProgressWindow window(QStringLiteral("Schedule Utility"), QStringLiteral("Updating Schedule, please wait ..."),
                                    false, ctx.parent);
    auto* client = new QLabel(&window);
    client->setObjectName(QStringLiteral("Client"));
    auto* created = new QLabel(QStringLiteral("No of Created Schedules: 0"), &window);
    created->setObjectName(QStringLiteral("No of Created Schedules"));
    window.layout()->addWidget(client);
    window.layout()->addWidget(created);
    window.show();
    MissingScheduleCounts counts;
    // The run has shown its failure; the window closes whatever its result.
    (void)recreateMissingSchedules(
        ctx.db, s, ctx.prompter, window,
        [&](const rec::LOANS& loan, const MissingScheduleCounts& c) {
            // The record count reaches this window only through the run's reports, so the total is
            // set again with each one.
            window.setTotal(c.records);
            client->setText(
                QStringLiteral("Client: %1 %2").arg(QString::fromStdString(loan.CLIENT_ID.str())).arg(loan.LOAN_NO));
            created->setText(QStringLiteral("No of Created Schedules: %1").arg(c.created));
        },
        counts);
}

// The window stays hidden until the rebuild reports its first phase. Each report brings its own
// row count, so the total is reset along with the phase text; show() does nothing more once the
// window is visible.
void Recreate_Schedule_File(WindowContext& ctx) {
    tova::ui::WaitCursor wait;
    tova::ui::ProgressWindow window(QStringLiteral("Schedule Utility"), QStringLiteral("Processing, please wait ..."),
                                    false, ctx.parent);
    auto* phase = new QLabel(&window);
    phase->setObjectName(QStringLiteral("Phase"));
    window.layout()->addWidget(phase);
    ScheduleRebuildCounts counts;
    // The rebuild has shown its failure; the window closes whatever its result.
    (void)Recreate_Schedule_File(
        ctx.db, ctx.prompter, window,
        [&](RebuildPhase p, std::int64_t rows) {
            window.setTotal(rows);
            phase->setText(QString::fromUtf8(rebuildPhaseText(p)));
            window.show();
        },
        counts);
}

}  // namespace tova::accounts::ui
