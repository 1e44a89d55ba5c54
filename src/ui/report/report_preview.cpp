/*
 * Shows the pages of a report as a grid of thumbnails or as one scrollable zoomed page, and
 * records whether the user chose Print. Menu items, toolbar fields and clicks on a page change the
 * navigator nav_ and then call refresh, which builds the view nav_ asks for and writes its state
 * back into the controls and the status bar. Grid cells and zoomed page are PageImage widgets over
 * one shared page source; when that source grows or finishes, pagesAdded brings the window up to
 * date. Two small modal dialogs supply a page number and a grid size.
 */
#include "ui/report/report_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/report/page_painter.h"

namespace tova::ui {

// ---------------------------------------------------------------------------------------
// ClampSpinBox

ClampSpinBox::ClampSpinBox(int digits, QWidget* parent) : QSpinBox(parent), digits_(digits) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Without keyboard tracking valueChanged waits until the entry is finished: typing 12 reports
    // 12 and not 1 first, so the preview is not redrawn for a half-typed number.
    setKeyboardTracking(false);
    setAccelerated(true);
    // Room for the digits and one spare, counting at least two digits: digits 4 measures five
    // nines, digits 1 measures three.
    const int chars = std::max(digits, 2) + 1;
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('9'))) + 30);
}

// A non-digit or more than digits_ characters refuses the input, while an empty field or a number
// out of range stays Intermediate so that typing can go on. In a two-digit field ranged 1 to 10,
// "40" is Intermediate and "400" is refused.
QValidator::State ClampSpinBox::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    if (t.isEmpty()) return QValidator::Intermediate;
    if (t.size() > digits_) return QValidator::Invalid;
    for (QChar c : t)
        if (!c.isDigit()) return QValidator::Invalid;
    const int v = t.toInt();
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

// Qt calls this when an entry ends on text that validate left Intermediate. In a field ranged 1 to
// 10, 40 becomes 10 and 0 becomes 1; an empty field is no number and goes back to the value it
// had.
void ClampSpinBox::fixup(QString& input) const {
    const QString t = input.trimmed();
    bool ok = false;
    int v = t.toInt(&ok);
    if (!ok) v = value();
    input = QString::number(std::clamp(v, minimum(), maximum()));
}

// ---------------------------------------------------------------------------------------
// PageImage

PageImage::PageImage(std::shared_ptr<const report::PageSource> pages, QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)) {
    setCursor(Qt::PointingHandCursor);
    // Qt paints no background for an opaque widget, so paintEvent has to cover the whole
    // rectangle, which its white fill does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageImage::setPage(int page) {
    if (page == page_) return;
    page_ = page;
    update();
}

void PageImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Pages count from 1 here and from 0 in the source, so page 5 is read at index 4. Page 0,
    // which a new image starts with, and a page beyond the present count show as an empty white
    // sheet.
    if (page_ >= 1 && page_ <= static_cast<int>(pages_->count()))
        paintPage(painter, pages_->page(static_cast<std::size_t>(page_ - 1)), pages_->width(), pages_->height(),
                  QRectF(rect()));
    painter.setPen(Qt::darkGray);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is made one smaller to keep the frame inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PageImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------
// ReportPreview

