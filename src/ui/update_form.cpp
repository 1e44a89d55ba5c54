/*
 * Builds and runs the window that adds, changes, shows or deletes one record. The add functions
 * put bound controls on pages before start(), which prepares the buffer for the request, loads it
 * into the controls and fixes the focus order. On OK, accept_() runs the registered checks,
 * gathers the entries in a copy of the record and puts that back into the caller's file buffer
 * before the row is written. The buffer is shared with the caller and with the form's own hooks
 * (prime, validate, save, saved). The caller learns the outcome from the response run() gives
 * back, which stays Cancelled until a save, a delete or a view has gone through.
 */
#include "ui/update_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dictionary/text.h"
#include "store/error_report.h"
#include "ui/calendar_popup.h"
#include "ui/record_handle.h"

namespace tova::ui {
namespace {

Message stopBox(std::string title, std::string text) {
    return {std::move(title), std::move(text), Icon::Stop, {"&OK"}, 1};
}

// The automatically numbered key of a file, or -1.
int autoNumberKey(const dict::FileDef& def) {
    // The first such key in the file's definition counts. The number shown by primeNumber() and
    // the one given in accept_() both come from this choice, so they concern the same key.
    for (std::size_t i = 0; i < def.keys.size(); ++i)
        if (def.keys[i].autoNumber) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Any request other than Insert and Delete gets the wording about updating.
Message invalidRequestMessage(Request request) {
    const char* what = request == Request::Insert   ? "This form cannot be used to insert a record"
                       : request == Request::Delete ? "This form cannot be used to delete a record"
                                                    : "This form cannot be used to update a record";
    return stopBox("Invalid Request", what);
}

// Both functions of the lookup work on one record handle, kept alive by their shared pointer after
// this call returns. Each therefore clears the record before use, or values left by the other's
// last row would take part in the search. A field name the file does not have throws here, while
// the form is being built, not when the user first leaves the entry.
Lookup lookupIn(store::Database& db, const dict::FileDef& file, std::string_view field, Procedure list,
                std::function<void(const store::FileBase& row)> chosen) {
    int f = file.fieldIndex(field);
    if (f < 0) throw std::invalid_argument("no field " + std::string(field) + " in " + file.label);
    // Takes the first key that begins with the field; -1 makes exists() below read through the
    // file.
    int key = -1;
    for (std::size_t i = 0; i < file.keys.size() && key < 0; ++i)
        if (!file.keys[i].parts.empty() && file.keys[i].parts[0].field == f) key = static_cast<int>(i);
    auto handle = std::make_shared<RecordHandle>(db, file);
    Lookup lookup;
    // The list is called with the typed value already in the record, and the row picked is
    // expected back in the same handle. Unless the list answers Completed there is no value and
    // `chosen` is not called; otherwise `chosen` sees the whole row before the field's text is
    // returned.
    lookup.choose = [handle, f, list, chosen](const std::string& value) -> std::optional<std::string> {
        handle->clear();
        dict::setFieldText(handle->def(), handle->record(), f, value);
        if (list(Request::Select, *handle) != Response::Completed) return std::nullopt;
        if (chosen) chosen(*handle);
        return dict::fieldText(handle->def(), handle->record(), f);
    };
    lookup.file = file.label;
    lookup.exists = [handle, f, key](const std::string& value) -> store::ReadStatus {
        handle->clear();
        dict::setFieldText(handle->def(), handle->record(), f, value);
        // The value is read back from the record so that it is compared in the form the field
        // gives it, the same form the rows' values are read in.
        std::string wanted = dict::fieldText(handle->def(), handle->record(), f);
        const auto notThere = store::Status::error(store::Err::NotFound);
        if (key >= 0) {
            // Only one row is read after the positioning, and it may hold another value than the
            // one wanted, so the texts are compared before the value counts as found. A read that
            // fails is returned as it is, not as NotFound, because checkLookup() treats the two
            // differently.
            if (auto st = handle->set(key); !st) return st;
            auto st = handle->next();
            if (st.isEndOfFile()) return notThere;
            if (!st) return st;
            return dict::fieldText(handle->def(), handle->record(), f) == wanted ? st : notThere;
        }
        // No key starts with the field: look through the file in record order.
        if (auto st = handle->setFileOrder(); !st) return st;
        for (;;) {
            auto st = handle->next();
            if (st.isEndOfFile()) return notThere;
            if (!st) return st;
            if (dict::fieldText(handle->def(), handle->record(), f) == wanted) return st;
        }
    };
    return lookup;
}

// The file and the prompter are kept by reference and must outlive the form. The buttons go into
// the layout first; pages are later inserted at position 0 and so stand above them.
UpdateForm::UpdateForm(store::FileBase& file, Request request, Prompter& prompter, const QString& windowTitle,
                       QWidget* parent)
    : Dialog(parent), file_(file), request_(request), prompter_(prompter),
      insertCaption_(QStringLiteral("Record Will Be Added")), changeCaption_(QStringLiteral("Record Will Be Changed")) {
    setObjectName(windowTitle);
    setAccessibleName(windowTitle);
    setWindowTitle(windowTitle);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setToolTip(QStringLiteral("Accept data and close the window"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setToolTip(QStringLiteral("Cancel operation"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // OK runs accept_() and not QDialog::accept(), which would close the window without checking
    // or saving.
    connect(ok_, &QPushButton::clicked, this, [this] { accept_(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// The dialog hides itself in QDialog's destructor, after this one: the entry with the focus
// then finishes its editing and would run the form's checks on a form already gone.
UpdateForm::~UpdateForm() {
    // This cuts the connections made with the form as their context object, so a new handler on an
    // entry has to name `this` as context too.
    for (QLineEdit* entry : findChildren<QLineEdit*>()) entry->disconnect(this);
}

// The page that new controls go to. A form that adds a control before any tab gets one plain page;
// after addTab() it is the newest tab's page.
QFormLayout* UpdateForm::page() {
    if (!current_) {
        single_ = new QWidget(this);
        current_ = new QFormLayout(single_);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, single_);
    }
    return current_;
}

QWidget* UpdateForm::addTab(const QString& caption) {
    if (!tabs_) {
        tabs_ = new QTabWidget(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, tabs_);
        // Controls added before the first tab keep their page, which becomes a first tab without a
        // caption.
        if (single_) tabs_->addTab(single_, QString());
    }
    auto* w = new QWidget(tabs_);
    current_ = new QFormLayout(w);
    tabs_->addTab(w, caption);
    return w;
}

// The binding is owned by bindings_ through a unique_ptr, so the pointer returned, which the
// handlers also capture, stays good as more bindings are added.
EntryBinding* UpdateForm::addEntry(const QString& prompt, std::string_view field, int decimals, int digits) {
    auto* form = page();
    auto b = std::make_unique<EntryBinding>(file_.def(), field, form->parentWidget(), decimals, digits);
    auto* raw = b.get();
    raw->entry()->installEventFilter(this);
    form->addRow(prompt, raw->entry());
    bindings_.push_back(std::move(b));
    // A number is read through the field's picture and refused at the field, naming it, as
    // it is left and again on OK. Unlike a form's own checks this one leaves the entry
    // marked as changed, for the form's own steps on leaving it (a VAT that follows).
    if (raw->kind() == EntryBinding::Kind::Number) {
        checks_.push_back({raw->entry(), [this, raw, prompt] { return raw->typedNumber(prompt, prompter_).has_value(); }});
        // The handler keeps the check's index, not a reference: checks_ may move its elements when
        // later controls add checks.
        auto index = checks_.size() - 1;
        connect(raw->entry(), &QLineEdit::editingFinished, this, [this, entry = raw->entry(), index] {
            if (finished_ || !entry->isModified() || checking_ || entry->isReadOnly()) return;
            if (QApplication::focusWidget() == cancel_) return;
            runCheck(checks_[index]);
        });
    }
    return raw;
}

// No check is registered for the date itself: one that cannot be stored is refused in accept_(),
// when its binding's store() answers false. The calendar takes the prompt as its title when none
// is given.
EntryBinding* UpdateForm::addDate(const QString& prompt, std::string_view field, const QString& calendarTitle) {
    auto* form = page();
    auto b = EntryBinding::date(file_.def(), field, form->parentWidget());
    auto* raw = b.get();
    raw->entry()->installEventFilter(this);
    form->addRow(prompt, raw->entry());
    bindings_.push_back(std::move(b));
    addCalendar(raw, calendarTitle.isEmpty() ? prompt : calendarTitle);
    return raw;
}

CheckBinding* UpdateForm::addCheck(const QString& caption, std::string_view field) {
    auto* form = page();
    auto b = std::make_unique<CheckBinding>(file_.def(), field, caption, form->parentWidget());
    auto* raw = b.get();
    raw->box()->installEventFilter(this);
    form->addRow(QString(), raw->box());
    bindings_.push_back(std::move(b));
    return raw;
}

OptionBinding* UpdateForm::addOption(const QString& caption, std::string_view field,
                                     std::vector<OptionBinding::Choice> choices) {
    auto* form = page();
    auto b = std::make_unique<OptionBinding>(file_.def(), field, caption, std::move(choices), form->parentWidget());
    auto* raw = b.get();
    // Keys reach the button that has the focus, not the box around it, so each button is watched
    // for Ctrl+H.
    for (auto* button : raw->buttons()->buttons()) button->installEventFilter(this);
    form->addRow(QString(), raw->widget());
    bindings_.push_back(std::move(b));
    return raw;
}

QLabel* UpdateForm::addNote(const QString& text) {
    auto* form = page();
    auto* label = new QLabel(text, form->parentWidget());
    label->setWordWrap(true);
    form->addRow(label);
    return label;
}

// The widget gets no binding: its content is neither loaded by showRecord() nor stored on OK,
// which is left to the form that adds it.
void UpdateForm::addWidget(const QString& prompt, QWidget* widget) {
    auto* form = page();
    widget->setParent(form->parentWidget());
    if (prompt.isEmpty()) form->addRow(widget);
    else form->addRow(prompt, widget);
}

QToolButton* UpdateForm::attachButton(EntryBinding* entry, const QString& name) {
    // The entry and the button share the entry's row.
    QWidget* owner = entry->entry()->parentWidget();
    auto* row = new QWidget(owner);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // replaceWidget() hands back the layout item that held the entry, and the caller owns it.
    // Deleting it leaves the entry itself alive, to be placed in the new row.
    if (auto* l = qobject_cast<QFormLayout*>(owner->layout()))
        if (auto* old = l->replaceWidget(entry->entry(), row)) delete old;
    h->addWidget(entry->entry());
    auto* button = new QToolButton(row);
    button->setText(QStringLiteral("..."));
    button->setObjectName(entry->entry()->objectName() + name);
    h->addWidget(button);
    return button;
}

// The button opens the list at the entry's present value, and leaving the list without a choice
// keeps that value. The same lookup also serves as the field's check, so it is shared by the two
// handlers.
void UpdateForm::addLookup(EntryBinding* entry, Lookup lookup) {
    auto* button = attachButton(entry, QStringLiteral("_lookup"));
    auto shared = std::make_shared<Lookup>(std::move(lookup));
    connect(button, &QToolButton::clicked, this, [entry, shared] {
        if (auto chosen = shared->choose(entry->value())) entry->setValue(*chosen);
        entry->entry()->setFocus();
    });
    addFieldCheck(entry->entry(), [this, entry, shared] { return checkLookup(entry, *shared); });
}

void UpdateForm::addCalendar(EntryBinding* entry, const QString& title) {
    auto* button = attachButton(entry, QStringLiteral("_calendar"));
    button->setToolTip(QStringLiteral("Calendar"));
    connect(button, &QToolButton::clicked, this, [this, entry, title] {
        DayNumber current = parseDate(entry->entry()->text()).value_or(0);
        if (auto picked = Calendar_Popup(title, current, this)) {
            entry->entry()->setText(dateText(*picked));
            // QLineEdit::setText() resets the modified mark. Without setting it again, a picked
            // date would pass unchecked when the entry is left.
            entry->entry()->setModified(true);
        }
        entry->entry()->setFocus();
    });
}

// An empty entry passes, so a field that must be filled needs a check of its own. A value that is
// not in the file opens the list at once, also when the check runs from OK; leaving the list
// without a choice fails the check and brings the user back to the entry.
bool UpdateForm::checkLookup(EntryBinding* entry, const Lookup& lookup) {
    std::string value = entry->value();
    if (value.empty()) return true;
    auto found = lookup.exists(value);
    if (found) return true;
    if (found.failed()) {
        // Not read: the entry is not taken for a value not there (nor accepted unread).
        store::reportFileError(prompter_, lookup.file, found);
        return false;
    }
    auto chosen = lookup.choose(value);
    if (!chosen) return false;
    entry->setValue(*chosen);
    return true;
}

// Checks run on OK in the order they were added. Only a line entry is also checked as it is left;
// other widgets wait for OK.
void UpdateForm::addFieldCheck(QWidget* widget, std::function<bool()> check) {
    checks_.push_back({widget, std::move(check)});
    if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
        auto index = checks_.size() - 1;
        connect(entry, &QLineEdit::editingFinished, this, [this, entry, index] {
            // Only a changed entry is checked as it is left, and not on the way to Cancel.
            if (finished_ || !entry->isModified() || checking_ || entry->isReadOnly()) return;
            if (QApplication::focusWidget() == cancel_) return;
            // A value that passed is not checked again each time the entry is left, only after
            // another edit or on OK.
            if (runCheck(checks_[index])) entry->setModified(false);
        });
    }
}

// A check may open a message or a list, which takes the focus from the entry and sets off
// editingFinished again; checking_ makes the handlers ignore that. The check is held by reference
// while it runs, so it must not add checks to the form.
bool UpdateForm::runCheck(const Check& check) {
    checking_ = true;
    bool ok = check.check();
    checking_ = false;
    if (!ok) focusControl(check.widget);
    return ok;
}

void UpdateForm::focusControl(QWidget* control) {
    if (!control) return;
    // The control's tab is brought to the front first, since a control on a hidden page cannot be
    // seen to take the focus.
    if (tabs_)
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->widget(i)->isAncestorOf(control)) tabs_->setCurrentIndex(i);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* entry = qobject_cast<QLineEdit*>(control)) entry->selectAll();
}

// For an option the focus goes to the button that is checked, if there is one, so that the choice
// is not changed by arriving there. False means the field has no control on this form.
bool UpdateForm::focusField(std::string_view field) {
    FieldBinding* b = binding(field);
    if (!b) return false;
    QWidget* w = b->widget();
    if (auto* option = dynamic_cast<OptionBinding*>(b); option && option->buttons()->checkedButton())
        w = option->buttons()->checkedButton();
    focusControl(w);
    return true;
}

// A duplicate key names its key: the focus goes to the first of its fields on the form.
void UpdateForm::focusKeyOf(const store::Status& status) {
    if (status.code != store::Err::DupKey) return;
    // The key is matched by its description, the name the status carries. Key fields that are not
    // on the form are passed over; when none is there, the focus stays where it is.
    for (const auto& k : file_.def().keys) {
        if (k.description != status.key) continue;
        for (const auto& part : k.parts)
            if (focusField(file_.def().fields[static_cast<std::size_t>(part.field)].name)) return;
    }
}

// The focus order follows the form as it reads, whatever order its controls were made in:
// the fields of each page row by row, then the controls below the sheet, then OK and
// Cancel. The sheet's tab bar is no stop of its own (Enter crosses to the next tab).
void UpdateForm::orderFocus() {
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it comes back to the form. It is copied
    // before setTabOrder() below starts to rearrange it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !qobject_cast<QTabBar*>(w)) chain.push_back(w);
    std::vector<QWidget*> order;
    // Adds a widget and what lies inside it, in chain order, leaving out what was already taken.
    // The wider sweeps further down can therefore repeat a page or a control without giving it two
    // places.
    auto take = [&](QWidget* within) {
        for (QWidget* w : chain)
            if ((w == within || within->isAncestorOf(w)) && std::find(order.begin(), order.end(), w) == order.end())
                order.push_back(w);
    };
    std::vector<QWidget*> pages;
    if (tabs_)
        for (int i = 0; i < tabs_->count(); ++i) pages.push_back(tabs_->widget(i));
    else if (single_)
        pages.push_back(single_);
    for (QWidget* page : pages) {
        auto* form = qobject_cast<QFormLayout*>(page->layout());
        if (!form) continue;
        for (int row = 0; row < form->rowCount(); ++row)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(row, role); item && item->widget()) take(item->widget());
        // Picks up what is on the page but was not reached through a layout row.
        take(page);
    }
    for (QWidget* w : chain)
        if (w != ok_ && w != cancel_) take(w);
    order.push_back(ok_);
    order.push_back(cancel_);
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    if (tabs_) tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
}

// Takes effect in start(), so it has to be called before the form is run.
void UpdateForm::refuse(Request request) { refused_.push_back(request); }

void UpdateForm::setCaptions(const QString& insertCaption, const QString& changeCaption) {
    insertCaption_ = insertCaption;
    changeCaption_ = changeCaption;
}

FieldBinding* UpdateForm::binding(std::string_view field) const {
    int f = file_.def().fieldIndex(field);
    for (const auto& b : bindings_)
        if (b->field() == f) return b.get();
    return nullptr;
}

// Works on a copy and leaves the file's buffer alone. An entry its field refuses is not reported
// here; accept_() does that.
std::vector<char> UpdateForm::record() const {
    std::vector<char> rec = file_.saveBuffer();
    for (const auto& b : bindings_) b->store(rec.data());
    return rec;
}

void UpdateForm::takeEntries() { file_.restoreBuffer(record()); }

// The opposite of takeEntries(): what the controls hold is replaced by the buffer, so entries not
// yet taken are lost.
void UpdateForm::showRecord() {
    std::vector<char> rec = file_.saveBuffer();
    for (const auto& b : bindings_) b->load(rec.data());
}

void UpdateForm::primeNumber() {
    int key = autoNumberKey(file_.def());
    if (key < 0) return;
    const auto& k = file_.def().keys[static_cast<std::size_t>(key)];
    int field = k.parts.back().field;
    // The number is given when the row is added; the entry shows the one it will most
    // likely get and cannot be typed over.
    if (k.parts.size() == 1) {
        // A handle of its own reads the last row, so the form's buffer is not overwritten. If the
        // highest number is 41 the entry shows 42, and in an empty file 1. With several key parts
        // the last row of the key belongs to one particular group of leading values, so no number
        // is guessed and the entry is only locked.
        RecordHandle probe(file_.database(), file_.def());
        std::int64_t next = 1;
        // A guess shown until the row is added (which numbers it itself): a last row not read
        // leaves the guess at 1, said once; the number the row gets is still the store's.
        store::ReadStatus st = probe.setLast(key);
        if (st) st = probe.previous();
        if (st) next = dict::fieldInt(file_.def(), probe.record(), field) + 1;
        else if (st.failed()) store::reportFileError(prompter_, file_.label(), st);
        std::vector<char> rec = file_.saveBuffer();
        dict::setFieldInt(file_.def(), rec.data(), field, next);
        file_.restoreBuffer(rec);
    }
    for (const auto& b : bindings_)
        if (b->field() == field) b->setReadOnly(true);
}

void UpdateForm::makeReadOnly() {
    for (const auto& b : bindings_) b->setReadOnly(true);
    // Controls of the form's own and the lookup buttons too.
    for (auto* entry : findChildren<QLineEdit*>()) entry->setReadOnly(true);
    // The buttons inside a tab bar are its scroll arrows; they stay enabled so that every tab can
    // still be reached.
    for (auto* button : findChildren<QAbstractButton*>())
        if (button != ok_ && button != cancel_ && !qobject_cast<QTabBar*>(button->parentWidget()))
            button->setEnabled(false);
}

// Answers whether there is a window to show. On false the request is already settled, refused or a
// delete, and response_ holds the result. Controls must be added before this call, since loading,
// locking and focus order cover those present now.
bool UpdateForm::start() {
    if (std::find(refused_.begin(), refused_.end(), request_) != refused_.end()) {
        prompter_.ask(invalidRequestMessage(request_));
        response_ = Response::Cancelled;
        return false;
    }
    switch (request_) {
    case Request::Delete: response_ = deleteRow(); return false;
    case Request::Insert:
        file_.clear();
        // The number is primed before the form's own prime(), which can thus read or replace it,
        // and both come before showRecord() so that the entries show the result.
        primeNumber();
        if (prime) prime();
        setWindowTitle(insertCaption_);
        break;
    case Request::Change: setWindowTitle(changeCaption_); break;
    default:
        // Any other request is turned into View, which accept_() closes without checking or
        // writing.
        request_ = Request::View;
        setWindowTitle(QStringLiteral("View Record"));
        break;
    }
    showRecord();
    if (request_ == Request::View) makeReadOnly();
    orderFocus();
    // A lone tab without a caption is no tab to show.
    if (tabs_) tabs_->tabBar()->setVisible(tabs_->count() > 1 || !tabs_->tabText(0).isEmpty());
    if (QWidget* first = firstEditable(this)) first->setFocus(Qt::OtherFocusReason);
    else ok_->setFocus(Qt::OtherFocusReason);
    // Cancelled is the answer until accept_() gets through, so a window closed in any other way
    // reports no change.
    response_ = Response::Cancelled;
    finished_ = false;
    return true;
}

Response UpdateForm::run() {
    if (!start()) return response_;
    exec();
    return response_;
}

// No window is shown, only the question. A delete the store refuses is explained and answered as
// Cancelled, the same as a "no".
Response UpdateForm::deleteRow() {
    if (!prompter_.confirm("Confirm Delete", "Are you sure you want to delete the highlighted record?"))
        return Response::Cancelled;
    if (auto st = file_.del(); !st) {
        prompter_.ask(store::formErrorMessage(file_.def(), store::FormAction::Delete, st));
        return Response::Cancelled;
    }
    return Response::Completed;
}

void UpdateForm::accept_() {
    if (request_ == Request::View) {
        response_ = Response::Completed;
        QDialog::accept();
        return;
    }
    // Every check runs again, whether or not its entry was changed, and the first that fails ends
    // the attempt with the focus on its control.
    for (const auto& c : checks_)
        if (!runCheck(c)) return;
    // Entries are stored in a copy, so one that is refused half way leaves the file's buffer as it
    // was.
    std::vector<char> rec = file_.saveBuffer();
    for (const auto& b : bindings_) {
        if (!b->store(rec.data())) {
            // An entry its field cannot take (a date that does not exist): back to it.
            QApplication::beep();
            runCheck({b->widget(), [] { return false; }});
            return;
        }
    }
    // The buffer must hold the entries before validate() and save(), which work on the file. It
    // keeps them if either refuses, and the window stays open for another try.
    file_.restoreBuffer(rec);
    if (validate && !validate()) return;
    store::Status st;
    // A form's own save() replaces the add or put entirely, including the automatic numbering.
    if (save) st = save();
    else if (request_ == Request::Insert) {
        int key = autoNumberKey(file_.def());
        st = key >= 0 ? store::addNumbered(file_, key, prompter_) : file_.add();
    } else
        st = file_.put();
    if (!st) {
        // The user was already told of this failure where it arose; a second message is left out
        // and the window stays open.
        if (st.reported) return;
        prompter_.ask(store::formErrorMessage(
            file_.def(), request_ == Request::Insert ? store::FormAction::Insert : store::FormAction::Change, st));
        focusKeyOf(st);
        return;
    }
    // Saved: the window closes without a further check, whatever leaving its entries sets off.
    finished_ = true;
    // Remembered only after a successful write, so Ctrl+H offers values that were really saved, as
    // the buffer holds them after the save.
    if (history_) history_->remember(file_.label(), file_.saveBuffer());
    if (saved) saved();
    response_ = Response::Completed;
    QDialog::accept();
}

// Escape and the window's close button come here as well as Cancel. finished_ is set before the
// window hides, because hiding takes the focus from an entry, which would run its check.
void UpdateForm::reject() {
    finished_ = true;
    response_ = Response::Cancelled;
    QDialog::reject();
}

bool UpdateForm::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+H in a bound control: the field history (the line entry would take it as a
    // backspace otherwise).
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
            // The key arrives first as a ShortcutOverride, accepted so that no shortcut takes it,
            // and then as a KeyPress. Recalling only on the second does it once.
            if (event->type() == QEvent::KeyPress) recallHistory(qobject_cast<QWidget*>(watched));
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Brings back one field, not the whole record: the binding whose widget is the control or contains
// it, such as the box around an option button. A read-only entry, like an automatic number, keeps
// its value.
void UpdateForm::recallHistory(QWidget* control) {
    if (!history_ || !control || request_ == Request::View) return;
    const std::vector<char>* last = history_->last(file_.label());
    if (!last) return;
    for (const auto& b : bindings_) {
        QWidget* w = b->widget();
        if (w != control && !w->isAncestorOf(control)) continue;
        if (auto* entry = qobject_cast<QLineEdit*>(w)) {
            if (entry->isReadOnly()) return;
            b->load(last->data());
            // Marked as typed, so that a recalled value goes through the field's checks when the
            // entry is left.
            entry->setModified(true);
        } else if (w->isEnabled()) {
            b->load(last->data());
        }
        return;
    }
}

}  // namespace tova::ui
