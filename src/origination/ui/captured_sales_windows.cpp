/*
 * Connects the capture rules for existing sales to their windows: entries are gathered here, while
 * checks, calculations and writes go to the captured-sale and outstanding-balance functions.
 * Browse_QLoans starts both routes, a whole sale in a form that runs until it is answered and a
 * balance in a window that stays open beside the list. Both forms hang their work on UpdateForm's
 * prime, validate and save callbacks, and a refused check returns the focus to its field. The
 * whole-sale form works on the caller's session and file handle, a balance window on its own.
 */
#include "origination/ui/captured_sales_windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>

#include "dictionary/money.h"
#include "origination/outstanding_balance.h"
#include "core/config_row.h"
#include "origination/ui/entry_widgets.h"
#include "store/error_report.h"
#include "ui/browse_window.h"
#include "ui/calendar_popup.h"
#include "ui/field_binding.h"

namespace tova::origination::ui {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::UpdateForm;

namespace {

// The branch a new sale's form proposes. A configuration that cannot be read is told and the
// session's branch proposed: the posting reads the branch again and stops on a failed read.
std::string proposedBranch(WindowContext& ctx, const Session& session) {
    std::string branch;
    if (auto st = capturingBranch(ctx.db, session, branch); st.failed())
        store::reportFileError(ctx.prompter, "CONFIG", st);
    return branch;
}

// Copies the record image out of an untyped file handle, which must be one over QLOANS for the
// bytes to fit. The result is a copy: a change to it reaches the file's record only through
// putSale.
rec::QLOANS recordOf(const store::FileBase& sale) {
    rec::QLOANS q;
    const auto bytes = sale.saveBuffer();
    std::memcpy(static_cast<void*>(&q), bytes.data(), sizeof q);
    return q;
}

// An entry with a note beside it ("INCL": the amount includes VAT).
QWidget* withNote(QWidget* parent, QWidget* entry, const char* note) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(entry);
    h->addWidget(new QLabel(note, row));
    h->addStretch();
    return row;
}

// Null when the field has no binding or its binding is not a text entry, so a caller must test the
// result for a name it is not sure of.
QLineEdit* boundEntry(const UpdateForm& form, const char* field) {
    auto* b = dynamic_cast<EntryBinding*>(form.binding(field));
    return b ? b->entry() : nullptr;
}

}  // namespace

