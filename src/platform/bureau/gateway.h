#pragma once
// The credit bureau's libraries as the program sees them: the batch library (send a batch
// file, ask a job's status, fetch a job's response file) and the online enquiry library.
// Every procedure talks to the bureau through this interface only, so the local simulator
// (BureauSimulator) and a real connector can stand behind it alike.
//
// Texts are passed as the libraries take them, without trailing blanks; numbers are 32-bit
// signed integers. Paths are the machine's own paths (the installation folder mapped by the
// drive search), given as UTF-8 text.

#include <cstdint>
#include <string>

namespace tova::bureau {

// Result codes the gateway's callers act on. Every other value is described with the caller.
namespace code {
// Batch library, all three calls.
inline constexpr std::int32_t Ready = 0;                 // status: the response can be fetched now
                                                         // response file: written into the folder
inline constexpr std::int32_t NoConnection = 0;          // send: no connection could be made
inline constexpr std::int32_t JobFinished = 1;
inline constexpr std::int32_t JobQueued = 2;
inline constexpr std::int32_t JobError = 3;
inline constexpr std::int32_t JobPending = 4;
inline constexpr std::int32_t JobStaging = 5;
inline constexpr std::int32_t JobCancelled = 6;
inline constexpr std::int32_t ParametersEmpty = -201;
inline constexpr std::int32_t FileMissing = -202;        // send: the batch file does not exist
inline constexpr std::int32_t PathMissing = -203;        // send: its folder does not exist
inline constexpr std::int32_t DestinationMissing = -205; // response file: the folder does not exist
inline constexpr std::int32_t TypeNotSupported = -304;   // send: format other than "PIPE"/"HTML"
inline constexpr std::int32_t FormatNotCorrect = -305;   // send: the batch file breaks the line format
inline constexpr std::int32_t BatchWriteProblem = -307; // send: the bureau could not keep the file
inline constexpr std::int32_t JobMissing = -308;
inline constexpr std::int32_t ResponseNotReady = -309;
inline constexpr std::int32_t IncorrectBranchUser = -311;
inline constexpr std::int32_t InvalidLogin = -403;

// Online enquiry library.
inline constexpr std::int32_t EnquiryDone = 0;
inline constexpr std::int32_t EnquiryParameterError = -201;
inline constexpr std::int32_t EnquiryResultPathMissing = -204;
inline constexpr std::int32_t EnquirySaveFailed = -205;
inline constexpr std::int32_t EnquiryInvalidLogin = -301;
inline constexpr std::int32_t EnquiryGenderIncorrect = -322;
inline constexpr std::int32_t EnquiryPassportFlag = -323;
inline constexpr std::int32_t EnquiryParameterTooLong = -324;
inline constexpr std::int32_t EnquiryBirthDateInvalid = -325;
}  // namespace code

// The job number that marks a queue row the sender held back; never a real job.
inline constexpr std::int32_t ExcludedJob = 123321;

// Enquiry kinds of doOnlineEnquiry2.
inline constexpr std::int32_t CreditCheck = 1;
inline constexpr std::int32_t NlrEnquiry = 2;

class Gateway {
public:
    virtual ~Gateway() = default;

    // Hands a batch file to the bureau. Result: positive, the job number under which the
    // bureau took the file; 0, no connection; negative, the file was not taken. The file is
    // left where it is.
    virtual std::int32_t SendBatchData(const std::string& user, const std::string& password,
                                       const std::string& branch, const std::string& batchFile,
                                       const std::string& fileFormat, const std::string& resultFormat,
                                       const std::string& vendor) = 0;

    // Result: 0, the job's response can be fetched now; 1 to 6, the job is finished, queued,
    // in error, pending, staging or cancelled; negative, an error.
    virtual std::int32_t RequestJobStatus(const std::string& user, const std::string& password,
                                          const std::string& branch, std::int32_t job) = 0;

    // Result 0: "Resp_<date sent as yyyymmdd>_<job>.pipe" now stands in `folder`; negative,
    // an error.
    virtual std::int32_t RequestResponseFile(const std::string& user, const std::string& password,
                                             const std::string& branch, const std::string& folder,
                                             std::int32_t job, std::int32_t flag) = 0;

    // The online enquiry, its 24 arguments in the library's order. Result 0: the result page
    // "Enq_<ID>_CC.HTML" (kind 1) or "Enq_<ID>_NLR.HTML" (kind 2, carrying the enquiry
    // reference between its markers) stands in `resultDir`; otherwise the failure code.
    virtual std::int32_t doOnlineEnquiry2(
        const std::string& user, const std::string& password, const std::string& idNumber,
        const std::string& passport, const std::string& dateOfBirth, const std::string& forename1,
        const std::string& forename2, const std::string& forename3, const std::string& surname,
        const std::string& gender, const std::string& addr1, const std::string& addr2,
        const std::string& addr3, const std::string& addr4, const std::string& postCode,
        const std::string& homeCode, const std::string& homeTel, const std::string& workCode,
        const std::string& workTel, const std::string& resultDir, const std::string& resultFormat,
        std::int32_t kind, std::int32_t flag, const std::string& reply) = 0;
};

}  // namespace tova::bureau
