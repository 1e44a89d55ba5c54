/*
 * Writes the parts of a printed receipt through a ReportWriter the caller passes in; nothing is
 * kept between calls, so the order of the calls is the order on the page.
 */
#include "origination/receipt_form.h"

#include "report_kit/report_format.h"

namespace tova::origination {

std::string receiptLine(const char* label, const std::string& value) { return std::string(label) + " " + value; }

report::Layout receiptLayout() {
    report::Layout layout;
    layout.title = "RECEIPT";
    layout.footer.pageNumber = false;
    layout.fontSize = 10;
    layout.lineHeight = 14;
    return layout;
}

void receiptHeading(report::ReportWriter& w, const rec::CONFIG& branch, const Session& session, DayNumber transacted) {
    w.text("RECEIPT", true);
    w.text(receiptLine("Branch Name:", std::string(branch.NAME.view())));
    w.text(receiptLine("Branch Code:", std::string(branch.BRANCH_ID.view())));
    // The date and clock come from the session and `transacted` from the caller, so a receipt
    // printed after its transaction shows two different dates.
    w.text(receiptLine("Current Date:",
                       report_kit::formatDate(session.today()) + " " + report_kit::formatTime(session.clock())));
    w.text(receiptLine("Transaction Date:", report_kit::formatDate(transacted)));
}

void receiptAddress(report::ReportWriter& w, const std::string& name, const rec::CLIENT& client) {
    w.text(receiptLine("Client Name:", name));
    w.text(receiptLine("Address:", std::string(client.H_ADDR1.view())));
    // The label is eight blanks, the length of "Address:"; a blank address line still takes its
    // line.
    w.text(receiptLine("        ", std::string(client.H_ADDR2.view())));
    w.text(receiptLine("        ", std::string(client.H_ADDR3.view())));
}

void receiptTearLine(report::ReportWriter& w) {
    w.blank();
    w.text("- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -");
    w.blank();
}

}  // namespace tova::origination
