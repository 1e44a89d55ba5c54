// Update_InvHead and Update_InvDet: the invoice header and line forms of client invoicing.

#include <QLineEdit>
#include <optional>

#include "dictionary/money.h"
#include "origination/invoicing.h"
#include "origination/ui/invoice_windows.h"
#include "stock/record_buffer.h"
#include "stock/ui/form_support.h"
#include "stock/ui/stock_windows.h"
#include "store/error_report.h"
#include "ui/update_form.h"

namespace tova::origination::ui {

using stock::recordOf;
using stock::setRecord;
using tova::ui::EntryBinding;
using tova::ui::Lookup;
using tova::ui::UpdateForm;

namespace {

// A delete of the forms: the confirmation, then the domain's delete; the store's message
// when it fails.
Response confirmedDelete(WindowContext& ctx, store::FileBase& row, store::Status (*remove)(store::Database&, store::FileBase&)) {
    // Nothing is touched before the user agrees. A failed delete also answers Cancelled, so the
    // caller does not take the row as gone.
    if (!ctx.prompter.confirm("Confirm Delete", "Are you sure you want to delete the highlighted record?"))
        return Response::Cancelled;
    if (auto st = remove(ctx.db, row); !st) {
        ctx.prompter.ask(store::formErrorMessage(row.def(), store::FormAction::Delete, st));
        return Response::Cancelled;
    }
    return Response::Completed;
}

// A failure, so that the form does not count the line as saved, marked as reported because
// unitTaken has already told the user why.
store::Status reportedRefusal() {
    auto st = store::Status::error(store::Err::NotFound);
    st.reported = true;
    return st;
}

void unitTaken(Prompter& prompter, const std::string& code) {
    prompter.inform("Stock Code Error",
                    "Stock unit " + code + " is not in this branch's stock.|Choose a unit from the stock list.",
                    Icon::Stop);
}

}  // namespace

// A delete never opens the form. For the other requests the callbacks capture locals by reference,
// which holds because the form runs and ends inside this function.
Response Update_InvHead(WindowContext& ctx, store::FileBase& header, Request request) {
    if (request == Request::Delete) return confirmedDelete(ctx, header, deleteInvoiceHeader);
    UpdateForm form(header, request, ctx.prompter, "Client Invoice Header", ctx.parent);
    form.setHistory(ctx.history);
    auto* number = form.addEntry("Invoice No", "INVNO");
    // The lines hang on the number: it is kept once the header is saved.
    if (request != Request::Insert) number->setReadOnly(true);
    form.addEntry("Client ID", "CLIENT_ID");
    form.addEntry("Name", "NAME");
    auto* date = form.addDate("Date", "DATE", "Select a Date");
    (void)date;
    form.addEntry("Total", "INV_TOT", 2);
    form.addNote("(VAT Incl)");
    form.addEntry("VAT", "INV_VAT", 2);
    form.addEntry("Lay Bye", "LAYBYE", 2);
    form.addEntry("Deposit", "DEPOSIT", 2);
    form.addEntry("Handling Fee", "HANDFEE", 2);
    // A new header takes its client from the session and starts as neither printed nor issued.
    form.prime = [&] {
        auto h = recordOf<rec::INVH_C>(header);
        h.CLIENT_ID = ctx.session.CLIENT_ID;
        h.NAME = ctx.session.PARTY_NAME;
        h.DATE = ctx.session.today();
        h.PRINTED = 0;
        h.ISSUED = 0;
        setRecord(header, h);
    };
    form.validate = [&] {
        if (!stock::ui::required(form, ctx.prompter, number, "Invoice No Error", "Please enter the Invoice No"))
            return false;
        // The amounts go to the session only after the number has been accepted, so a header
        // refused for its missing number leaves the session's values as they were.
        const auto h = recordOf<rec::INVH_C>(header);
        ctx.session.LAYBYE_AMOUNT = h.LAYBYE;
        ctx.session.DEPOSIT_AMOUNT = h.DEPOSIT;
        ctx.session.HANDLING_FEE = plainNumber(h.HANDFEE);
        return true;
    };
    return form.run();
}

Response Update_InvDet(WindowContext& ctx, store::FileBase& line, Request request) {
    if (request == Request::Delete) return confirmedDelete(ctx, line, deleteInvoiceLine);
    // The unit the saved line holds: it stays available to this line.
    const std::string ownCode = request == Request::Insert ? std::string() : recordOf<rec::INVD_C>(line).STOCK_CODE.str();
    // The branch is read before the form is built because both ways of finding a unit, typing and
    // choosing, test it against this branch. Without it no unit could be judged, so the form does
    // not open.
    StockBranch branch;
    if (auto st = stockBranch(ctx.db, branch); !st) {
        store::reportFileError(ctx.prompter, "CONFIG", st);
        return Response::Cancelled;
    }

    UpdateForm form(line, request, ctx.prompter, "Customer Invoice Detail", ctx.parent);
    form.setHistory(ctx.history);
    auto* number = form.addEntry("Inv No:", "INVNO");
    number->setReadOnly(true);
    auto* code = form.addEntry("Stock Code:", "STOCK_CODE");
    auto* descrip = form.addEntry("Description", "DESCRIP");
    // A line is one unit: its quantity shows 1 and is not typed.
    auto* quantity = form.addEntry("Quantity", "QTY", 0);
    quantity->setReadOnly(true);
    auto* sell = form.addEntry("Selling Price", "SELL", 2);
    auto* vat = form.addEntry("VAT", "VAT", 2);
    stock::ui::followWithVat(sell, vat, ctx.session.VAT_RATE);

    // The unit found or chosen gives the description, and its price while none is typed.
    std::string filledFor = ownCode;
    // Both the typed and the chosen code end here. With an empty price, a unit selling at 250
    // fills in 250.00 and the VAT that lineVat gives for it; a price of 199.00 already typed
    // stays, and so does its VAT.
    auto takeUnit = [&, code, descrip, sell, vat](const rec::STOCK& unit) {
        // The code is cut to 15 characters here and in the value `choose` returns, so both give
        // the same text.
        const std::string c = unit.STOCKCODE.str().substr(0, 15);
        code->setValue(c);
        // filledFor starts as the saved line's code, so checking an unchanged code does not
        // overwrite that line's description or price.
        if (c == filledFor) return;
        filledFor = c;
        descrip->setValue(unit.DESCRIP.str());
        if (cents(sell->numberSoFar()) == 0) {
            sell->entry()->setText(QString::number(roundCents(unit.SELL), 'f', 2));
            vat->entry()->setText(QString::number(lineVat(unit.SELL, ctx.session.VAT_RATE), 'f', 2));
        }
    };
    Lookup units;
    units.file = rec::STOCK::def().label;
    // A failed read is passed on as it is; only a read that worked and found no available unit
    // becomes NotFound.
    units.exists = [&](const std::string& value) -> store::ReadStatus {
        rec::STOCK unit;
        bool found = false;
        if (auto st = findAvailableUnit(ctx.db, branch.code, value, ownCode, unit, found); !st) return st;
        if (!found) return store::Status::error(store::Err::NotFound);
        takeUnit(unit);
        return store::Status::success();
    };
    // The stock list starts from the code typed so far and opens over this form. Its choice still
    // has to pass unitAvailable, the counterpart of the search a typed code goes through; a
    // refused or abandoned choice returns nothing and fills nothing in.
    units.choose = [&](const std::string& value) -> std::optional<std::string> {
        store::File<rec::STOCK> stock(ctx.db);
        stock.clear();
        stock.rec.STOCKCODE = value;
        WindowContext inner{ctx.db, ctx.session, ctx.prompter, ctx.history, &form};
        if (stock::ui::Browse_Stock(inner, stock, Request::Select) != Response::Completed) return std::nullopt;
        if (!unitAvailable(stock.rec, branch.code, ownCode)) {
            unitTaken(ctx.prompter, stock.rec.STOCKCODE.str());
            return std::nullopt;
        }
        takeUnit(stock.rec);
        return stock.rec.STOCKCODE.str().substr(0, 15);
    };
    form.addLookup(code, units);

    form.prime = [&] {
        auto l = recordOf<rec::INVD_C>(line);
        l.INVNO = ctx.session.INVOICE_NO;
        l.QTY = 1;
        setRecord(line, l);
    };
    form.validate = [&] {
        return stock::ui::required(form, ctx.prompter, code, "Stock Code Error", "Please enter the Stock Code");
    };
    // Any other request keeps the save that UpdateForm has of its own.
    if (request == Request::Insert || request == Request::Change) {
        form.save = [&] {
            auto l = recordOf<rec::INVD_C>(line);
            // prime sets the quantity for a new line only as it opens; setting it again here makes
            // a changed line go out as one unit too, whatever it held before.
            l.QTY = 1;
            setRecord(line, l);
            bool unavailable = false;
            // `unavailable` separates a unit that is taken from a failure of the store. With it
            // false, the status goes back unchanged, success or not. With it true, the user is
            // told and the focus returns to the code. Passing ownCode lets a line keep its unit:
            // one saved with unit A can be saved again with A.
            auto st = saveInvoiceLine(ctx.db, ctx.session, line, request == Request::Insert, ownCode, unavailable);
            if (!unavailable) return st;
            unitTaken(ctx.prompter, l.STOCK_CODE.str());
            form.focusControl(code->entry());
            return reportedRefusal();
        };
    }
    return form.run();
}

}  // namespace tova::origination::ui
