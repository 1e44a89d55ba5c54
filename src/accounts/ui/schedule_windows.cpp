/*
 * Lets the user browse, edit and print a loan's schedule lines, and run the two schedule utilities
 * behind progress windows. The session is the shared state: the workspace actions put the client,
 * loan number and type there, and the list, its totals and the prints take the loan from it, so
 * those fields must be set before a window opens. Line edits pass a permission check, then the
 * form, then the save, after which the totals are read again. The date dialog also writes straight
 * into the session, where the missing-schedules utility picks up its date and branch.
 */
#include "accounts/ui/schedule_windows.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "accounts/account_queries.h"
#include "accounts/sale_actions.h"
#include "accounts/schedule_prints.h"
#include "accounts/schedule_rebuild.h"
#include "report_kit/report_format.h"
#include "ui/calendar_popup.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/update_form.h"

namespace tova::accounts::ui {
namespace {

using tova::ui::Request;
using tova::ui::Response;
using workspace::ui::After;
using Action = workspace::ui::ActionContext;

const QColor kSaturday(255, 128, 192);

// Amounts are held as whole hundredths: 12345 is formatted as 123.45.
QString money(std::int64_t c) { return QString::fromStdString(reports::formatAmount(static_cast<double>(c) / 100.0)); }

// Paints the lines due on a Saturday pink, highlighted or not.
class SaturdayDelegate : public QStyledItemDelegate {
public:
    // Keeps only a reference to the window and asks it about the row at each paint, so no colour
    // goes stale when the lines are read again.
    SaturdayDelegate(const ScheduleList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

protected:
    // The base class fills the option from the model, background included, so it has to run first
    // or it would overwrite the pink.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!list_.pinkRow(index.row())) return;
        option->backgroundBrush = kSaturday;
        // A selected line is drawn with the palette's highlight colour instead of the background
        // brush, so that is changed too; black text keeps it readable on pink.
        option->palette.setColor(QPalette::Highlight, kSaturday);
        option->palette.setColor(QPalette::HighlightedText, Qt::black);
    }

private:
    const ScheduleList& list_;
};

// Wait cursor for the life of a utility.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Tying the
    // pair to an object's life covers every way out of the function.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The context is kept by reference and must outlive the window, while the loan record is copied.
ScheduleList::ScheduleList(ScheduleContext& ctx, const rec::LOANS& loan)
    : Dialog(ctx.parent), ctx_(ctx), loan_(loan), lines_(ctx.db) {
    setWindowTitle(QStringLiteral("Browse the Schedule File"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);

    tova::ui::RangedListDef def;
    def.key = "BY_CLIENT";
    def.columns = {{"ZDATE", QStringLiteral("ZD ate")},
                   {"AMOUNT", QStringLiteral("Amt to Pay"), Qt::AlignRight},
                   {"PAID_DATE", QStringLiteral("Paid Date")},
                   {"RECEIVED", QStringLiteral("Received"), Qt::AlignRight}};
    def.message = QStringLiteral("Browsing the Schedule File");
    // The list calls back here for its line requests, so the permission check in lineForm comes
    // before any form opens.
    def.form = [this](Request request, store::FileBase& row) { return lineForm(request, row); };
    list_ = new tova::ui::RangedList(lines_, std::move(def), page);
    list_->list()->setItemDelegate(new SaturdayDelegate(*this, list_));
    // The rights check also runs when Change or Delete is reached with the keyboard.
    list_->changeButton()->installEventFilter(this);
    list_->deleteButton()->installEventFilter(this);
    pageLayout->addWidget(list_, 1);

    auto* totals = new QHBoxLayout;
    amount_ = new QLabel(page);
    received_ = new QLabel(page);
    interest_ = new QLabel(page);
    // The loop only styles and places the labels; the figures arrive with the refill at the end of
    // the constructor.
    for (auto [caption, label] : {std::pair{"Amt to Pay", amount_}, {"Received", received_}, {"Int Amt", interest_}}) {
        totals->addWidget(new QLabel(QString::fromUtf8(caption), page));
        label->setFrameShape(QFrame::Panel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(90);
        totals->addWidget(label);
    }
    totals->addStretch();
    pageLayout->addLayout(totals);
    tabs->addTab(page, QStringLiteral("Loan Schedule"));
    layout->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    print_ = new QPushButton(QStringLiteral("&Print"), this);
    close_ = new QPushButton(QStringLiteral("Clos&e"), this);
    buttons->addWidget(print_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, [this] { printSchedule(); });
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });
    resize(560, 420);
    // Comes after the list and the three total labels exist, because refill writes to all of them.
    refill();
    list_->list()->setFocus();
}

// A refused visit to Change or Delete sends the focus back to the list. The event still goes on to
// the base class, so the button handles its focus change normally.
bool ScheduleList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == list_->changeButton() || watched == list_->deleteButton())) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move by the keyboard: a click is checked by the button itself, and the focus
        // coming back after a message is no new visit.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            !scheduleRightGranted(ctx_.session, ctx_.prompter))
            list_->list()->setFocus(Qt::OtherFocusReason);
    }
    return Dialog::eventFilter(watched, event);
}

