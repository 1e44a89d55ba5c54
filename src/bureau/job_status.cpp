/*
 * Runs the job status request: prepares the files, settles earlier batches, offers the clean-up,
 * sends the final payments, then asks the bureau about the unanswered jobs and fetches the answers
 * that are ready. Comp_Job_Status sets the order and receiveJob handles one ready job; both reach
 * the larger steps through JobStatusSteps, which BureauSteps carries out with the module's own
 * functions. A step that returns true asks for a stop, which Comp_Job_Status heeds for the
 * clean-up and the final payments. Result codes become messages through lookup tables.
 */
#include "bureau/job_status.h"

#include <map>
#include <vector>

#include "bureau/batch_settling.h"
#include "bureau/bureau_login.h"
#include "bureau/final_payment_batch.h"
#include "bureau/jobs.h"
#include "bureau/old_job_cleanup.h"
#include "bureau/processing_results.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::bureau {

namespace {

// The texts end in "Job ID ", so the number goes straight on the end: "Job queued. Job ID 17".
Message withJob(const char* title, const std::string& text, std::int32_t job, Icon icon) {
    return Message{title, text + std::to_string(job), icon, {"&OK"}, 1};
}

// Results of either call that neither call's own table lists.
std::optional<Message> serverError(std::int32_t result, std::int32_t job) {
    static const std::map<std::int32_t, const char*> texts = {
        {-403, "Invalid Username or Password. Job ID "},
        {-300, "All variables not filled in. Job ID "},
        {-301, "Problems with properties file. Job ID "},
        {-302, "Problems with decoding data. Job ID "},
        {-303, "Could not allocate User Table Object. Job ID "},
        {-304, "File type not supported. Job ID "},
        {-305, "File format not correct. Job ID "},
        {-306, "Could not get a Job ID. Job ID "},
        {-307, "Problems writing batch file. Job ID "},
        {-308, "Particular Job missing. Job ID "},
        {-309, "Response file not ready yet. Job ID "},
        {-310, "Problems reading response file. Job ID "},
        {-311, "Incorrect Branch User. Job ID "},
        {-312, "Problems setting Collection date. Job ID "},
        {-313, "No Batch records found. Job ID "},
        {-314, "Problems cancelling job. Job ID "},
        {-315, "Batches busy processing, cannot cancel job now. Job ID "},
    };
    // A code missing here too gives nullopt, and show then puts up nothing.
    if (auto t = texts.find(result); t != texts.end()) return withJob("Server Error", t->second, job, Icon::Question);
    return std::nullopt;
}

}  // namespace

// Notices are looked up first, then this call's errors, then the shared server errors. The codes
// from -201 down need a table per call because they differ: -204 is a registry problem here but an
// unzipping error in responseFileMessage.
std::optional<Message> statusMessage(std::int32_t result, std::int32_t job) {
    static const std::map<std::int32_t, const char*> notices = {
        {1, "Job finished. Job ID "}, {2, "Job queued. Job ID "},  {3, "Job Error. Job ID "},
        {4, "Job pending. Job ID "},  {5, "Job staging. Job ID "}, {6, "Job cancelled. Job ID "},
    };
    static const std::map<std::int32_t, const char*> errors = {
        {-201, "Some of the parameters are empty. Job ID "},
        {-202, "Error connecting to server. Job ID "},
        {-203, "Returning data incorrect, please notify CompuScan. Job ID "},
        {-204, "Problems reading the registry. Job ID "},
    };
    if (auto n = notices.find(result); n != notices.end()) return withJob("Status Notice", n->second, job, Icon::Information);
    if (auto e = errors.find(result); e != errors.end()) return withJob("Status Error", e->second, job, Icon::Question);
    return serverError(result, job);
}

// For -309 and job 17 this call's table has no entry, so serverError supplies "Response file not
// ready yet. Job ID 17" under the title "Server Error".
std::optional<Message> responseFileMessage(std::int32_t result, std::int32_t job) {
    static const std::map<std::int32_t, const char*> errors = {
        {-201, "Some of the parameters are empty. Job ID "},
        {-202, "Error connecting to server. Job ID "},
        {-203, "Returning data incorrect, please notify CompuScan. Job ID "},
        {-204, "Error unzipping data. Job ID "},
        {-205, "Path to destination file does not exist. Job ID "},
        {-206, "Problems reading the registry. Job ID "},
        {-207, "Returned file is incorrect length. Job ID "},
        {-208, "Temporary Zip Directory does not exist. Job ID "},
        {-209, "Timeout reached on request. Job ID "},
    };
    if (auto e = errors.find(result); e != errors.end()) return withJob("Response Error", e->second, job, Icon::Question);
    return serverError(result, job);
}

