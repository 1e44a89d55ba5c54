/*
 * Builds the pages of a client invoice and hands them, or a loan agreement, to the report preview.
 * invoicePages reads in a chain: the header gives the client, the client gives the branch, and the
 * invoice number gives the lines. Read failures gather in one FileFailure that is passed on just
 * before the pages are finished, so a failed read still yields a page. Amounts are added and
 * subtracted in cents, which keeps the printed totals equal to the sum of the printed lines.
 */
#include "origination/invoice_print.h"

#include <string>

#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/sale_documents.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/file.h"
#include "store/file_failure.h"
#include "store/walk.h"

namespace tova::origination {
namespace {

// A get that finds no row leaves the part blank; one that fails is kept in `failure` too.
template <class R>
void readInvoicePart(store::File<R>& f, typename R::Key key, store::FileFailure& failure) {
    // The row is cleared after any unsuccessful get, because the key fields filled in for the
    // search would otherwise print as if they had been read.
    const store::ReadStatus st = f.get(key);
    if (st.failed()) failure.set(f.label(), st);
    if (!st) f.clear();
}

}  // namespace

report::PageSet invoicePages(store::Database& db, const Session& session) {
    // The first read that failed: the page then says the invoice could not be read to its end.
    store::FileFailure failure;
    store::File<rec::INVH_C> header(db);
    header.clear();
    header.rec.INVNO = session.INVOICE_NO;
    readInvoicePart(header, rec::INVH_C::Key::BY_INVNO, failure);
    // A reference to the buffer, not a copy: it shows the row as read, or blanks after
    // readInvoicePart has cleared it.
    const auto& h = header.rec;
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = h.CLIENT_ID.view();
    // A blank key is not looked up. A missing header therefore blanks the client, and through the
    // client's blank BRANCH_CODE the branch as well, without counting as a failure.
    if (h.CLIENT_ID.blank()) client.clear();
    else readInvoicePart(client, rec::CLIENT::Key::BY_CLIENT, failure);
    const auto& c = client.rec;
    store::File<rec::BRANCH> branch(db);
    branch.clear();
    branch.rec.BRANCH_ID = c.BRANCH_CODE.view();
    if (c.BRANCH_CODE.blank()) branch.clear();
    else readInvoicePart(branch, rec::BRANCH::Key::BY_BRANCHID, failure);

    report::Layout layout;
    layout.title = "INVOICE";
    // At 8 points a line holds a stock code of 15 characters, a description of 50 capitals and
    // three amounts to R 9999999.99 (bold on the totals lines) within the portrait page.
    layout.fontSize = 8;
    layout.lineHeight = 11;
    layout.footer.date = report_kit::formatDate(session.today());
    layout.footer.time = report_kit::formatTime(session.clock());
    layout.footer.version = session.VERSION;
    layout.headings = {
        "SURNAME " + c.SURNAME.str() + "   FIRST NAMES " + c.FIRSTNAME.str() + " " + c.MIDDLENAME.str(),
        "ADDRESS " + c.H_ADDR1.str() + ", " + c.H_ADDR2.str() + ", " + c.H_ADDR3.str() + ", " +
            report_kit::postalCodeText(c.H_CODE),
        "ID NUMBER " + c.ID_NUMBER.str() + "   DATE " + (h.DATE ? report_kit::formatDate(h.DATE) : std::string()) +
            "   BRANCH " + branch.rec.SHORTNAME.str() + "   INVOICE No " + h.INVNO.str(),
        "LayBye " + ("R " + report_kit::formatAmount(h.LAYBYE)) + "   Deposit " +
            ("R " + report_kit::formatAmount(h.DEPOSIT)) + "   Handling Fee (Incl) " +
            ("R " + report_kit::formatAmount(h.HANDFEE)),
    };
    // The two numbers are the left edge and the width, and neighbouring columns must not overlap:
    // Description runs from 95 to 344 and Excl Price starts at 346. The last column ends at 538.
    layout.columns = {{"Stock Code", 0, 75},
                      {"Qty", 77, 16, report::Align::Right},
                      {"Description", 95, 249},
                      {"Excl Price", 346, 63, report::Align::Right},
                      {"VAT", 411, 63, report::Align::Right},
                      {"Incl Price", 475, 63, report::Align::Right}};
    report::ReportWriter w(layout);

    CentSum excl, vat, incl;
    store::File<rec::INVD_C> lines(db);
    lines.clear();
    lines.rec.INVNO = session.INVOICE_NO;
    // INVNO is blank when the header was not read, and then no lines are listed even if some carry
    // the number.
    if (!h.INVNO.blank())
        failure.set(lines.label(), store::forEachInRange(lines, rec::INVD_C::Key::BY_INVNO, 1, [&](const rec::INVD_C& l) {
            // SELL includes the VAT, so the price without it is the difference in whole cents:
            // 115.00 with VAT 15.00 gives 100.00.
            const double price = fromCents(cents(l.SELL) - cents(l.VAT));
            // One unit a line, whatever its quantity field holds.
            w.detail({l.STOCK_CODE.str(), "1", l.DESCRIP.str(), "R " + report_kit::formatAmount(price),
                      "R " + report_kit::formatAmount(l.VAT), "R " + report_kit::formatAmount(l.SELL)});
            excl += price;
            vat += l.VAT;
            incl += l.SELL;
        }));
    const double deposits = fromCents(cents(h.LAYBYE) + cents(h.DEPOSIT));
    w.total({"Totals", "", "", "R " + report_kit::formatAmount(excl.amount()),
             "R " + report_kit::formatAmount(vat.amount()), "R " + report_kit::formatAmount(incl.amount())});
    w.detail({"", "", "Minus LayBye + Deposit", "", "", "R " + report_kit::formatAmount(deposits)});
    w.detail({"", "", "Plus Handling Fee", "", "", "R " + report_kit::formatAmount(h.HANDFEE)});
    // For lines of 1150.00, a handling fee of 30.00, a lay-bye of 100.00 and a deposit of 50.00,
    // the total due is 1150.00 + 30.00 - 150.00 = 1030.00.
    w.total({"", "", "Total Due", "", "",
             "R " + report_kit::formatAmount(fromCents(incl.cents() + cents(h.HANDFEE) - cents(deposits)))});
    // Has to come before finish, while the writer can still take the note, and after the line
    // walk, whose status is also passed to failure.
    report_kit::noteIfIncomplete(w, failure);
    return w.finish();
}

// The pages are built whatever PRINT_FLAG holds; the flag is only handed on to the preview.
void Print_Invoice(store::Database& db, const Session& session, report::ReportOutput& output) {
    output.preview(invoicePages(db, session), session.PRINT_FLAG);
}

void Print_Loan_Agreement(store::Database& db, const Session& session, report::ReportOutput& output) {
    // Leaves before the tax invoice pages are built, so nothing is read from the store while
    // printing is off.
    if (!session.PRINT_FLAG) return;
    output.preview(taxInvoicePages(db, session, "@d05"), session.PRINT_FLAG);
}

}  // namespace tova::origination