// Builds the entries first, then loads a saved sale's own amounts into them, and connects the
// callbacks and signals last. For anything but an insert the caller must already have the row in
// `sale`, because the constructor reads it.
CapturedSaleForm::CapturedSaleForm(WindowContext& ctx, store::FileBase& sale, Request request)
    : UpdateForm(sale, request, ctx.prompter, "Form QLoans", ctx.parent), ctx_(ctx), sale_(sale) {
    setObjectName("UpdateQLoans");
    setHistory(ctx.history);
    refuse(Request::Delete);
    // A rate that cannot be read is told and the form closes: no sale is captured at a rate
    // not read.
    if (!core::readSessionVat(ctx_.db, ctx_.session, ctx_.prompter)) QTimer::singleShot(0, this, [this] { reject(); });
    const bool insert = request == Request::Insert;

    addTab("General");
    EntryBinding* client = addEntry("Client ID", "CLIENT_ID");
    addEntry("Invoice No", "INVNO");
    addDate("Purchase Date", "LOAN_DATE", "Select a Date");
    EntryBinding* saleNo = addEntry("Purcahse No", "LOAN_NO", 0, 5);
    EntryBinding* purchase = addEntry("Purchase Price", "PURCHASE");
    purchase->entry()->setToolTip("INCL: VAT included");
    EntryBinding* deposit = addEntry("Deposit", "DEPOSIT");
    addEntry("Loan Granted", "LOAN_GRANTED");
    // The term is held in the row's WRITEOFF_AMOUNT field; focusOn goes to the same field when the
    // term is refused.
    addEntry("Term", "WRITEOFF_AMOUNT", 0, 4);
    addEntry("Interest Rate", "INTEREST_RATE");
    addEntry("Interest Amount", "INTEREST_AMOUNT");
    addEntry("Insurance Amount", "INSURANCE_AMOUNT");
    // This entry, the two fees, the two instalments and the first date are not bound to the row.
    // They travel as a CapturedEntries through entries() and showEntries(), so a new one has to be
    // added to both.
    optIns_ = amountEntry(this, "LOC:OPT_INS");
    handFee_ = amountEntry(this, "LOC:HAND_FEE");
    initFee_ = amountEntry(this, "LOC:INIT_FEE");
    addWidget("Optional Insurance", optIns_);
    addWidget("Handling Fee", withNote(this, handFee_, "INCL"));
    addWidget("Initiation Fee", withNote(this, initFee_, "INCL"));
    addEntry("Monthly Fee", "MTH_FEE");
    addEntry("VAT", "VAT");
    firstAmount_ = amountEntry(this, "LOC:FIRST_REPAY_AMT");
    lastAmount_ = amountEntry(this, "LOC:LAST_REPAY_AMT");
    addWidget("First Repay Amount", firstAmount_);
    addWidget("Last Repay Amount", lastAmount_);
    // dateRow sets firstDate_ through its reference. A date picked in the calendar is put in with
    // setText, which emits no editingFinished, so the check is passed in here as well as connected
    // to the signal below.
    addWidget("First Repay Date", dateRow(this, firstDate_, "LOC:FIRST_REPAY_DATE", 0, [this] { checkFirstDate(); }));
    addNote("Figures as at 16/02/2009");
    addEntry("Interest ", "INT1602");
    addEntry("Insurance", "INS1602");
    addEntry("Optional Insurance", "OPTINS1602");
    addEntry("Remaining Term", "REMTERM", 0, 3);
    addEntry("Sales Description", "SALES_DESCRIP");

    // The sale's identity does not change here: its rows in the other files are found by it.
    if (!insert) {
        client->setReadOnly(true);
        saleNo->setReadOnly(true);
    }
    if (!insert && request != Request::Delete) {
        // The read also fills opening_, the sale as it stood when the form opened. It is kept
        // unchanged for the life of the form, for recalculate and for the save of a changed sale.
        CapturedEntries e;
        // A sale whose rows cannot be read is not changed from a blank reading of them: told,
        // and the form closes.
        if (auto st = readCapturedEntries(ctx_.db, recordOf(sale_), e, opening_); !st) {
            store::reportFileError(ctx_.prompter, "SCHEDULE", st);
            // The zero timer fires only when an event loop is running. A reject() called here
            // directly would come before the form is opened and would not close it.
            QTimer::singleShot(0, this, [this] { reject(); });
        }
        showEntries(e);
    }

    // The handle has no typed fields here, so the new sale is built in a QLOANS of its own and
    // then put into the handle's record.
    prime = [this] {
        rec::QLOANS q;
        primeCapturedSale(q, ctx_.session, proposedBranch(ctx_, ctx_.session));
        putSale(sale_, q);
    };
    validate = [this] { return validateSale(); };
    // `insert` is captured by value because the save runs long after the constructor has returned.
    // A null opening tells saveCapturedSale that there is no earlier state of this sale; for an
    // insert opening_ was never read.
    save = [this, insert] {
        return saveCapturedSale(ctx_.db, ctx_.session, ctx_.prompter, sale_, entries(), insert ? nullptr : &opening_);
    };

    // The form's own amount entries are refused at the field, as its bound entries are.
    const std::pair<QLineEdit*, const char*> amounts[] = {{optIns_, "Optional Insurance"},
                                                          {handFee_, "Handling Fee"},
                                                          {initFee_, "Initiation Fee"},
                                                          {firstAmount_, "First Repay Amount"},
                                                          {lastAmount_, "Last Repay Amount"}};
    // A check passes when the text reads as a number through the amount picture; otherwise
    // amountOf has already shown the refusal with the field's caption. entries() relies on this,
    // since it turns unreadable text into 0 without a word.
    for (auto [entry, field] : amounts)
        addFieldCheck(entry, [this, entry, field] { return amountOf(entry, field, ctx_.prompter).has_value(); });
    // editingFinished comes on Return or when the entry loses the focus, not on each key, so the
    // figures are worked out from a finished amount and not from the first digits of one.
    for (QLineEdit* e : {purchase->entry(), deposit->entry(), handFee_, initFee_})
        connect(e, &QLineEdit::editingFinished, this, [this] { recalculate(); });
    connect(firstDate_, &QLineEdit::editingFinished, this, [this] { checkFirstDate(); });
}

