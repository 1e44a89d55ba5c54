/*
 * Builds a modal list window over one data file and turns its tabs, locator keys and buttons into
 * calls on a RowList, which does the reading and runs the update form. The constructor only lays
 * out and connects the widgets; start() opens the files, sets the first tab's key and reads the
 * first rows, so it has to succeed before the window is shown. Changing tabs repeats the key,
 * locator and read steps around the highlighted row. What the caller gets back is response_, which
 * selectRow() and closeList() set, and not the dialog's own result code.
 */
#include "ui/browse_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "store/error_report.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/qt_prompter.h"
#include "ui/window_files.h"

namespace tova::ui {
namespace {

// Gives -1, record order, for a tab without a key name. A name the file lacks throws instead of
// falling back to record order, so a mistyped tab definition shows up as soon as that tab is
// opened.
int keyOf(const dict::FileDef& file, const BrowseTab& tab) {
    if (tab.key.empty()) return -1;
    int k = file.keyIndex(tab.key);
    if (k < 0) throw std::invalid_argument("no key " + tab.key + " in " + file.label);
    return k;
}

}  // namespace

BrowseWindow::BrowseWindow(store::FileBase& buffer, BrowseDef def, Request request, QWidget* parent)
    : Dialog(parent), buffer_(buffer), def_(std::move(def)), request_(request) {
    // start() and setLocatorFor() index the tabs without checking, so there must be at least one.
    // The default tab has no key and no locator: record order.
    if (def_.tabs.empty()) def_.tabs.push_back({});
    setWindowTitle(def_.title);
    setObjectName(def_.title);
    auto* layout = new QVBoxLayout(this);

    tabs_ = new QTabBar(this);
    for (const auto& t : def_.tabs) tabs_->addTab(t.caption);
    tabs_->setVisible(def_.tabs.size() > 1);
    layout->addWidget(tabs_);

    auto* locatorRow = new QHBoxLayout;
    locatorPrompt_ = new QLabel(this);
    locator_ = new QLineEdit(this);
    locator_->setProperty("tovaOwnEnter", true);   // Enter chooses the row found
    locatorPrompt_->setBuddy(locator_);
    locatorRow->addWidget(locatorPrompt_);
    locatorRow->addWidget(locator_, 1);
    layout->addLayout(locatorRow);

    rows_ = new RowList(buffer.database(), buffer.def(), def_.columns, def_.filter, RowList::Keys::List, this);
    rows_->addScrollBar();
    // Set before start() makes the first read, so that no row is read whole first.
    if (def_.fieldList) rows_->readShownFields(*def_.fieldList);
    QTableView* view = rows_->view();
    view->setStatusTip(def_.message);
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    layout->addWidget(rows_, 1);

    auto* buttons = new QHBoxLayout;
    select_ = new QPushButton(QStringLiteral("&Select"), this);
    formButtons_ = makeFormButtons(this, rows_);
    close_ = new QPushButton(def_.closeCaption, this);
    close_->setToolTip(QStringLiteral("Close Window"));
    // Collected here and added to the layout further down, so that they stand after the form's
    // buttons and before Close.
    std::vector<QPushButton*> own;
    for (const auto& extra : def_.buttons) {
        auto* b = new QPushButton(extra.caption, this);
        connect(b, &QPushButton::clicked, this, [this, action = extra.action] { action(*this); });
        own.push_back(b);
    }
    // Push buttons in a QDialog are auto-default and would answer Enter; here Enter belongs to the
    // list and the locator (see activate()).
    select_->setAutoDefault(false);
    buttons->addWidget(select_);
    formButtons_.addTo(buttons);
    for (auto* b : own) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    close_->setAutoDefault(false);
    buttons->addWidget(close_);
    buttons->insertStretch(0);
    layout->addLayout(buttons);
    message_ = new QLabel(def_.message, this);
    layout->addWidget(message_);

    // A list opened to view only offers no Insert, Change or Delete; one opened to choose
    // a row offers them too, so that a missing row can be added on the way.
    const bool editing = request_ != Request::View && def_.form;
    select_->setVisible(request_ == Request::Select);
    formButtons_.show(editing, def_.canInsert, def_.canChange, def_.canDelete);

    rows_->setForm({&buffer_, def_.form, {}, {}});
    rows_->setEnterAction([this] { activate(); });
    // The fallback message box is made anew for each report, and only stands in when the
    // definition names no prompter.
    rows_->setReadErrors([this](const store::Status& st) {
        QtPrompter own(this);
        return store::reportFileError(def_.prompter ? *def_.prompter : own, buffer_.label(), st, store::Work::Read);
    });
    rows_->attachLocator(locator_, RowList::LocatorKeys::MovingAndEnter);
    connect(rows_, &RowList::shown, this, [this] {
        select_->setEnabled(rows_->rowCount() > 0);
        if (def_.highlighted) def_.highlighted(rows_->currentRecord());
    });

    connect(select_, &QPushButton::clicked, this, [this] { selectRow(); });
    connect(close_, &QPushButton::clicked, this, [this] { closeList(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { selectTab(i); });

    // Wide enough for every column, as far as the screen allows.
    int columns = 2 * view->frameWidth() + rows_->scrollBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 8;
    for (int i = 0; i < rows_->model().columnCount(); ++i) columns += view->columnWidth(i);
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() * 95 / 100 : 1200;
    // The screen's limit is applied last and so wins over the minimum of 480: with 1824 of room,
    // columns of 300 give 480 and columns of 2500 give 1824, but a room of 400 gives 400.
    resize(std::min(std::max(columns, 480), room), 420);
}

BrowseWindow::~BrowseWindow() = default;

bool BrowseWindow::start() {
    // A second call opens and reads nothing; it repeats the first call's answer, a failure
    // included.
    if (started_) return opened_;
    started_ = true;
    // Every list window passes here before it shows: a window whose files the data server
    // cannot give does not open, rather than show the branch's data as an empty list.
    std::vector<const dict::FileDef*> files{&buffer_.def()};
    files.insert(files.end(), def_.alsoShows.begin(), def_.alsoShows.end());
    QtPrompter own(this);
    if (!openWindowFiles(buffer_.database(), def_.prompter ? *def_.prompter : own, files)) return false;
    opened_ = true;
    tab_ = 0;
    // The key comes first because setLocatorFor() asks the rows for it, and the capacity is fitted
    // before the read that fills the window.
    rows().setKey(keyOf(buffer_.def(), def_.tabs[0]));
    setLocatorFor(0);
    rows_->fitCapacity();
    // In record order there are no key values to locate by, so such a lookup starts at the first
    // row.
    if (request_ == Request::Select && rows().key() >= 0) {
        // A lookup starts at the value the caller put in the buffer.
        reading(rows().locate(buffer_.saveBuffer().data()));
    } else {
        reading(rows().first());
    }
    rows_->showLocated();
    list()->setFocus();
    return true;
}

Response BrowseWindow::run() {
    if (!start()) return response_;
    exec();
    return response_;
}

// Expects rows() to be set to this tab's key already, since the locator's field is taken from that
// key.
void BrowseWindow::setLocatorFor(int tab) {
    const auto& t = def_.tabs[static_cast<std::size_t>(tab)];
    bool has = rows().key() >= 0 && !t.locator.isEmpty();
    locatorPrompt_->setText(t.locator);
    locatorPrompt_->setVisible(has);
    locator_->setVisible(has);
    locator_->clear();
    // Drops the former tab's pattern, which would otherwise restrict what can be typed for a key
    // of another type.
    locator_->setValidator(nullptr);
    // Past this point the key is not -1, so it can index the file's keys.
    if (!has) return;
    const auto& file = buffer_.def();
    const auto& f = file.fields[static_cast<std::size_t>(file.keys[static_cast<std::size_t>(rows().key())].parts[0].field)];
    if (f.type == dict::FieldType::Text) {
        locator_->setMaxLength(f.width);
    } else if (rows_->locatesDates()) {
        locator_->setMaxLength(10);
        // Every part may be incomplete, because the pattern is tested at each keystroke: "1",
        // "12/" and "12/3/2024" all pass. The longest form, 2+1+2+1+4, fills the 10 characters.
        locator_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,2}(/[0-9]{0,2}(/[0-9]{0,4})?)?$")), locator_));
    } else {
        locator_->setMaxLength(20);
        locator_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(f.type == dict::FieldType::Real ? QStringLiteral("^-?[0-9]*\\.?[0-9]*$")
                                                               : QStringLiteral("^-?[0-9]*$")),
            locator_));
    }
    // Comes last because it uses the maximum length set by the branches above.
    sizeEntry(locator_, locator_->maxLength());
}

