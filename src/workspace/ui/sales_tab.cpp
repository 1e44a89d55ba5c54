// The client workspace's Sales tab: the client's sales, the highlighted sale's transactions
// with their totals, the sale's details and the tab's buttons.

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dictionary/loan_type.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/ui/workspace_cells.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::BrowseColumn;
using tova::ui::toQt;

}  // namespace

// Builds the page from top to bottom: sales list, transaction list, details grid, buttons. Labels
// that later code fills are entered in details_ under their control names, and saleChanged() looks
// them up by the same strings, so a name changed here must be changed there too.
QWidget* ClientWorkspace::buildSalesTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The client number above the sales list; the branch's workspace shows none there.
    if (mode_ == Workspace::Full) {
        auto* idLabel = new QLabel(page);
        idLabel->setObjectName("CLI:CLIENT_ID:2");
        // Registered in Full mode only, so code that fills this label has to check the mode first.
        details_["CLI:CLIENT_ID:2"] = idLabel;
        layout->addWidget(idLabel);
    }

    std::vector<BrowseColumn> saleColumns;
    int statusColumn = 0;
    // Works the sale's total out of the whole LOANS record. Both column sets hand it to their
    // Total column, whose field name LOAN_NO is therefore not the value shown.
    auto total = [](const void* r) { return money(saleTotal(as<rec::LOANS>(r)), "n_10.2"); };
    if (mode_ == Workspace::Full) {
        saleColumns = {{"LOAN_NO", "L #", Qt::AlignRight, "n_4"},
                       {"INVNO", "Inv No", Qt::AlignLeft, "s10"},
                       {"LOAN_GRANTED", "Granted", Qt::AlignRight, "n_8.2"},
                       {"INTCALC", "Interest", Qt::AlignRight, "n-_8.2"},
                       {"INSCALC", "Ins", Qt::AlignRight, "n_7.2"},
                       {"OPTINSCALC", "Opt Ins", Qt::AlignRight, "n_7.2"},
                       {"INIT_FEE", "Init Fee", Qt::AlignRight, "n_8.2"},
                       {"HAND_FEE", "Hand Fee", Qt::AlignRight, "n_9.2"},
                       {"VAT", "VAT", Qt::AlignRight, "n-_7.2"},
                       {"LOAN_NO", "Total", Qt::AlignRight, "n_10.2", total},
                       {"STATUS", "Stat", Qt::AlignLeft, "s20"},
                       {"INTEREST_AMOUNT", "Interest", Qt::AlignRight, "n_8.2"},
                       {"INSURANCE_AMOUNT", "Ins", Qt::AlignRight, "n_6.2"}};
        // The zero-based place of STATUS in the list above: ten columns, L # to Total, come before
        // it. Adding or removing a column ahead of STATUS means changing this number, or the
        // status colouring lands on the wrong cell.
        statusColumn = 10;
    } else {
        saleColumns = {{"LOAN_NO", "L #", Qt::AlignRight, "n_4"},
                       {"INVNO", "Inv No", Qt::AlignLeft, "s10"},
                       {"LOAN_GRANTED", "Granted", Qt::AlignRight, "n-_10.2"},
                       {"INTCALC", "Interest", Qt::AlignRight, "n-_10.2"},
                       {"INSCALC", "Ins", Qt::AlignRight, "n-_10.2"},
                       {"INIT_FEE", "Init Fee", Qt::AlignRight, "n-_10.2"},
                       {"HAND_FEE", "Hand Fee", Qt::AlignRight, "n-_10.2"},
                       {"VAT", "VAT", Qt::AlignRight, "n-_10.2"},
                       {"LOAN_NO", "Total", Qt::AlignRight, "n_10.2", total},
                       {"STATUS", "Status", Qt::AlignLeft, "s20"},
                       {"INTEREST_AMOUNT", "Interest Amount", Qt::AlignRight, "n-_10.2"},
                       {"INSURANCE_AMOUNT", "Insurance Amount", Qt::AlignRight, "n-_10.2"}};
        // One less than in Full mode, because this set has no Opt Ins column: nine columns, 0 to
        // 8, precede STATUS.
        statusColumn = 9;
    }
    // Left empty in Full mode, so sales of other loan types are listed there too; the branch's
    // list is held to kShortTerm.
    tova::ui::RowFilter saleFilter;
    if (mode_ == Workspace::Branch) saleFilter = [](const void* r) { return as<rec::LOANS>(r).LOAN_TYPE == kShortTerm; };
    sales_ = new RecordList(ctx_.db, rec::LOANS::def(), std::move(saleColumns), std::move(saleFilter), 6, page);
    sales_->setObjectName("salesList");
    sales_->setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    // The colours depend on the loan's ledger in panel_ as well as on the record, so this captures
    // this. statusColumn is captured by value because it is a local that is gone when the list
    // paints.
    sales_->setColouring([this, statusColumn](const void* r, int column, bool selected) {
        const auto& loan = as<rec::LOANS>(r);
        return toCell(saleColours(loan, panel_.ledgerOf(loan), column, statusColumn, selected));
    });
    // This starts the chain: a new highlighted sale runs saleChanged(), which sets the
    // transactions' range, the totals and the details.
    connect(sales_, &RecordList::currentChanged, this, &ClientWorkspace::saleChanged);
    layout->addWidget(sales_);

    const bool branch = mode_ == Workspace::Branch;
    transactions_ = new RecordList(ctx_.db, rec::TRANSACT::def(),
                                   {{"ZDATE", "Date", Qt::AlignLeft, "d06"},
                                    {"TYPE", "Type", Qt::AlignLeft, "s10"},
                                    {"RECEIPT_NO", "Inv/Rec #", Qt::AlignLeft, "s10"},
                                    {"CREDIT", "Credit", Qt::AlignRight, "n_10.2"},
                                    {"DEBIT", "Debit", Qt::AlignRight, "n_10.2"},
                                    {"STATUS", "Status", Qt::AlignLeft, "s3"}},
                                   [branch](const void* r) { return showsTransaction(as<rec::TRANSACT>(r), branch); },
                                   6, page);
    transactions_->setObjectName("transactionList");
    transactions_->setKey(static_cast<int>(rec::TRANSACT::Key::BY_CLIENT));
    transactions_->setColouring(
        [](const void* r, int, bool) { return toCell(transactionColours(as<rec::TRANSACT>(r))); });
    connect(transactions_, &RecordList::currentChanged, this, &ClientWorkspace::transactionChanged);
    layout->addWidget(transactions_);

    auto* details = new QGridLayout;
    int col = 0;
    // Adds one column to the grid, prompt in row 0 and value in row 1. col moves on only in the
    // second addWidget, so both land in the same column.
    auto detail = [&](const char* name, const char* prompt) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        details_[name] = label;
        details->addWidget(new QLabel(prompt, page), 0, col);
        details->addWidget(label, 1, col++);
    };
    if (!branch) detail("TRA:X_ID", "User who did transaction");
    detail("TOTAL_CREDIT", "Credit");
    detail("TOTAL_DEBIT", "Debit");
    // These labels exist in Full mode only; saleChanged() fills them under the same condition.
    if (!branch) {
        detail("LOA:COMMENTS", "Comments");
        detail("LOA:PURCHASE", "Purchase Price");
        detail("LOA:DEPOSIT", "Deposit");
        detail("LOA:CASHDEP", "Cash Deposit");
        detail("LOA:DEPRECEIPTNO", "Receipt #");
    }
    detail("CSBALANCE:SALES", "Balance");
    layout->addLayout(details);

    auto* buttons = new QGridLayout;
    int n = 0;
    if (branch) {
        // The branch has its own fixed set of print buttons, all in one row, in place of those
        // from workspaceButtons().
        for (auto [control, caption] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"?LOAN_SUMMARY", "&Sale Summary"},
                 {"?PRN_CONT", "Print &Contract"},
                 {"?PRN_SCHED", "Print &Schedule"},
                 {"?PRN_RECP", "Print &Receipt"},
                 {"?STAT", "&Statement"}})
            buttons->addWidget(addPrint(control, caption, page), 0, n++);
    } else {
        for (const auto& buttonDef : workspaceButtons())
            if (buttonDef.place == Place::SalesTab) buttons->addWidget(addButton(buttonDef, page), n / 6, n % 6), ++n;
    }
    layout->addLayout(buttons);
    return page;
}