// Finds only entries bound to the row; the form's own entries have their own accessors.
QLineEdit* CapturedSaleForm::entry(const char* field) const { return boundEntry(*this, field); }

// Never fails: an amount that cannot be read counts as 0 and so does a first date that cannot be
// parsed. It can therefore be called while the form is half filled.
CapturedEntries CapturedSaleForm::entries() const {
    CapturedEntries e;
    e.OPT_INS = amountSoFar(optIns_);
    e.HAND_FEE = amountSoFar(handFee_);
    e.INIT_FEE = amountSoFar(initFee_);
    e.FIRST_REPAY_AMT = amountSoFar(firstAmount_);
    e.LAST_REPAY_AMT = amountSoFar(lastAmount_);
    e.FIRST_REPAY_DATE = tova::ui::parseDate(firstDate_->text()).value_or(0);
    return e;
}

// The reverse of entries(). A first date of 0 means none and leaves the entry empty. setText emits
// no editingFinished, so loading a sale this way does not set off a recalculation.
void CapturedSaleForm::showEntries(const CapturedEntries& e) {
    optIns_->setText(amountText(e.OPT_INS));
    handFee_->setText(amountText(e.HAND_FEE));
    initFee_->setText(amountText(e.INIT_FEE));
    firstAmount_->setText(amountText(e.FIRST_REPAY_AMT));
    lastAmount_->setText(amountText(e.LAST_REPAY_AMT));
    firstDate_->setText(e.FIRST_REPAY_DATE ? tova::ui::dateText(e.FIRST_REPAY_DATE) : QString());
}

// The typed values must be taken into the record first: the calculation starts from that record,
// and showRecord then writes it back over the entries. The form's own amounts go in as a
// temporary, so the calculation can change the row's figures but not the fees and instalments as
// typed.
void CapturedSaleForm::recalculate() {
    takeEntries();
    rec::QLOANS q = recordOf(sale_);
    recalculateCapturedSale(q, entries(), opening_, ctx_.session.VAT_RATE);
    putSale(sale_, q);
    showRecord();
}

// The entries are taken first so that the comparison uses the purchase date now on the form and
// not the one last stored in the record. An empty or unreadable first date is passed on as 0.
void CapturedSaleForm::checkFirstDate() {
    takeEntries();
    const DayNumber first = tova::ui::parseDate(firstDate_->text()).value_or(0);
    if (repayDateRefused(first, recordOf(sale_).LOAN_DATE, ctx_.prompter)) focusControl(firstDate_);
}

// Reads the record as it stands and does not take the entries itself, so they must be in the
// record before validate runs. CANCELLED is cleared at the start, so a refusal from an earlier
// attempt does not outlast a corrected form.
bool CapturedSaleForm::validateSale() {
    ctx_.session.CANCELLED = kNotCancelled;
    const CapturedField field = checkCapturedSale(ctx_.db, recordOf(sale_), entries(), request() == Request::Insert,
                                                  ctx_.prompter);
    if (field == CapturedField::None) return true;
    ctx_.session.CANCELLED = kCancelled;
    focusOn(field);
    return false;
}

// Row fields are reached by name and the form's own entries by pointer. The switch has no default:
// a new CapturedField needs a case here, or its refusal leaves the focus where it was.
void CapturedSaleForm::focusOn(CapturedField field) {
    using F = CapturedField;
    switch (field) {
    case F::None: return;
    case F::ClientId: focusField("CLIENT_ID"); return;
    case F::InvoiceNo: focusField("INVNO"); return;
    case F::LoanNo: focusField("LOAN_NO"); return;
    case F::Purchase: focusField("PURCHASE"); return;
    case F::Term: focusField("WRITEOFF_AMOUNT"); return;
    case F::InterestRate: focusField("INTEREST_RATE"); return;
    case F::InterestAmount: focusField("INTEREST_AMOUNT"); return;
    case F::InsuranceAmount: focusField("INSURANCE_AMOUNT"); return;
    case F::FirstRepayAmt: focusControl(firstAmount_); return;
    case F::LastRepayAmt: focusControl(lastAmount_); return;
    case F::FirstRepayDate: focusControl(firstDate_); return;
    case F::LoanDate: focusField("LOAN_DATE"); return;
    }
}

