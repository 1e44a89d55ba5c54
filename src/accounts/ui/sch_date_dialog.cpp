// "Minimum Loan Date": the session's loan date and branch, edited in place.

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "accounts/ui/schedule_windows.h"
#include "report_kit/report_format.h"
#include "ui/calendar_popup.h"

namespace tova::accounts::ui {
namespace {

using tova::ui::Response;

}  // namespace

// The fields write into the session as they are edited, left or picked, not on OK alone. Cancel
// therefore closes the window without bringing back the earlier date or branch.
SchDateDialog::SchDateDialog(Session& session, Prompter& prompter, const reports::BranchLookup& branches,
                             QWidget* parent)
    : Dialog(parent), session_(session), prompter_(prompter), branches_(branches) {
    setWindowTitle(QStringLiteral("Minimum Loan Date"));
    // Held as a callable member and looked up at each click, so the calendar button uses whatever
    // pickDate contains at that moment.
    pickDate = [this](const QString& title, DayNumber current) { return tova::ui::Calendar_Popup(title, current, this); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    date_ = new QLineEdit(QString::fromStdString(report_kit::formatDate(session_.EMP_DATE)), this);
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
    // A QToolButton takes the focus by Tab only unless told otherwise. With StrongFocus a click
    // takes it too, so clicking a "..." button first leaves the field being edited and fires its
    // editingFinished.
    for (auto* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(calendar_), static_cast<QWidget*>(branch_),
                    static_cast<QWidget*>(lookup_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)})
        w->setFocusPolicy(Qt::StrongFocus);

    connect(date_, &QLineEdit::editingFinished, this, [this] { storeDate(); });
    connect(calendar_, &QToolButton::clicked, this, [this] {
        // Stores the typed date first so that the calendar opens on it. If the text cannot be
        // read, the calendar opens on the last stored date instead.
        storeDate();
        if (auto picked = pickDate(QStringLiteral("Select a Date"), session_.EMP_DATE)) {
            session_.EMP_DATE = *picked;
            date_->setText(QString::fromStdString(report_kit::formatDate(*picked)));
        }
    });
    // textEdited fires for typing but not for setText, so the session follows each keystroke and
    // codes filled in by a lookup do not come back through here.
    connect(branch_, &QLineEdit::textEdited, this, [this] { storeBranch(); });
    connect(branch_, &QLineEdit::editingFinished, this, [this] { branchLeft(); });
    connect(lookup_, &QToolButton::clicked, this, [this] {
        // The browse works on a copy of the code, which is taken over only when a branch was
        // chosen.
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

// Unreadable text returns false and leaves the session's date alone. Leaving the field ignores
// that result, while onOk turns it into 0.
bool SchDateDialog::storeDate() {
    auto parsed = report_kit::parseDate(date_->text().toStdString());
    if (!parsed) return false;
    session_.EMP_DATE = *parsed;
    return true;
}

void SchDateDialog::storeBranch() { session_.CLIBRANCH = branch_->text().trimmed().toStdString(); }

// An empty code is accepted, and so is a known one. An unknown code opens the branch list at once;
// if nothing is chosen there, the focus returns to the field and the typed code stays in the
// session.
void SchDateDialog::branchLeft() {
    storeBranch();
    if (inLookup_ || session_.CLIBRANCH.empty() || !branches_.find) return;
    if (branches_.find(session_.CLIBRANCH)) return;
    // The branch list takes the focus, which can fire editingFinished again while it is open. The
    // flag makes that nested call return early instead of opening a second list.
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

// A date stored earlier must not stand in for a text that no longer matches it, so a failed read
// overwrites it with 0. For example, a valid date changed to "abc" ends in the message and not in
// the old date. The branch is stored last and may be empty.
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

// A null branches means the lookup from reports::branchLookup(). The response tells only how the
// window was closed; the date and branch come back in the session.
Response Get_Sch_Date(Session& session, Prompter& prompter, QWidget* parent, const reports::BranchLookup* branches) {
    SchDateDialog dialog(session, prompter, branches ? *branches : reports::branchLookup(), parent);
    return dialog.exec() == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

}  // namespace tova::accounts::ui
