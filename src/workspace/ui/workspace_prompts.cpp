// The workspace's small prompts: Outstanding, Get_Loan_No, Get_Date_Loan_No and
// Debt_Couns_Win. They answer in the session and GLO:CANCELLED.

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "ui/calendar_popup.h"
#include "ui/field_binding.h"
#include "ui/number_entry.h"
#include "ui/shown_amount.h"
#include "ui/window_fit.h"
#include "workspace/outstanding.h"
#include "workspace/ui/client_windows.h"

namespace tova::workspace::ui {

using tova::ui::toQt;

// Shows the loans for the session's CLIENT_ID and returns when the window closes. OK and Cancel
// end it alike: the result of exec is not read, and neither the session nor CANCELLED is written
// here.
void Outstanding(WindowContext& ctx) {
    tova::ui::Dialog window(ctx.parent);
    window.setWindowTitle("Outstanding Loans");
    window.setObjectName("Outstanding");
    auto* layout = new QVBoxLayout(&window);
    const auto loans = outstandingLoans(ctx.db, ctx.prompter, ctx.session.CLIENT_ID);
    auto* list = new QTableWidget(static_cast<int>(loans.size()), 2, &window);
    list->setObjectName("?QUE:LOAN_NO");
    list->setHorizontalHeaderLabels({"Loan No", "Total Due"});
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < static_cast<int>(loans.size()); ++i) {
        auto* no = new QTableWidgetItem(QString::number(loans[static_cast<std::size_t>(i)].loanNo));
        no->setTextAlignment(Qt::AlignCenter);
        auto* due = new QTableWidgetItem(tova::ui::shownNumber(loans[static_cast<std::size_t>(i)].totalDue, "n~R~_12.2"));
        due->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list->setItem(i, 0, no);
        list->setItem(i, 1, due);
    }
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("&OK", &window);
    ok->setObjectName("?OKBUTTON");
    auto* cancel = new QPushButton("&Cancel", &window);
    cancel->setObjectName("?CANCELBUTTON");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    window.exec();
}

namespace {

// Get_Loan_No and Get_Date_Loan_No: the loan number must not be 0; the date is optional.
void loanNumberPrompt(WindowContext& ctx, bool withDate) {
    // Cancelled until accepted: closing the window by its close box runs neither button handler,
    // so this value is what the caller then finds.
    ctx.session.CANCELLED = true;
    tova::ui::Dialog window(ctx.parent);
    window.setWindowTitle(withDate ? "Select Date" : "Select Loan No");
    window.setObjectName(withDate ? "Get_Date_Loan_No" : "Get_Loan_No");
    auto* layout = new QFormLayout(&window);
    auto* loanNo = new QLineEdit(QString::number(ctx.session.LOAN_NO), &window);
    loanNo->setObjectName("?GLO:LOAN_NO");
    // Six characters match the n_6 picture that Accept reads the number with.
    loanNo->setMaxLength(6);
    loanNo->setToolTip("Start Date Range");
    loanNo->setStatusTip("Start Date Range");
    layout->addRow("Loan No", loanNo);
    // Stays null for Get_Loan_No; the Accept handler tests this pointer to decide whether END_DATE
    // is to be written.
    QLineEdit* date = nullptr;
    if (withDate) {
        date = new QLineEdit(tova::ui::dateText(ctx.session.END_DATE), &window);
        date->setObjectName("?GLO:END_DATE");
        date->setToolTip("Start Date Range");
        date->setStatusTip("Start Date Range");
        auto* calendar = new QToolButton(&window);
        calendar->setText("...");
        calendar->setObjectName("?CALENDAR");
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(date);
        dateRow->addWidget(calendar);
        layout->addRow("Transaction Date", dateRow);
        // Capturing by reference holds because exec below blocks until the window closes, so ctx,
        // date and window outlive the clicks.
        QObject::connect(calendar, &QToolButton::clicked, &window, [&] {
            // The calendar opens on the typed date if it can be read, otherwise on the session's
            // END_DATE.
            auto current = tova::ui::parseDate(date->text()).value_or(ctx.session.END_DATE);
            if (auto picked = tova::ui::Calendar_Popup("End Date", current, &window)) {
                // A picked day goes into the session at once, not on Accept, so it remains there
                // even if the prompt is then cancelled.
                ctx.session.END_DATE = *picked;
                date->setText(tova::ui::dateText(*picked));
            }
        });
    }
    auto* row = new QHBoxLayout;
    auto* accept = new QPushButton("&Accept", &window);
    accept->setObjectName("?ACCEPT");
    auto* cancel = new QPushButton("&Cancel", &window);
    cancel->setObjectName("?CANCEL");
    row->addWidget(accept);
    row->addWidget(cancel);
    layout->addRow(row);
    QObject::connect(cancel, &QPushButton::clicked, &window, [&] {
        ctx.session.CANCELLED = true;
        window.reject();
    });
    QObject::connect(accept, &QPushButton::clicked, &window, [&] {
        // Set again on each press so that a failed check below leaves the prompt cancelled; only
        // the end of this handler clears it.
        ctx.session.CANCELLED = true;
        auto typed = tova::ui::typedNumber(loanNo, "n_6", "Loan No", ctx.prompter);
        // With no usable number the window stays open and the session keeps its LOAN_NO.
        if (!typed) return;
        const int n = static_cast<int>(*typed);
        if (n == 0) {
            ctx.prompter.inform("Loan No Error", "Please enter the Loan No", Icon::Stop);
            loanNo->setFocus();
            return;
        }
        // Stored only once it is known to be non-zero, so typing 0 or cancelling leaves the
        // earlier LOAN_NO in place.
        ctx.session.LOAN_NO = n;
        if (date) {
            auto day = tova::ui::parseDate(date->text());
            // Text that parseDate cannot read becomes 0 rather than an error, which is how the
            // date stays optional.
            ctx.session.END_DATE = day.value_or(0);
        }
        ctx.session.CANCELLED = false;
        window.accept();
    });
    loanNo->setFocus();
    loanNo->selectAll();
    window.exec();
}

}  // namespace

