/*
 * Keeps the report preview's position as a first page, a grid size and a zoom, and derives
 * everything else from these on request. The grid counts as showing exactly when the zoom is None,
 * so events switch between thumbnails and one enlarged page by setting the zoom alone. Paging
 * moves by a whole grid or by one page accordingly. The first page stays between 1 and the page
 * count, and is 0 only while there are no pages.
 */
#include "ui/report/preview_navigator.h"

#include <algorithm>

namespace tova::ui {

PreviewNavigator::PreviewNavigator(int pageCount)
    : pageCount_(std::max(0, pageCount)), current_(pageCount_ > 0 ? 1 : 0) {}

void PreviewNavigator::setPageCount(int pageCount) {
    // The order covers both directions: the first pages to arrive move 0 to 1, and a smaller count
    // pulls the current page back, down to 0 when no pages are left.
    pageCount_ = std::max(0, pageCount);
    if (current_ == 0 && pageCount_ > 0) current_ = 1;
    if (current_ > pageCount_) current_ = pageCount_;
}

int PreviewNavigator::clampGrid(int v) { return std::clamp(v, 1, kMaxGrid); }

int PreviewNavigator::cellPage(int cell) const {
    // In the zoomed view thumbnailCount() is 0, so every cell counts as hidden and
    // clickThumbnail() does nothing there.
    if (cell < 0 || cell >= thumbnailCount() || pageCount_ == 0) return 0;
    int page = current_ + cell;
    return page <= pageCount_ ? page : 0;
}

bool PreviewNavigator::nextEnabled() const {
    if (!browsable()) return false;
    // A full grid step must land on an existing page: with 5 pages in a 2 x 2 grid, page 1 can go
    // on to 5, but page 2 cannot, as 6 is past the end. next() applies the same test.
    if (grid()) return current_ + thumbnailCount() <= pageCount_;
    return current_ < pageCount_;
}

bool PreviewNavigator::previousEnabled() const { return browsable() && current_ > 1; }

std::string PreviewNavigator::pageStatus() const {
    const std::string of = " of " + std::to_string(pageCount_);
    // A single page is named when only one can be seen: zoomed, a one-cell grid, or a grid
    // starting at the last page. Without pages this gives "Page 0 of 0".
    if (!grid() || thumbnailCount() < 2 || current_ >= pageCount_) return "Page " + std::to_string(current_) + of;
    int last = std::min(current_ + thumbnailCount() - 1, pageCount_);
    return "Pages " + std::to_string(current_) + "-" + std::to_string(last) + of;
}

std::string PreviewNavigator::zoomStatus() const {
    switch (zoom_) {
        case Zoom::None:
            return "No Zoom";
        case Zoom::PageWidth:
            return "Zoom (Page Width)";
        case Zoom::P50:
            return "Zoom (50%)";
        case Zoom::P75:
            return "Zoom (75%)";
        case Zoom::P100:
            return "Zoom (100%)";
        case Zoom::P200:
            return "Zoom (200%)";
        case Zoom::P300:
            return "Zoom (300%)";
    }
    return {};
}

const char* PreviewNavigator::zoomName(Zoom zoom) {
    switch (zoom) {
        case Zoom::None:
            return "No Zoom";
        case Zoom::PageWidth:
            return "Page Width";
        case Zoom::P50:
            return "50%";
        case Zoom::P75:
            return "75%";
        case Zoom::P100:
            return "100%";
        case Zoom::P200:
            return "200%";
        case Zoom::P300:
            return "300%";
    }
    return "";
}

void PreviewNavigator::next() {
    if (pageCount_ == 0) return;
    if (grid()) {
        if (current_ + thumbnailCount() <= pageCount_) current_ += thumbnailCount();
    } else if (current_ < pageCount_) {
        ++current_;
    }
}

void PreviewNavigator::previous() {
    if (pageCount_ == 0) return;
    // Going back stops at page 1 instead of refusing a short step, so from page 3 a grid of four
    // returns to 1.
    if (grid())
        current_ = std::max(1, current_ - thumbnailCount());
    else if (current_ > 1)
        --current_;
}

void PreviewNavigator::setCurrentPage(int page) {
    // std::clamp needs its lower bound not above its upper one, which 1 and 0 would break.
    if (pageCount_ == 0) return;
    current_ = std::clamp(page, 1, pageCount_);
}

void PreviewNavigator::setAcross(int across) {
    across_ = clampGrid(across);
    zoom_ = Zoom::None;
}

void PreviewNavigator::setDown(int down) {
    down_ = clampGrid(down);
    zoom_ = Zoom::None;
}

void PreviewNavigator::setGrid(int across, int down) {
    across_ = clampGrid(across);
    down_ = clampGrid(down);
}

void PreviewNavigator::setZoom(Zoom zoom) { zoom_ = zoom; }

void PreviewNavigator::clickThumbnail(int cell) {
    // The page is looked up before the zoom changes, because the cells map to pages only while the
    // grid is showing.
    int page = cellPage(cell);
    if (page == 0) return;
    current_ = page;
    zoom_ = Zoom::PageWidth;
}

void PreviewNavigator::clickZoomedPage() { zoom_ = Zoom::None; }

std::vector<PreviewNavigator::Cell> PreviewNavigator::gridLayout(int viewWidth, int viewHeight, int across, int down,
                                                                 double ratio) {
    across = clampGrid(across);
    down = clampGrid(down);
    // Each cell is followed by a gap of 3 pixels, with 1 pixel kept free at either edge. A view
    // 800 wide with two across gives (800 - 5) / 2 = 397.
    int w = (viewWidth - (3 * across - 1)) / across;
    int h = (viewHeight - 18 - (3 * down - 1)) / down;
    if (w <= 0 || h <= 0 || ratio <= 0) {
        w = 0;
        // A ratio taller than the cell's makes the height the limit, otherwise the width is. A
        // cell of 397 x 580 with ratio 1.5 (above 1.46) becomes 386 x 580, and the next column
        // starts at 1 + 389 = 390.
        h = 0;
    } else if (ratio > static_cast<double>(h) / w) {
        w = static_cast<int>(h / ratio);
    } else {
        h = static_cast<int>(w * ratio);
    }
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(across * down));
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) cells.push_back({1 + col * (w + 3), 1 + row * (h + 3), w, h});
    return cells;
}

double PreviewNavigator::zoomFactor(Zoom zoom, double viewWidth, double pageWidth) {
    switch (zoom) {
        case Zoom::PageWidth:
            return pageWidth > 0 ? viewWidth / pageWidth : 1.0;
        case Zoom::P50:
            return 0.5;
        case Zoom::P75:
            return 0.75;
        case Zoom::P200:
            return 2.0;
        case Zoom::P300:
            return 3.0;
        case Zoom::None:
        case Zoom::P100:
            return 1.0;
    }
    return 1.0;
}

}  // namespace tova::ui
