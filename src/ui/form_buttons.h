#pragma once
// The Insert / Change / Delete buttons of a list that runs its file's update form on the
// highlighted row (BrowseWindow, RangedList): made here once, so that every list has the
// same captions, tips and keys and the same tie to its rows. The list widget enables the
// buttons for the rows it shows (RowList::setButtons), and a press runs the form on the
// highlighted row (RowList::act).

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tova::ui {

class RowList;

struct FormButtons {
    // Each button shown only when the list edits its rows and its file allows the request.
    void show(bool editing, bool canInsert, bool canChange, bool canDelete) const;
    // Adds the buttons, in their order, to `row`.
    void addTo(QBoxLayout* row) const;

    QPushButton* insert = nullptr;
    QPushButton* change = nullptr;
    QPushButton* del = nullptr;
};

// The three buttons, children of `owner`, tied to `rows`; none is a default button.
FormButtons makeFormButtons(QWidget* owner, RowList* rows);

}  // namespace tova::ui
