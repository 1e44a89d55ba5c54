// Browse_Client_Invoice, "Browse Clients for Invoicing": the client list (three orders, the
// "Inactive" filter, the client buttons), the highlighted client's invoice headers, the
// highlighted invoice's lines, Print Invoice and Issue Loan.

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cstring>
#include <optional>

#include "accounts/loan_issue.h"
#include "dictionary/picture.h"
#include "origination/invoice_issue.h"
#include "origination/invoice_print.h"
#include "origination/invoicing.h"
#include "core/config_row.h"
#include "origination/ui/invoice_windows.h"
#include "origination/ui/selling_windows.h"
#include "reports/ui/selection_dialogs.h"
#include "stock/record_buffer.h"
#include "store/error_report.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/qt_prompter.h"
#include "ui/ranged_list.h"
#include "ui/window_files.h"
#include "ui/report/qt_report_output.h"
#include "workspace/client_record.h"
#include "workspace/client_status.h"

namespace tova::origination::ui {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::RangedList;
using tova::ui::RangedListDef;

namespace {

// Copies the record's bytes into a value of its own, so the result stays good after the list moves
// on or reloads. The buffer must hold a whole R, since sizeof r bytes are read from it whatever it
// really contains; a null record gives an empty optional.
template <class R>
std::optional<R> rowAs(const void* record) {
    if (!record) return std::nullopt;
    R r;
    std::memcpy(static_cast<void*>(&r), record, sizeof r);
    return r;
}

// The typed copy of the list's current row, or empty when the list has none, so callers test it
// before use.
template <class R, class List>
std::optional<R> highlighted(const List& list) {
    const auto* row = list.current();
    return row ? rowAs<R>(row->record.data()) : std::nullopt;
}

// The header as stored now (the list's copy may be older: another workstation may have
// printed it): found() tells a header gone from one that could not be read.
store::ReadStatus storedHeader(store::Database& db, const std::string& invoiceNo, rec::INVH_C& out) {
    // A file handle of its own, so the lookup leaves headerFile_, which the header list and its
    // form share, with its record untouched.
    store::File<rec::INVH_C> h(db);
    h.clear();
    h.rec.INVNO = invoiceNo;
    store::ReadStatus st = h.get(rec::INVH_C::Key::BY_INVNO);
    // Copied whatever the outcome, so a caller may use out only after testing the returned status.
    out = h.rec;
    return st;
}

// Holds the window's state while it is open. Control runs downwards: a new client highlight sets
// the range of the header list, and a new header highlight sets the range of the line list. The
// buttons act on those highlights and pass values on to the forms through the session.
class InvoiceWorkspace {
public:
    InvoiceWorkspace(WindowContext& ctx, const InvoicingWindows& windows)
        : ctx_(ctx), windows_(windows), clients_(ctx.db), headerFile_(ctx.db), lineFile_(ctx.db) {}

