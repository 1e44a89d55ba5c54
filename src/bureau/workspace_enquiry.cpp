/*
 * Turns the user's answers to two prompts into a credit check, a page shown again or a loan
 * closure. The log-in is fetched before the first prompt, so without one neither question appears,
 * and its user and password are what the credit check is called with.
 */
#include "bureau/workspace_enquiry.h"

#include "bureau/enquiry_reference.h"
#include "bureau/loan_closure.h"

namespace tova::bureau {
namespace {

// The client's credit-check page in the result folder; an ID number that cannot name a page
// is told as the enquiry call tells it.
void showCreditCheckPage(OnlineEnquiry& e, const rec::CLIENT& client) {
    const std::string id = enquiryClient(client).idNumber;
    if (auto page = enquiryPagePath(enquiryResultFolder(e.session, e.drives), id, EnquiryPage::CreditCheck))
        e.browser.open(*page);
    else
        e.prompter.inform("CompuScan Error", refusedIdMessage(id), Icon::Stop);
}

}  // namespace

WorkspaceEnquiryEnd workspaceNlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const rec::LOANS& sale) {
    const std::optional<BureauLogin> login = enquiryLogin(e);
    // Closure stops here too, although it makes no use of the log-in itself.
    if (!login) return WorkspaceEnquiryEnd::Nothing;
    const int action = e.prompter.ask(
        {"NLR", "Enquiry, Closure or Cancel?", Icon::Question, {"&Enquiry", "&Closure", "Cance&l"}, 1});
    if (action == 2) {
        Loan_Closure(e.db, e.session, e.prompter, sale);
        return WorkspaceEnquiryEnd::Nothing;
    }
    // Answers count from 1 in button order: 1 goes on to the enquiry, 2 was the closure, and
    // anything else ends without an enquiry.
    if (action != 1) return WorkspaceEnquiryEnd::Nothing;
    const int kind = e.prompter.ask(
        {"Enquiry Type", "CompuScan / Old Result / Cancel ?", Icon::Question, {"&Comp", "&Old", "&Cancel"}, 1});
    if (kind == 2) {
        showCreditCheckPage(e, client);
        return WorkspaceEnquiryEnd::Nothing;
    }
    if (kind != 1) return WorkspaceEnquiryEnd::Nothing;
    // Only the page depends on the result; Reset follows either way.
    if (onlineEnquiry(e, client, login->user, login->password, CreditCheck) == code::EnquiryDone)
        showCreditCheckPage(e, client);
    return WorkspaceEnquiryEnd::Reset;
}

}  // namespace tova::bureau
