#pragma once
// The five selection dialogs: Get_Range, Get_Date_Range, Get_Date, Get_Date_Range_Branch and
// Get_Date_Branch. Each edits the session's dates (and branch code) in place and sets
// CANCELLED: set when the window opens, cleared only by a successful Accept. The checks and
// messages are in reports/selection.h; this is the window around them.

#include <QDialog>
#include <functional>
#include <optional>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "reports/selection.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tova::reports {

class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    SelectionDialog(DateDialog kind, Session& session, Prompter& prompter, const BranchLookup& branches,
                    QWidget* parent = nullptr);

    // The calendar pop-up (title, current date); tests replace it.
    std::function<std::optional<DayNumber>(const QString& title, DayNumber current)> pickDate;

    QLineEdit* startField() const { return start_; }  // null where the dialog has none
    QLineEdit* endField() const { return end_; }
    QLineEdit* branchField() const { return branch_; }
    QToolButton* startCalendar() const { return startCalendar_; }
    QToolButton* endCalendar() const { return endCalendar_; }
    QToolButton* branchLookupButton() const { return lookup_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The field that should have the focus after the last action (the window gives it the
    // focus when it is active).
    QWidget* focusTarget() const { return focusTarget_; }

    void reject() override;

private:
    void storeFields();
    void storeDate(QLineEdit* field, std::int32_t& value);
    void storeBranch();
    void branchLeft();
    void redisplay();
    void calendar(QLineEdit* field, std::int32_t& value, const QString& title);
    void focusField(QWidget* field);
    void onAccept();

    DateDialog kind_;
    Session& session_;
    Prompter& prompter_;
    const BranchLookup& branches_;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QLineEdit* branch_ = nullptr;
    QToolButton* startCalendar_ = nullptr;
    QToolButton* endCalendar_ = nullptr;
    QToolButton* lookup_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* focusTarget_ = nullptr;
    bool inBranchLookup_ = false;
};

void Get_Range(Session& session, Prompter& prompter, QWidget* parent = nullptr);
void Get_Date_Range(Session& session, Prompter& prompter, QWidget* parent = nullptr);
void Get_Date(Session& session, Prompter& prompter, QWidget* parent = nullptr);
// The branch dialogs use the registered branch lookup unless one is given.
void Get_Date_Range_Branch(Session& session, Prompter& prompter, QWidget* parent = nullptr,
                           const BranchLookup* branches = nullptr);
void Get_Date_Branch(Session& session, Prompter& prompter, QWidget* parent = nullptr,
                     const BranchLookup* branches = nullptr);

}  // namespace tova::reports