    // Files first, then the VAT rate, then the window: if either of the first two fails, the
    // method returns Cancelled before anything is shown.
    Response run() {
        if (!tova::ui::openWindowFiles(ctx_.db, ctx_.prompter,
                                       {&rec::CONFIG::def(), &rec::CLIENT::def(), &rec::INVH_C::def(),
                                        &rec::INVD_C::def()}))
            return Response::Cancelled;
        // The VAT rate of the configuration, for the lines' VAT.
        if (!core::readSessionVat(ctx_.db, ctx_.session, ctx_.prompter)) return Response::Cancelled;

        BrowseDef def;
        def.title = "Browse Clients for Invoicing";
        def.message = "Browsing the Client file";
        def.columns = {{"CLIENT_ID", "Client No"},      {"SURNAME", "Surname"},
                       {"FIRSTNAME", "Firstname"},      {"INITIALS", "Ini"},
                       {"ID_NUMBER", "ID Number"},      {"ZDATE", "ZD ate"},
                       {"MIDDLENAME", "Middle Name"},   {"ZTITLE", "ZT itle"},
                       {"NUMBER", "Number", Qt::AlignRight}, {"BRANCH_CODE", "Branch ID"}};
        def.tabs = {{"By Client", "BY_CLIENT", "Client No"},
                    {"By Surname", "BY_NAME", "Surname"},
                    {"By ID Number", "BY_IDNUMBER", "ID Number"}};
        // With the box off, a client whose INACTIVE is 1 is hidden; with it on, the second test
        // lets every client through.
        def.filter = [this](const void* r) {
            return static_cast<const rec::CLIENT*>(r)->INACTIVE == 0 || showInactive_;
        };
        def.form = [this](Request r, store::FileBase&) { return clientButton(r); };
        // clientChanged() tests remarks_ and headers_ for null, so a call that comes before
        // build() has made them just records the client.
        def.highlighted = [this](const void* record) { clientChanged(record); };
        BrowseWindow list(clients_, std::move(def), Request::None, ctx_.parent);
        list.setObjectName("Browse_Client_Invoice");
        // list is a local of this method, so list_ is good only until run() returns; the callbacks
        // that use it must not be called later than that.
        list_ = &list;
        // The forms get the caller's database, session, prompter and history, but this list as the
        // parent window, so that they open over it and not over the caller's window.
        inner_ = std::make_unique<WindowContext>(WindowContext{ctx_.db, ctx_.session, ctx_.prompter, ctx_.history, &list});
        build(list);
        list.resize(900, 760);
        return list.run();
    }

private:
    // Adds three rows to the list's own layout, which must be a box layout ending in the buttons
    // and the message. With five items there, at starts at 3: the rows go in at 3, 4 and 5, and
    // the old last two end up at 6 and 7.
    void build(BrowseWindow& list) {
        auto* box = qobject_cast<QBoxLayout*>(list.layout());
        int at = box->count() - 2;  // above the buttons and the message

        auto* top = new QHBoxLayout;
        inactive_ = new QCheckBox("Inactive", &list);
        inactive_->setObjectName("Show_Inactive");
        // The flag is set before the refresh because the list's filter reads it while the rows are
        // fetched again.
        QObject::connect(inactive_, &QCheckBox::toggled, &list, [this](bool on) {
            showInactive_ = on;
            list_->refresh();
        });
        top->addWidget(inactive_);
        auto* remarksBox = new QGroupBox("Remarks", &list);
        auto* remarksLayout = new QVBoxLayout(remarksBox);
        remarks_ = new QPlainTextEdit(remarksBox);
        remarks_->setObjectName("CLI:REMARKS");
        remarks_->setReadOnly(true);
        remarks_->setToolTip("General Remarks");
        remarks_->setMaximumHeight(50);
        remarksLayout->addWidget(remarks_);
        top->addWidget(remarksBox, 1);
        box->insertLayout(at++, top);

        RangedListDef headerDef;
        headerDef.caption = "Invoice Header";
        headerDef.key = "BY_CLIENT";
        headerDef.columns = {{"INVNO", "Inv No"},
                             {"DATE", "Date", Qt::AlignLeft, "d06"},
                             {"INV_TOT", "Inv Tot (Excl)", Qt::AlignRight},
                             {"CLIENT_ID", "Client ID"}};
        headerDef.form = [this](Request r, store::FileBase& row) { return headerButton(r, row); };
        // Puts the highlighted client's number into the row and keeps its other fields. With no
        // client the number becomes empty, so a number from an earlier client can't linger in the
        // row.
        headerDef.link = [this](store::FileBase& row) {
            auto h = stock::recordOf<rec::INVH_C>(row);
            h.CLIENT_ID = client_ ? client_->CLIENT_ID.str() : std::string();
            stock::setRecord(row, h);
        };
        headers_ = new RangedList(headerFile_, std::move(headerDef), &list);
        headers_->setObjectName("InvoiceHeaders");
        // The client's invoices and the highlighted invoice's lines side by side: under the
        // client list each has the height for a handful of rows, one above the other neither
        // would.
        auto* invoices = new QHBoxLayout;
        auto* headerColumn = new QVBoxLayout;
        headerColumn->addWidget(headers_, 1);
        headerColumn->addWidget(new QLabel("Highlight Inv Header then Add detail", &list));
        invoices->addLayout(headerColumn, 2);
        box->insertLayout(at++, invoices, 1);

        RangedListDef lineDef;
        lineDef.caption = "Invoice Detail";
        lineDef.key = "BY_INVNO";
        lineDef.columns = {{"STOCK_CODE", "Stock Code"},
                           {"DESCRIP", "Description"},
                           {"QTY", "Qty", Qt::AlignRight},
                           {"SELL", "Sell", Qt::AlignRight},
                           {"VAT", "VAT", Qt::AlignRight},
                           {"INVNO", "Inv No"}};
        lineDef.form = [this](Request r, store::FileBase& row) { return lineButton(r, row); };
        // Ties the row to the highlighted invoice. Unlike the header list's link, it leaves the
        // row's number as it stands when nothing is highlighted.
        lineDef.link = [this](store::FileBase& row) {
            auto l = stock::recordOf<rec::INVD_C>(row);
            if (auto h = highlighted<rec::INVH_C>(*headers_)) l.INVNO = h->INVNO.view();
            stock::setRecord(row, l);
        };
        lines_ = new RangedList(lineFile_, std::move(lineDef), &list);
        lines_->setObjectName("InvoiceLines");
        // Stretch 3 against 2 for the header column: at the starting width of 900 about 540 goes
        // to the lines and 360 to the headers, margins and minimum sizes aside.
        invoices->addWidget(lines_, 3);

        auto* actions = new QHBoxLayout;
        auto action = [&](const char* caption, const char* button, const char* name) {
            auto* group = new QGroupBox(caption, &list);
            auto* l = new QHBoxLayout(group);
            auto* b = new QPushButton(button, group);
            b->setObjectName(name);
            // A push button in a dialog is auto-default unless told otherwise, and Enter could
            // then press Print Invoice or Issue Loan by accident.
            b->setAutoDefault(false);
            l->addWidget(b);
            actions->addWidget(group);
            return b;
        };
        auto* print = action("When Invoice is complete", "Print Invoice", "?PRINT_INVOICE");
        auto* issue = action("After Invoice is Printed", "Issue Loan", "?ISSUE_LOAN");
        actions->addStretch();
        box->insertLayout(at++, actions);
        QObject::connect(print, &QPushButton::clicked, &list, [this] { printInvoice(); });
        QObject::connect(issue, &QPushButton::clicked, &list, [this] { issueLoan(); });

        // Connected last because headerChanged() uses lines_ without a null test, so both lists
        // have to exist before the first signal.
        QObject::connect(headers_, &RangedList::currentChanged, &list, [this] { headerChanged(); });
    }

