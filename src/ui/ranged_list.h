#pragma once
// A list inside a workspace window: the parent list (the whole file in one key's order, a
// locator on its first field) or a child list ranged to the row highlighted in its parent
// (the invoices of the highlighted supplier). Each has its Insert / Change / Delete buttons
// that run the file's update form on the highlighted row, as a BrowseWindow does; a new row
// takes its linking fields from the parent first (`link`). Rows are read a window at a
// time by the list widget (RowList over BrowseRows, ranged on every component of the
// list's key), so a child list costs the rows of its range only.
//
//   RangedListDef invoices;
//   invoices.caption = "Invoice Header";
//   invoices.key = "BY_CODE";
//   invoices.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"}, {"INVNO", "Inv No"}};
//   invoices.form = [&](Request r, store::FileBase& row) { return Update_InvH_S(ctx, row, r); };
//   invoices.link = [&](store::FileBase& row) { ... set INVH_S:CODE from the supplier ... };
//   auto* list = new RangedList(invoiceHandle, std::move(invoices), window);
//   connect(suppliers, &RangedList::currentChanged, [&] { list->setRange(recordWithCode); });

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "store/file.h"
#include "ui/browse_rows.h"
#include "platform/prompter.h"
#include "ui/form_buttons.h"
#include "ui/request.h"
#include "ui/row_list.h"

class QTableView;
class QLineEdit;
class QLabel;
class QTabBar;
class QPushButton;

namespace tova::ui {

struct RangedListDef {
    QString caption;                     // shown above the list; empty: none
    std::string key;                     // the list's order: "BY_CODE"
    QString tabCaption;                  // parent lists: the order's tab ("By Name")
    QString locator;                     // parent lists: the locator's prompt ("Name")
    std::vector<BrowseColumn> columns;
    QString message;                     // the list's status tip
    Procedure form;                      // the file's update form
    bool canInsert = true, canChange = true, canDelete = true;
    // A new row's linking fields, from the parent row, before the insert form opens.
    std::function<void(store::FileBase& row)> link;
    // Runs just before the form is called (globals the forms rely on).
    std::function<void(Request request)> beforeForm;
    // Where a read the list could not make is reported (the file-error report); unset: a
    // message box over the list.
    Prompter* prompter = nullptr;
};

class RangedList : public QWidget {
    Q_OBJECT
public:
    // `buffer` is the caller's handle on the list's file: the form gets it with the
    // highlighted row read into it.
    RangedList(store::FileBase& buffer, RangedListDef def, QWidget* parent = nullptr);
    ~RangedList() override;

    // The whole file (a parent list), the rows whose key values equal those of `record`
    // (a record of this list's file), or nothing (the parent has no row).
    void showWhole();
    void setRange(const void* record);
    void showEmpty();

    const BrowseRows::Row* current() const { return rows_->current(); }
    int currentRow() const { return rows_->currentIndex(); }
    void setCurrentRow(int row) { rows_->setCurrentRow(row); }

    void insertRow() { rows_->act(Request::Insert); }
    void changeRow() { rows_->act(Request::Change); }
    void deleteRow() { rows_->act(Request::Delete); }
    void moveBy(int rows) { rows_->moveBy(rows); }
    void pageBy(int pages) { rows_->pageBy(pages); }
    // Reads the list again, keeping the highlighted row where it can.
    void reload();

    BrowseRows& rows() { return rows_->rows(); }
    RowList* rowList() const { return rows_; }
    QString text(int row, int column) const { return rows_->model().text(row, column); }
    QTableView* list() const { return rows_->view(); }
    QLineEdit* locator() const { return locator_; }
    QTabBar* tabBar() const { return tabs_; }
    QPushButton* insertButton() const { return formButtons_.insert; }
    QPushButton* changeButton() const { return formButtons_.change; }
    QPushButton* deleteButton() const { return formButtons_.del; }

signals:
    // The highlighted row changed (another row, or none).
    void currentChanged();

private:
    RangedListDef def_;
    RowList* rows_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLineEdit* locator_ = nullptr;
    FormButtons formButtons_;
};

}  // namespace tova::ui
