#pragma once
// The online NLR enquiry made before a sale (the credit bureau's enquiry library, kind 2):
// the questions, the call with the client's particulars, the history row of a successful
// enquiry, the enquiry reference read from the result page into session.NLR_ENQ_REF, and the
// page shown in the browser. A failure code of the library is shown and the sale goes on
// without a reference; a user who is not connected, has no bureau log-in or cancels stops
// the sale.

#include <functional>
#include <optional>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/bureau/browser.h"
#include "platform/bureau/gateway.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

struct NlrEnquiryServices {
    bureau::Gateway& gateway;
    bureau::BrowserLauncher& browser;
    const DriveMap& drives;
    std::string pinKey;                        // opens the bureau password (MLC:PIN)
    std::function<void(bool busy)> connecting; // the "CompuScan" window while the call runs
};

// The text of a failure code of the enquiry library (each begins with a blank), or nothing
// for a code that is neither success nor a listed failure.
std::optional<std::string> enquiryFailureText(std::int32_t code);

// The enquiry reference in a copy of the NLR result page: the text after
// "START_ENQ_REF_NUMBER##" up to "##END_ENQ_REF_NUMBER" on the first line that holds the
// start marker (empty when the end marker is missing); nothing when no line holds it.
std::optional<std::string> scanEnquiryReference(const std::filesystem::path& textCopy);

// Runs the enquiry for `client`. False when the sale stops.
bool onlineNlrEnquiry(store::Database& db, Session& session, Prompter& prompter, const rec::CLIENT& client,
                      NlrEnquiryServices& services);

}  // namespace tova::origination