    // Keeps a copy of the highlighted client, which the buttons work from later, then brings the
    // remarks, the headers and the lines into step with it. A null record means no client and
    // empties all three.
    void clientChanged(const void* record) {
        client_ = rowAs<rec::CLIENT>(record);
        if (remarks_) remarks_->setPlainText(client_ ? tova::ui::toQt(client_->REMARKS.view()) : QString());
        if (!headers_) return;
        if (!client_) {
            headers_->showEmpty();
        } else {
            // The range is given as a record: cleared first, then only CLIENT_ID filled in, the
            // field that picks out this client's invoices under the list's BY_CLIENT key.
            rec::INVH_C h;
            rec::INVH_C::def().clear(&h);
            h.CLIENT_ID = client_->CLIENT_ID.view();
            headers_->setRange(&h);
        }
        // Called directly so that the lines follow the new client without relying on the header
        // list to signal a change of row.
        headerChanged();
    }

    // Shows the lines of the highlighted header. Without one the list is emptied, or the lines of
    // the previous invoice would stay on screen.
    void headerChanged() {
        auto h = highlighted<rec::INVH_C>(*headers_);
        if (!h) {
            lines_->showEmpty();
            return;
        }
        rec::INVD_C l;
        rec::INVD_C::def().clear(&l);
        l.INVNO = h->INVNO.view();
        lines_->setRange(&l);
    }

    // Reads the invoice lists again, keeping their highlights.
    void refreshInvoices() {
        // The order matters: the reloaded headers decide which invoice is highlighted,
        // headerChanged() sets the lines' range from it, and only then are the lines read again.
        headers_->reload();
        headerChanged();
        lines_->reload();
    }

    // The client buttons: the rights, then the client form or the client delete.
    Response clientButton(Request request) {
        // Tested before every request, insert, change and delete alike, but only when SECURITY is
        // on. A user without the right loses the whole window, not just the button: CANCELLED is
        // set and the list is closed.
        if (ctx_.session.SECURITY && ctx_.session.RIGHT_ED_CLI == 0) {
            ctx_.prompter.inform("Access Error", "You do not have access rights to this option", Icon::Stop);
            ctx_.session.CANCELLED = kCancelled;
            list_->closeList();
            return Response::Cancelled;
        }
        if (request == Request::Delete) {
            if (!client_) return Response::Cancelled;
            // deleteClient() is given no client number, only the session, so the highlighted
            // client's number has to be put there first.
            ctx_.session.CLIENT_ID = client_->CLIENT_ID.str();
            const bool deleted = workspace::deleteClient(ctx_.db, ctx_.session, ctx_.prompter)
                                     .isDoneWith(workspace::ClientDeletion::Deleted);
            return deleted ? Response::Completed : Response::Cancelled;
        }
        // Calling an empty std::function throws, so a workspace opened without a client form
        // simply answers Cancelled.
        if (!windows_.clientForm) return Response::Cancelled;
        // clients_ is also the list's handle and may still hold a client's record; it is cleared
        // so that the form for a new client starts blank, along with the ID number kept in the
        // session.
        if (request == Request::Insert) {
            ctx_.session.ID_NUMBER.clear();
            clients_.clear();
        }
        const Response answer = windows_.clientForm(*inner_, clients_, request);
        // The audit row of a new client, only once the client is stored.
        if (request == Request::Insert && answer == Response::Completed)
            workspace::auditNewClient(ctx_.db, ctx_.session, ctx_.prompter, clients_.rec.CLIENT_ID.str());
        return answer;
    }

