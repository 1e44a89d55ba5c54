/*
 * Sets up a list that sits among a window's fields, passing RowList the panel key mode, the wanted
 * row count and the smallest one.
 */
#include "workspace/ui/record_list.h"

namespace tova::workspace::ui {

namespace {
constexpr int kFewestRows = 3;
}  // namespace

RecordList::RecordList(store::Database& db, const dict::FileDef& file, std::vector<tova::ui::BrowseColumn> columns,
                       tova::ui::RowFilter filter, int visibleRows, QWidget* parent)
    : RowList(db, file, std::move(columns), std::move(filter), Keys::Panel, parent) {
    limitRows(visibleRows, kFewestRows);
}

}  // namespace tova::workspace::ui
