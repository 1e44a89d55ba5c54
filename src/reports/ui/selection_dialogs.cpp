/*
 * Builds one dialog window in several shapes, chosen by the kind: one or two dates, with or
 * without a branch code. The session is the working copy: fields are parsed into it when they are
 * left, and redisplay() writes them back from it. Any action that redisplays must therefore call
 * storeFields() first, or text still being typed is lost. The outcome travels in the session's
 * CANCELLED flag and not in a return value, so callers have to test that flag after the window
 * closes.
 */
#include "reports/ui/selection_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/text.h"
#include "report_kit/report_format.h"
#include "ui/calendar_popup.h"

namespace tova::reports {
namespace {

// The texts of one date row: its label, its status tip and tooltip, and the title given to the
// calendar.
struct DateFieldLook {
    const char* prompt;
    const char* tip;
    const char* calendarTitle;
};

// What varies between the kinds. Without `start` the window asks for one date only, and that date
// goes to END_DATE while the window leaves START_DATE alone.
struct DialogLook {
    const char* caption;
    std::optional<DateFieldLook> start;
    DateFieldLook end;
    bool branch;
};

DialogLook lookOf(DateDialog kind) {
    switch (kind) {
        case DateDialog::Range:
        case DateDialog::DateRange:
            return {"Select Date Range",
                    DateFieldLook{"Start Date:", "Start Date Range", "Start Date"},
                    {"End Date:", "End Date Range", "End Date"},
                    false};
        case DateDialog::Date:
            return {"Select Date", std::nullopt, {"Transaction Date", "Start Date Range", "End Date"}, false};
        case DateDialog::DateRangeBranch:
            return {"Select Date Range and Branch",
                    DateFieldLook{"Start Date", "Start Date Range", "Select a Date"},
                    {"End Date", "Start Date Range", "End Date"},
                    true};
        case DateDialog::DateBranch:
            return {"Select Date", std::nullopt, {"End Date", "Start Date Range", "End Date"}, true};
    }
    // Reached only for a value outside the cases above; it yields null texts, a single date row
    // and no branch row.
    return {};
}

QToolButton* dotsButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    return b;
}

}  // namespace

// The session, prompter and branch lookup are kept as references, so all three must outlive the
// dialog.
SelectionDialog::SelectionDialog(DateDialog kind, Session& session, Prompter& prompter, const BranchLookup& branches,
                                 QWidget* parent)
    : QDialog(parent), kind_(kind), session_(session), prompter_(prompter), branches_(branches) {
    const DialogLook look = lookOf(kind);
    setWindowTitle(QString::fromLatin1(look.caption));
    pickDate = [this](const QString& title, DayNumber current) { return ui::Calendar_Popup(title, current, this); };

    // Every way out but a successful Accept reports the dialog as cancelled.
    session_.CANCELLED = true;

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one date row and ties it to a session field. `value` refers to the session's own date,
    // which is why the handlers may keep that reference after the constructor has ended.
    auto addDate = [&](const DateFieldLook& f, QLineEdit*& edit, QToolButton*& button, std::int32_t& value) {
        edit = new QLineEdit(this);
        edit->setStatusTip(QString::fromLatin1(f.tip));
        edit->setToolTip(edit->statusTip());
        edit->setMaxLength(10);
        edit->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
        auto* label = new QLabel(QString::fromLatin1(f.prompt), this);
        label->setBuddy(edit);
        button = dotsButton(this);
        // The title and the edit pointer are copied into locals because the handlers run later,
        // when the lambda's parameters `f` and `edit` no longer exist.
        const QString title = QString::fromLatin1(f.calendarTitle);
        QLineEdit* field = edit;
        connect(edit, &QLineEdit::editingFinished, this, [this, field, &value] { storeDate(field, value); });
        connect(button, &QToolButton::clicked, this, [this, field, &value, title] { calendar(field, value, title); });
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(button, row, 2);
        ++row;
    };
    if (look.start) addDate(*look.start, start_, startCalendar_, session_.START_DATE);
    addDate(look.end, end_, endCalendar_, session_.END_DATE);
    if (look.branch) {
        branch_ = new QLineEdit(this);
        branch_->setMaxLength(3);
        auto* label = new QLabel(QStringLiteral("Branch Code"), this);
        label->setBuddy(branch_);
        lookup_ = dotsButton(this);
        connect(branch_, &QLineEdit::editingFinished, this, &SelectionDialog::branchLeft);
        // Clicking a tool button does not take the focus from a line edit, so editingFinished may
        // not have fired yet. Storing first keeps typed dates that the redisplay would otherwise
        // overwrite.
        connect(lookup_, &QToolButton::clicked, this, [this] {
            storeFields();
            pickBranch(session_, branches_);
            redisplay();
        });
        grid->addWidget(label, row, 0);
        grid->addWidget(branch_, row, 1);
        grid->addWidget(lookup_, row, 2);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Leave BLANK to print ALL branches"), this), row, 0, 1, 3);
        ++row;
    }

    accept_ = new QPushButton(QStringLiteral("&Accept"), this);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    accept_->setDefault(true);
    // Keeps Enter with Accept, even while Cancel has the focus.
    cancel_->setAutoDefault(false);
    connect(accept_, &QPushButton::clicked, this, &SelectionDialog::onAccept);
    // Cancel keeps the dates and branch typed so far in the session; only the flag tells the
    // caller that the selection was given up.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        storeFields();
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    // Needs all the fields in place: it fills them from the session, so the dialog opens with the
    // caller's presets.
    redisplay();
    focusField(start_ ? start_ : end_);
}

