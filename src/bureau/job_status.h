#pragma once
// Request Job Status: asks the bureau about every batch job still waiting for its answer and,
// for each job whose response is ready, has the response file delivered into the installation
// folder and posts it. A job becomes received only when its response has been posted whole,
// so a job whose file cannot be fetched or posted is asked about again next time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bureau/bureau_run.h"
#include "bureau/response_posting.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::bureau {

// The message for a result of RequestJobStatus that is not 0 (nothing for a value no table
// lists). `job` is the job asked about.
std::optional<Message> statusMessage(std::int32_t result, std::int32_t job);
// The message for a result of RequestResponseFile that is not 0 (nothing for a value no
// table lists).
std::optional<Message> responseFileMessage(std::int32_t result, std::int32_t job);

// A small window with a fixed caption and text, open while the handle lives.
using OpenNotice = std::function<std::shared_ptr<void>(const std::string& caption, const std::string& text)>;

// The routines the request runs around its job loop. Each returns the stop flag: the run ends
// at once when one sets it (only the final-payment send does, when the bureau cannot be reached).
class JobStatusSteps {
public:
    virtual ~JobStatusSteps() = default;
    // Deletes the queue rows of jobs answered more than five days ago.
    virtual bool Clean_Up_Old_Jobs() = 0;
    // Sends the pending final payments as a batch of their own.
    virtual bool Send_Final_Payments() = 0;
    // Posts the delivered response of `job` from `folder`.
    virtual bool Process_Response_File(const rec::C5JOBID& job, const std::string& folder) = 0;
    // Prints the result rows the posting recorded.
    virtual bool Print_Processing_Results() = 0;
};

// The steps as the program runs them.
class BureauSteps : public JobStatusSteps {
public:
    // "File clean up": a display of the clean-up's progress, its window open while it lives.
    using OpenCleanup = std::function<std::function<void(std::int32_t, const std::string&, std::int64_t)>()>;

    BureauSteps(BureauRun& run, ResponseContext& response, report::ReportOutput& output, OpenProgress finalPayments,
                OpenCleanup cleanup)
        : run_(run), response_(response), output_(output), finalPayments_(std::move(finalPayments)),
          cleanup_(std::move(cleanup)) {}

    bool Clean_Up_Old_Jobs() override;
    bool Send_Final_Payments() override;
    bool Process_Response_File(const rec::C5JOBID& job, const std::string& folder) override;
    bool Print_Processing_Results() override;

private:
    BureauRun& run_;
    ResponseContext& response_;
    report::ReportOutput& output_;
    OpenProgress finalPayments_;
    OpenCleanup cleanup_;
};

// The whole run.
void Comp_Job_Status(BureauRun& run, JobStatusSteps& steps, const OpenNotice& openNotice);

}  // namespace tova::bureau
