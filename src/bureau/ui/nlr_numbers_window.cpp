/*
 * Shows one client's enquiry number, registration number and expiry date in a small window and
 * writes them back on OK. The constructor fills the entries from the stored record; after that the
 * entries alone hold the state, and typed() turns them into values whenever they are needed. OK
 * goes through checkNlrNumbers, then saveNlrNumbers, then accept(), and a stop at either of the
 * first two leaves the window open with the text as typed.
 */
#include "bureau/ui/nlr_numbers_window.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/records.h"
#include "store/error_report.h"
#include "ui/calendar_popup.h"
#include "ui/field_binding.h"
#include "ui/window_files.h"

namespace tova::bureau::ui {

namespace {

// One count serves as both the input limit and the figure the entry is sized by.
QLineEdit* textEntry(QWidget* parent, int chars) {
    auto* entry = new QLineEdit(parent);
    entry->setMaxLength(chars);
    tova::ui::sizeEntry(entry, chars);
    return entry;
}

}  // namespace

NlrNumbersWindow::NlrNumbersWindow(store::Database& db, Prompter& prompter, std::string clientId, DayNumber today,
                                   QWidget* parent)
    : Dialog(parent), db_(db), prompter_(prompter), clientId_(std::move(clientId)), today_(today) {
    setWindowTitle("NLR Enquiry and Registration No's");
    enquiry_ = textEntry(this, 20);
    registration_ = textEntry(this, 20);
    // Ten characters are exactly dd/MM/yyyy: 2 + 1 + 2 + 1 + 4.
    expiry_ = textEntry(this, 10);
    calendar_ = new QToolButton(this);
    calendar_->setText("...");
    // Keeps Tab from stopping at the button, and a click on it from taking the focus out of an
    // entry.
    calendar_->setFocusPolicy(Qt::NoFocus);

    auto* form = new QFormLayout;
    form->addRow("Enquiry Number", enquiry_);
    form->addRow("Registration Number", registration_);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(expiry_);
    dateRow->addWidget(calendar_);
    dateRow->addStretch();
    form->addRow("Expiry Date", dateRow);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    // Enter in any of the entries then acts as OK.
    ok_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(ok_, &QPushButton::clicked, this, &NlrNumbersWindow::okPressed);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(calendar_, &QToolButton::clicked, this, &NlrNumbersWindow::pickDate);

    // The client's stored numbers; a client not on file starts blank and cannot be saved. A read
    // that failed is told once; the entries start blank (a save reads the client again).
    NlrNumbers stored;
    if (auto st = readNlrNumbers(db_, clientId_, stored); !st && !st.isNotFound())
        (void)store::reportFileError(prompter_, "CLIENT", st);
    enquiry_->setText(QString::fromStdString(stored.enquiry));
    registration_->setText(QString::fromStdString(stored.registration));
    expiry_->setText(tova::ui::dateText(stored.expiry));
    enquiry_->setFocus();
}

NlrNumbers NlrNumbersWindow::typed() const {
    NlrNumbers n;
    n.enquiry = enquiry_->text().toStdString();
    n.registration = registration_->text().toStdString();
    // A date that cannot be read counts as blank.
    n.expiry = tova::ui::fromQDate(QDate::fromString(expiry_->text().trimmed(), "dd/MM/yyyy"));
    return n;
}

// The popup starts from the date now in the entry; when it is left without a choice the entry
// keeps its text.
void NlrNumbersWindow::pickDate() {
    if (auto day = tova::ui::Calendar_Popup("Select a Date", typed().expiry, this))
        expiry_->setText(tova::ui::dateText(*day));
}

void NlrNumbersWindow::okPressed() {
    // Taken once, so the values that were checked are the very ones that are saved.
    const auto numbers = typed();
    switch (checkNlrNumbers(numbers, today_)) {
        case NlrRefusal::EnquiryBlank:
            prompter_.inform("Enquiry Number Error", "Enquiry number is blank", Icon::Question);
            enquiry_->setFocus();
            return;
        case NlrRefusal::ExpiryPast:
            prompter_.inform("Expiry Date Error", "Expiry Date cannot be earlier than today", Icon::Question);
            enquiry_->setFocus();
            return;
        case NlrRefusal::None: break;
    }
    if (auto st = saveNlrNumbers(db_, clientId_, numbers); !st) {
        (void)store::reportFileError(prompter_, "CLIENT", st);
        // Returning before accept() keeps the entries on screen, so the user can try again without
        // retyping.
        return;
    }
    accept();
}

void Insert_NLR(store::Database& db, Prompter& prompter, const std::string& clientId, DayNumber today,
                QWidget* parent) {
    // If the client file cannot be opened, no window is made.
    if (!tova::ui::openWindowFiles(db, prompter, {&rec::CLIENT::def()})) return;
    // On the heap because show() returns at once and the window outlives this call. It copies the
    // client id but only refers to the database and the prompter, so both must stay alive until it
    // closes.
    auto* window = new NlrNumbersWindow(db, prompter, clientId, today, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
}

}  // namespace tova::bureau::ui
