/*
 * Turns display pictures into character counts, the counts into pixel widths, and sets these on a
 * table view. fitColumns gives the starting widths from pictures and titles; widenToValues then
 * raises those the model's values outgrow. Both record what they set in a property on the view,
 * which columnWidths reads back and wholeColumnsWidth adds up. Running fitColumns again replaces
 * widened widths with the starting ones.
 */
#include "ui/list_columns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cctype>
#include <string>

#include "dictionary/picture.h"
#include "ui/field_binding.h"
#include "ui/shown_amount.h"
#include "ui/window_fit.h"

namespace tova::ui {

int displayPictureChars(std::string_view picture) {
    std::string_view p = picture;
    if (!p.empty() && p.front() == '@') p.remove_prefix(1);
    // An empty picture or a lone '@' counts as 0 characters, so in fitColumns the title alone
    // decides the width.
    if (p.empty()) return 0;
    switch (std::tolower(static_cast<unsigned char>(p.front()))) {
    case 's': return static_cast<int>(formatText(std::string(4096, 'W'), picture).size());   // cut to its width
    case 'd': return static_cast<int>(format(80781, picture).size());     // 28/02/2022: day and month of two digits
    case 't': return static_cast<int>(format(4320001, picture).size());   // 12:00, the widest hour
    default: return shownNumberChars(picture);                            // numbers fill their whole width, and a sign
    }
}

int columnTextWidth(const QTableView& view, const dict::FileDef& file, const BrowseColumn& column) {
    const QFontMetrics cells(view.font());
    const int f = file.fieldIndex(column.field);
    bool text = false;
    // Ten digits' width serves a column that has neither a picture nor a field found in the file.
    int chars = 10;
    if (!column.picture.empty()) {
        std::string_view p = column.picture;
        if (p.front() == '@') p.remove_prefix(1);
        text = !p.empty() && std::tolower(static_cast<unsigned char>(p.front())) == 's';
        chars = displayPictureChars(column.picture);
    } else if (f >= 0) {
        const auto& field = file.fields[static_cast<std::size_t>(f)];
        text = field.type == dict::FieldType::Text;
        chars = pictureChars(field);
    }
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    const int each = text ? std::max(cells.averageCharWidth(), digit) : digit;
    return each * std::min(chars, kEntryMaxChars);
}

namespace {

// A cell's text stands inside a margin on each side and the grid line.
int cellRoom(const QTableView& view) {
    // With a style margin of 3 this is 2 * (3 + 1) + 1 + 4 = 13 pixels.
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 1 + 4;
}

// The widths the columns were given, kept on the view: a last column stretched to the view's
// width does not tell its own.
constexpr char kWidths[] = "tovaColumnWidths";

void setWidth(QTableView& view, int column, int width) {
    view.setColumnWidth(column, width);
    // An unset property reads as an empty list, so the list grows with zeros up to this column
    // before its width is stored.
    auto widths = view.property(kWidths).value<QList<int>>();
    while (widths.size() <= column) widths.append(0);
    widths[column] = width;
    view.setProperty(kWidths, QVariant::fromValue(widths));
}

}  // namespace

void fitColumns(QTableView& view, const dict::FileDef& file, const std::vector<BrowseColumn>& columns) {
    view.setWordWrap(false);
    const QStyle* style = view.style();
    const int cell = cellRoom(view);
    const QHeaderView* header = view.horizontalHeader();
    const QFontMetrics titles(header->font());
    // A title stands inside the header's margins and leaves room for the sort mark.
    const int titleRoom = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 12;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int text = columnTextWidth(view, file, columns[i]) + cell;
        const int title = titles.horizontalAdvance(columns[i].title) + titleRoom;
        setWidth(view, static_cast<int>(i), std::max(text, title));
    }
}

void widenToValues(QTableView& view) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const QFontMetrics cells(view.font());
    const int cell = cellRoom(view);
    for (int c = 0; c < model->columnCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < model->rowCount(); ++r)
            widest = std::max(widest, cells.horizontalAdvance(model->data(model->index(r, c)).toString()));
        // The comparison uses the recorded width, not the view's: a stretched last column would
        // look wide enough, and its record, which wholeColumnsWidth sums, would stay too small.
        // The widths are read afresh for each column, and columnWidths covers the model's whole
        // column count, so the index is in range.
        if (widest + cell > columnWidths(view)[static_cast<std::size_t>(c)]) setWidth(view, c, widest + cell);
    }
}

std::vector<int> columnWidths(const QTableView& view) {
    std::vector<int> widths;
    for (int w : view.property(kWidths).value<QList<int>>()) widths.push_back(w);
    // Columns past the end of the record fall back to the width the view has now.
    if (const QAbstractItemModel* model = view.model())
        for (int c = static_cast<int>(widths.size()); c < model->columnCount(); ++c) widths.push_back(view.columnWidth(c));
    return widths;
}

int wholeColumnsWidth(const QTableView& view) {
    int width = 2 * view.frameWidth();
    for (int column : columnWidths(view)) width += column;
    // The size hint is used because the bar may be hidden now and have no laid-out width to rely
    // on.
    if (view.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) width += view.verticalScrollBar()->sizeHint().width();
    return width;
}

}  // namespace tova::ui
