/*
 * Builds a batch file from the queue rows, hands it to the bureau and records the outcome in the
 * store. A send and a re-send first settle earlier batches, then share build and sendBuilt. The
 * build marks the rows and adds a job row in one transaction, committed before the gateway is
 * called, so the store already knows of the batch while the answer is awaited. A job number is
 * then stamped on the rows, and any other outcome takes the marks off again. WrittenRows carries
 * the row references from the build to either step, so neither has to search the queues.
 */
#include "bureau/batch_send.h"

#include <map>
#include <set>
#include <system_error>
#include <type_traits>

#include "bureau/batch_lines.h"
#include "bureau/batch_sections.h"
#include "bureau/batch_settling.h"
#include "bureau/bureau_codes.h"
#include "bureau/bureau_login.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "platform/whole_file.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/page_cache.h"
#include "store/walk.h"

namespace tova::bureau {

// Sorts the gateway's answer: a positive one is a job and needs no message, any other gets a
// message to show. `lastJob` is used only in the server texts, so -313 with last job 57 reads "No
// Batch records found. Job ID 57". A failed connection turns `preview` off, and sendBuilt then
// asks for no report.
SendOutcome sendOutcome(std::int32_t result, std::int32_t lastJob) {
    SendOutcome out;
    if (result > 0) {
        out.isJob = true;
        return out;
    }
    auto batchError = [](std::string text) { return Message{"Batch Error", std::move(text), Icon::Question, {"&OK"}, 1}; };
    static const std::map<std::int32_t, const char*> batchTexts = {
        {-201, "Some of the parameters are empty"},
        {-202, "File does not exist"},
        {-203, "Path does not exist"},
        {-204, "Error creating DataBlock"},
        {-205, "Error collecting Data"},
        {-206, "Returning data incorrect, please notify CompuScan"},
        {-207, "Problems reading the registry"},
        {-208, "Temporary Zip Directory does not exist"},
        {-209, "Timeout reached on request"},
        {-300, "All variables not filled in"},
        {-301, "Problems with properties file"},
        {-302, "Problems with decoding data"},
        {-303, "Could not allocate User Table Object"},
        {-304, "File type not supported"},
        {-305, "File format not correct"},
        {-306, "Could not get a Job ID"},
        {-307, "Problems writing batch file"},
        {-308, "Particular Job missing"},
        {-309, "Response file not ready yet"},
        {-310, "Problems reading response file"},
        {-403, "Invalid Username or Password"},
    };
    static const std::map<std::int32_t, const char*> serverTexts = {
        {-311, "Incorrect Branch User. Job ID "},
        {-312, "Problems setting Collection date. Job ID "},
        {-313, "No Batch records found. Job ID "},
        {-314, "Problems cancelling job. Job ID "},
        {-315, "Batches busy processing, cannot cancel job now. Job ID "},
    };
    if (result == code::NoConnection) {
        out.preview = false;
        out.message = Message{"Connect Error", "Failed to connect to CompuScan", Icon::Question, {"&OK"}, 1};
    } else if (auto b = batchTexts.find(result); b != batchTexts.end()) {
        out.message = batchError(b->second);
    } else if (auto s = serverTexts.find(result); s != serverTexts.end()) {
        out.message = Message{"Server Error", s->second + std::to_string(lastJob), Icon::Question, {"&OK"}, 1};
    } else {
        // Only a positive answer is a job number: a value nobody lists is not one.
        out.message = batchError("Unknown result from CompuScan: " + std::to_string(result));
    }
    return out;
}

namespace {

// Whether the row can go out; an enquiry without a first name goes out (and is kept) with the
// bureau's stand-in first name.
template <class R>
bool prepare(R& row) {
    if constexpr (std::is_same_v<R, rec::C5ENQ_GL>) {
        if (row.IDENTITY_NUMBER.blank()) return false;
        if (row.FORENAME1.blank()) row.FORENAME1 = kFirstNameStandIn;
    } else if constexpr (std::is_same_v<R, rec::C5NLR_LC>) {
        if (row.CLIENT_ID.blank()) return false;
    }
    return true;
}

// Registrations and account records take their loan type from LOAN_TYPE1, unlike the other two
// kinds. A record type without a branch here still goes into the batch but adds nothing to the
// report.
template <class R>
std::optional<SentLine> reportLine(const R& row, std::int32_t line) {
    if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
        return SentLine{row.CLIENT_ID.str(), row.LOAN_TYPE.str(), static_cast<int>(row.LOAN_NO), "Enquiry", line};
    else if constexpr (std::is_same_v<R, rec::C5NLR_LC>)
        return SentLine{row.CLIENT_ID.str(), row.LOAN_TYPE.str(), static_cast<int>(row.LOAN_NO), "Closure", line};
    else if constexpr (std::is_same_v<R, rec::C5NLR_LR>)
        return SentLine{row.CLIENT_ID.str(), row.LOAN_TYPE1.str(), static_cast<int>(row.LOAN_NO), "Registration",
                        line};
    else if constexpr (std::is_same_v<R, rec::C5NLR_BB>)
        return SentLine{row.CLIENT_ID.str(), row.LOAN_TYPE1.str(), static_cast<int>(row.LOAN_NO), "BATB2", line};
    else
        return std::nullopt;
}

template <class R>
store::Status stampRows(store::Database& db, const WrittenFile& rows, std::int32_t job) {
    store::File<R> file(db);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        store::RowRef row = rows.rows[i];   // a frame that fails leaves the kept version as it was
        file.rec.FINISHED = rows.finished[i];
        store::Status st;
        if (job == 0) {
            st = file.putFieldsAt(row, {"FINISHED"});
        } else {
            file.rec.JOBID = job;
            setLineNumber(file.rec, rows.lines[i]);
            st = file.putFieldsAt(row, {"JOBID", "FINISHED", "REFERENCE_NO"});
        }
        if (!st) return st;
    }
    return {};
}

template <class R>
store::Status stampFile(store::Database& db, const WrittenFile& rows, std::int32_t job) {
    return stampRows<R>(db, rows, job);
}

// Counts all rows of the queues and not just those to be sent, because writeSection steps the
// progress for each row it walks over, skipped ones included.
std::int64_t queueRows(store::Database& db) {
    std::int64_t total = 0;
    forEachSection([&](auto t) {
        using R = typename decltype(t)::type;
        store::File<R> file(db);
        total += file.count();
    });
    return total;
}

}  // namespace