// Brings all that hangs on the highlighted sale up to date. The same record t serves as the list's
// range and as the start key of the totals' walk, so both cover the same client, sale number and
// loan type.
void ClientWorkspace::saleChanged() {
    auto sale = sales_->currentAs<rec::LOANS>();
    rec::TRANSACT t;
    // Taken from the remembered client and not from the sale, so that the range can be set when no
    // sale is highlighted.
    t.CLIENT_ID = rememberedClient_;
    if (sale) {
        t.LOAN_NO = sale->LOAN_NO;
        t.LOAN_TYPE = sale->LOAN_TYPE;
        // Three key fields count here: client, sale number and loan type. Without the type, sales
        // of different types with the same number would be mixed.
        transactions_->setRange(&t, 3);
    } else {
        // No sale: an empty range.
        t.LOAN_NO = -1;
        transactions_->setRange(&t, 2);
    }
    {
        // toLast() moves the highlight, and its signal would run transactionChanged() early; the
        // signal is held back and that method is called once at the end.
        QSignalBlocker quiet(transactions_);
        transactions_->toLast();
    }

    // The totals over the sale's whole list, not only the rows on show.
    TransactionTotals totals;
    if (sale) {
        store::File<rec::TRANSACT> rows(ctx_.db);
        rows.clear();
        rows.rec = t;
        // Positions the file by the key fields in t, after which the walk reads on in key order.
        store::Status walked = rows.set(rec::TRANSACT::Key::BY_CLIENT);
        if (walked) walked = store::walk(rows, [&](const rec::TRANSACT& r) {
            // The sale's rows lie together in this key, so the first row of another client, number
            // or type ends the walk.
            if (!(r.CLIENT_ID == t.CLIENT_ID.view() && r.LOAN_NO == t.LOAN_NO && r.LOAN_TYPE == t.LOAN_TYPE.view()))
                return store::Walk::Stop;
            // Rows the list hides are skipped but do not stop the walk, as shown rows may still
            // follow.
            if (showsTransaction(r, mode_ == Workspace::Branch)) totals.add(r, mode_ == Workspace::Branch);
            return store::Walk::Next;
        });
        if (!walked) {
            // Totals short of the whole list are not shown as the sale's totals.
            store::reportFileError(ctx_.prompter, rows.label(), walked);
            totals = {};
        }
    }
    // Kept in the members as well as in the labels, and set before refreshPanel() runs below.
    totalCredit_ = totals.credit;
    totalDebit_ = totals.debit;
    details_["TOTAL_CREDIT"]->setText(money(totals.credit, "n_10.2"));
    details_["TOTAL_DEBIT"]->setText(money(totals.debit, "n_10.2"));
    if (mode_ == Workspace::Full) {
        // With no sale these labels are emptied, so the previous sale's details do not linger.
        details_["LOA:COMMENTS"]->setText(sale ? toQt(sale->COMMENTS.view()) : QString());
        details_["LOA:PURCHASE"]->setText(sale ? money(sale->PURCHASE) : QString());
        details_["LOA:DEPOSIT"]->setText(sale ? money(sale->DEPOSIT) : QString());
        details_["LOA:CASHDEP"]->setText(sale ? money(sale->CASHDEP) : QString());
        details_["LOA:DEPRECEIPTNO"]->setText(sale ? toQt(sale->DEPRECEIPTNO.view()) : QString());
    }
    transactionChanged();
    refreshPanel();
}

void ClientWorkspace::transactionChanged() {
    // The user label is built in Full mode only, so the branch has nothing to fill here.
    if (mode_ != Workspace::Full) return;
    auto t = transactions_->currentAs<rec::TRANSACT>();
    details_["TRA:X_ID"]->setText(t ? toQt(t->X_ID.view()) : QString());
}

}  // namespace tova::workspace::ui
