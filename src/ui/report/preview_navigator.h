#pragma once
// The report preview's view state and rules, without any window: which page comes first,
// the thumbnail grid (across x down, 1 to 10 each), the zoom, which pages the cells show,
// whether Next and Previous can be used, and the status texts. The preview window asks it
// after every event and draws what it says.

#include <string>
#include <vector>

namespace tova::ui {

enum class Zoom { None, PageWidth, P50, P75, P100, P200, P300 };

class PreviewNavigator {
public:
    static constexpr int kMaxGrid = 10;

    explicit PreviewNavigator(int pageCount);

    int pageCount() const { return pageCount_; }
    // More pages have come (a report still being made): the view stays where it is.
    void setPageCount(int pageCount);
    int currentPage() const { return current_; }  // the first page shown; 0 only without pages
    int across() const { return across_; }
    int down() const { return down_; }
    Zoom zoom() const { return zoom_; }
    bool grid() const { return zoom_ == Zoom::None; }

    // Cells of the grid (across x down); 0 in the zoomed view.
    int thumbnailCount() const { return grid() ? across_ * down_ : 0; }
    // The page that cell `cell` (0-based, row by row) shows; 0 when the cell is hidden.
    int cellPage(int cell) const;

    // The page field, the across and down fields and the View menu are used only with more
    // than one page.
    bool browsable() const { return pageCount_ > 1; }
    bool nextEnabled() const;
    bool previousEnabled() const;

    // Status bar texts: "Pages 1-4 of 5", "Page 5 of 5"; "No Zoom", "Zoom (Page Width)".
    std::string pageStatus() const;
    std::string zoomStatus() const;

    // Events.
    void next();
    void previous();
    void setCurrentPage(int page);       // the page field; out of range -> nearest bound
    void setAcross(int across);          // the across field: back to the grid
    void setDown(int down);              // the down field: back to the grid
    void setGrid(int across, int down);  // Change Display: the view stays as it was
    void setZoom(Zoom zoom);
    void clickThumbnail(int cell);  // that cell's page at page width
    void clickZoomedPage();         // back to the grid, starting at the current page

    // Where the cells of the grid stand in a view of the given size (pixels), for pages whose
    // height is `ratio` times their width.
    struct Cell {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static std::vector<Cell> gridLayout(int viewWidth, int viewHeight, int across, int down, double ratio);

    // The scale of the zoomed page: Page Width fits the page's natural width into the view.
    static double zoomFactor(Zoom zoom, double viewWidth, double pageWidth);
    static const char* zoomName(Zoom zoom);  // the Zoom menu's item texts without '&'

private:
    static int clampGrid(int v);
    int pageCount_;
    int current_;
    int across_ = 1;
    int down_ = 1;
    Zoom zoom_ = Zoom::None;
};

}  // namespace tova::ui