namespace {

// The re-send's report: enquiries, closures and registrations (with the bureau's one-letter
// loan type); account records print nothing.
template <class R>
std::optional<SentLine> resendReportLine(const R& row, std::int32_t line) {
    if constexpr (std::is_same_v<R, rec::C5NLR_LR>)
        return SentLine{row.CLIENT_ID.str(), row.LOAN_TYPE.str(), static_cast<int>(row.LOAN_NO), "Registration",
                        line};
    else if constexpr (std::is_same_v<R, rec::C5NLR_BB>)
        return std::nullopt;
    else
        return reportLine(row, line);
}

// One section of a run: a send takes the unsent rows, a re-send the rows of `job`; each row
// written is marked and written back inside the run's one frame (a send stores its line number
// too; a re-send's rows keep theirs until the job lands).
template <class R>
void writeSection(store::Database& db, BatchFile& out, WrittenRows& w, ProgressCounter& counter, BatchRun run,
                  std::int32_t job) {
    // Once something has failed, the remaining sections do nothing, so the first failure is the
    // one reported.
    if (!w.fileOk) return;
    // The pointer to stampFile<R> remembers the record type: stampBatch and releaseBatch see only
    // a list of WrittenFile and could not pick the right store::File otherwise.
    WrittenFile written{R::def().label, {}, {}, {}, &stampFile<R>};
    store::File<R> file(db);
    auto failed = [&](const store::Status& st) {
        w.failure.set(R::def().label, st);
        w.fileOk = false;
    };
    // A failed read ends the section and the run's frame is rolled back: a batch of the rows
    // read before it would go out as if it were the whole queue. (No frame of the section's own
    // inside the run's: a savepoint keeps a copy of every page it changes until the run's frame
    // ends, which grew with the queue.)
    store::Status writeBack;
    auto walked = store::forEachInFileOrder(file, [&](R&) {
        counter.step();
        std::optional<SentLine> shown;
        std::int32_t line = 0;
        if (run == BatchRun::Resend) {
            // A re-send goes by the job number alone, whatever the row's FINISHED says.
            if (file.rec.JOBID != job) return store::Walk::Next;
            R copy = file.rec;   // a blank first name goes out as the stand-in and is not stored
            if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                if (copy.FORENAME1.blank()) copy.FORENAME1 = kFirstNameStandIn;
            line = out.write(copy, run);
            shown = resendReportLine(file.rec, line);
        } else {
            if (!isUnsent(file.rec)) return store::Walk::Next;
            if (!prepare(file.rec)) {
                // A held-back row takes no line number and is not added to `written`, so neither a
                // stamp nor a release touches it later. Its change is kept only if the build's
                // transaction commits.
                holdBack(file.rec);
                (void)file.put();   // a failed write-back leaves the row as it was
                return store::Walk::Next;
            }
            line = out.write(file.rec, run);
            if (line != 0) {
                setLineNumber(file.rec, line);
                shown = reportLine(file.rec, line);
                // Filled by a send only. On a re-send the set stays empty, readHistory returns at
                // once and no enquiry history is stamped.
                if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                    w.enquiryLoans.insert({file.rec.CLIENT_ID.str(), file.rec.LOAN_TYPE.str(),
                                           static_cast<int>(file.rec.LOAN_NO)});
            }
        }
        // No store status goes with this stop: fileOk alone is cleared, which makes sendBuilt tell
        // of the batch file and not of a queue file.
        if (line == 0) {
            w.fileOk = false;
            return store::Walk::Stop;
        }
        // The mark keeps the row out of every later batch until the bureau's answer is recorded.
        unmarkAwaiting(file.rec);
        // Taken between removing and setting the mark, so the value kept for the stamp or release
        // is free of it even when the row came in marked.
        const std::uint8_t finished = file.rec.FINISHED;
        markAwaiting(file.rec);
        // The status is kept outside the lambda, since the walk is merely told to stop; it is
        // looked at after the walk's own status below.
        if (writeBack = file.put(); !writeBack) return store::Walk::Stop;
        // Must follow the put: the reference then holds the version just written, which the later
        // stamp relies on to write without reading the row first.
        written.rows.push_back(file.rowRef());
        written.lines.push_back(line);
        written.finished.push_back(finished);
        if (shown) w.report.add(*shown);
        return store::Walk::Next;
    });
    if (!walked) return failed(walked);
    if (!writeBack) return failed(writeBack);
    if (!w.fileOk) return;
    // Queue files that gave no line are left out, so stamping and releasing open only the files
    // that have rows in the batch.
    if (!written.rows.empty()) w.byFile.push_back(std::move(written));
}

// Writes the file and marks the rows as one unit. An early return before the commit leaves the
// store unchanged, but the file stays on disk, and sendBuilt removes it when the build failed.
WrittenRows build(store::Database& db, const std::filesystem::path& path, Progress& progress, BatchRun run,
                  std::int32_t job, DayNumber today) {
    store::PageCacheLimit cache(db, kBatchCacheKib);
    WrittenRows w;
    BatchFile out(path);
    w.fileOk = out.ok();
    ProgressCounter counter(progress, queueRows(db));
    // The marks, the line numbers and the held-back rows land together with the batch's job row:
    // a read that fails in a later section leaves the rows of the earlier ones as they were.
    store::Transaction whole(db);
    // Clearing fileOk makes the sections below return at once, so no row is marked outside a
    // transaction.
    if (!whole.ok()) {
        w.failure.set(rec::C5JOBID::def().label, whole.status());
        w.fileOk = false;
    }
    auto section = [&](auto t) { writeSection<typename decltype(t)::type>(db, out, w, counter, run, job); };
    if (run == BatchRun::Send)
        forEachSection(section);
    else
        forEachResendSection(section);
    // Closed before the commit: if the last buffered lines do not reach the disk, the marks are
    // not kept either.
    if (!out.close()) w.fileOk = false;
    w.lines = out.lines();
    if (w.failure.failed() || !w.fileOk) return w;   // the frame rolls back
    if (!w.failure.set(rec::C5EHIST::def().label, readHistory(db, w))) return w;
    // An empty batch gets no job row but still commits, which keeps the held-back rows of a send.
    // Otherwise the job row names the file, so a run that ends before the answer leaves a trace of
    // the batch.
    if (w.lines > 0) {
        store::File<rec::C5JOBID> jobs(db);
        jobs.rec = batchInFlight(path.filename().string(), run == BatchRun::Send ? BatchKind::Send : BatchKind::Resend,
                                 today);
        if (!w.failure.set(jobs.label(), jobs.add())) return w;
        w.jobRow = jobs.rowRef();
    }
    // A failed commit counts as a failed build, and sendBuilt will not send the file.
    w.failure.set(rec::C5JOBID::def().label, whole.commit());
    return w;
}

}  // namespace

