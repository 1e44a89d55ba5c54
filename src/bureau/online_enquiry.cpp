/*
 * Makes an online enquiry from a client row and handles what comes back. The client's fields are
 * turned into text arguments, the call goes through the runner, and a failed result becomes a
 * message. An NLR enquiry wraps this in a fixed order: log-in, confirmation, call, history row,
 * reference, page display. The session carries the loan type and number into the history row and
 * takes the reference out. The result pages are found by folder and ID number, so the call and the
 * later reads must use the same two values.
 */
#include "bureau/online_enquiry.h"

#include <cstdio>
#include <map>
#include <system_error>

#include "bureau/bureau_codes.h"
#include "bureau/bureau_login.h"
#include "bureau/enquiry_reference.h"
#include "core/drive_search.h"
#include "dictionary/loan_type.h"
#include "dictionary/text.h"
#include "platform/bureau/enquiry_pages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::bureau {

namespace {

// Clips before cutting, so the width counts from the clipped text; the default width keeps all of
// it.
std::string clipped(std::string_view s, std::size_t width = std::string::npos) {
    return std::string(clip(s).substr(0, width));
}

// Characters `from` to `to` (1-based, inclusive) of a text, as far as it reaches.
std::string part(std::string_view s, std::size_t from, std::size_t to) {
    // A text shorter than the start gives an empty part; without this test substr could throw.
    if (s.size() < from) return {};
    return std::string(clip(s.substr(from - 1, to - from + 1)));
}

std::string yyyymmdd(DayNumber day) {
    // A blank date goes out as empty text. Otherwise 5 March 2024 becomes 20240305, with month and
    // day padded to two digits.
    if (day == 0) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", yearOf(day), monthOf(day), dayOf(day));
    return buf;
}

}  // namespace

// forename3 and addr4 are not filled from the client row and go to the call empty.
EnquiryClient enquiryClient(const rec::CLIENT& c) {
    EnquiryClient e;
    e.idNumber = clipped(c.ID_NUMBER.view());
    // Only the value 1 means a passport; anything else is sent as N.
    e.passport = c.PASSPORT == 1 ? "Y" : "N";
    e.dateOfBirth = yyyymmdd(c.ZDOB);
    e.forename1 = clipped(c.FIRSTNAME.view());
    // A blank first name is replaced here, so the call never gets an empty first forename.
    if (e.forename1.empty()) e.forename1 = kFirstNameStandIn;
    e.forename2 = clipped(c.MIDDLENAME.view());
    e.surname = clipped(c.SURNAME.view());
    e.gender = clipped(c.GENDER.view(), 1);
    e.addr1 = clipped(c.H_ADDR1.view(), 25);
    e.addr2 = clipped(c.H_ADDR2.view(), 25);
    e.addr3 = clipped(c.H_ADDR3.view(), 25);
    e.postCode = std::to_string(c.H_CODE);
    // Numbers are split by position alone: 0115551234 gives the code 011 and the number 5551234. A
    // number of three characters or fewer leaves the second part empty.
    e.homeCode = part(c.PHONE_HOME.view(), 1, 3);
    e.homeTel = part(c.PHONE_HOME.view(), 4, 15);
    e.workCode = part(c.PHONE_WORK.view(), 1, 3);
    e.workTel = part(c.PHONE_WORK.view(), 4, 15);
    return e;
}

std::optional<std::string> enquiryResultText(std::int32_t result) {
    // Built on the first call and kept for later ones. The lookup is by exact value, sign
    // included.
    static const std::map<std::int32_t, const char*> texts = {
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
        {316, " Problems looking for Experian Credits"},
        {317, " Experian link is down, please try again later.|CompuScan CreditCheck searches only for now"},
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
    auto it = texts.find(result);
    if (it == texts.end()) return std::nullopt;
    return std::string(it->second);
}

std::filesystem::path enquiryResultFolder(const Session& session, const DriveMap& drives) {
    return core::installDriveFolder(session, drives, "Plexa");
}

std::int32_t onlineEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const std::string& user,
                           const Secret& password, std::int32_t kind) {
    const EnquiryClient c = enquiryClient(client);
    // The same clipped ID number that is sent is tested, before the password is revealed.
    if (!safeFileId(c.idNumber)) {
        e.prompter.inform("CompuScan Error", refusedIdMessage(c.idNumber), Icon::Stop);
        // Callers that compare with EnquiryDone see this refusal as they see any failed call.
        return code::EnquiryParameterError;
    }
    const std::string resultDir = enquiryResultFolder(e.session, e.drives).string();
    Gateway& gateway = e.gateway;
    // The lambda holds references to locals of this function, so a runner must not return before
    // the call has finished, even when it uses another thread.
    const std::int32_t result = e.run([&] {
        return gateway.doOnlineEnquiry2(user, password.reveal(), c.idNumber, c.passport, c.dateOfBirth, c.forename1,
                                        c.forename2, c.forename3, c.surname, c.gender, c.addr1, c.addr2, c.addr3,
                                        c.addr4, c.postCode, c.homeCode, c.homeTel, c.workCode, c.workTel, resultDir,
                                        "HTML", kind, 1, "");
    });
    // Success shows nothing; from here on every path tells the user something.
    if (result == code::EnquiryDone) return result;
    if (auto text = enquiryResultText(result))
        e.prompter.inform("CompuScan Error", *text, Icon::Stop);
    else
        e.prompter.inform(kind == NlrEnquiry ? "NLR Error" : "CompuScan Error", "Enquiry Failed", Icon::Stop);
    return result;
}