Response UpdateQLoans(WindowContext& ctx, store::FileBase& sale, Request request) {
    CapturedSaleForm form(ctx, sale, request);
    return form.run();
}

// A pure lookup over the client file: insert, change and delete are switched off, so the list can
// only be searched and chosen from. The request is handed on to the browse as given.
Response Select_Client(WindowContext& ctx, store::FileBase& client, Request request) {
    BrowseDef def;
    def.title = "Select a Client";
    def.message = "Browsing the Client file";
    def.columns = {{"SURNAME", "Surname"},         {"CLIENT_ID", "Client ID"},
                   {"ID_NUMBER", "ID Number"},     {"FIRSTNAME", "Firstname"},
                   {"MIDDLENAME", "Middle Name"},  {"INITIALS", "Initials"}};
    def.tabs = {{"By Surname", "BY_NAME", "Surname"},
                {"By Client ID", "BY_CLIENT", "Client ID"},
                {"By ID Number", "BY_IDNUMBER", "ID Number"}};
    def.canInsert = def.canChange = def.canDelete = false;
    BrowseWindow list(client, std::move(def), request, ctx.parent);
    list.setObjectName("Select_Client");
    return list.run();
}

// OutBalState is the first base, so the file handle and the session copy exist before UpdateForm
// is given a reference to that handle. ctx_ points at the session copy and names this window as
// parent, so the client lookup opens over it and works with its session.
OutBalWindow::OutBalWindow(WindowContext& ctx, QWidget* owner)
    : OutBalState(ctx.db, ctx.session),
      UpdateForm(OutBalState::sale, Request::Insert, ctx.prompter, "Form QLoans", owner),
      ctx_{ctx.db, OutBalState::session, ctx.prompter, ctx.history, this} {
    setObjectName("Out_Bal");
    // The window is made with new in Out_Bal and deletes itself on closing, so a pointer kept
    // beyond that has to be a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    addTab("General");
    EntryBinding* client = addEntry("Client ID", "CLIENT_ID");
    addLookup(client, tova::ui::lookupIn(
                          ctx_.db, rec::CLIENT::def(), "CLIENT_ID",
                          [this](Request r, store::FileBase& row) { return Select_Client(ctx_, row, r); },
                          [this](const store::FileBase& row) { chosen(row); }));
    addEntry("Invoice No", "INVNO");
    addDate("Purchase Date", "LOAN_DATE", "Select a Date");
    addEntry("Purcahse No", "LOAN_NO", 0, 5);
    // The balance is held in the row's LOAN_GRANTED field, which is also where a refused balance
    // sends the focus.
    addEntry("Outstanding Balance", "LOAN_GRANTED");
    addEntry("Sales Description", "SALES_DESCRIP");
    // The handle is typed here, so the record is primed in place. OutBalState:: has to be spelled
    // out because this class's sale() accessor hides the inherited member.
    prime = [this] {
        primeOutstandingBalance(OutBalState::sale.rec, OutBalState::session, proposedBranch(ctx_, OutBalState::session));
    };
    validate = [this] { return validateBalance(); };
    save = [this] { return postOutstandingBalance(ctx_.db, OutBalState::session, ctx_.prompter, OutBalState::sale); };
}

QLineEdit* OutBalWindow::entry(const char* field) const { return boundEntry(*this, field); }

// The entries are taken before the client's attributes are copied, so values typed so far are in
// the record first and what the client supplies is written last.
void OutBalWindow::chosen(const store::FileBase& row) {
    rec::CLIENT client;
    const auto bytes = row.saveBuffer();
    std::memcpy(static_cast<void*>(&client), bytes.data(), sizeof client);
    takeEntries();
    takeClientAttributes(OutBalState::sale.rec, client);
}

// CANCELLED is set in this window's own session copy, so a refusal here does not show in the
// list's session or in another open balance window. Each refused field breaks out to the shared
// lines below the switch.
bool OutBalWindow::validateBalance() {
    OutBalState::session.CANCELLED = kNotCancelled;
    const BalanceField field = checkOutstandingBalance(ctx_.db, OutBalState::sale.rec, ctx_.prompter);
    switch (field) {
    case BalanceField::None: return true;
    case BalanceField::ClientId: focusField("CLIENT_ID"); break;
    case BalanceField::LoanNo: focusField("LOAN_NO"); break;
    case BalanceField::Balance: focusField("LOAN_GRANTED"); break;
    }
    OutBalState::session.CANCELLED = kCancelled;
    return false;
}