WrittenRows buildBatch(store::Database& db, const std::filesystem::path& path, Progress& progress, DayNumber today) {
    // The 0 only fills the parameter: a send picks its rows with isUnsent and does not look at the
    // job.
    return build(db, path, progress, BatchRun::Send, 0, today);
}

WrittenRows buildResend(store::Database& db, const std::filesystem::path& path, std::int32_t job,
                        Progress& progress, DayNumber today) {
    return build(db, path, progress, BatchRun::Resend, job, today);
}

// Puts the job number on the job row, the enquiry history and the queue rows in one transaction,
// so a failure at any of them leaves none stamped. `job` must not be 0, which the files' stamp
// functions take as an order to undo the marks.
store::FileFailure stampBatch(store::Database& db, const WrittenRows& rows, std::int32_t job) {
    store::FileFailure failure;
    const std::string jobFile = rec::C5JOBID::def().label;
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!failure.set(jobFile, frame.status())) return failure;
    if (!failure.set(jobFile, writeJobRow(db, rows.jobRow, job, true))) return failure;
    if (!failure.set(rec::C5EHIST::def().label, stampHistory(db, rows, job))) return failure;
    for (const auto& file : rows.byFile)
        if (!failure.set(file.label, file.stamp(db, file, job))) return failure;
    failure.set(jobFile, frame.commit());
    return failure;
}