void BrowseWindow::selectTab(int index) {
    if (index < 0 || index >= static_cast<int>(def_.tabs.size()) || index == tab_) return;
    // Reached when code, not a click, picks the tab. Signals are blocked because tab_ still holds
    // the old index, so currentChanged would run this whole method a second time from within.
    if (tabs_->currentIndex() != index) {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    tab_ = index;
    // The highlighted row stays highlighted in the new order.
    const BrowseRows::Row* row = current();
    // A copy, because `row` points into the window's rows, which the new key's read replaces.
    // After setKey() `row` is only tested for null.
    std::vector<char> record = row ? row->record : std::vector<char>{};
    std::int64_t rowId = row ? row->rowId : 0;
    rows().setKey(keyOf(buffer_.def(), def_.tabs[static_cast<std::size_t>(index)]));
    setLocatorFor(index);
    if (row) reading(rows().locateRow(record.data(), rowId));
    else reading(rows().first());
    rows_->showLocated();
    // The key was chosen to look a row up by it: what is typed next goes to its locator.
    if (locator_->isVisibleTo(this)) locator_->setFocus(Qt::TabFocusReason);
    else list()->setFocus(Qt::TabFocusReason);
}

// Enter in the list. Without Select it acts as Change, and does nothing where that button is
// hidden, as in a list opened to view.
void BrowseWindow::activate() {
    if (request_ == Request::Select) selectRow();
    else if (formButtons_.change->isVisible()) changeRow();
}

void BrowseWindow::refresh() {
    reading(rows().refresh());
    rows_->showWindow();
}

void BrowseWindow::insertRow() { rows_->act(Request::Insert); }
void BrowseWindow::changeRow() { rows_->act(Request::Change); }
void BrowseWindow::deleteRow() { rows_->act(Request::Delete); }

void BrowseWindow::selectRow() {
    if (request_ != Request::Select) return;
    // If the row cannot be read the list stays open and the answer stays Cancelled, so the caller
    // never gets Completed without a row in its buffer.
    if (!rows_->readCurrent()) return;
    response_ = Response::Completed;
    QDialog::accept();
}

void BrowseWindow::closeList() {
    response_ = request_ == Request::Select ? Response::Cancelled : Response::Completed;
    // Calls the base class's done() and not reject(), which is overridden to come back here and
    // would recurse without end.
    QDialog::done(QDialog::Rejected);
}

// Escape and the title bar's close button arrive here, so they give the same answer as the Close
// button.
void BrowseWindow::reject() { closeList(); }

}  // namespace tova::ui