std::optional<std::string> checkEnquiryReference(OnlineEnquiry& e, const std::string& idNumber) {
    const auto folder = enquiryResultFolder(e.session, e.drives);
    std::optional<std::string> reference;
    const auto page = enquiryPagePath(folder, idNumber, EnquiryPage::Nlr);
    const auto text = enquiryPagePath(folder, idNumber, EnquiryPage::NlrText);
    // A missing path or a failed copy leaves the reference empty and ends in the same message as a
    // page without one. The copy overwrites the text twin of an earlier enquiry, so an old
    // reference is not read again.
    if (page && text) {
        std::error_code ec;
        std::filesystem::copy_file(*page, *text, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) reference = readEnquiryReference(*text);
    }
    if (!reference || !referenceAccepted(*reference)) {
        e.prompter.inform("NLR Error", "Enquiry Failed", Icon::Stop);
        return std::nullopt;
    }
    return reference;
}

bool quotationNlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client) {
    // Declining the enquiry is not ending the action: true lets the quotation go on without one.
    if (!e.prompter.confirm("Affordability Requirement", "Do you want to do an On-Line NLR Enquiry?")) return true;
    return nlrEnquiry(e, client, kLoginUnreadNoQuotation);
}

std::optional<BureauLogin> enquiryLogin(OnlineEnquiry& e, const char* unreadable) {
    Session& s = e.session;
    core::Find_Public_Drive(s, e.drives);
    if (!e.prompter.confirm("Enquiry", "Are you connected to the internet?")) {
        e.prompter.inform("Connect Error", "Please first connect to the internet before trying again", Icon::Stop);
        return std::nullopt;
    }
    // Set once the user says the connection is up, so the session keeps these values even when the
    // log-in then fails.
    s.LOAN_TYPE = kShortTerm;
    s.LOAN_NO = 0;
    // A log-in that cannot be read is a failed read (reported by loginForCall), not a log-in
    // left blank: only blank values ask for the user name and password.
    std::optional<BureauLogin> login = loginForCall(e.db, e.pinKey, e.prompter);
    if (!login) {
        e.prompter.inform("Compuscan Error", unreadable, Icon::Stop);
        return std::nullopt;
    }
    if (login->user.empty() || login->password.empty()) {
        e.prompter.inform("Compuscan Error", "Please enter your Compuscan Username and Password", Icon::Stop);
        return std::nullopt;
    }
    return login;
}

bool nlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const char* unreadable) {
    Session& s = e.session;
    const std::optional<BureauLogin> found = enquiryLogin(e, unreadable);
    if (!found) return false;
    const BureauLogin& login = *found;
    // A failure here is only reported; the enquiry still goes ahead.
    if (auto st = e.db.ensureFile(rec::C5ENQ_GL::def()); !st) store::reportFileError(e.prompter, "C5ENQ_GL", st);
    // Button 1 is Enquiry; any other answer ends the action before the bureau is called.
    if (e.prompter.ask({"NLR", "Enquiry or Cancel?", Icon::Question, {"&Enquiry", "&Cancel"}, 1}) != 1) return false;
    core::Find_Public_Drive(s, e.drives);
    if (s.LOAN_TYPE.empty()) {
        s.LOAN_TYPE = kShortTerm;
        s.LOAN_NO = 0;
    }

    // onlineEnquiry has already told the user of the failure. No history row is written, and
    // NLR_ENQ_REF stays as it was.
    if (onlineEnquiry(e, client, login.user, login.password, NlrEnquiry) != code::EnquiryDone) return true;

    store::File<rec::C5EHIST> history(e.db);
    // One status serves both opening the file and adding the row, so whichever fails gives a
    // single report below.
    auto st = e.db.ensureFile(rec::C5EHIST::def());
    if (st) {
        history.clear();
        history.rec.DATE = s.today();
        history.rec.TIME = s.clock();
        history.rec.CLIENT_NO = client.CLIENT_ID.view();
        history.rec.LOAN_TYPE = s.LOAN_TYPE;
        history.rec.LOAN_NO = static_cast<std::int16_t>(s.LOAN_NO);
        history.rec.JOBID = 0;
        history.rec.ONLINE = 1;
        st = history.add();
    }
    // The enquiry has already been made, so a lost history row does not stop the reference from
    // being read.
    if (!st) store::reportFileError(e.prompter, history.label(), st);

    // Taken through enquiryClient again so that it is clipped exactly as it was for the call; the
    // raw field could name a different page.
    const std::string id = enquiryClient(client).idNumber;
    // The session's reference is replaced only by an accepted one.
    if (auto reference = checkEnquiryReference(e, id)) s.NLR_ENQ_REF = *reference;
    // The page opens even when its reference was refused, so the user can still read the answer.
    // The viewer returns once the user has closed it, and only then does the caller go on.
    if (auto page = enquiryPagePath(enquiryResultFolder(s, e.drives), id, EnquiryPage::Nlr)) e.viewer.open(*page);
    return true;
}

}  // namespace tova::bureau