// Takes the marks off and drops the job row together, so the rows are free for a later batch. The
// enquiry history needs no undoing, as it is written only once there is a job. Line numbers stored
// by a send stay on the rows.
store::FileFailure releaseBatch(store::Database& db, const WrittenRows& rows) {
    store::FileFailure failure;
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!failure.set(rec::C5JOBID::def().label, frame.status())) return failure;
    for (const auto& file : rows.byFile)
        if (!failure.set(file.label, file.stamp(db, file, 0))) return failure;
    if (!failure.set(rec::C5JOBID::def().label, dropJobRow(db, rows.jobRow))) return failure;
    failure.set(rec::C5JOBID::def().label, frame.commit());
    return failure;
}

// Called when stampBatch has failed and rolled back, to save at least the job number on the job
// row. True means that row holds it, though the queue rows still carry their marks; false means
// the store refused this too.
bool recordJobAlone(store::Database& db, Prompter& prompter, store::RowRef jobRow, std::int32_t job,
                    const store::FileFailure& stamp, const std::filesystem::path& batchFile) {
    store::reportFileError(prompter, stamp.file, stamp.status);
    store::FileFailure alone;
    {
        store::Transaction frame(db);
        // Each step runs only if the one before it worked, and `alone` keeps the failure that
        // broke the chain. The block ends the transaction before the fallback below begins.
        if (alone.set(rec::C5JOBID::def().label, frame.status()) &&
            alone.set(rec::C5JOBID::def().label, writeJobRow(db, jobRow, job, false)))
            alone.set(rec::C5JOBID::def().label, frame.commit());
    }
    if (!alone.failed()) return true;
    // The job number beside the batch file, where the next run's settling finds it.
    // Written whole under another name first: a file cut short never names a wrong job.
    {
        std::error_code ec;
        writeWholeFile(takenJobFile(batchFile), std::to_string(job) + "\r\n", ec);
    }
    prompter.inform("CompuScan Job ID",
                    "CompuScan took the batch as Job ID " + std::to_string(job) +
                        ", but the job could not be recorded: " + alone.file + " (" + alone.status.text +
                        ").|Please note the Job ID.",
                    Icon::Stop);
    return false;
}

