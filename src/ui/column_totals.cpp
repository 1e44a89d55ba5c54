/*
 * Keeps widgets lined up under the columns of a table view by copying the header's section
 * positions and widths. Header changes, horizontal scrolling and this line's own resize and show
 * events all run the same full pass, so no offset is remembered between calls.
 */
#include "ui/column_totals.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace tova::ui {

ColumnTotals::ColumnTotals(QTableView* list, QWidget* parent) : QWidget(parent), list_(list) {
    QHeaderView* header = list_->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this] { arrange(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { arrange(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { arrange(); });
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { arrange(); });
}

void ColumnTotals::place(int column, QWidget* cell) {
    cell->setParent(this);
    cells_[column] = cell;
    setMinimumHeight(std::max(minimumHeight(), cell->sizeHint().height()));
    arrange();
}

void ColumnTotals::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ColumnTotals::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
}

// Each cell takes its column's place and width, as the list shows the column now (the
// list's frame and its row header come first).
void ColumnTotals::arrange() {
    const QHeaderView* header = list_->horizontalHeader();
    // Both points are mapped through the window, so the list and this line must stand in the same
    // one. If the viewport starts 30 pixels right of this line, a column at 120 in the viewport
    // puts its cell at 150.
    const int left = list_->mapTo(window(), list_->viewport()->geometry().topLeft()).x() - mapTo(window(), QPoint(0, 0)).x();
    for (auto [column, cell] : cells_) {
        // A cell placed before its column exists stays hidden until the header has that section.
        const bool shown = column < header->count() && !header->isSectionHidden(column);
        cell->setVisible(shown);
        if (!shown) continue;
        const int x = left + header->sectionViewportPosition(column);
        cell->setGeometry(x, 0, header->sectionSize(column), std::max(height(), cell->sizeHint().height()));
    }
}

}  // namespace tova::ui
