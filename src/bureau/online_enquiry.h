#pragma once
// The online enquiry at the credit bureau, one call for every caller: the client's part of
// the library's arguments, the call under the wait window, the messages of its results, the
// enquiry reference read from the NLR page, and Issue Quotation's NLR enquiry around it
// (the question, the connection and log-in checks, the history row and the waited display).
//
// The bureau's password is opened only for the call and never shown or logged. The library
// call may take long: the windows run it on a worker thread (EnquiryRunner) while a modal
// wait window stands; tests run it in place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "bureau/bureau_login.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/bureau/browser.h"
#include "platform/bureau/gateway.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::bureau {

// The client's arguments of doOnlineEnquiry2, as the library takes them.
struct EnquiryClient {
    std::string idNumber, passport, dateOfBirth, forename1, forename2, forename3, surname, gender;
    std::string addr1, addr2, addr3, addr4, postCode, homeCode, homeTel, workCode, workTel;
};
EnquiryClient enquiryClient(const rec::CLIENT& client);

// The message of a failed call (" Parameter Error", ...); nothing for 0 and for codes the
// library does not list.
std::optional<std::string> enquiryResultText(std::int32_t result);

// Runs the library call and returns its result; the windows run it on a worker thread under
// the wait window ("CompuScan", "Connecting to CompuScan. Please wait.....").
using EnquiryRunner = std::function<std::int32_t(const std::function<std::int32_t()>& call)>;

struct OnlineEnquiry {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    Gateway& gateway;
    BrowserLauncher& browser;   // shows a result page and returns at once
    BrowserLauncher& viewer;    // shows a result page and returns when the user has closed it
    const DriveMap& drives;
    std::string pinKey;         // opens the bureau password (bureau_login.h)
    EnquiryRunner run = [](const std::function<std::int32_t()>& call) { return call(); };
};

// The result folder: the installation drive's "Plexa" folder on this machine (the working
// folder when no drive was found or it is not mapped).
std::filesystem::path enquiryResultFolder(const Session& session, const DriveMap& drives);

// The call for `client` of kind CreditCheck or NlrEnquiry with the log-in `user` /
// `password`. A failure is told: a listed code with its text ("CompuScan Error"), any other
// non-zero result with "Enquiry Failed" ("CompuScan Error" for a credit check, "NLR Error"
// for an NLR enquiry). An ID number that cannot name a result page is refused before the
// call. Returns the library's result (-201 for a refused ID number).
std::int32_t onlineEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const std::string& user,
                           const Secret& password, std::int32_t kind);

// What the clerk is told ("Compuscan Error") after the file-error report of a bureau log-in
// that cannot be read: the enquiry was not made, and at Issue Quotation no quotation was
// started either.
inline constexpr const char* kLoginUnreadNoEnquiry = "The Compuscan log-in could not be read: no enquiry was made.";
inline constexpr const char* kLoginUnreadNoQuotation =
    "The Compuscan log-in could not be read: no enquiry was made and no quotation was started.";

// The first steps of every enquiry the user starts: the installation drive, "Are you
// connected to the internet?" (No: "Connect Error"), the session's loan set to "Short Term"
// number 0, and the bureau log-in (loginForCall: a log-in that cannot be read is told with the
// file-error report, then `unreadable`; a blank user name or password: "Compuscan Error").
// Nothing when the action ends there: the bureau is not called.
std::optional<BureauLogin> enquiryLogin(OnlineEnquiry& e, const char* unreadable = kLoginUnreadNoEnquiry);

// After a successful NLR enquiry: copies the NLR page to its ".TXT" twin and reads the
// enquiry reference from it. A page without the marker, or a reference of 10 characters or
// fewer, shows "Enquiry Failed" ("NLR Error") and gives nothing.
std::optional<std::string> checkEnquiryReference(OnlineEnquiry& e, const std::string& idNumber);

// The NLR enquiry for `client` once the user has asked for one (Issue Quotation, Issue Loan):
// the connection question, the log-in, "Enquiry or Cancel?", the call and, on success, the
// enquiry history row, the reference check (the reference goes to session.NLR_ENQ_REF) and
// the NLR page in the viewer. False when the user ended the action (not connected, no
// log-in, Cancel); true otherwise, also after a failed enquiry, so the sale goes on.
// `unreadable`: what follows the report of a log-in that cannot be read (enquiryLogin).
bool nlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client, const char* unreadable = kLoginUnreadNoEnquiry);

// Issue Quotation's online NLR enquiry for `client` (its quotation date and checks done):
// "Do you want to do an On-Line NLR Enquiry?"; the connection question; the log-in; "Enquiry
// or Cancel?"; the call (nlrEnquiry). The reference found goes to session.NLR_ENQ_REF,
// which the quotation posting stores. False when the user ended the action; true otherwise,
// also after a failed enquiry or when no enquiry was wanted, so the quotation form runs. A
// log-in that cannot be read ends the action as a missing one does, the clerk told that no
// quotation was started.
bool quotationNlrEnquiry(OnlineEnquiry& e, const rec::CLIENT& client);

}  // namespace tova::bureau
