#pragma once
// One list of a workspace window: the rows of a data file in the order of a key, optionally
// ranged to a key prefix (a client's quotations), shown by the kit's list widget
// (ui::RowList) with the keys of a list among a window's fields. Several of them sit in one
// window, unlike ui::BrowseWindow, which is a window of its own. A list asks for the height
// of the rows it was made for; where its window has less room, it shows (and reads) fewer,
// down to three, and where its window has more, it shows more.

#include <QTableView>
#include <cstring>
#include <optional>
#include <vector>

#include "store/database.h"
#include "ui/browse_rows.h"
#include "ui/row_list.h"

class QLineEdit;

namespace tova::workspace::ui {

using CellColours = tova::ui::CellColours;
using CellColouring = tova::ui::CellColouring;

class RecordList : public tova::ui::RowList {
    Q_OBJECT
public:
    RecordList(store::Database& db, const dict::FileDef& file, std::vector<tova::ui::BrowseColumn> columns,
               tova::ui::RowFilter filter = {}, int visibleRows = 8, QWidget* parent = nullptr);

    // The order, and the range within it (0 parts: the whole file).
    void setKey(int key) { rows().setKey(key); }
    void setRange(const void* record, int parts) { rows().setRange(record, parts); }
    // A locator entry that places the list at the first row whose next key field (after the
    // range) begins with the typed text.
    void attachLocator(QLineEdit* locator) { RowList::attachLocator(locator, LocatorKeys::None); }

    // The highlighted row's whole record (read again by its identity when the list reads a
    // field list), or nullptr when the list is empty or the row is gone.
    const void* current() { return currentRecord(); }
    std::int64_t currentRowId() const {
        const Row* row = RowList::current();
        return row ? row->rowId : 0;
    }
    template <class R>
    std::optional<R> currentAs() {
        const void* r = current();
        if (!r) return std::nullopt;
        R copy;
        std::memcpy(static_cast<void*>(&copy), r, sizeof copy);
        return copy;
    }
};

}  // namespace tova::workspace::ui