// Looks at the rows the list has loaded, not at the file, so it costs no read per paint. The
// stored bytes are viewed as a SCHEDULE record, which holds only while the list is fed from
// lines_. A row outside the loaded ones is simply not pink.
bool ScheduleList::pinkRow(int row) const {
    const auto& rows = list_->rows().rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    return dueOnSaturday(*reinterpret_cast<const rec::SCHEDULE*>(rows[static_cast<std::size_t>(row)].record.data()));
}

// The key comes from the session and not from loan_, so the session must still name this loan
// whenever the lines are read again. keyTo has to run before setRange, which is handed the record
// it prepared.
void ScheduleList::refill() {
    const LoanKey key{ctx_.session.CLIENT_ID, ctx_.session.LOAN_NO, ctx_.session.LOAN_TYPE};
    keyTo(lines_, key);
    list_->setRange(&lines_.rec);
    showTotals();
}

// The sums come from the database for the whole loan key rather than from the rows on screen. If
// the read fails, the totals are put back to zero so that no partial sum is shown.
void ScheduleList::showTotals() {
    const LoanKey key{ctx_.session.CLIENT_ID, ctx_.session.LOAN_NO, ctx_.session.LOAN_TYPE};
    ScheduleTotals t;
    if (auto st = scheduleTotals(ctx_.db, key, t); !st) t = {};
    amount_->setText(money(t.amount));
    received_->setText(money(t.received));
    interest_->setText(money(t.interest));
}

QString ScheduleList::totalsText() const {
    return QStringLiteral("Amt to Pay %1 Received %2 Int Amt %3").arg(amount_->text(), received_->text(), interest_->text());
}

// The row passed in is ignored because the list works on lines_ itself, whose record is the
// highlighted line. An insert has no line yet, so the check gets a null pointer; for a change or
// delete it gets the current record. Requests other than these three go to the form unchecked.
Response ScheduleList::lineForm(Request request, store::FileBase&) {
    std::optional<LineRequest> checked;
    if (request == Request::Insert) checked = LineRequest::Insert;
    if (request == Request::Change) checked = LineRequest::Change;
    if (request == Request::Delete) checked = LineRequest::Delete;
    if (checked && !scheduleLineAllowed(ctx_.db, ctx_.session, ctx_.prompter, loan_, *checked,
                                        *checked == LineRequest::Insert ? nullptr : &lines_.rec))
        return Response::Cancelled;
    // Same database, session and prompter, but with this window as parent, so the form opens over
    // the list and not over the workspace.
    ScheduleContext here{ctx_.db, ctx_.session, ctx_.prompter, this};
    const Response answer = Update_Sched_Man(here, lines_, request);
    // The totals follow every refill of the list.
    if (answer == Response::Completed) showTotals();
    return answer;
}

void ScheduleList::printSchedule() {
    ScheduleContext here{ctx_.db, ctx_.session, ctx_.prompter, this};
    Print_Schedule(here);
}

void Browse_SchedMan(ScheduleContext& ctx, const rec::LOANS& loan) {
    ScheduleList list(ctx, loan);
    list.exec();
}