// Lays the sent lines out as a table and, when there is a job, ends with a row holding "Job ID"
// and the number in the first two columns. Without a connection it is called with no lines, branch
// or job and gives an empty report.
report::PageSet sendReport(const Session& session, const std::string& branchId, DayNumber day, ClockCount time,
                           const SentLines& lines, std::optional<std::int32_t> job) {
    report::Layout layout;
    layout.title = "CompuScan Send Results";
    layout.headings = {"Date: " + format(day, "@d06")};
    layout.columns = {{"Client ID", 0, 70},
                      {"Loan Type", 80, 70},
                      {"Loan No", 160, 50, report::Align::Right},
                      {"Transaction Type", 230, 100},
                      {"Ref No", 340, 60, report::Align::Right}};
    layout.footer = {format(day, "@d06"), format(time, "@t01"), branchId, session.VERSION, true};
    report::ReportWriter writer(layout);
    lines.forEach([&](const SentLine& l) {
        writer.detail({l.clientId, l.loanType, std::to_string(l.loanNo), l.kind, std::to_string(l.lineNumber)});
    });
    if (job) writer.detail({"Job ID", std::to_string(*job)});
    return writer.finish();
}

// No value means the log-in could not be had and the gateway was not called; a refusal by the
// bureau comes back as a number. sendBuilt depends on telling the two apart. The gateway is given
// the file's path, so the file must be closed by then.
std::optional<std::int32_t> sendFile(BureauRun& run, const std::filesystem::path& file) {
    const std::optional<BureauLogin> login = loginForCall(run.db, run.pinKey, run.prompter);
    if (!login) return std::nullopt;
    return run.gateway.SendBatchData(login->user, login->password.reveal(), login->branch, file.string(), "PIPE",
                                     "HTML", run.session.CS_VENDOR);
}

namespace {

// C5JOBID and C5EHIST are made when missing; any other failure is shown and the run goes on.
void openJobFiles(BureauRun& run) {
    for (const auto* def : {&rec::C5JOBID::def(), &rec::C5EHIST::def()})
        if (auto st = run.db.ensureFile(*def); !st)
            run.prompter.ask({"", def->label + "  " + st.text, Icon::None, {"&OK"}, 1});
}

}  // namespace

std::optional<std::int32_t> Sent::job() const {
    return answer && *answer > 0 ? answer : std::nullopt;
}

// Takes a finished build through sending and recording. Failed builds and empty batches return
// before the gateway is called; after the call the rows are either released or stamped.
// `outcomeOf` lets the callers read the same answers differently.
Sent sendBuilt(BureauRun& run, const WrittenRows& rows, const std::filesystem::path& path,
               std::unique_ptr<Progress>& progress, SendOutcome (*outcomeOf)(std::int32_t, std::int32_t),
               EmptyBatch empty) {
    std::error_code ec;
    // Tested before fileOk, because a store failure in a section clears fileOk as well and would
    // otherwise be told as a trouble with the batch file.
    if (rows.failure.failed()) {
        // Nothing was kept and nothing is sent: the rows go out with the next batch, and the file,
        // cut short, is not left to pass for a batch.
        progress.reset();
        std::filesystem::remove(path, ec);
        store::reportFileError(run.prompter, rows.failure.file, rows.failure.status);
        run.prompter.inform("Batch Error", "No batch file was written", Icon::Stop);
        return {};
    }
    if (!rows.fileOk) {
        progress.reset();
        std::filesystem::remove(path, ec);
        run.prompter.inform("Batch Error", "The batch file " + path.string() + " could not be written", Icon::Stop);
        return {};
    }
    // With any other `empty` value nothing is shown, and the file and the progress are left to the
    // caller.
    if (rows.lines == 0) {
        if (empty == EmptyBatch::Told) {
            run.prompter.inform("Batch Information", "No data to send in Batch", Icon::Information);
            std::filesystem::remove(path, ec);
            progress.reset();
        }
        return {};
    }
    const std::optional<std::int32_t> answer = sendFile(run, path);
    progress.reset();
    std::optional<SendOutcome> outcome;
    if (answer) {
        outcome = outcomeOf(*answer, run.session.CS_JOBID);
        if (outcome->message) run.prompter.ask(*outcome->message);
    }
    // No outcome means no call was made; the report is then still asked for, while after an answer
    // the outcome's `preview` decides.
    if (!outcome || !outcome->isJob) {
        // Not sent (the log-in could not be read, told) or not taken: the rows go out again.
        if (auto failure = releaseBatch(run.db, rows); failure.failed())
            store::reportFileError(run.prompter, failure.file, failure.status);
        return {answer, !outcome || outcome->preview};
    }
    const std::int32_t job = *answer;
    // If the full stamp fails, the job row alone is tried. Should that fail too, recordJobAlone
    // has already shown the job number, so the success message is skipped, but the answer is still
    // returned as a job.
    if (auto failure = stampBatch(run.db, rows, job); failure.failed())
        if (!recordJobAlone(run.db, run.prompter, rows.jobRow, job, failure, path)) return {answer, true};
    run.prompter.inform("CompuScan Job ID", "Job ID " + std::to_string(job) + " successful", Icon::Information);
    return {answer, true};
}

