/*
 * Builds the widgets a definition asks for and leaves reading, locating and running the form to a
 * RowList. The constructor sets the key, form, error report and locator before it shows the first
 * window of rows, so that these are in place when reading starts. Afterwards the owner picks what
 * is listed: each range method changes the limits on rows() and then has the RowList display the
 * result.
 */
#include "ui/ranged_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "store/error_report.h"
#include "ui/message_box.h"
#include "ui/qt_prompter.h"

namespace tova::ui {
namespace {

constexpr int kPreferredRows = 8;
constexpr int kFewestRows = 5;

}  // namespace

RangedList::RangedList(store::FileBase& buffer, RangedListDef def, QWidget* parent)
    : QWidget(parent), def_(std::move(def)) {
    const auto& file = buffer.def();
    const int key = file.keyIndex(def_.key);
    // An unknown key name stops here, before the index is used to reach into file.keys.
    if (key < 0) throw std::invalid_argument("no key " + def_.key + " in " + file.label);
    // The caption names the widget, and the tab's caption stands in when there is none.
    setObjectName(def_.caption.isEmpty() ? def_.tabCaption : def_.caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!def_.caption.isEmpty()) layout->addWidget(new QLabel(def_.caption, this));
    if (!def_.tabCaption.isEmpty()) {
        tabs_ = new QTabBar(this);
        tabs_->addTab(def_.tabCaption);
        layout->addWidget(tabs_);
        // Choosing the tab puts the focus in its locator (on the list when it has none).
        connect(tabs_, &QTabBar::tabBarClicked, this, [this](int) {
            if (locator_) locator_->setFocus(Qt::TabFocusReason);
            else list()->setFocus(Qt::TabFocusReason);
        });
    }
    QHBoxLayout* locatorRow = nullptr;
    if (!def_.locator.isEmpty()) {
        locatorRow = new QHBoxLayout;
        auto* prompt = new QLabel(def_.locator, this);
        locator_ = new QLineEdit(this);
        locator_->setObjectName(def_.locator);
        // The locator searches on the key's first component only, so the field is found through
        // parts[0] of the chosen key.
        const auto& f = file.fields[static_cast<std::size_t>(file.keys[static_cast<std::size_t>(key)].parts[0].field)];
        // A text field of width 6 takes six characters at most; for other types the width is not
        // applied to what is typed.
        if (f.type == dict::FieldType::Text) locator_->setMaxLength(f.width);
        prompt->setBuddy(locator_);
        locatorRow->addWidget(prompt);
        locatorRow->addWidget(locator_, 1);
        layout->addLayout(locatorRow);
    }
    rows_ = new RowList(buffer.database(), file, def_.columns, {}, RowList::Keys::List, this);
    // However many lists share its window, each shows a handful of rows (a supplier's
    // invoices, an invoice's lines), not one; a window with room shows more.
    rows_->limitRows(kPreferredRows, kFewestRows);
    rows_->rows().setKey(key);
    rows_->view()->setStatusTip(def_.message);
    layout->addWidget(rows_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    formButtons_ = makeFormButtons(this, rows_);
    formButtons_.addTo(buttons);
    layout->addLayout(buttons);
    // A definition with no form function makes this false, whatever the three permission flags
    // say.
    const bool editing = static_cast<bool>(def_.form);
    formButtons_.show(editing, def_.canInsert, def_.canChange, def_.canDelete);

    rows_->setForm({&buffer, def_.form, def_.link, def_.beforeForm});
    // The handler keeps a reference to the caller's buffer, as the form does a pointer, so the
    // buffer must outlive this list.
    rows_->setReadErrors([this, &buffer](const store::Status& st) {
        // This prompter lives for one report and serves only when the definition names none.
        QtPrompter own(this);
        return store::reportFileError(def_.prompter ? *def_.prompter : own, buffer.label(), st, store::Work::Read);
    });
    if (locator_) rows_->attachLocator(locator_, RowList::LocatorKeys::Moving);
    // The owner can connect only after construction, so it should read current() for the starting
    // row instead of waiting for a signal.
    connect(rows_, &RowList::currentChanged, this, &RangedList::currentChanged);
    rows_->showWindow();
}

RangedList::~RangedList() = default;

void RangedList::showWhole() {
    // No record and zero key components means no limit.
    rows().setRange(nullptr, 0);
    rows_->toFirst();
}

void RangedList::setRange(const void* record) {
    // The count covers every component of the key: with a key of two fields, a row must match the
    // record in both. The record must be laid out as one of this list's file.
    rows().setRange(record, static_cast<int>(rows().file().keys[static_cast<std::size_t>(rows().key())].parts.size()));
    rows_->toFirst();
}

void RangedList::showEmpty() {
    // An empty list has no first row to seek, so the display is brought up to date without
    // toFirst().
    rows().setEmpty();
    rows_->showLocated();
}

void RangedList::reload() {
    rows_->tellAgain();   // the row may have changed: its children are read again
    rows_->reload();
}

}  // namespace tova::ui