// The form edits the record inside line directly, finding each field by its name. The callbacks
// capture locals by reference, which works because run() finishes before this function returns.
Response Update_Sched_Man(ScheduleContext& ctx, store::File<rec::SCHEDULE>& line, Request request) {
    tova::ui::UpdateForm form(line, request, ctx.prompter, QStringLiteral("Schedule File"), ctx.parent);
    form.addTab(QStringLiteral("General"));
    form.addDate(QStringLiteral("Date"), "ZDATE", QStringLiteral("Select a Date"));
    form.addEntry(QStringLiteral("Interest Amount"), "INT_AMOUNT");
    form.addEntry(QStringLiteral("Repayment Amount"), "AMOUNT");
    for (const char* note : {"If you are INSERTING a new Schedule amount, the", "INTEREST AMOUNT and the REPAYMENT",
                             "AMOUNT should be equal. The original CAPITAL",
                             "AMOUNT has already been settled - the additional", "costs incurred is INTEREST!"})
        form.addNote(QString::fromUtf8(note));
    // Copied before the form can touch the record: both the date check and the save of a change
    // compare the edited line with this state.
    const rec::SCHEDULE before = line.rec;
    form.prime = [&] { primeScheduleLine(ctx.session, line.rec); };
    form.validate = [&] {
        // Only a change is held to the date rule; an insert has no earlier date to compare with. A
        // refusal explains itself, puts the cursor back on the date and fails the validation.
        if (request != Request::Change || lineDateAllowed(before, line.rec)) return true;
        refuseLineDate(ctx.prompter);
        form.focusField("ZDATE");
        return false;
    };
    form.save = [&] {
        // An insert needs just the new line. Any other save also takes the old record and the
        // session.
        return request == Request::Insert ? addScheduleLine(line) : saveScheduleChange(ctx.db, ctx.session, line, before);
    };
    return form.run();
}

namespace {

// The progress window lives only in the inner block, so it is gone before a message or the preview
// appears. Pages and error are declared outside it because they are needed afterwards.
void printKind(ScheduleContext& ctx, SchedulePrintKind kind) {
    report::PageSet pages;
    std::string error;
    bool built = false;
    {
        const bool repay = kind == SchedulePrintKind::RepaySchedule;
        tova::ui::ProgressWindow progress(
            repay ? QStringLiteral("Generating Report") : QStringLiteral("Progress..."),
            repay ? QStringLiteral("Printing Repayment Schedule, please wait ...") : QStringLiteral("Repayment Schedule"),
            !repay, ctx.parent);
        progress.show();
        built = schedulePrintPages(ctx.db, ctx.session, kind, progress, pages, error);
    }
    if (!built) {
        if (!error.empty()) ctx.prompter.inform("Repayment Schedule", error, Icon::Stop);
        return;
    }
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    output.preview(pages, ctx.session.PRINT_FLAG);
}

}  // namespace

void Print_Schedule(ScheduleContext& ctx) { printKind(ctx, SchedulePrintKind::Schedule); }
void Print_Repay_Schedule(ScheduleContext& ctx) { printKind(ctx, SchedulePrintKind::RepaySchedule); }

