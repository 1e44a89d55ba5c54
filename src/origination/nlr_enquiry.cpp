/*
 * Runs the bureau enquiry for a client from the first question to the page in the browser. The
 * log-in and page names are settled before the gateway is called; a successful result is then
 * recorded in C5EHIST, and the reference is scanned from a text copy of the page into the session.
 * The return value tells whether the sale goes on, not whether the enquiry worked: a refused ID
 * number or a bureau failure still returns true.
 */
#include "origination/nlr_enquiry.h"

#include <filesystem>
#include <fstream>

#include "bureau/bureau_login.h"
#include "core/drive_search.h"
#include "dictionary/picture.h"
#include "platform/bureau/enquiry_pages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::origination {
namespace {

namespace fs = std::filesystem;

// A field of the library's call: the clipped value cut to its buffer, less its terminator.
std::string arg(std::string_view value, std::size_t width) { return std::string(value.substr(0, width - 1)); }

// The start is tested because substr throws when it lies past the end, as for a blank phone. With
// "0115551234", 0 and 3 give "011", while 3 and 9 give "5551234".
std::string digits(std::string_view phone, std::size_t from, std::size_t count) {
    return from < phone.size() ? std::string(phone.substr(from, count)) : std::string();
}

}  // namespace

std::optional<std::string> enquiryFailureText(std::int32_t code) {
    static const std::pair<std::int32_t, const char*> texts[] = {
        {316, " Problems looking for Experian Credits"},
        {317, " Experian link is down, please try again later.|CompuScan CreditCheck searches only for now"},
        {-201, " Parameter Error"},
        {-202, " Error reading registery"},
        {-203, " Error connection to Compuscan Server"},
        {-204, " Directory of Result Path does not exist"},
        {-205, " Unable to save file received from server"},
        {-206, " Error unzipping file"},
        {-207, " Response not a valid packed file"},
        {-208, " Tempory Zip Directory does not exist"},
        {-209, " Timeout reached on request"},
        {-301, " Invalid Username or Password"},
        {-302, " Parameter Error"},
        {-303, " Error getting Enquiry IDs"},
        {-304, " Could not find properties for Search Servlet"},
        {-305, " Error zipping and encoding file"},
        {-306, " Error building results"},
        {-307, " Found no results, contact Compuscan"},
        {-308, " Web session not valid"},
        {-309, " Error generating Unique Enquiry ID"},
        {-310, " Problems inserting Enquiry"},
        {-311, " Error looking for Country Code / Branch Code"},
        {-312, " Error combining results"},
        {-313, " Error starting search threads"},
        {-314, " Error retrieving IDs from threads"},
        {-315, " No more Experian Consumer Credits"},
        {-322, " Gender incorrect. Only M or F"},
        {-323, " Passport Flag can only take YES or NO"},
        {-324, " Parameter is longer than it should be"},
        {-325, " Date of Birth is not valid"},
        {-326, " Error on Experian side. Could not get accounts"},
        {-327, " Error on Experian side. System error during get report"},
        {-328, " Experian Server returned HTTP response code 502"},
        {-329, " Experian Server is refusing the connection"},
        {-330, " Search Name cannot be longer than 15 characters for NLR searches"},
    };
    // An unlisted code falls through to nothing, and the caller then shows no message for it.
    for (const auto& [c, text] : texts)
        if (c == code) return std::string(text);
    return std::nullopt;
}

// A file that cannot be opened reads as one without lines, so it gives nothing, the same as a page
// without the start marker.
std::optional<std::string> scanEnquiryReference(const fs::path& textCopy) {
    std::ifstream in(textCopy, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first 40000 characters of a line are searched; an end marker beyond them counts
        // as missing.
        if (line.size() > 40000) line.resize(40000);
        const auto start = line.find(bureau::ReferenceStart);
        if (start == std::string::npos) continue;
        const auto from = start + bureau::ReferenceStart.size();
        const auto end = line.find(bureau::ReferenceEnd, from);
        // The first line with a start marker decides, and later lines are not read. With the
        // 22-character marker at 100, the text begins at 122, and an end marker at 137 gives 15
        // characters.
        return end == std::string::npos ? std::string() : line.substr(from, end - from);
    }
    return std::nullopt;
}