namespace {

// The order is part of the contract: refresh and zoomAction use the number of a Zoom value as an
// index into the actions built from this table, so entry i must be the Zoom numbered i. The menu
// texts below run in the same order.
constexpr Zoom kZooms[7] = {Zoom::None, Zoom::PageWidth, Zoom::P50, Zoom::P75, Zoom::P100, Zoom::P200, Zoom::P300};
const char* const kZoomMenuTexts[7] = {"No &Zoom",     "Page &Width",  "&50 Percent", "&75 Percent",
                                       "&100 Percent", "&200 Percent", "&300 Percent"};

// A page set the preview holds itself, read as a page source.
class OwnedPageSet : public report::PageSource {
public:
    // view_ is built over the member set_, not over the parameter that was just moved from.
    // Members are initialised in the order they are declared, so set_ must stay declared before
    // view_.
    explicit OwnedPageSet(report::PageSet set) : set_(std::move(set)), view_(set_) {}
    double width() const override { return view_.width(); }
    double height() const override { return view_.height(); }
    std::size_t count() const override { return view_.count(); }
    const report::Page& page(std::size_t index) const override { return view_.page(index); }
    bool finished() const override { return true; }

private:
    report::PageSet set_;
    report::PageSetView view_;
};

// The label starts without a parent; the toolbar or layout it is added to takes it over. An & in
// the text makes a shortcut key that moves the focus to buddy.
QLabel* buddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

ReportPreview::ReportPreview(report::PageSet pages, bool printAllowed, QWidget* parent)
    : ReportPreview(std::make_shared<OwnedPageSet>(std::move(pages)), printAllowed, parent) {}

// The page count is read through the member pages_, because the parameter has been moved from by
// then; this needs pages_ declared before nav_ in the class. The source is read right here, so it
// must not be null.
ReportPreview::ReportPreview(std::shared_ptr<const report::PageSource> pages, bool printAllowed, QWidget* parent)
    : Dialog(parent), pages_(std::move(pages)), printAllowed_(printAllowed), nav_(static_cast<int>(pages_->count())) {
    build();
}

// The order matters: buildMenus makes the actions and fields, then come the page area and the
// status labels, and only then can updateControls and refresh run, since between them they touch
// all of these.
void ReportPreview::build() {
    const double width = pages_->width(), height = pages_->height();
    setWindowTitle(QStringLiteral("Report Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(false);
    // The ratio of page 1 is used for every page; a set without a size keeps A4's.
    ratio_ = width > 0 && height > 0 ? height / width : report::kA4Height / report::kA4Width;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus(layout);

    area_ = new QWidget(this);
    area_->setMinimumSize(200, 200);
    area_->installEventFilter(this);
    QPalette pal = area_->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    area_->setPalette(pal);
    area_->setAutoFillBackground(true);
    layout->addWidget(area_, 1);

    status_ = new QStatusBar(this);
    pageStatus_ = new QLabel(status_);
    zoomStatus_ = new QLabel(status_);
    pageStatus_->setMinimumWidth(140);
    zoomStatus_->setMinimumWidth(120);
    status_->addPermanentWidget(pageStatus_);
    status_->addPermanentWidget(zoomStatus_);
    layout->addWidget(status_);

    // Raising the page field from a spin box's default 0 to its lower bound 1 emits valueChanged,
    // whose handler calls refresh. The area and both status labels must therefore exist by now.
    updateControls();
    resize(900, 720);
    refresh();
}

// Fits the controls to the present page count. Next and Previous get just a coarse setting here;
// refresh narrows it to whether there is a page in that direction, so both callers run refresh
// afterwards.
void ReportPreview::updateControls() {
    const bool browsable = nav_.browsable();
    viewMenu_->menuAction()->setEnabled(browsable);
    for (QAction* a : {next_, previous_, jump_, changeDisplay_}) a->setEnabled(browsable);
    pageField_->setEnabled(browsable);
    acrossField_->setEnabled(browsable);
    downField_->setEnabled(browsable);
    // An empty report would give the range 1 to 0, so the upper bound is held at 1.
    pageField_->setRange(1, std::max(1, nav_.pageCount()));
    if (browsable) {
        const QString tip = QStringLiteral("Enter a page number from 1 to %1").arg(nav_.pageCount());
        pageField_->setStatusTip(tip);
        pageField_->setToolTip(tip);
    }
    // Nothing to print without pages, nor before the last page is made.
    print_->setEnabled(printAllowed_ && pages_->count() > 0 && pages_->finished());
}

// nav_ holds a page count of its own, so it takes the new one first; the field range, the status
// texts and the cells that follow are all worked out from it.
void ReportPreview::pagesAdded() {
    nav_.setPageCount(static_cast<int>(pages_->count()));
    updateControls();
    refresh();
}

void ReportPreview::buildMenus(QVBoxLayout* layout) {
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    print_ = file->addAction(QStringLiteral("&Print"));
    print_->setStatusTip(QStringLiteral("Print the report"));
    print_->setToolTip(QStringLiteral("Print this report"));
    print_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    exit_ = file->addAction(QStringLiteral("E&xit"));
    exit_->setStatusTip(QStringLiteral("Exit without printing the report"));
    exit_->setToolTip(QStringLiteral("Exit without printing the report"));
    exit_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(print_, &QAction::triggered, this, [this] {
        if (!print_->isEnabled()) return;
        // Set before accept closes the window. result() goes by this flag and not by the dialog's
        // own code, so a window closed in any other way counts as Cancelled.
        printChosen_ = true;
        accept();
    });
    connect(exit_, &QAction::triggered, this, &QDialog::reject);

    viewMenu_ = bar->addMenu(QStringLiteral("&View"));
    next_ = viewMenu_->addAction(QStringLiteral("&Next Page(s)"));
    next_->setStatusTip(QStringLiteral("View the next page or pages of the report"));
    next_->setShortcut(QKeySequence(Qt::Key_PageDown));
    previous_ = viewMenu_->addAction(QStringLiteral("&Previous Page(s)"));
    previous_->setStatusTip(QStringLiteral("View the next page or pages of the report"));
    previous_->setShortcut(QKeySequence(Qt::Key_PageUp));
    jump_ = viewMenu_->addAction(QStringLiteral("&Jump to a page"));
    jump_->setStatusTip(QStringLiteral("Jump to a specific page of the report"));
    changeDisplay_ = viewMenu_->addAction(QStringLiteral("&Change Display"));
    changeDisplay_->setStatusTip(QStringLiteral("Change the number of pages displayed"));
    connect(next_, &QAction::triggered, this, [this] {
        nav_.next();
        refresh();
    });
    connect(previous_, &QAction::triggered, this, [this] {
        nav_.previous();
        refresh();
    });
    connect(jump_, &QAction::triggered, this, &ReportPreview::askJump);
    connect(changeDisplay_, &QAction::triggered, this, &ReportPreview::askDisplay);

    QMenu* zoomMenu = bar->addMenu(QStringLiteral("&Zoom"));
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 7; ++i) {
        QAction* a = zoomMenu->addAction(QString::fromLatin1(kZoomMenuTexts[i]));
        a->setCheckable(true);
        group->addAction(a);
        zoomActions_[i] = a;
        const Zoom z = kZooms[i];
        // The signal triggered follows a user's choice and not setChecked, so the check marks set
        // in refresh do not lead back into chooseZoom.
        connect(a, &QAction::triggered, this, [this, z] { chooseZoom(z); });
    }

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(print_);
    tools->addAction(exit_);

    auto* popup = new QMenu(this);
    // The button's menu has actions and an exclusive group of its own; refresh checks the matching
    // entry in both menus, whichever one was used.
    auto* popupGroup = new QActionGroup(this);
    for (int i = 0; i < 7; ++i) {
        QAction* a = popup->addAction(QString::fromLatin1(PreviewNavigator::zoomName(kZooms[i])));
        a->setCheckable(true);
        popupGroup->addAction(a);
        popupActions_[i] = a;
        const Zoom z = kZooms[i];
        connect(a, &QAction::triggered, this, [this, z] { chooseZoom(z); });
        if (i == 0) popup->addSeparator();
    }
    zoomButton_ = new QToolButton(tools);
    zoomButton_->setText(QStringLiteral("Zoom"));
    zoomButton_->setToolTip(QStringLiteral("Zoom in on a page of the report"));
    zoomButton_->setStatusTip(QStringLiteral("Zoom in on a page of the report"));
    zoomButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    zoomButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    zoomButton_->setMenu(popup);
    zoomButton_->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(zoomButton_);
    tools->addSeparator();

    pageField_ = new ClampSpinBox(4, tools);
    acrossField_ = new ClampSpinBox(2, tools);
    downField_ = new ClampSpinBox(2, tools);
    // Both ranges are set before the handlers are connected. The step from the default 0 to 1
    // emits valueChanged, and a refresh at this point would reach for area_, which build makes
    // later.
    acrossField_->setRange(1, PreviewNavigator::kMaxGrid);
    downField_->setRange(1, PreviewNavigator::kMaxGrid);
    acrossField_->setStatusTip(QStringLiteral("Select the number of thumbnails in a row"));
    acrossField_->setToolTip(acrossField_->statusTip());
    downField_->setStatusTip(QStringLiteral("Select the number of thumbnails in a column"));
    downField_->setToolTip(downField_->statusTip());
    tools->addWidget(buddyLabel(QStringLiteral("&Page:"), pageField_));
    tools->addWidget(pageField_);
    tools->addWidget(buddyLabel(QStringLiteral(" &Across:"), acrossField_));
    tools->addWidget(acrossField_);
    tools->addWidget(buddyLabel(QStringLiteral(" &Down:"), downField_));
    tools->addWidget(downField_);
    connect(pageField_, &QSpinBox::valueChanged, this, [this](int v) {
        nav_.setCurrentPage(v);
        refresh();
    });
    connect(acrossField_, &QSpinBox::valueChanged, this, [this](int v) {
        nav_.setAcross(v);
        refresh();
    });
    connect(downField_, &QSpinBox::valueChanged, this, [this](int v) {
        nav_.setDown(v);
        refresh();
    });
    layout->addWidget(tools);
}

QString ReportPreview::pageStatusText() const { return pageStatus_->text(); }
QString ReportPreview::zoomStatusText() const { return zoomStatus_->text(); }

bool ReportPreview::event(QEvent* event) {
    // Menu items and fields show their message in the status bar.
    if (event->type() == QEvent::StatusTip) {
        // Qt sends an empty tip when the pointer leaves an item, and that clears the message. The
        // page and zoom labels are permanent widgets, so a message does not cover them.
        status_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // Cell positions and the zoomed size depend on the area's size, so both are worked out again;
    // the event itself still goes on to the area.
    if (watched == area_ && event->type() == QEvent::Resize) refresh();
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::chooseZoom(Zoom zoom) {
    nav_.setZoom(zoom);
    refresh();
}

void ReportPreview::askJump() {
    if (!nav_.browsable()) return;
    // Cancel hands back the current page, so the view then stays where it was.
    nav_.setCurrentPage(Ask_Jump_Page(nav_.currentPage(), nav_.pageCount(), this));
    refresh();
}

void ReportPreview::askDisplay() {
    if (!nav_.browsable()) return;
    // The dialog writes through references into these two copies, and setGrid takes them together
    // once it has closed.
    int across = nav_.across(), down = nav_.down();
    Ask_Pages_Displayed(across, down, this);
    nav_.setGrid(across, down);
    refresh();
}

void ReportPreview::dropCells() {
    // A cell may be removed from within its own click: it goes once the click is over.
    for (auto* c : cells_) {
        // A widget given to deleteLater stays on screen until the event loop runs again, so it is
        // hidden at once.
        c->hide();
        c->deleteLater();
    }
    cells_.clear();
}

// Brings the grid into line with nav_: leaves the zoomed view if it is open, makes the cells if
// needed, then places each cell and gives it its page. A 3 by 2 grid has six cells, numbered 0 to
// 5.
void ReportPreview::showGrid() {
    if (scroll_) {
        scroll_->hide();
        scroll_->deleteLater();
        scroll_ = nullptr;
        // The zoomed page is a child of the scroll area and is deleted with it, so both pointers
        // are cleared together. The deletion is delayed because a click on that very page may have
        // led here.
        zoomed_ = nullptr;
    }
    // The cells are made anew only when the grid's size changes.
    if (builtAcross_ != nav_.across() || builtDown_ != nav_.down() || cells_.empty()) {
        dropCells();
        for (int i = 0; i < nav_.across() * nav_.down(); ++i) {
            auto* cell = new PageImage(pages_, area_);
            // The handler keeps the cell's number and not a page: cells are reused while paging,
            // and nav_ works out which page the cell shows at the moment of the click.
            connect(cell, &PageImage::clicked, this, [this, i] {
                nav_.clickThumbnail(i);
                refresh();
            });
            cells_.push_back(cell);
        }
        builtAcross_ = nav_.across();
        builtDown_ = nav_.down();
    }
    const auto layout =
        PreviewNavigator::gridLayout(area_->width(), area_->height(), nav_.across(), nav_.down(), ratio_);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const auto& g = layout[i];
        cells_[i]->setGeometry(g.x, g.y, g.width, g.height);
        const int page = nav_.cellPage(static_cast<int>(i));
        cells_[i]->setPage(page);
        // A cell without a page, as after the end of the report, is hidden, and so is one for
        // which the area leaves no width.
        cells_[i]->setVisible(page != 0 && g.width > 0);
    }
}

void ReportPreview::showZoomed() {
    dropCells();
    // A grid size of 0 matches no real grid, so the next showGrid makes its cells anew.
    builtAcross_ = builtDown_ = 0;
    // The scroll area is made on entering the zoomed view and then kept, so a change of page or
    // zoom reuses it.
    if (!scroll_) {
        scroll_ = new QScrollArea(area_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll_->setBackgroundRole(QPalette::Dark);
        zoomed_ = new PageImage(pages_);
        connect(zoomed_, &PageImage::clicked, this, [this] {
            nav_.clickZoomedPage();
            refresh();
        });
        scroll_->setWidget(zoomed_);
        scroll_->setWidgetResizable(false);
        // A child added to a window already on screen stays hidden until it is shown.
        scroll_->show();
    }
    scroll_->setGeometry(0, 0, area_->width(), area_->height());
    // The natural size of a page on this screen.
    const double naturalWidth = pages_->width() * logicalDpiX() / 72.0;
    const double naturalHeight = naturalWidth * ratio_;
    const bool pageWidth = nav_.zoom() == Zoom::PageWidth;
    scroll_->setHorizontalScrollBarPolicy(pageWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // At page width the vertical bar is always there, so its width can be taken off before the
    // page is fitted: an area of 900 with a bar of 16 leaves 884. A bar that came and went would
    // change the very width being fitted.
    scroll_->setVerticalScrollBarPolicy(pageWidth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    double viewWidth = area_->width();
    if (pageWidth) viewWidth -= scroll_->verticalScrollBar()->sizeHint().width();
    const double factor = PreviewNavigator::zoomFactor(nav_.zoom(), viewWidth, naturalWidth);
    zoomed_->setFixedSize(std::max(1, static_cast<int>(naturalWidth * factor)),
                          std::max(1, static_cast<int>(naturalHeight * factor)));
    zoomed_->setPage(nav_.currentPage());
}

// The one place where the state of nav_ reaches the screen. Code that changes nav_ calls this
// afterwards; the fields and check marks set here follow nav_ and do not steer it.
void ReportPreview::refresh() {
    if (nav_.grid())
        showGrid();
    else
        showZoomed();

    pageStatus_->setText(QString::fromStdString(nav_.pageStatus()));
    zoomStatus_->setText(QString::fromStdString(nav_.zoomStatus()));
    next_->setEnabled(nav_.nextEnabled());
    previous_->setEnabled(nav_.previousEnabled());
    const int z = static_cast<int>(nav_.zoom());
    zoomActions_[z]->setChecked(true);
    popupActions_[z]->setChecked(true);
    // The fields' handlers change nav_ and call refresh again, so their signals are held back
    // while nav_'s own values are written into them.
    for (auto* field : {pageField_, acrossField_, downField_}) field->blockSignals(true);
    if (nav_.currentPage() >= 1) pageField_->setValue(nav_.currentPage());
    acrossField_->setValue(nav_.across());
    downField_->setValue(nav_.down());
    for (auto* field : {pageField_, acrossField_, downField_}) field->blockSignals(false);
}

// ---------------------------------------------------------------------------------------
// The two small dialogs

JumpPageDialog::JumpPageDialog(int currentPage, int pageCount, QWidget* parent)
    : Dialog(parent), current_(currentPage) {
    setWindowTitle(QStringLiteral("Jump to a Report Page"));
    field_ = new ClampSpinBox(5, this);
    // The range comes before the value: a spin box starts with a maximum of 99, and page 150 would
    // otherwise be cut down to it.
    field_->setRange(1, std::max(1, pageCount));
    field_->setValue(currentPage);
    field_->setStatusTip(QStringLiteral("Select a page of the report"));
    field_->setToolTip(field_->statusTip());
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setToolTip(QStringLiteral("Jump to the selected page"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setToolTip(QStringLiteral("Cancel this selection"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Text still being typed is turned into a value before the dialog closes: 40 typed for a
        // report of 12 pages becomes 12.
        field_->interpretText();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(buddyLabel(QStringLiteral("&Page:"), field_));
    row->addWidget(field_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
}

int JumpPageDialog::chosenPage() const { return result() == QDialog::Accepted ? field_->value() : current_; }

// The dialog keeps references to across and down and writes to them when it closes, so the
// caller's variables must outlive it.
PagesDisplayedDialog::PagesDisplayedDialog(int& across, int& down, QWidget* parent)
    : Dialog(parent), acrossValue_(across), downValue_(down) {
    setWindowTitle(QStringLiteral("Change the Report Display"));
    across_ = new ClampSpinBox(2, this);
    down_ = new ClampSpinBox(2, this);
    for (auto* f : {across_, down_}) f->setRange(1, PreviewNavigator::kMaxGrid);
    across_->setValue(across);
    down_->setValue(down);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* box = new QGroupBox(QStringLiteral("Pages Displayed"), this);
    auto* grid = new QHBoxLayout(box);
    grid->addWidget(buddyLabel(QStringLiteral("Across"), across_));
    grid->addWidget(across_);
    grid->addWidget(buddyLabel(QStringLiteral("Down"), down_));
    grid->addWidget(down_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
}

// Accepting, Esc and the window's close button all come through here, which makes it the one place
// to write the values back. They are written before the base class ends the dialog, so they are in
// place when exec returns.
void PagesDisplayedDialog::done(int r) {
    // The fields are bound to the preview's values: however the window closes, they keep
    // what the fields hold.
    across_->interpretText();
    down_->interpretText();
    acrossValue_ = across_->value();
    downValue_ = down_->value();
    QDialog::done(r);
}

// The preview works on its own copy of pages. The answer comes from its printChosen_ flag, so the
// code exec returns is not needed.
PreviewResult Preview_Report(const report::PageSet& pages, bool printAllowed, QWidget* parent) {
    ReportPreview preview(pages, printAllowed, parent);
    preview.exec();
    return preview.result();
}

int Ask_Jump_Page(int currentPage, int pageCount, QWidget* parent) {
    JumpPageDialog dialog(currentPage, pageCount, parent);
    dialog.exec();
    return dialog.chosenPage();
}

void Ask_Pages_Displayed(int& across, int& down, QWidget* parent) {
    PagesDisplayedDialog dialog(across, down, parent);
    dialog.exec();
}

}  // namespace tova::ui
