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

#include "bureau/batch_send.h"
#include "bureau/response_posting.h"
#include "platform/prompter.h"

namespace tova::bureau {

// The message for a result of RequestJobStatus that is not 0 (nothing for a value no table
// lists). `job` is the job asked about.
std::optional<Message> statusMessage(std::int32_t result, std::int32_t job);
// The message for a result of RequestResponseFile that is not 0 (nothing for a value no
// table lists).
std::optional<Message> responseFileMessage(std::int32_t result, std::int32_t job);

// A small window with a fixed caption and text, open while the handle lives.
using OpenNotice = std::function<std::shared_ptr<void>(const std::string& caption, const std::string& text)>;

// The whole run. `response` posts into the same database as `run`.
void Comp_Job_Status(BureauRun& run, ResponseContext& response, const OpenNotice& openNotice);

}  // namespace tova::bureau
