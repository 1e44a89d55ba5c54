// "Browse the Schedule File": a loan's schedule lines, Saturdays in pink, with their totals.

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "accounts/loan_rows.h"
#include "accounts/ui/schedule_windows.h"
#include "report_kit/report_format.h"
#include "ui/window_files.h"

namespace tova::accounts::ui {
namespace {

using tova::ui::Request;
using tova::ui::Response;

const QColor kSaturday(255, 128, 192);

// Takes whole cents: 125050 is formatted as 1250.50 units of money.
QString money(std::int64_t c) { return QString::fromStdString(report_kit::formatAmount(fromCents(c))); }

// Paints the lines due on a Saturday pink, highlighted or not.
class SaturdayDelegate : public QStyledItemDelegate {
public:
    SaturdayDelegate(const ScheduleList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

protected:
    // The base call comes first because it fills the option from the model and would overwrite the
    // colours. The background brush covers ordinary rows; a selected row is drawn from the
    // palette's Highlight colour, so that is replaced too, with black text to stay readable on
    // pink.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!list_.pinkRow(index.row())) return;
        option->backgroundBrush = kSaturday;
        option->palette.setColor(QPalette::Highlight, kSaturday);
        option->palette.setColor(QPalette::HighlightedText, Qt::black);
    }

private:
    const ScheduleList& list_;
};

}  // namespace

// Builds the list over lines_, then the total labels, and fills both last. The session must
// already name the loan, since the rows and totals are found by its key and not through the loan
// argument.
ScheduleList::ScheduleList(WindowContext& ctx, const rec::LOANS& loan)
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
    // The list's edit requests come back through lineForm, which puts the permission check ahead
    // of the form.
    def.form = [this](Request request, store::FileBase& row) { return lineForm(request, row); };
    list_ = new tova::ui::RangedList(lines_, std::move(def), page);
    // setItemDelegate does not take ownership, so the delegate gets the list as its parent and is
    // deleted with it.
    list_->list()->setItemDelegate(new SaturdayDelegate(*this, list_));
    // The rights check also runs when Change or Delete is reached with the keyboard.
    list_->changeButton()->installEventFilter(this);
    list_->deleteButton()->installEventFilter(this);
    pageLayout->addWidget(list_, 1);

    auto* totals = new QHBoxLayout;
    amount_ = new QLabel(page);
    received_ = new QLabel(page);
    interest_ = new QLabel(page);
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
    // Has to follow the creation of the labels, because showTotals writes into them.
    refill();
    list_->list()->setFocus();
}

// Tabbing to Change or Delete without the right brings the refusal and sends the focus back to the
// list. That move uses OtherFocusReason, which this test does not match. The event is always
// passed on, so the button still handles its own focus change.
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

// With five rows loaded only 0 to 4 are looked up; -1 or a row past the end is simply not pink.
// The cast reads the stored bytes as a SCHEDULE record, which holds only while the list is built
// over lines_.
bool ScheduleList::pinkRow(int row) const {
    const auto& rows = list_->rows().rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    return dueOnSaturday(*reinterpret_cast<const rec::SCHEDULE*>(rows[static_cast<std::size_t>(row)].record.data()));
}

void ScheduleList::refill() {
    const LoanKey key{ctx_.session.CLIENT_ID, ctx_.session.LOAN_NO, ctx_.session.LOAN_TYPE};
    // The key goes into the lines_ record first, because setRange takes its limits from that
    // record.
    keyTo(lines_, key);
    list_->setRange(&lines_.rec);
    showTotals();
}

void ScheduleList::showTotals() {
    const LoanKey key{ctx_.session.CLIENT_ID, ctx_.session.LOAN_NO, ctx_.session.LOAN_TYPE};
    ScheduleTotals t;
    // A failed read may leave part of the sums behind, so they are reset and the labels show zeros
    // rather than a partial total.
    if (auto st = scheduleTotals(ctx_.db, key, t); !st) t = {};
    amount_->setText(money(t.amount));
    received_->setText(money(t.received));
    interest_->setText(money(t.interest));
}

// Reads the labels and does not add up again, so the text matches what the window shows.
QString ScheduleList::totalsText() const {
    return QStringLiteral("Amt to Pay %1 Received %2 Int Amt %3").arg(amount_->text(), received_->text(), interest_->text());
}

// Checks an insert, change or delete before the form opens and answers Cancelled when refused. Any
// other request leaves checked empty and goes straight to the form. The row parameter stays
// unnamed because the list works on lines_ itself.
Response ScheduleList::lineForm(Request request, store::FileBase&) {
    std::optional<LineRequest> checked;
    if (request == Request::Insert) checked = LineRequest::Insert;
    if (request == Request::Change) checked = LineRequest::Change;
    if (request == Request::Delete) checked = LineRequest::Delete;
    // An insert has no existing line to judge, so it passes null; change and delete pass the line
    // now in the buffer.
    if (checked && !scheduleLineAllowed(ctx_.db, ctx_.session, ctx_.prompter, loan_, *checked,
                                        *checked == LineRequest::Insert ? nullptr : &lines_.rec))
        return Response::Cancelled;
    // The context is copied so that only the copy gets this window as parent, which keeps the line
    // form above the list.
    WindowContext here = ctx_;
    here.parent = this;
    const Response answer = Update_Sched_Man(here, lines_, request);
    // The totals follow every refill of the list.
    if (answer == Response::Completed) showTotals();
    return answer;
}

// Hands over the context and no rows, so what is printed does not depend on the line highlighted
// in the list.
void ScheduleList::printSchedule() {
    WindowContext here = ctx_;
    here.parent = this;
    Print_Schedule(here);
}

void Browse_SchedMan(WindowContext& ctx, const rec::LOANS& loan) {
    // The list reads its lines as it is made: its file first, or no window.
    if (!tova::ui::openWindowFiles(ctx.db, ctx.prompter, {&rec::SCHEDULE::def()})) return;
    ScheduleList list(ctx, loan);
    // The result is dropped: edits are saved line by line through the form, so closing the window
    // has nothing left to confirm.
    list.exec();
}

}  // namespace tova::accounts::ui