// Every edit goes into the session as it is made, not on OK. Cancel therefore closes the dialog
// without bringing the earlier date or branch back.
SchDateDialog::SchDateDialog(Session& session, Prompter& prompter, const reports::BranchLookup& branches,
                             QWidget* parent)
    : Dialog(parent), session_(session), prompter_(prompter), branches_(branches) {
    setWindowTitle(QStringLiteral("Minimum Loan Date"));
    // The calendar button calls through this member, so a replacement set after construction takes
    // effect.
    pickDate = [this](const QString& title, DayNumber current) { return tova::ui::Calendar_Popup(title, current, this); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    date_ = new QLineEdit(QString::fromStdString(reports::formatDate(session_.EMP_DATE)), this);
    date_->setObjectName(QStringLiteral("Loan Date"));
    date_->setMaxLength(10);
    date_->setInputMask(QString());
    calendar_ = new QToolButton(this);
    calendar_->setText(QStringLiteral("..."));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(date_);
    dateRow->addWidget(calendar_);
    form->addRow(QStringLiteral("Loan Date"), dateRow);
    branch_ = new QLineEdit(QString::fromStdString(session_.CLIBRANCH), this);
    branch_->setObjectName(QStringLiteral("Select Branch"));
    branch_->setMaxLength(4);
    lookup_ = new QToolButton(this);
    lookup_->setText(QStringLiteral("..."));
    auto* branchRow = new QHBoxLayout;
    branchRow->addWidget(branch_);
    branchRow->addWidget(lookup_);
    form->addRow(QStringLiteral("Select Branch"), branchRow);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // By default a tool button takes the focus only by Tab. With StrongFocus a click on it also
    // leaves the text field, which makes the field emit editingFinished and store its text.
    for (auto* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(calendar_), static_cast<QWidget*>(branch_),
                    static_cast<QWidget*>(lookup_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)})
        w->setFocusPolicy(Qt::StrongFocus);

    connect(date_, &QLineEdit::editingFinished, this, [this] { storeDate(); });
    connect(calendar_, &QToolButton::clicked, this, [this] {
        // Stores the typed date first so that the calendar opens on it. Text that does not parse
        // leaves the session's earlier date as the starting point.
        storeDate();
        if (auto picked = pickDate(QStringLiteral("Select a Date"), session_.EMP_DATE)) {
            session_.EMP_DATE = *picked;
            date_->setText(QString::fromStdString(reports::formatDate(*picked)));
        }
    });
    // textEdited fires for typing only, not for setText, so filling in a looked-up code does not
    // come back through here.
    connect(branch_, &QLineEdit::textEdited, this, [this] { storeBranch(); });
    connect(branch_, &QLineEdit::editingFinished, this, [this] { branchLeft(); });
    connect(lookup_, &QToolButton::clicked, this, [this] {
        // The browse works on a copy, so the session's branch changes only when a choice was made.
        std::string code = session_.CLIBRANCH;
        if (branches_.browse && branches_.browse(session_, code)) {
            session_.CLIBRANCH = code;
            branch_->setText(QString::fromStdString(code));
        }
    });
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    date_->setFocus();
}

// On text that is no date, returns false and leaves EMP_DATE alone; the caller decides what that
// means.
bool SchDateDialog::storeDate() {
    auto parsed = reports::parseDate(date_->text().toStdString());
    if (!parsed) return false;
    session_.EMP_DATE = *parsed;
    return true;
}

void SchDateDialog::storeBranch() { session_.CLIBRANCH = branch_->text().trimmed().toStdString(); }

// An empty branch is accepted, as is a code that find knows. For an unknown code the browse opens
// on what was typed; if nothing is chosen, the focus returns to the field.
void SchDateDialog::branchLeft() {
    storeBranch();
    if (inLookup_ || session_.CLIBRANCH.empty() || !branches_.find) return;
    if (branches_.find(session_.CLIBRANCH)) return;
    // Opening the browse or moving the focus can make the field emit editingFinished again. The
    // flag keeps that nested call from starting a second lookup.
    inLookup_ = true;
    std::string code = session_.CLIBRANCH;
    if (branches_.browse && branches_.browse(session_, code)) {
        session_.CLIBRANCH = code;
        branch_->setText(QString::fromStdString(code));
    } else {
        branch_->setFocus();
    }
    inLookup_ = false;
}

// Leaving the field keeps the old date when the text is unreadable, but OK must not go on with a
// date the user no longer sees, so it is cleared to 0 and refused.
void SchDateDialog::onOk() {
    // A text that is no date counts as no date.
    if (!storeDate()) session_.EMP_DATE = 0;
    if (session_.EMP_DATE == 0) {
        prompter_.inform("Date Error", "Please enter an Employemnt Date", Icon::Stop);
        date_->setFocus();
        return;
    }
    storeBranch();
    accept();
}

