/*
 * Provides the windows that change the password, edit the VAT rate and the security switch, and
 * show the contact numbers. PasswordChange and ConfigForm judge and carry out the changes; the
 * windows gather the input, decide when a check may run and place the focus. In both editing
 * windows an entry is checked as it is left and again on OK or Accept, with the modified flag
 * limiting repeats. done() sets closing_ before the window hides, so the focus lost on the way out
 * starts no check. The functions at the end run each window modally.
 */
#include "core/ui/settings_windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/field_binding.h"
#include "ui/number_entry.h"

namespace tova::core::ui {

namespace {

// The parent owns the entry. It is sized for ten characters but takes up to 128, so a longer
// phrase scrolls.
QLineEdit* maskedEntry(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(128);
    tova::ui::sizeEntry(e, 10);
    return e;
}

// A window destroyed while shown hides itself only after its own members are gone, and the
// entry holding the focus then reports it was left: its checks must no longer reach the window.
void detachEntries(QWidget* window) {
    // Removes every connection from an entry to the window, including the lambdas, because those
    // were connected with the window as their context object. A handler connected without that
    // context would stay. The search is recursive, so it also finds the rate entry inside the tab.
    for (auto* entry : window->findChildren<QLineEdit*>()) entry->disconnect(window);
}

}  // namespace

PasswordWindow::PasswordWindow(store::Database& db, Session& session, Prompter& prompter, QWidget* parent)
    : tova::ui::Dialog(parent), change_(db, session, prompter) {
    setWindowTitle("Change Password");
    setObjectName("Change_Password");
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    // No tab order is set, so Tab follows the order of creation: old, new, confirm, OK, Cancel.
    old_ = maskedEntry(this, "OldPassword");
    new_ = maskedEntry(this, "NewPassword");
    confirm_ = maskedEntry(this, "ConfirmPassword");
    ok_ = new QPushButton("&OK", this);
    auto* cancel = new QPushButton("&Cancel", this);
    ok_->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow("Old Password", old_);
    fields->addRow("New Password", new_);
    fields->addRow("Confirm Password", confirm_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    // Each check runs when its entry was changed and is confirmed or left; not on the way to
    // Cancel, nor as the entry loses the focus to a window closing.
    auto onLeave = [this, cancel](QLineEdit* entry, std::function<bool()> check, PasswordChange::Field back) {
        connect(entry, &QLineEdit::editingFinished, this, [this, cancel, entry, check, back] {
            if (closing_ || !entry->isModified() || QApplication::focusWidget() == cancel) return;
            // Cleared before the check runs: a refusal's message takes the focus, the entry
            // reports again that it was left, and with the flag still set the same text would be
            // checked twice. A refused text left unchanged is next checked by OK.
            entry->setModified(false);
            if (!check()) focus(back);
        });
    };
    onLeave(old_, [this] { return change_.checkOld(old_->text().toStdString()); }, PasswordChange::Field::Old);
    onLeave(new_, [this] { return change_.checkNew(old_->text().toStdString(), new_->text().toStdString()); },
            PasswordChange::Field::New);
    onLeave(confirm_,
            [this] { return change_.checkConfirm(new_->text().toStdString(), confirm_->text().toStdString()); },
            PasswordChange::Field::Confirm);
    connect(ok_, &QPushButton::clicked, this, &PasswordWindow::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordWindow::~PasswordWindow() { detachEntries(this); }

// accept() and reject() both end here, so OK, Cancel, Escape and the close box all set the flag
// before the base class hides the window.
void PasswordWindow::done(int result) {
    closing_ = true;
    tova::ui::Dialog::done(result);
}

// Whatever is neither Old nor New lands on the confirm entry, None included, so callers test for
// None first.
void PasswordWindow::focus(PasswordChange::Field field) {
    QLineEdit* entry = field == PasswordChange::Field::Old   ? old_
                       : field == PasswordChange::Field::New ? new_
                                                             : confirm_;
    entry->setFocus();
    entry->selectAll();
}

void PasswordWindow::ok() {
    // accept() judges all three entries itself. With the flags cleared, the focus lost to its
    // message does not start the single-entry checks as well.
    for (auto* e : {old_, new_, confirm_}) e->setModified(false);
    const auto field =
        change_.accept(old_->text().toStdString(), new_->text().toStdString(), confirm_->text().toStdString());
    if (field != PasswordChange::Field::None) {
        focus(field);
        return;
    }
    accept();
}

namespace {
const char* const kVatPicture = "n-_7.2";
}  // namespace

// The form is held by reference and has to outlive the window; Update_Config declares it first for
// that reason.
ConfigWindow::ConfigWindow(ConfigForm& form, QWidget* parent) : tova::ui::Dialog(parent), form_(form) {
    setWindowTitle("Update Config Data");
    setObjectName("Update_Config");
    auto* tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    tabs->addTab(general, "General");

    // A number with two decimals, read through kVatPicture as it is left (refused there, the
    // focus kept on it) and again on Accept; signed, so that the form's own rule on Accept
    // tells what range it takes.
    vat_ = new QLineEdit(general);
    vat_->setObjectName("VATRATE");
    vat_->setAlignment(Qt::AlignRight);
    vat_->setToolTip("VAT Rate");
    // Shows two decimals, so 15.5 appears as "15.50". setText also leaves the entry unmodified, so
    // an untouched rate is not read when it is left.
    vat_->setText(QString::number(form.vatRate, 'f', 2));
    tova::ui::sizeEntry(vat_, 7);

    auto* security = new QGroupBox("Security", general);
    // The two buttons exclude each other because they share the group box as parent; no button
    // group is needed.
    yes_ = new QRadioButton("Yes", security);
    no_ = new QRadioButton("No", security);
    auto* radios = new QHBoxLayout(security);
    radios->addWidget(yes_);
    radios->addWidget(no_);
    (form.security ? yes_ : no_)->setChecked(true);

    auto* fields = new QFormLayout(general);
    fields->addRow("Vat Rate", vat_);
    fields->addRow(security);

    accept_ = new QPushButton("&Accept", this);
    accept_->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept_);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(tabs);
    all->addLayout(buttons);
    connect(vat_, &QLineEdit::editingFinished, this, [this, cancel] {
        // Only a changed rate is read as it is left, and not on the way to Cancel or out;
        // on the way to Accept, Accept reads it (one refusal, not two).
        const QWidget* next = QApplication::focusWidget();
        if (closing_ || !vat_->isModified() || next == cancel || next == accept_) return;
        // Unlike the password entries, the flag is cleared only once the text reads as a number,
        // so a refused rate is read again the next time it is left.
        if (tova::ui::typedNumber(vat_, kVatPicture, "Vat Rate", form_.prompter())) vat_->setModified(false);
    });
    connect(accept_, &QPushButton::clicked, this, &ConfigWindow::acceptPressed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ConfigWindow::~ConfigWindow() { detachEntries(this); }

void ConfigWindow::done(int result) {
    closing_ = true;
    tova::ui::Dialog::done(result);
}

void ConfigWindow::acceptPressed() {
    auto rate = tova::ui::typedNumber(vat_, kVatPicture, "Vat Rate", form_.prompter());
    // No value means the text was refused: the window stays open and the form keeps its former
    // rate and security setting.
    if (!rate) return;
    form_.vatRate = *rate;   // blank is zero
    form_.security = yes_->isChecked();
    // If the form refuses, the window stays open. The form already holds the refused values by
    // then, and the next Accept overwrites them.
    if (form_.accept()) accept();
}

void Change_Password(store::Database& db, Session& session, Prompter& prompter, QWidget* parent) {
    PasswordWindow window(db, session, prompter, parent);
    // The result is not needed: the window closes as accepted only after PasswordChange has
    // accepted the change.
    window.exec();
}

void Update_Config(store::Database& db, Session& session, Prompter& prompter, QWidget* parent) {
    ConfigForm form(db, session, prompter);
    // When the form cannot be opened, no window appears.
    if (!form.open()) return;
    ConfigWindow window(form, parent);
    window.exec();
}

void ContactNo(const Session& session, const WorkstationSettings& settings, QWidget* parent) {
    tova::ui::Dialog window(parent);
    window.setWindowTitle("Contact Numbers");
    window.setObjectName("ContactNo");
    auto* fields = new QFormLayout;
    // The text can be selected with the mouse, so a number can be copied out of the window.
    auto line = [&](const char* label, const std::string& value) {
        auto* text = new QLabel(QString::fromStdString(value), &window);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields->addRow(label, text);
    };
    line("Supplier", session.CS_VENDOR);
    // An entry missing from the settings shows as a blank line; its label stays.
    for (const char* entry : {"Address", "Telephone", "Fax", "E-Mail", "Bank"})
        line(entry, settings.value("Contact", entry).value_or(""));
    auto* ok = new QPushButton("&OK", &window);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    auto* all = new QVBoxLayout(&window);
    // The fields layout was made without a parent; adding it here gives it, and its labels'
    // placement, to the window.
    all->addLayout(fields);
    all->addWidget(ok, 0, Qt::AlignRight);
    window.exec();
}

}  // namespace tova::core::ui
