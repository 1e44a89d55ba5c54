#pragma once
// One list of a workspace window: the rows of a data file in the order of a key, optionally
// ranged to a key prefix (a client's quotations), read a window at a time through
// ui::BrowseRows. Several of them sit in one window, unlike ui::BrowseWindow, which is a
// window of its own. A list prefers to show the rows it was made for; where its window has
// less room, it shows (and reads) fewer, down to three.

#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "store/database.h"
#include "ui/browse_rows.h"
#include "ui/browse_window.h"

class QLineEdit;

namespace tova::workspace::ui {

// Colours of one cell, as RGB; nullopt keeps the list's own.
struct CellColours {
    std::optional<unsigned> text;
    std::optional<unsigned> background;
};
// The colours of a cell from its row's record, the column and whether it is highlighted.
using CellColouring = std::function<CellColours(const void* record, int column, bool selected)>;

class RecordList : public QWidget {
    Q_OBJECT
public:
    RecordList(store::Database& db, const dict::FileDef& file, std::vector<tova::ui::BrowseColumn> columns,
               tova::ui::RowFilter filter = {}, int visibleRows = 8, QWidget* parent = nullptr);

    void setColouring(CellColouring colouring) { colouring_ = std::move(colouring); }
    // Where a failed read is reported (the file-access message); unset: nowhere.
    void setReadErrors(std::function<void(const store::Status&)> report) { readErrors_ = std::move(report); }
    // The order, and the range within it (0 parts: the whole file).
    void setKey(int key);
    void setRange(const void* record, int parts);
    // A locator entry that places the list at the first row whose next key field (after the
    // range) begins with the typed text.
    void attachLocator(QLineEdit* locator);

    // Reads the rows again: from the first or the last row, or (reload) around the row
    // highlighted before.
    void toFirst();
    void toLast();
    void reload();
    void moveBy(int rows);

    // The highlighted row's record, or nullptr when the list is empty.
    const void* current() const;
    std::int64_t currentRowId() const;
    template <class R>
    std::optional<R> currentAs() const {
        const void* r = current();
        if (!r) return std::nullopt;
        R copy;
        std::memcpy(static_cast<void*>(&copy), r, sizeof copy);
        return copy;
    }
    // Selects a row of the window (0-based) as a click would.
    void setCurrentRow(int row);
    int rowCount() const { return static_cast<int>(rows_.rows().size()); }
    tova::ui::BrowseRows& rows() { return rows_; }
    QTableView* view() const { return view_; }

signals:
    void currentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;
    void show(int row);
    void fitCapacity();
    void reading(const store::Status& status);

    tova::ui::BrowseRows rows_;
    Model* model_ = nullptr;
    QTableView* view_ = nullptr;
    CellColouring colouring_;
    std::function<void(const store::Status&)> readErrors_;
    int visibleRows_;
    int current_ = 0;
    std::int64_t lastRowId_ = -1;
};

}  // namespace tova::workspace::ui