namespace {

// The unanswered jobs in stored order, read before any is posted (posting rewrites job rows).
// A job file that cannot be read to its end is told, and the jobs read before the failure are
// still asked after: each is posted on its own, so none is taken for the whole list.
std::vector<rec::C5JOBID> unansweredJobs(store::Database& db, Prompter& prompter) {
    std::vector<rec::C5JOBID> jobs;
    store::File<rec::C5JOBID> file(db);
    auto st = store::forEachInFileOrder(file, [&](const rec::C5JOBID& job) {
        // The whole record is copied, since the walk moves on to the next row.
        if (awaitingResponse(job)) jobs.push_back(job);
    });
    if (!st) store::reportFileError(prompter, file.label(), st);
    return jobs;
}

void show(Prompter& prompter, const std::optional<Message>& message) {
    if (message) prompter.ask(*message);
}

// Fetches, posts and prints one ready job.
void receiveJob(BureauRun& run, JobStatusSteps& steps, const BureauLogin& login, const std::string& folder,
                const rec::C5JOBID& job) {
    const std::int32_t number = job.JOB_ID;
    const std::int32_t result = run.gateway.RequestResponseFile(login.user, login.password.reveal(), login.branch,
                                                                folder, number, 0);
    // Nothing is posted for a job whose file did not come, and the caller's loop goes on to the
    // next job.
    if (result != code::Ready) {
        show(run.prompter, responseFileMessage(result, number));
        return;
    }
    // Shown on delivery, before posting; the answers of the two steps below are dropped, so
    // neither can stop the remaining jobs.
    run.prompter.inform("CompuScan Confirmation", "Complete transaction successful. Job ID " + std::to_string(number),
                        Icon::Information);
    (void)steps.Process_Response_File(job, folder);
    (void)steps.Print_Processing_Results();
}

// The files the request writes into are made when missing.
bool openFiles(BureauRun& run) {
    for (const auto* def : {&rec::C6NLR_LC::def(), &rec::C5ERROR::def(), &rec::C6NLR_BB::def(), &rec::C5JOBID::def()})
        if (auto st = run.db.ensureFile(*def); !st) {
            // The first file that cannot be made ends the request before anything is settled or
            // sent.
            store::reportFileError(run.prompter, def->label, st);
            return false;
        }
    return true;
}

}  // namespace

bool BureauSteps::Clean_Up_Old_Jobs() {
    // cleanup_ may be empty; the clean-up then runs with a null display.
    auto display = cleanup_ ? cleanup_() : nullptr;
    CleanupResult done = bureau::Clean_Up_Old_Jobs(run_.db, run_.session.today(), display);
    display = nullptr;   // closes "File clean up"
    // The progress window is closed by now, so the report does not share the screen with it.
    if (!done.status) store::reportFileError(run_.prompter, done.failedFile, done.status);
    // A failed clean-up is reported but does not stop the request.
    return false;
}

bool BureauSteps::Send_Final_Payments() { return bureau::Send_Final_Payments(run_, finalPayments_); }

bool BureauSteps::Process_Response_File(const rec::C5JOBID& job, const std::string& folder) {
    // The notices are gathered while posting and shown after it returns.
    PostResult posted = postDeliveredJob(response_, job, folder);
    for (const auto& notice : posted.notices) run_.prompter.inform(notice.title, notice.text, Icon::Question);
    return false;
}

bool BureauSteps::Print_Processing_Results() {
    return bureau::Print_Processing_Results(run_.db, run_.session, run_.prompter, output_);
}

// An early return ends the whole request, while trouble with a single job only moves the loop on.
// The notices close when their pointers are dropped, so a return also closes one that is open.
void Comp_Job_Status(BureauRun& run, JobStatusSteps& steps, const OpenNotice& openNotice) {
    Session& s = run.session;
    if (!connectedToInternet(run.prompter)) return;
    if (!openFiles(run)) return;
    // A batch whose job was recorded without its stamps is stamped before anything else.
    Find_Install_Drive(s, run.prompter, run.drives);
    // nullopt names no single batch kind, where Send_Final_Payments settles its own.
    if (!settleBatches(run, std::nullopt)) return;
    if (run.prompter.ask({"CompuScan File Clean-up",
                          "The first time the CompuScan file Clean-up process runs it could take some time. Do you "
                          "wish to continue?",
                          Icon::Exclamation, {"&Yes", "&No"}, 2}) == 1) {
        if (steps.Clean_Up_Old_Jobs()) return;
    } else {
        // Declining only brings this advice; the request goes on.
        run.prompter.inform("CompuScan File Clean-up", "It is strongly recommended that you do this process",
                            Icon::Question);
    }
    // Runs before the jobs are read, so that a job row added here can be asked after in the same
    // run.
    if (steps.Send_Final_Payments()) return;
    auto connected = openNotice("Connected to CompuScan", "Waiting to receive CompuScan data, please wait...");
    const std::optional<BureauLogin> read = loginForCall(run.db, run.pinKey, run.prompter);
    if (!read) return;
    // Refers into `read`, which holds the opened password until the loop is done.
    const BureauLogin& login = *read;
    const std::string folder = installFolder(s, run.drives).string();

    for (const rec::C5JOBID& job : unansweredJobs(run.db, run.prompter)) {
        // Set ahead of the requests, so the session names the job in hand through posting and
        // printing; after the loop it keeps the last one.
        s.CS_JOBID = job.JOB_ID;
        const std::int32_t status = run.gateway.RequestJobStatus(login.user, login.password.reveal(), login.branch,
                                                                 job.JOB_ID);
        if (status != code::Ready) {
            show(run.prompter, statusMessage(status, job.JOB_ID));
            continue;
        }
        // The waiting notice goes at the first ready job; for later ones the pointer is already
        // empty and the reset does nothing.
        connected.reset();
        // Lives to the end of this pass, so it stays open while the job is fetched, posted and
        // printed.
        auto receiving = openNotice("Request successful", "Receiving data from CompuScan, please wait...");
        receiveJob(run, steps, login, folder, job);
    }
}

}  // namespace tova::bureau
