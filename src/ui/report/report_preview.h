#pragma once
// Preview_Report: the page viewer every report prints through. It shows the pages a report
// rendered as a grid of thumbnails or as one zoomed page, lets the user page, jump, change
// the grid and zoom, and ends with Print (result Completed) or Exit (Cancelled). It never
// prints by itself: the caller sends the pages it already rendered to the printer.
// Ask_Jump_Page and Ask_Pages_Displayed are its two small dialogs.
//
// The preview keeps the pages it shows alive for as long as it is open, whoever made them: a
// non-modal preview outlives the action that opened it, and it repaints from its pages long
// after that action's locals are gone.

#include <QDialog>
#include <QPointer>
#include <QSpinBox>
#include <memory>
#include <vector>

#include "ui/window_fit.h"
#include "platform/page_spool.h"
#include "platform/report_pages.h"
#include "ui/report/preview_navigator.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QScrollArea;
class QStatusBar;
class QToolButton;

namespace tova::ui {

enum class PreviewResult { Completed = 1, Cancelled = 2 };

// A spin field that takes any number typed and, when it is accepted, puts the nearest bound
// in place of a value outside its range.
class ClampSpinBox : public QSpinBox {
    Q_OBJECT
public:
    ClampSpinBox(int digits, QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int digits_;
};

// One page image: the page drawn to fit the widget, with a frame; a left click is reported.
class PageImage : public QWidget {
    Q_OBJECT
public:
    PageImage(std::shared_ptr<const report::PageSource> pages, QWidget* parent = nullptr);
    void setPage(int page);  // 1-based
    int page() const { return page_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const report::PageSource> pages_;
    int page_ = 0;
};

class ReportPreview : public Dialog {
    Q_OBJECT
public:
    // The pages of a report made in memory; the window keeps them (move them in when the
    // caller has no further use for them).
    ReportPreview(report::PageSet pages, bool printAllowed, QWidget* parent = nullptr);
    // A report read from a page source the window shares with its maker; while the source is
    // not finished the page count grows with pagesAdded() and Print waits until it is.
    ReportPreview(std::shared_ptr<const report::PageSource> pages, bool printAllowed, QWidget* parent = nullptr);

    // The pages shown: what Print sends to the printer once the window has closed.
    const report::PageSource& pages() const { return *pages_; }

    // The source has more pages, or has finished: the counts, fields and Print follow.
    void pagesAdded();

    bool printChosen() const { return printChosen_; }
    PreviewResult result() const { return printChosen_ ? PreviewResult::Completed : PreviewResult::Cancelled; }
    const PreviewNavigator& navigator() const { return nav_; }

    // The controls, for the window's own tests.
    QAction* printAction() const { return print_; }
    QAction* exitAction() const { return exit_; }
    QAction* nextAction() const { return next_; }
    QAction* previousAction() const { return previous_; }
    QAction* jumpAction() const { return jump_; }
    QAction* changeDisplayAction() const { return changeDisplay_; }
    QAction* zoomAction(Zoom zoom) const { return zoomActions_[static_cast<int>(zoom)]; }
    QMenu* viewMenu() const { return viewMenu_; }
    QToolButton* zoomButton() const { return zoomButton_; }
    ClampSpinBox* pageField() const { return pageField_; }
    ClampSpinBox* acrossField() const { return acrossField_; }
    ClampSpinBox* downField() const { return downField_; }
    QString pageStatusText() const;
    QString zoomStatusText() const;
    // The grid's cells (empty in the zoomed view) and the zoomed page (null in the grid).
    const std::vector<PageImage*>& cells() const { return cells_; }
    PageImage* zoomedPage() const { return zoomed_; }
    QScrollArea* zoomedArea() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus(QVBoxLayout* layout);
    void refresh();
    void dropCells();
    void showGrid();
    void showZoomed();
    void chooseZoom(Zoom zoom);
    void askJump();
    void askDisplay();

    void build();
    void updateControls();

    std::shared_ptr<const report::PageSource> pages_;
    bool printAllowed_;
    PreviewNavigator nav_;
    bool printChosen_ = false;
    double ratio_;

    QAction* print_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* jump_ = nullptr;
    QAction* changeDisplay_ = nullptr;
    QAction* zoomActions_[7] = {};
    QAction* popupActions_[7] = {};
    QMenu* viewMenu_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    ClampSpinBox* pageField_ = nullptr;
    ClampSpinBox* acrossField_ = nullptr;
    ClampSpinBox* downField_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* pageStatus_ = nullptr;
    QLabel* zoomStatus_ = nullptr;

    QWidget* area_ = nullptr;
    std::vector<PageImage*> cells_;
    int builtAcross_ = 0;
    int builtDown_ = 0;
    QScrollArea* scroll_ = nullptr;
    PageImage* zoomed_ = nullptr;
};

// "Jump to a Report Page": a page number from 1 to the page count, starting at the current page.
class JumpPageDialog : public Dialog {
    Q_OBJECT
public:
    JumpPageDialog(int currentPage, int pageCount, QWidget* parent = nullptr);
    ClampSpinBox* pageField() const { return field_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // OK: the field's value; Cancel: the current page.
    int chosenPage() const;

private:
    int current_;
    ClampSpinBox* field_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// "Change the Report Display": thumbnails across and down, 1 to 10 each.
class PagesDisplayedDialog : public Dialog {
    Q_OBJECT
public:
    PagesDisplayedDialog(int& across, int& down, QWidget* parent = nullptr);
    ClampSpinBox* acrossField() const { return across_; }
    ClampSpinBox* downField() const { return down_; }
    QPushButton* okButton() const { return ok_; }
    void done(int r) override;

private:
    int& acrossValue_;
    int& downValue_;
    ClampSpinBox* across_;
    ClampSpinBox* down_;
    QPushButton* ok_;
};

// Shows the pages; Completed when the user chose Print (only possible with printAllowed).
PreviewResult Preview_Report(const report::PageSet& pages, bool printAllowed, QWidget* parent = nullptr);
int Ask_Jump_Page(int currentPage, int pageCount, QWidget* parent = nullptr);
// Whatever the fields hold when the window closes is the new grid size.
void Ask_Pages_Displayed(int& across, int& down, QWidget* parent = nullptr);

}  // namespace tova::ui
