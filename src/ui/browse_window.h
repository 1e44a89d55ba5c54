#pragma once
// The list (browse) window over one data file: one tab per key, the rows in that key's
// order, a locator on the key's first field, the buttons Insert / Change / Delete that run
// the file's update form, and Select when the list is opened to choose a row.
//
//   Response Browse_Branch(store::FileBase& branch, Request request, Prompter& prompter, QWidget* parent) {
//       BrowseDef def;
//       def.title = "Browse the Branch file";
//       def.message = "Browsing the Branch file";
//       def.columns = {{"BRANCH_ID", "Branch Code", Qt::AlignCenter}, {"SHORTNAME", "Name"}};
//       def.tabs = {{"By Branch ID", "BY_BRANCHID", "Branch ID"}};
//       def.form = [&](Request r, store::FileBase& row) { return UpdateBranch(row, r, prompter, parent); };
//       BrowseWindow list(branch, std::move(def), request, parent);
//       return list.run();
//   }
//
// The handle given is the caller's record buffer: the list puts the highlighted row in it
// (read, so that the form's put and del reach it) before it calls the form, and leaves the
// chosen row in it after a selection. Opened with Request::Select, the list starts at the
// key values already in the buffer; Select ends it completed, Close cancelled. Opened with
// Request::View, it offers no Insert, Change or Delete. Otherwise Close ends it completed.
//
// The list opens wide enough for its columns (up to the screen's width; beyond that it
// scrolls sideways with every header whole), its rows are one line high, and the tab bar is
// shown only when there are two or more tabs to choose from.
//
// The list holds only the rows it shows (see BrowseRows); the scroll bar shows and sets an
// estimated place in the file. The rows, the keys and the form are the list widget's
// (RowList); the window adds the tabs, the locator, the buttons and the answer.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/file.h"
#include "ui/browse_rows.h"
#include "platform/prompter.h"
#include "ui/form_buttons.h"
#include "ui/request.h"
#include "ui/row_list.h"
#include "ui/window_fit.h"

class QTableView;
class QLineEdit;
class QLabel;
class QTabBar;
class QScrollBar;
class QPushButton;

namespace tova::ui {

struct BrowseTab {
    QString caption;                    // "By Branch ID"
    std::string key;                    // "BY_BRANCHID"; empty: record order
    QString locator;                    // the locator's prompt; empty: no locator
};

class BrowseWindow;

// A button of the list's own, placed before Close.
struct BrowseButton {
    QString caption;
    std::function<void(BrowseWindow& list)> action;
};

struct BrowseDef {
    QString title;                      // window caption
    QString message;                    // the list's message, shown under it
    std::vector<BrowseColumn> columns;
    std::vector<BrowseTab> tabs;        // at least one
    RowFilter filter;                   // rows shown; empty: all
    Procedure form;                     // the file's update form
    bool canInsert = true, canChange = true, canDelete = true;
    QString closeCaption = QStringLiteral("&Close");
    std::vector<BrowseButton> buttons;  // the list's own buttons
    // Told the highlighted row's record (nullptr: none) whenever the highlight is set.
    std::function<void(const void* record)> highlighted;
    // For a file of wide rows: the list reads only its columns' fields, the fields of the
    // file's keys and these (those `filter` and the columns' own texts read), not whole rows
    // (RowList::readShownFields). The form, Select and `highlighted` still get the row whole.
    // Unset: whole rows.
    std::optional<std::vector<std::string>> fieldList;
    // Where a read the list could not make is reported (the file-error report); unset: a
    // message box over the list.
    Prompter* prompter = nullptr;
    // The other files the window shows besides the list's own (the movements under a stock
    // list): opened with the list's before the window opens.
    std::vector<const dict::FileDef*> alsoShows;
};

class BrowseWindow : public Dialog {
    Q_OBJECT
public:
    BrowseWindow(store::FileBase& buffer, BrowseDef def, Request request, QWidget* parent = nullptr);
    ~BrowseWindow() override;

    // Shows the list modally; the answer by the request/response convention.
    Response run();
    // The same in two halves: start() opens the window's files and its rows, then show() or
    // exec(). False when the data server cannot give the files (its one message shown, see
    // openWindowFiles): the window is not to be shown, and its answer stays Cancelled.
    [[nodiscard]] bool start();
    Response response() const { return response_; }

    // The buttons' actions.
    void insertRow();
    void changeRow();
    void deleteRow();
    void selectRow();
    void closeList();
    // Reads the rows again (after a change made by one of the list's own buttons).
    void refresh();

    // Moving through the list as the keys and the scroll bar do.
    void moveBy(int rows) { rows_->moveBy(rows); }   // arrows: the highlight moves, the window follows
    void pageBy(int pages) { rows_->pageBy(pages); }  // page keys: the window moves a page
    void reading(const store::Status& status) { rows_->reading(status); }
    void toFirst() { rows_->toFirst(); }
    void toLast() { rows_->toLast(); }
    void selectTab(int index);

    int currentRow() const { return rows_->currentIndex(); }
    void setCurrentRow(int row) { rows_->setCurrentRow(row); }
    const BrowseRows::Row* current() const { return rows_->current(); }

    BrowseRows& rows() { return rows_->rows(); }
    BrowseModel& model() { return rows_->model(); }
    RowList* rowList() const { return rows_; }
    QTableView* list() const { return rows_->view(); }
    QLineEdit* locator() const { return locator_; }
    QTabBar* tabBar() const { return tabs_; }
    QScrollBar* scrollBar() const { return rows_->scrollBar(); }
    QPushButton* selectButton() const { return select_; }
    QPushButton* insertButton() const { return formButtons_.insert; }
    QPushButton* changeButton() const { return formButtons_.change; }
    QPushButton* deleteButton() const { return formButtons_.del; }
    QPushButton* closeButton() const { return close_; }

protected:
    void reject() override;

private:
    void activate();
    void setLocatorFor(int tab);

    store::FileBase& buffer_;
    BrowseDef def_;
    Request request_;
    Response response_ = Response::Cancelled;
    RowList* rows_ = nullptr;
    int tab_ = 0;

    QTabBar* tabs_ = nullptr;
    QLabel* locatorPrompt_ = nullptr;
    QLineEdit* locator_ = nullptr;
    QPushButton* select_ = nullptr;
    FormButtons formButtons_;
    QPushButton* close_ = nullptr;
    QLabel* message_ = nullptr;
    bool started_ = false;
    bool opened_ = false;   // its files opened: the window may show
};

}  // namespace tova::ui