OutBalWindow* Out_Bal(WindowContext& ctx, QWidget* owner) {
    auto* w = new OutBalWindow(ctx, owner);
    // A window that did not start was never shown, so it will not be closed and deleted by itself;
    // it is deleted here and the caller gets null.
    if (!w->start()) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

Response Browse_QLoans(WindowContext& ctx, std::vector<QPointer<QWidget>>* opened) {
    store::File<rec::QLOANS> sales(ctx.db);
    std::vector<QPointer<QWidget>> mine;
    // Windows are collected even when the caller passes no list, because the loop at the end needs
    // them. A QPointer turns null once its window has closed and been deleted.
    auto& balances = opened ? *opened : mine;

    BrowseDef def;
    def.title = "Browse the Loans file";
    def.message = "Browsing the QLoans file";
    def.columns = {{"CLIENT_ID", "Client ID"},
                   {"INVNO", "Inv No"},
                   {"LOAN_DATE", "Loan Date", Qt::AlignRight},
                   {"LOAN_NO", "Loan No", Qt::AlignRight, "n5"},
                   {"PURCHASE", "Purchase", Qt::AlignRight},
                   {"DEPOSIT", "Deposit", Qt::AlignRight},
                   {"LOAN_GRANTED", "Granted", Qt::AlignRight, "n-_12.2"},
                   {"INTEREST_AMOUNT", "Interest", Qt::AlignRight},
                   {"INSURANCE_AMOUNT", "Insurance", Qt::AlignRight},
                   {"OPT_INS", "Opt Ins", Qt::AlignRight},
                   {"INIT_FEE", "Init Fee", Qt::AlignRight},
                   {"LOAN_TYPE", "Loan Type"},
                   {"REPAY_DATE", "Repay Date", Qt::AlignRight},
                   {"WRITEOFF_DATE", "Writeoff Date", Qt::AlignRight},
                   {"WRITEOFF_AMOUNT", "Writeoff Amount", Qt::AlignRight},
                   {"DELETE_DATE", "Delete Date", Qt::AlignRight}};
    def.tabs = {{"By Client ID", "BY_CLIENT", "Client ID"}};
    // Only a change is guarded: user code 2 asking for one gets the message and Cancelled, while
    // the same user's insert goes straight to the form. The sale itself is tested only after the
    // user has passed.
    def.form = [&ctx](Request r, store::FileBase& row) {
        if (r == Request::Change) {
            if (ctx.session.USER_CODE != 1) {
                ctx.prompter.inform("Edit Error", "You are not authorized to use this option", Icon::Stop);
                return Response::Cancelled;
            }
            if (!mayChangeCapturedSale(ctx.db, recordOf(row), ctx.prompter)) return Response::Cancelled;
        }
        return UpdateQLoans(ctx, row, r);
    };
    // Out_Bal returns while its window is still open, so the refresh after it cannot show the new
    // balance; the one tied to finished does. Naming the list as context object ends that
    // connection when the list is destroyed, so a window closed later does not call into it.
    def.buttons = {{"Insert Outstanding Balance Only", [&](BrowseWindow& list) {
                        if (auto* w = Out_Bal(ctx, &list)) {
                            balances.push_back(w);
                            QObject::connect(w, &QDialog::finished, &list, [&list] { list.refresh(); });
                        }
                        list.refresh();
                    }}};
    BrowseWindow list(sales, std::move(def), Request::None, ctx.parent);
    list.setObjectName("Browse_QLoans");
    list.insertButton()->setText("&Insert Normal Old Loans");
    list.changeButton()->setText("&Change Normal Old Loans");
    const Response answer = list.run();
    // The outstanding-balance windows still open live on beside the frame.
    for (auto& w : balances)
        if (w && w->parent() == &list) {
            // The list is a local object and would delete its child windows on return, so they are
            // moved to the list's own parent. The flags are passed along to keep each one a
            // separate window, and show() is needed because setParent hides a widget.
            w->setParent(ctx.parent, w->windowFlags());
            w->show();
        }
    return answer;
}

}  // namespace tova::origination::ui
