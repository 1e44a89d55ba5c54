#pragma once
// A local credit bureau behind the gateway, so that the whole exchange runs on one machine
// and in tests. It keeps its jobs in a folder of its own (they survive between a send and a
// later status request, and between program runs), checks every batch file strictly
// against the batch-line format, hands out increasing job numbers, reports job status,
// writes response files in the form the intake reads and answers online enquiries with
// result pages.
//
// What it answers can be scripted: a result for the next call of a kind, the answer to a
// given line, a response file that is missing, empty or malformed, jobs that become ready
// only some time after the send, and the enquiry reference of the next NLR page. The
// program and the simulator read one clock, so the dates in file names agree.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dictionary/day_number.h"
#include "platform/bureau/clock.h"
#include "platform/bureau/gateway.h"
#include "platform/workstation_settings.h"

namespace tova::bureau {

class Simulator : public Gateway {
public:
    enum class ResponseForm {
        Normal,     // one answer line per batch line, after a heading line
        Missing,    // the call reports success but writes no file
        Empty,      // an empty file
        Malformed,  // lines that are not the 14-field form
    };

    // The answer to one batch line; empty members keep the simulator's own answer.
    struct Answer {
        std::optional<std::string> status;     // "SUCCESS", "ERROR", ...
        std::optional<std::string> errorCode;  // up to two digits
        std::optional<std::string> message;
        std::optional<std::string> miscData;   // a loan registration's NLR number
        std::optional<std::string> enquiryReference;
    };

    Simulator(std::filesystem::path stateFolder, Clock clock);

    // Log-in the bureau accepts; without it any non-blank log-in is taken.
    void requireLogin(std::string user, std::string password, std::string branch);

    // The next call of that kind returns `result` at once, doing nothing else.
    void scriptSend(std::int32_t result) { sendResults_.push_back(result); }
    void scriptStatus(std::int32_t result) { statusResults_.push_back(result); }
    void scriptResponse(std::int32_t result) { responseResults_.push_back(result); }
    void scriptEnquiry(std::int32_t result) { enquiryResults_.push_back(result); }

    // Jobs sent from now on stay queued (status 2) until this many hundredths of a second
    // after their send have passed on the clock.
    void setReadyDelay(std::int64_t hundredths) { readyDelay_ = hundredths; }
    // The form of the next response file written.
    void scriptResponseForm(ResponseForm form) { responseForms_.push_back(form); }
    // The answer to the batch line with this line number, in every response written.
    void scriptAnswer(int lineNumber, Answer answer) { answers_[lineNumber] = std::move(answer); }
    // The reference of the next NLR page; nullopt writes a page without the markers.
    void scriptEnquiryReference(std::optional<std::string> reference) {
        references_.push_back(std::move(reference));
    }
    // The job number the next accepted batch gets (numbers only ever grow).
    void setNextJob(std::int32_t job);

    // Why the last batch file was refused (empty when it was taken).
    const std::string& lastRejection() const { return lastRejection_; }

    std::int32_t SendBatchData(const std::string& user, const std::string& password,
                               const std::string& branch, const std::string& batchFile,
                               const std::string& fileFormat, const std::string& resultFormat,
                               const std::string& vendor) override;
    std::int32_t RequestJobStatus(const std::string& user, const std::string& password,
                                  const std::string& branch, std::int32_t job) override;
    std::int32_t RequestResponseFile(const std::string& user, const std::string& password,
                                     const std::string& branch, const std::string& folder,
                                     std::int32_t job, std::int32_t flag) override;
    std::int32_t doOnlineEnquiry2(
        const std::string& user, const std::string& password, const std::string& idNumber,
        const std::string& passport, const std::string& dateOfBirth, const std::string& forename1,
        const std::string& forename2, const std::string& forename3, const std::string& surname,
        const std::string& gender, const std::string& addr1, const std::string& addr2,
        const std::string& addr3, const std::string& addr4, const std::string& postCode,
        const std::string& homeCode, const std::string& homeTel, const std::string& workCode,
        const std::string& workTel, const std::string& resultDir, const std::string& resultFormat,
        std::int32_t kind, std::int32_t flag, const std::string& reply) override;

private:
    struct Job {
        std::int32_t number = 0;
        DayNumber sentDay = 0;
        std::int64_t readyAt = 0;   // day * 8640000 + clock count
        bool delivered = false;
    };
    struct State {
        std::int32_t nextJob = 1;
        std::int64_t nextReference = 1;
        std::map<std::int32_t, Job> jobs;
    };

    std::int32_t checkLogin(const std::string& user, const std::string& password,
                            const std::string& branch) const;
    std::int64_t now() const;
    // The kept state; a fresh one when the folder holds none, nothing when the state file
    // cannot be read or is damaged (then no job number is handed out: it could repeat one).
    std::optional<State> load() const;
    bool save(const State& state) const;
    std::filesystem::path batchCopy(std::int32_t job) const;
    std::string responseText(const Job& job, ResponseForm form, State& state);

    std::filesystem::path folder_;
    Clock clock_;
    std::optional<std::string> user_, password_, branch_;
    std::deque<std::int32_t> sendResults_, statusResults_, responseResults_, enquiryResults_;
    std::deque<ResponseForm> responseForms_;
    std::deque<std::optional<std::string>> references_;
    std::map<int, Answer> answers_;
    std::int64_t readyDelay_ = 0;
    std::string lastRejection_;
};

// The bureau the program talks to. The local simulator is the one that stands behind the
// gateway; it keeps its jobs in the folder of the setting [Bureau] SimulatorFolder, else in
// "bureau-simulator" beside the workstation settings.
std::unique_ptr<Gateway> openGateway(const WorkstationSettings& settings, Clock clock);

}  // namespace tova::bureau