// Callers learn the outcome from CANCELLED, since neither wrapper returns a value; when it is
// false, LOAN_NO is the accepted number.
void Get_Loan_No(WindowContext& ctx) { loanNumberPrompt(ctx, false); }
void Get_Date_Loan_No(WindowContext& ctx) { loanNumberPrompt(ctx, true); }

// Asks for the debt counsellor's amount, starting from the session's DEBTCOUNAMT, and returns it
// there. OK closes the window only for a readable amount that is not zero.
void Debt_Couns_Win(WindowContext& ctx) {
    tova::ui::Dialog window(ctx.parent);
    window.setWindowTitle("Debt Counsellor Amount");
    window.setObjectName("Debt_Couns_Win");
    auto* layout = new QFormLayout(&window);
    auto* amount = new QLineEdit(toQt(format(ctx.session.DEBTCOUNAMT, "n_9.2")).trimmed(), &window);
    amount->setObjectName("?GLO:DEBTCOUNAMT");
    layout->addRow("Amount established by Debt Counsellor", amount);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("     &OK", &window);
    ok->setObjectName("?OKBUTTON");
    auto* cancel = new QPushButton("  &Cancel", &window);
    cancel->setObjectName("?CANCELBUTTON");
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addRow(row);
    QObject::connect(cancel, &QPushButton::clicked, &window, [&] {
        ctx.session.CANCELLED = true;
        window.reject();
    });
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        ctx.session.CANCELLED = false;
        auto value = tova::ui::typedNumber(amount, "n_9.2", "Amount established by Debt Counsellor", ctx.prompter);
        // An unreadable entry leaves DEBTCOUNAMT as it was and the window open.
        if (!value) return;
        ctx.session.DEBTCOUNAMT = *value;
        // Tested in cents, not as a double, so the check works on the money value and not on a
        // binary fraction.
        if (cents(ctx.session.DEBTCOUNAMT) == 0) {
            ctx.prompter.inform("Amount Error", "Amount cannot be ZERO", Icon::Stop);
            amount->setFocus();
            return;
        }
        window.accept();
    });
    amount->setFocus();
    window.exec();
}

}  // namespace tova::workspace::ui