void Comp_Send_Batch(BureauRun& run, const OpenProgress& openProgress, report::ReportOutput& output) {
    Session& s = run.session;
    // Day and time are read once, so the file name and the report show the same moment however
    // long the steps between them take.
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    if (!connectedToInternet(run.prompter)) {
        output.preview(sendReport(s, {}, day, time, {}, std::nullopt), s.PRINT_FLAG);
        return;
    }
    openJobFiles(run);
    Find_Install_Drive(s, run.prompter, run.drives);
    // Comes before the build, which skips rows still marked by an earlier batch; when settling
    // gives false, the run ends with no file begun.
    if (!settleBatches(run, BatchKind::Send)) return;
    const std::string branch = configBranch(run.db, run.prompter);
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildBatch(run.db, path, *progress, day);
    const Sent sent = sendBuilt(run, rows, path, progress, &sendOutcome, EmptyBatch::Told);
    if (sent.report) output.preview(sendReport(s, branch, day, time, rows.report, sent.job()), s.PRINT_FLAG);
}

// Differs from a send in one answer: an incorrect branch user is told as a batch error without the
// last job's number.
SendOutcome resendOutcome(std::int32_t result, std::int32_t lastJob) {
    if (result == code::IncorrectBranchUser)
        return {false, true, Message{"Batch Error", "Incorrect Branch User", Icon::Question, {"&OK"}, 1}};
    return sendOutcome(result, lastJob);
}

// A job with no row in C5JOBID may be re-sent without a question; only one with PROCESSED 1 asks
// first. A failed read refuses, as it cannot tell whether the job was received.
bool mayResend(store::Database& db, Prompter& prompter, std::int32_t job) {
    if (job == 0) {
        prompter.inform("Job ID Error", "Please select a JOB ID", Icon::Question);
        return false;
    }
    store::File<rec::C5JOBID> jobs(db);
    jobs.clear();
    // Set after clear, which would wipe the key the read goes by.
    jobs.rec.JOB_ID = job;
    const store::ReadStatus read = jobs.get(rec::C5JOBID::Key::BY_JOBID);
    if (read.failed()) {
        store::reportFileError(prompter, rec::C5JOBID::def().label, read);
        return false;
    }
    if (read.found() == store::Found::Row && jobs.rec.PROCESSED == 1)
        return prompter.ask({"Batch Re-send", "This job has been received!|Do you wish to re-send anyway?",
                             Icon::Exclamation, {"&Yes", "&No"}, 2}) == 1;
    return true;
}

void Comp_Resend_Batch(BureauRun& run, const SelectJob& selectJob, const OpenProgress& openProgress,
                       report::ReportOutput& output) {
    Session& s = run.session;
    if (!connectedToInternet(run.prompter)) {
        output.preview(sendReport(s, {}, s.today(), s.clock(), {}, std::nullopt), s.PRINT_FLAG);
        return;
    }
    // A send shows this failure and goes on, but a re-send ends here, since it works from a job
    // already recorded.
    if (auto st = run.db.ensureFile(rec::C5JOBID::def()); !st) {
        store::reportFileError(run.prompter, rec::C5JOBID::def().label, st);
        return;
    }
    Find_Install_Drive(s, run.prompter, run.drives);
    if (!settleBatches(run, BatchKind::Resend)) return;
    const std::string branch = configBranch(run.db, run.prompter);
    auto chosen = selectJob();
    if (!chosen) return;
    // Read after the job is chosen, so the file is named for when it is built and not for when the
    // selection was opened.
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildResend(run.db, path, *chosen, *progress, day);
    const Sent sent = sendBuilt(run, rows, path, progress, &resendOutcome, EmptyBatch::Told);
    if (sent.report) output.preview(sendReport(s, branch, day, time, rows.report, sent.job()), s.PRINT_FLAG);
}

}  // namespace tova::bureau