bool onlineNlrEnquiry(store::Database& db, Session& session, Prompter& prompter, const rec::CLIENT& client,
                      NlrEnquiryServices& services) {
    core::Find_Public_Drive(session, services.drives);
    if (!prompter.confirm("Enquiry", "Are you connected to the internet?")) {
        prompter.inform("Connect Error", "Please first connect to the internet before trying again", Icon::Stop);
        return false;
    }
    // Replaces whatever loan type the session held; the history row below takes its type from the
    // session.
    session.LOAN_TYPE = "Short Term";
    const bureau::BureauLogin login = bureau::readBureauLogin(db, services.pinKey, prompter);
    if (login.user.empty() || login.password.reveal().empty()) {
        prompter.inform("Compuscan Error", "Please enter your Compuscan Username and Password", Icon::Stop);
        return false;
    }
    if (prompter.ask({"NLR", "Enquiry or Cancel?", Icon::Question, {"&Enquiry", "&Cancel"}, 1}) != 1) return false;
    core::Find_Public_Drive(session, services.drives);
    if (session.LOAN_TYPE.empty()) session.LOAN_TYPE = "Short Term";

    // The pages are named from the ID number: one that cannot name a file is refused here,
    // before the bureau is called.
    const std::string id = client.ID_NUMBER.str();
    const auto page = bureau::enquiryPageName(id, bureau::EnquiryPage::Nlr);
    const auto textPage = bureau::enquiryPageName(id, bureau::EnquiryPage::NlrText);
    if (!page || !textPage) {
        prompter.inform("CompuScan Error", bureau::refusedIdMessage(id), Icon::Stop);
        return true;
    }
    // Without a local path the enquiry still runs, with a blank result folder, and the reference
    // and browser steps below are skipped.
    const auto folder = services.drives.localPath(session.INSTALL_DRIVE + "Plexa");
    const std::string phoneHome = client.PHONE_HOME.str(), phoneWork = client.PHONE_WORK.str();
    const std::string first = client.FIRSTNAME.blank() ? "Abc" : client.FIRSTNAME.str();
    if (services.connecting) services.connecting(true);
    // Each width given to `arg` counts the terminator, so 11 passes at most ten characters of the
    // user name and 2 passes one letter of the gender. The phones go as the first three characters
    // and up to nine after them, and a missing birth date goes as an empty text.
    const std::int32_t result = services.gateway.doOnlineEnquiry2(
        arg(login.user, 11), arg(login.password.reveal(), 11), arg(id, 14), client.PASSPORT == 1 ? "Y" : "N",
        client.ZDOB ? format(client.ZDOB, "@d012") : std::string(), arg(first, 36), arg(client.MIDDLENAME.view(), 36),
        "", arg(client.SURNAME.view(), 36), arg(client.GENDER.view(), 2), arg(client.H_ADDR1.view(), 26),
        arg(client.H_ADDR2.view(), 26), arg(client.H_ADDR3.view(), 26), "", arg(std::to_string(client.H_CODE), 6),
        digits(phoneHome, 0, 3), digits(phoneHome, 3, 9), digits(phoneWork, 0, 3), digits(phoneWork, 3, 9),
        folder ? folder->string() : std::string(), "HTML", bureau::NlrEnquiry, 1, "");
    if (services.connecting) services.connecting(false);

    if (result != bureau::code::EnquiryDone) {
        if (auto text = enquiryFailureText(result)) prompter.inform("CompuScan Error", *text, Icon::Stop);
        return true;
    }
    store::File<rec::C5EHIST> history(db);
    history.clear();
    history.rec.DATE = session.today();
    history.rec.TIME = session.clock();
    history.rec.CLIENT_NO = client.CLIENT_ID.view();
    history.rec.LOAN_TYPE = session.LOAN_TYPE;
    history.rec.LOAN_NO = static_cast<std::int16_t>(session.LOAN_NO);
    history.rec.JOBID = 0;
    history.rec.ONLINE = 1;
    // A failed history row is only reported: the enquiry has already been made, so its page and
    // reference are still used.
    if (auto st = history.add(); !st) store::reportFileError(prompter, "C5EHIST", st);

    if (folder) {
        // The reference is read from a text copy of the page, as the branch's tools expect it.
        std::error_code ec;
        const fs::path html = *folder / *page, text = *folder / *textPage;
        // The error code overload keeps a failed copy from throwing, and overwriting lets a second
        // enquiry for the same ID replace the earlier copy.
        fs::copy_file(html, text, fs::copy_options::overwrite_existing, ec);
        if (auto reference = scanEnquiryReference(text)) {
            // More than ten characters pass as a reference, cut to 20: one of 15 is stored whole,
            // one of 25 loses its last five. Ten or fewer, and the empty text of a missing end
            // marker, show the failure; a page without a start marker leaves the session's
            // reference as it was.
            if (reference->size() > 10)
                session.NLR_ENQ_REF = reference->substr(0, 20);
            else
                prompter.inform("NLR Error", "Enquiry Failed", Icon::Stop);
        }
        services.browser.open(html);
    }
    return true;
}

}  // namespace tova::origination