// A null branches selects the standard lookup. Anything but acceptance, closing the window
// included, counts as Cancelled.
Response Get_Sch_Date(Session& session, Prompter& prompter, QWidget* parent, const reports::BranchLookup* branches) {
    SchDateDialog dialog(session, prompter, branches ? *branches : reports::branchLookup(), parent);
    return dialog.exec() == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

// Date and branch are reset on each run, so the dialog never opens with values from an earlier
// one.
void Recreate_Missing_Schedules(ScheduleContext& ctx) {
    auto& s = ctx.session;
    s.EMP_DATE = s.today();
    s.CLIBRANCH.clear();
    if (Get_Sch_Date(s, ctx.prompter, ctx.parent) != Response::Completed) return;
    WaitCursor wait;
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
    // The callback updates the labels through references to locals, so it may be used only while
    // this call is running. Each report refreshes the total, the current client and loan, and the
    // number created.
    recreateMissingSchedules(ctx.db, s, ctx.prompter, window,
                             [&](const rec::LOANS& loan, const MissingScheduleCounts& c) {
                                 window.setTotal(c.records);
                                 client->setText(QStringLiteral("Client: %1 %2")
                                                     .arg(QString::fromStdString(loan.CLIENT_ID.str()))
                                                     .arg(loan.LOAN_NO));
                                 created->setText(QStringLiteral("No of Created Schedules: %1").arg(c.created));
                             },
                             counts);
}

void Recreate_Schedule_File(ScheduleContext& ctx) {
    WaitCursor wait;
    tova::ui::ProgressWindow window(QStringLiteral("Schedule Utility"), QStringLiteral("Processing, please wait ..."),
                                    false, ctx.parent);
    auto* phase = new QLabel(&window);
    phase->setObjectName(QStringLiteral("Phase"));
    window.layout()->addWidget(phase);
    ScheduleRebuildCounts counts;
    // Five arguments select the overload that does the rebuild, so this is not a call back into
    // the function itself. Its first phase report is what makes the window visible.
    Recreate_Schedule_File(ctx.db, ctx.prompter, window,
                           [&](RebuildPhase p, std::int64_t rows) {
                               window.setTotal(rows);
                               phase->setText(QString::fromUtf8(rebuildPhaseText(p)));
                               window.show();
                           },
                           counts);
}

// Make Payment is wrapped only if it is already in the table, so its action must be registered
// before this runs.
void registerScheduleActions(workspace::ui::WorkspaceActions& actions, workspace::ui::WorkspaceActions& branchActions) {
    auto paySchedule = [](Action& a) {
        if (!a.sale) return After::Nothing;
        // Without a selected client the session keeps the client it already has.
        if (a.client) a.session.CLIENT_ID = a.client->CLIENT_ID.str();
        accounts::ActionContext domain{a.db, a.session, a.prompter, a.transaction};
        if (!payScheduleAllowed(domain, *a.sale)) return After::Nothing;
        // Set before the list opens, because the list builds its key from the session's loan type.
        a.session.LOAN_TYPE = "Short Term";
        ScheduleContext ctx{a.db, a.session, a.prompter, a.parent};
        Browse_SchedMan(ctx, *a.sale);
        return After::Reset;
    };
    actions.add("?PAY_SCHED", paySchedule);
    // Make Payment hands over to Pay Schedule when the payment form asked for a re-schedule.
    if (const auto* pay = actions.find("?MAK_PAY")) {
        // The existing action is captured by value, since add puts the wrapper under the same name
        // and the found pointer may not stay valid.
        actions.add("?MAK_PAY", [payment = *pay, paySchedule](Action& a) {
            After after = payment(a);
            if (a.session.CANCELLED != kReschedule) return after;
            // Cleared before Pay Schedule opens, so that the request is acted on once and does not
            // carry over to a later payment. The workspace is reset even if Pay Schedule is then
            // refused.
            a.session.CANCELLED = kNotCancelled;
            paySchedule(a);
            return After::Reset;
        });
    }
    // Builds an action around either print function, so both workspaces share the same key setup.
    auto print = [](void (*run)(ScheduleContext&)) {
        return [run](Action& a) {
            if (!a.sale) return After::Nothing;
            // The selected client takes precedence; with none, the sale's own client number is
            // used.
            a.session.CLIENT_ID = a.client ? a.client->CLIENT_ID.str() : a.sale->CLIENT_ID.str();
            a.session.LOAN_NO = a.sale->LOAN_NO;
            a.session.LOAN_TYPE = "Short Term";
            // The print reads its own copy of the loan's key: the workspace may move on.
            Session copy = a.session;
            ScheduleContext ctx{a.db, copy, a.prompter, a.parent};
            run(ctx);
            return After::Nothing;
        };
    };
    // One action name, two prints: the first table gets the repayment schedule, the branch table
    // the plain schedule.
    actions.add("?PRN_SCHED", print(Print_Repay_Schedule));
    branchActions.add("?PRN_SCHED", print(Print_Schedule));
}

}  // namespace tova::accounts::ui