    // A new header needs a highlighted client, whose number and name go to the form through the
    // session. Change and delete first read the header again and are refused once the stored row
    // has PRINTED at 1, whatever the list still shows.
    Response headerButton(Request request, store::FileBase& row) {
        if (request == Request::Insert) {
            if (!client_) return Response::Cancelled;
            ctx_.session.CLIENT_ID = client_->CLIENT_ID.str();
            ctx_.session.PARTY_NAME = client_->SURNAME.str() + " " + client_->FIRSTNAME.str();
        } else {
            const auto h = stock::recordOf<rec::INVH_C>(row);
            rec::INVH_C stored;
            const store::ReadStatus read = storedHeader(ctx_.db, h.INVNO.str(), stored);
            if (read.failed()) {
                store::reportFileError(ctx_.prompter, "INVH_C", read);
                return Response::Cancelled;
            }
            // A header that is no longer stored has no PRINTED to test, so only a successful read
            // can refuse here; otherwise the request goes on to Update_InvHead.
            if (read && stored.PRINTED == 1) {
                ctx_.prompter.inform(request == Request::Delete ? "Delete Error" : "Change Error",
                                     "This Invoice has been processed", Icon::Stop);
                return Response::Cancelled;
            }
        }
        const Response answer = Update_InvHead(*inner_, row, request);
        if (answer == Response::Completed) refreshInvoices();
        return answer;
    }

    // All three requests need a highlighted header, but only an insert tells the user so. The
    // printed test then runs on the stored header, so an invoice printed at another workstation
    // takes no more changes to its lines from here.
    Response lineButton(Request request, store::FileBase& row) {
        auto selected = highlighted<rec::INVH_C>(*headers_);
        if (!selected) {
            if (request == Request::Insert)
                ctx_.prompter.inform("Invoice Detail", "Highlight Inv Header then Add detail", Icon::Exclamation);
            return Response::Cancelled;
        }
        // The header of the line, as stored now.
        const std::string invoiceNo =
            request == Request::Insert ? selected->INVNO.str() : stock::recordOf<rec::INVD_C>(row).INVNO.str();
        rec::INVH_C header;
        const store::ReadStatus read = storedHeader(ctx_.db, invoiceNo, header);
        if (read.failed()) {
            store::reportFileError(ctx_.prompter, "INVH_C", read);
            return Response::Cancelled;
        }
        if (read && header.PRINTED == 1) {
            const char* title = request == Request::Insert   ? "You cannot ADD anymore items"
                                : request == Request::Change ? "You cannot EDIT items"
                                                             : "You cannot DELETE items";
            ctx_.prompter.inform(title, "This Invoice has already been processed", Icon::Stop);
            return Response::Cancelled;
        }
        if (request == Request::Insert) {
            // A header deleted in the meantime can take no new line. Change and delete don't stop
            // here and go on to the form.
            if (!read) return Response::Cancelled;
            // The amounts come from the header just read, not from the list's copy. They are set
            // for an insert only; change and delete leave these session fields as they were.
            ctx_.session.INVOICE_NO = header.INVNO.str();
            ctx_.session.LAYBYE_AMOUNT = header.LAYBYE;
            ctx_.session.DEPOSIT_AMOUNT = header.DEPOSIT;
            ctx_.session.HANDLING_FEE = plainNumber(header.HANDFEE);
        }
        const Response answer = Update_InvDet(*inner_, row, request);
        if (answer == Response::Completed) refreshInvoices();
        return answer;
    }

    // Posts first and prints second: paper comes out only when the posting answers Posted or Copy.
    // The lists are refreshed before that test, so they show the stored state after a refusal too.
    void printInvoice() {
        auto h = highlighted<rec::INVH_C>(*headers_);
        if (!h) return;
        const auto outcome = postInvoicePrint(ctx_.db, ctx_.session, ctx_.prompter, h->INVNO.str());
        refreshInvoices();
        if (!outcome.isDoneWith(InvoicePosting::Posted) && !outcome.isDoneWith(InvoicePosting::Copy)) return;
        tova::ui::QtReportOutput output(ctx_.prompter, list_);
        Print_Invoice(ctx_.db, ctx_.session, output);
    }

