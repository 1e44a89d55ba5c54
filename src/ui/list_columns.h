#pragma once
// The widths of a list's columns: each column holds its field's picture whole (up to a
// sensible width) and its whole title, on one line. Every list of the kit sizes its
// columns here (the list window, the ranged lists, the workspace lists).

#include <QString>
#include <string_view>
#include <vector>

#include "dictionary/file_def.h"
#include "ui/browse_window.h"

class QTableView;

namespace tova::ui {

// The characters a display picture shows ("n-_12.2": 12, "d06": 10, "s13": 13; "n_10.2": 11,
// an amount's minus sign counted, which the list shows whatever the picture).
int displayPictureChars(std::string_view picture);

// The width of the column's widest text: the column's picture, else its field's, in the
// view's font; digits and dates at the width of a digit, texts at least that wide.
int columnTextWidth(const QTableView& view, const dict::FileDef& file, const BrowseColumn& column);

// Sets every column of the view to hold its text and its title, and keeps rows on one line.
void fitColumns(QTableView& view, const dict::FileDef& file, const std::vector<BrowseColumn>& columns);
// Widens every column whose shown values need more room than its picture gave it (a value
// the column works out itself, a text wider than the average letter), so that each shows its
// widest value whole. A column never narrows again while the list is open: it does not jump
// as the list moves.
void widenToValues(QTableView& view);
// The width each column was given, whatever the view stretched it to.
std::vector<int> columnWidths(const QTableView& view);
// The width the view needs to show every column whole: the columns as given, its frame and
// its own vertical scroll bar unless it never shows one (shown once the rows outnumber its
// height, the bar stands over the last column otherwise).
int wholeColumnsWidth(const QTableView& view);

}  // namespace tova::ui
