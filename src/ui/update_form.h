#pragma once
// The frame of every update form: one row of a data file edited in a window, called with a
// request and answering completed or cancelled.
//
//   Response UpdateBranch(store::FileBase& branch, Request request, Prompter& prompter, QWidget* parent) {
//       UpdateForm form(branch, request, prompter, "Form Branch", parent);
//       form.addTab("General");
//       form.addEntry("Branch ID", "BRANCH_ID");
//       form.addEntry("Name", "SHORTNAME");
//       ...
//       return form.run();
//   }
//
// - insert primes a cleared row (then the `prime` step), OK adds it; a file whose key is
//   numbered automatically gets its number when the row is added;
// - change edits the row last read into the handle, OK writes it back;
// - view shows the row with every entry read-only; OK only closes;
// - delete asks "Are you sure you want to delete the highlighted record?" and removes the
//   row without showing the window.
// The caption is the request's text ("Record Will Be Added", "Record Will Be Changed",
// "View Record"). The form opens with the focus on its first editable field, Enter moves
// from field to field and on the last one presses OK, and every entry is as wide as its
// field. After a refusal the focus is on the field the refusal names (a duplicate key: the
// key's first field on the form). Once the save has succeeded nothing is checked or
// refused any more. A failed save shows the store's error message and leaves the form open
// with everything typed. Ctrl+H in an entry brings back that field's value from the row of
// the same file saved last (when the form is given a FieldHistory).

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"
#include "store/file.h"
#include "ui/field_binding.h"
#include "ui/request.h"
#include "ui/window_fit.h"

class QTabWidget;
class QFormLayout;
class QPushButton;
class QLineEdit;
class QCheckBox;
class QLabel;
class QToolButton;

namespace tova::ui {

// The "Invalid Request" answer of a form that does not carry out a request.
Message invalidRequestMessage(Request request);

// The last row saved through a form, per data file, for the field history (Ctrl+H). One
// object serves the whole program; it lives as long as the program runs.
class FieldHistory {
public:
    void remember(const std::string& label, std::vector<char> record) { rows_[label] = std::move(record); }
    const std::vector<char>* last(const std::string& label) const {
        auto it = rows_.find(label);
        return it == rows_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::vector<char>> rows_;
};

// A lookup on an entry: another file's list in select mode, and the test of a typed value.
struct Lookup {
    // Opens the list with `value` as its starting point; the chosen value, or nullopt when
    // the list was cancelled.
    std::function<std::optional<std::string>(const std::string& value)> choose;
    // Whether `value` is found in the looked-up file: success, Err::NotFound, or the read's
    // failure (then reported on the form, never taken for a value not there).
    std::function<store::ReadStatus(const std::string& value)> exists;
    std::string file;   // the looked-up file's label, for the file-error report
};

// The usual lookup: `field` of `file` found by the first key that starts with it, chosen
// with `list` (called with the select request and a handle whose `field` holds the value).
// `chosen` sees the whole row picked in the list, for forms that copy more of it.
Lookup lookupIn(store::Database& db, const dict::FileDef& file, std::string_view field, Procedure list,
                std::function<void(const store::FileBase& row)> chosen = {});

class UpdateForm : public Dialog {
    Q_OBJECT
public:
    UpdateForm(store::FileBase& file, Request request, Prompter& prompter, const QString& windowTitle,
               QWidget* parent = nullptr);
    ~UpdateForm() override;

    // Building the window, top to bottom; entries go on the tab added last (a form
    // without tabs has one page).
    QWidget* addTab(const QString& caption);
    EntryBinding* addEntry(const QString& prompt, std::string_view field, int decimals = 2, int digits = 0);
    // A date entry (dd/mm/yyyy) on a date field or a long holding a day number, with the
    // calendar button beside it.
    EntryBinding* addDate(const QString& prompt, std::string_view field, const QString& calendarTitle = {});
    CheckBinding* addCheck(const QString& caption, std::string_view field);
    OptionBinding* addOption(const QString& caption, std::string_view field, std::vector<OptionBinding::Choice> choices);
    QLabel* addNote(const QString& text);
    // A control of the form's own (bound to a local value, say), with an optional prompt.
    void addWidget(const QString& prompt, QWidget* widget);
    // A "..." button beside the entry opens the lookup's list; a typed value that the
    // lookup does not find opens it too; OK refuses a value that is not found.
    void addLookup(EntryBinding* entry, Lookup lookup);
    // A "..." button beside a date entry opens the calendar at the entry's date; a picked
    // date replaces it.
    void addCalendar(EntryBinding* entry, const QString& title);
    // A check of one entry, run when the entry is left after a change and again, for every
    // checked entry in form order, when OK is pressed. It shows its own message and returns
    // false to put the focus back on the entry.
    void addFieldCheck(QWidget* widget, std::function<bool()> check);

    // Requests the form does not carry out are answered with "Invalid Request".
    void refuse(Request request);
    // Captions of the insert and change modes, where the form has its own.
    void setCaptions(const QString& insertCaption, const QString& changeCaption);
    void setHistory(FieldHistory* history) { history_ = history; }

    // Steps a form may take over:
    std::function<void()> prime;                 // insert: after the row is cleared
    std::function<bool()> validate;              // OK: entries are in the record; false keeps the form open
    std::function<store::Status()> save;         // OK: replaces the plain add or put
    std::function<void()> saved;                 // after a successful save, before closing

    // Carries out the request: shows the window modally unless it is a delete or refused.
    Response run();
    // The same in two halves, for callers that show the window themselves: start()
    // prepares the request and is false when it ended without a window (then response()
    // holds the answer).
    bool start();
    Response response() const { return response_; }
    Request request() const { return request_; }

    store::FileBase& file() { return file_; }
    // The record as the entries show it now / put into the entries.
    std::vector<char> record() const;
    void takeEntries();   // entries into the handle's buffer
    void showRecord();    // the handle's buffer into the entries

    FieldBinding* binding(std::string_view field) const;
    // Puts the focus on the control of `field` (and its tab in front), after a refusal that
    // names it; false when the form has no control for it.
    bool focusField(std::string_view field);
    void focusControl(QWidget* control);
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QTabWidget* tabs() const { return tabs_; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Check {
        QWidget* widget;
        std::function<bool()> check;
    };
    void accept_();
    bool runCheck(const Check& check);
    bool checkLookup(EntryBinding* entry, const Lookup& lookup);
    QToolButton* attachButton(EntryBinding* entry, const QString& name);
    void recallHistory(QWidget* control);
    void makeReadOnly();
    QFormLayout* page();
    Response deleteRow();
    void primeNumber();
    void orderFocus();
    void focusKeyOf(const store::Status& status);

    store::FileBase& file_;
    Request request_;
    Prompter& prompter_;
    Response response_ = Response::Cancelled;
    QString insertCaption_, changeCaption_;
    std::vector<Request> refused_;
    FieldHistory* history_ = nullptr;

    QTabWidget* tabs_ = nullptr;
    QWidget* single_ = nullptr;
    QFormLayout* current_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<std::unique_ptr<FieldBinding>> bindings_;
    std::vector<Check> checks_;
    bool checking_ = false;
    bool finished_ = false;   // saved or cancelled: no more checks
};

}  // namespace tova::ui