    // Supplies the windows and messages as callbacks; issueLoanFromInvoice() decides which of them
    // run and when. They capture this and live in a local, so they are meant to be used only
    // during that call.
    void issueLoan() {
        auto h = highlighted<rec::INVH_C>(*headers_);
        if (!client_ || !h) return;
        InvoiceIssueSteps steps;
        // The date dialog answers through the session: whatever leaves CANCELLED at kCancelled
        // counts as no date chosen.
        steps.askDate = [this] {
            reports::Get_Date(ctx_.session, ctx_.prompter, list_);
            return ctx_.session.CANCELLED != kCancelled;
        };
        // A window that was not supplied counts as a no, which for the enquiry stops the issue.
        steps.onlineEnquiry = [this] { return windows_.onlineEnquiry && windows_.onlineEnquiry(*inner_, *client_); };
        steps.affordability = [this] { return windows_.affordability && windows_.affordability(*inner_); };
        steps.cashSale = [this] {
            return UpdateCashSale(ctx_.db, ctx_.session, ctx_.prompter, ctx_.session.END_DATE, list_);
        };
        steps.issue = [this](const std::string& clientId, int loanNo) {
            // Qt::Dialog makes the label a window of its own although it has a parent.
            // processEvents() lets it paint before issueQuotation() holds up the event loop, and
            // it disappears when the lambda returns.
            QLabel wait("Please wait while loan is being created", list_, Qt::Dialog);
            wait.setWindowTitle("Information");
            wait.setMargin(20);
            wait.show();
            QApplication::processEvents();
            accounts::IssuedLoan issued;
            accounts::IssueRefusals refusals;
            refusals.granted = "This quotation has already been used to issue a loan/";
            const auto issue =
                accounts::issueQuotation(ctx_.db, ctx_.session, ctx_.prompter, clientId, loanNo, issued, refusals);
            // A quotation gone since the form saved it issues nothing.
            if (issue.isDoneWith(accounts::QuotationIssue::NoQuotation)) return core::Result<>::refused();
            if (!issue) return core::Result<>::passOn(issue);
            return core::Result<>::done();
        };
        steps.printAgreement = [this] {
            tova::ui::QtReportOutput output(ctx_.prompter, list_);
            Print_Loan_Agreement(ctx_.db, ctx_.session, output);
        };
        steps.refresh = [this] {
            refreshInvoices();
            // 1 << 20 is 1,048,576 rows, far beyond a client's invoices; it relies on moveBy()
            // stopping at the end. The refresh comes first so that the last row is looked for in
            // the current list.
            headers_->moveBy(1 << 20);  // the invoice list moves to its last row
        };
        // Tab 0 is "By Client", the first of the tabs set up in run().
        steps.noIssueRight = [this] { list_->selectTab(0); };
        // The run showed why it stopped; the lists show where it ended either way.
        (void)issueLoanFromInvoice(ctx_.db, ctx_.session, ctx_.prompter, *client_, h->INVNO.str(), steps);
        refreshInvoices();
    }

    WindowContext& ctx_;
    // Held by reference, so the caller's InvoicingWindows must stay alive as long as the workspace
    // does.
    const InvoicingWindows& windows_;
    // One handle for both the list and the client form: what the form stores is in clients_.rec
    // afterwards, where clientButton() finds the new client's number.
    store::File<rec::CLIENT> clients_;
    store::File<rec::INVH_C> headerFile_;
    store::File<rec::INVD_C> lineFile_;
    // Null until run() fills it, which happens before the list can call a button handler.
    std::unique_ptr<WindowContext> inner_;
    BrowseWindow* list_ = nullptr;
    // The widgets below are children of the list and are deleted by Qt along with it, so they are
    // never deleted here.
    RangedList* headers_ = nullptr;
    RangedList* lines_ = nullptr;
    QCheckBox* inactive_ = nullptr;
    QPlainTextEdit* remarks_ = nullptr;
    // A copy of the highlighted client's row, empty when there is none; the button handlers test
    // it before use.
    std::optional<rec::CLIENT> client_;
    bool showInactive_ = false;
};

}  // namespace

Response Browse_Client_Invoice(WindowContext& ctx, const InvoicingWindows& windows) {
    InvoiceWorkspace workspace(ctx, windows);
    return workspace.run();
}

}  // namespace tova::origination::ui