// Records the target at once, while the real focus change waits for the event loop. The field is
// also the timer's context object, so the call is dropped if the field is destroyed first.
void SelectionDialog::focusField(QWidget* field) {
    focusTarget_ = field;
    // After the current event: a field left for a list that was cancelled gets the focus back
    // once the list's window is gone.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

// Parses the field into the session date behind `value`, then rewrites the text from that date, so
// an accepted entry also appears in the standard format.
void SelectionDialog::storeDate(QLineEdit* field, std::int32_t& value) {
    // A text that is no date leaves the value as it was; the field shows it again.
    if (auto day = parseDate(field->text().toStdString())) value = *day;
    field->setText(QString::fromStdString(report_kit::formatDate(value)));
}

// Does nothing in the kinds without a branch row, so storeFields() can call it for all of them.
void SelectionDialog::storeBranch() {
    if (!branch_) return;
    session_.BRANCH = std::string(clip(branch_->text().toStdString()));
}

void SelectionDialog::storeFields() {
    if (start_) storeDate(start_, session_.START_DATE);
    if (end_) storeDate(end_, session_.END_DATE);
    storeBranch();
}

void SelectionDialog::branchLeft() {
    // Left after a change: look the code up (the list may open, which moves the focus away
    // and back; that second leaving is not a change).
    if (inBranchLookup_ || !branch_->isModified()) return;
    // Cleared before the lookup, so leaving the field again without typing does not start another
    // one.
    branch_->setModified(false);
    storeBranch();
    inBranchLookup_ = true;
    BranchCodeResult result = branchCodeAccepted(session_, branches_);
    inBranchLookup_ = false;
    // After a cancelled list the typed code stays on screen for correction, since this path
    // returns before the redisplay.
    if (result == BranchCodeResult::ListCancelled) {
        focusField(branch_);
        return;
    }
    redisplay();
}

void SelectionDialog::redisplay() {
    if (start_) start_->setText(QString::fromStdString(report_kit::formatDate(session_.START_DATE)));
    if (end_) end_->setText(QString::fromStdString(report_kit::formatDate(session_.END_DATE)));
    if (branch_) {
        branch_->setText(QString::fromStdString(session_.BRANCH));
        // Text put there by the program must not count as a change, or merely leaving the field
        // would start a lookup.
        branch_->setModified(false);
    }
}

// Stores first so that the calendar opens on the date just typed. A calendar closed without a
// choice, or an empty `pickDate`, leaves the date as it was.
void SelectionDialog::calendar(QLineEdit* field, std::int32_t& value, const QString& title) {
    storeFields();
    if (auto day = pickDate ? pickDate(title, value) : std::nullopt) value = *day;
    redisplay();
    focusField(field);
}

void SelectionDialog::onAccept() {
    storeFields();
    // Nothing in this window clears CANCELLED, so acceptSelection() has to do it when it succeeds.
    // On refusal the dialog stays open and shows what the session now holds.
    if (acceptSelection(kind_, session_, prompter_, branches_)) {
        accept();
        return;
    }
    redisplay();
    if (kind_ == DateDialog::DateRangeBranch) focusField(start_);
}

// Escape and the window's close button arrive here too, without passing through the Cancel
// button's handler.
void SelectionDialog::reject() {
    session_.CANCELLED = true;
    QDialog::reject();
}

namespace {

// Blocks until the dialog closes and ignores exec()'s result, because the session already carries
// the outcome. A null `branches` selects the registered lookup.
void run(DateDialog kind, Session& session, Prompter& prompter, QWidget* parent, const BranchLookup* branches) {
    SelectionDialog dialog(kind, session, prompter, branches ? *branches : branchLookup(), parent);
    dialog.exec();
}

}  // namespace

void Get_Range(Session& s, Prompter& p, QWidget* parent) { run(DateDialog::Range, s, p, parent, nullptr); }
void Get_Date_Range(Session& s, Prompter& p, QWidget* parent) { run(DateDialog::DateRange, s, p, parent, nullptr); }
void Get_Date(Session& s, Prompter& p, QWidget* parent) { run(DateDialog::Date, s, p, parent, nullptr); }
void Get_Date_Range_Branch(Session& s, Prompter& p, QWidget* parent, const BranchLookup* b) {
    run(DateDialog::DateRangeBranch, s, p, parent, b);
}
void Get_Date_Branch(Session& s, Prompter& p, QWidget* parent, const BranchLookup* b) {
    run(DateDialog::DateBranch, s, p, parent, b);
}

}  // namespace tova::reports
