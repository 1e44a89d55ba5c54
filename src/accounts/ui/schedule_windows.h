#pragma once
// The schedule windows: the schedule list of a loan (Browse_SchedMan) with its line form
// (Update_Sched_Man), the two schedule prints, the minimum-loan-date dialog (Get_Sch_Date)
// and the two schedule utilities of the Utilities menu. The decisions and writes are in
// accounts/schedule_maintenance.h, schedule_prints.h and schedule_rebuild.h.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>

#include "accounts/schedule_maintenance.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "reports/selection.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/ranged_list.h"
#include "ui/request.h"
#include "ui/window_fit.h"
#include "workspace/ui/workspace_actions.h"
#include "ui/window_context.h"

namespace tova::accounts::ui {

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

// "Browse the Schedule File": the lines of `loan` (the workspace's selected sale; the session
// holds its client, number and type) with their totals.
class ScheduleList : public tova::ui::Dialog {
    Q_OBJECT
public:
    ScheduleList(WindowContext& ctx, const rec::LOANS& loan);

    tova::ui::RangedList* list() const { return list_; }
    // "Amt to Pay", "Received" and "Int Amt" totals as shown.
    QString totalsText() const;
    QPushButton* printButton() const { return print_; }
    QPushButton* closeButton() const { return close_; }
    // Whether the list shows row `row` on the pink Saturday background.
    bool pinkRow(int row) const;
    // Reads the lines and the totals again.
    void refill();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTotals();
    tova::ui::Response lineForm(tova::ui::Request request, store::FileBase& row);
    void printSchedule();

    WindowContext& ctx_;
    rec::LOANS loan_;
    store::File<rec::SCHEDULE> lines_;
    tova::ui::RangedList* list_ = nullptr;
    QLabel* amount_ = nullptr;
    QLabel* received_ = nullptr;
    QLabel* interest_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
};

void Browse_SchedMan(WindowContext& ctx, const rec::LOANS& loan);

// "Schedule File": the line in `line` (read, for change and delete) under `request`.
tova::ui::Response Update_Sched_Man(WindowContext& ctx, store::File<rec::SCHEDULE>& line,
                                    tova::ui::Request request);

// "Minimum Loan Date": the session's EMP_DATE and CLIBRANCH edited in place.
class SchDateDialog : public tova::ui::Dialog {
    Q_OBJECT
public:
    SchDateDialog(Session& session, Prompter& prompter, const reports::BranchLookup& branches,
                  QWidget* parent = nullptr);

    // The calendar pop-up; tests replace it.
    std::function<std::optional<DayNumber>(const QString& title, DayNumber current)> pickDate;

    QLineEdit* dateField() const { return date_; }
    QLineEdit* branchField() const { return branch_; }
    QToolButton* calendarButton() const { return calendar_; }
    QToolButton* branchButton() const { return lookup_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    bool storeDate();
    void storeBranch();
    void branchLeft();
    void onOk();

    Session& session_;
    Prompter& prompter_;
    const reports::BranchLookup& branches_;
    QLineEdit* date_;
    QLineEdit* branch_;
    QToolButton* calendar_;
    QToolButton* lookup_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool inLookup_ = false;
};

tova::ui::Response Get_Sch_Date(Session& session, Prompter& prompter, QWidget* parent = nullptr,
                                const reports::BranchLookup* branches = nullptr);

// The two schedule prints of the session's loan, through the preview.
void Print_Schedule(WindowContext& ctx);
void Print_Repay_Schedule(WindowContext& ctx);

// The Utilities menu's two schedule utilities.
void Recreate_Missing_Schedules(WindowContext& ctx);
void Recreate_Schedule_File(WindowContext& ctx);

// "&Pay Schedule" and both workspaces' "Print &Schedule".
tova::ui::ProcedureRows scheduleActions();

// Make Payment's action `payment` followed, when the payment form asked for a re-schedule, by
// Pay Schedule on the same sale.
workspace::ui::WorkspaceAction withReschedule(workspace::ui::WorkspaceAction payment);

}  // namespace tova::accounts::ui
