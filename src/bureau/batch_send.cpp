#include "bureau/batch_send.h"

#include <map>
#include <set>
#include <system_error>
#include <type_traits>

#include "bureau/batch_lines.h"
#include "bureau/bureau_login.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "core/config_row.h"
#include "core/drive_search.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/page_cache.h"
#include "store/walk.h"

namespace tova::bureau {

// The page cache a batch is built and stamped with, in KiB: both walk the queue rows in row
// order, touching each page once, so a large cache would only fill with pages of this run.
constexpr std::int64_t kBatchCacheKib = 2048;

std::string batchFileName(DayNumber today, ClockCount now) {
    return std::to_string(std::stol(createdDate(today))) + std::to_string(std::stol(createdTime(now))) + ".txt";
}

int Find_Install_Drive(Session& session, Prompter& prompter, const DriveMap& drives) {
    core::Find_Program_Drive(session, prompter, drives,
                             {"Quorvin Error",
                              "More than one instance of the Quorvin executable program has been found on your PC. "
                              "Please contact your IT technician to rectify!",
                              Icon::Question, {"&OK"}, 1});
    return 0;
}

std::filesystem::path installFolder(const Session& session, const DriveMap& drives) {
    return core::installDriveFolder(session, drives, "PUBLIC\\PLEXA\\");
}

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

template <class R>
struct Type {
    using type = R;
};

// The twelve queue files in the order their sections are written.
template <class F>
void forEachSection(F&& f) {
    f(Type<rec::C5ENQ_CL>{});
    f(Type<rec::C5ENQ_GL>{});
    f(Type<rec::C5NLR_LC>{});
    f(Type<rec::C5NLR_LR>{});
    f(Type<rec::C5NLR_BB>{});
    f(Type<rec::C5REG_AD>{});
    f(Type<rec::C5REG_CL>{});
    f(Type<rec::C5REG_EM>{});
    f(Type<rec::C5REG_LO>{});
    f(Type<rec::C5REG_PA>{});
    f(Type<rec::C5REG_TE>{});
    f(Type<rec::C5UPD_CL>{});
}

// Whether the row can go out; an enquiry without a first name goes out (and is kept) as "Abc".
template <class R>
bool prepare(R& row) {
    if constexpr (std::is_same_v<R, rec::C5ENQ_GL>) {
        if (row.IDENTITY_NUMBER.blank()) return false;
        if (row.FORENAME1.blank()) row.FORENAME1 = "Abc";
    } else if constexpr (std::is_same_v<R, rec::C5NLR_LC>) {
        if (row.CLIENT_ID.blank()) return false;
    }
    return true;
}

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
    for (std::size_t i = 0; i < rows.ids.size(); ++i) {
        if (auto st = file.reget(rows.ids[i]); !st) return st;
        file.rec.JOBID = job;
        if constexpr (QueueRow<R>) setLineNumber(file.rec, rows.lines[i]);
        if (auto st = file.put(); !st) return st;
    }
    return {};
}

template <class R>
store::Status stampFile(store::Database& db, const WrittenFile& rows, std::int32_t job) {
    return stampRows<R>(db, rows, job);
}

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

// The twelve queue files in the order the re-send writes them (the NLR files differ).
template <class F>
void forEachResendSection(F&& f) {
    f(Type<rec::C5ENQ_CL>{});
    f(Type<rec::C5ENQ_GL>{});
    f(Type<rec::C5NLR_BB>{});
    f(Type<rec::C5NLR_LC>{});
    f(Type<rec::C5NLR_LR>{});
    f(Type<rec::C5REG_AD>{});
    f(Type<rec::C5REG_CL>{});
    f(Type<rec::C5REG_EM>{});
    f(Type<rec::C5REG_LO>{});
    f(Type<rec::C5REG_PA>{});
    f(Type<rec::C5REG_TE>{});
    f(Type<rec::C5UPD_CL>{});
}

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

// One section of a run: a send takes the unsent rows and numbers them inside the send's one
// frame (build); a re-send takes the rows of `job` and writes nothing back.
template <class R>
void writeSection(store::Database& db, BatchFile& out, WrittenRows& w, ProgressCounter& counter, BatchRun run,
                  std::int32_t job) {
    if (!w.fileOk) return;
    WrittenFile written{R::def().label, {}, {}, &stampFile<R>};
    store::File<R> file(db);
    auto failed = [&](const store::Status& st) {
        w.failure.set(R::def().label, st);
        w.fileOk = false;
    };
    // A failed read ends the section and the send's frame is rolled back: a batch of the rows
    // read before it would go out as if it were the whole queue. (No frame of the section's own
    // inside the send's: a savepoint keeps a copy of every page it changes until the send's
    // frame ends, which grew with the queue.)
    auto walked = store::forEachInFileOrder(file, [&](R&) {
        counter.step();
        std::optional<SentLine> shown;
        std::int32_t line = 0;
        if (run == BatchRun::Resend) {
            if (file.rec.JOBID != job) return store::Walk::Next;
            R copy = file.rec;   // every row of the job goes again; nothing is stored
            if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                if (copy.FORENAME1.blank()) copy.FORENAME1 = "Abc";
            line = out.write(copy, run);
            shown = resendReportLine(file.rec, line);
        } else {
            if (!isUnsent(file.rec)) return store::Walk::Next;
            if (!prepare(file.rec)) {
                holdBack(file.rec);
                (void)file.put();   // a failed write-back leaves the row as it was
                return store::Walk::Next;
            }
            line = out.write(file.rec, run);
            if (line != 0) {
                setLineNumber(file.rec, line);
                (void)file.put();
                shown = reportLine(file.rec, line);
                if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                    w.enquiryLoans.insert({file.rec.CLIENT_ID.str(), file.rec.LOAN_TYPE.str(),
                                           static_cast<int>(file.rec.LOAN_NO)});
            }
        }
        if (line == 0) {
            w.fileOk = false;
            return store::Walk::Stop;
        }
        written.ids.push_back(file.rowId());
        written.lines.push_back(line);
        if (shown) w.report.add(*shown);
        return store::Walk::Next;
    });
    if (!walked) return failed(walked);
    if (!w.fileOk) return;
    if (!written.ids.empty()) w.byFile.push_back(std::move(written));
}

WrittenRows build(store::Database& db, const std::filesystem::path& path, Progress& progress, BatchRun run,
                  std::int32_t job) {
    store::PageCacheLimit cache(db, kBatchCacheKib);
    WrittenRows w;
    BatchFile out(path);
    w.fileOk = out.ok();
    ProgressCounter counter(progress, queueRows(db));
    // A send's sections land together: a read that fails in a later section leaves the rows of
    // the earlier ones unnumbered and not held back, as they were.
    std::optional<store::Transaction> whole;
    if (run == BatchRun::Send) {
        whole.emplace(db);
        if (!whole->ok()) {
            w.failure.set(rec::C5JOBID::def().label, whole->status());
            w.fileOk = false;
        }
    }
    auto section = [&](auto t) { writeSection<typename decltype(t)::type>(db, out, w, counter, run, job); };
    if (run == BatchRun::Send)
        forEachSection(section);
    else
        forEachResendSection(section);
    if (!out.close()) w.fileOk = false;
    w.lines = out.lines();
    if (whole && !w.failure.failed())
        if (auto st = whole->commit(); !st) {
            w.failure.set(rec::C5JOBID::def().label, st);
            w.fileOk = false;
        }
    return w;
}

}  // namespace

WrittenRows buildBatch(store::Database& db, const std::filesystem::path& path, Progress& progress) {
    return build(db, path, progress, BatchRun::Send, 0);
}

WrittenRows buildResend(store::Database& db, const std::filesystem::path& path, std::int32_t job,
                        Progress& progress) {
    return build(db, path, progress, BatchRun::Resend, job);
}

store::Status stampBatch(store::Database& db, const WrittenRows& rows, const std::string& fileName,
                         std::int32_t job, DayNumber today) {
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = db.ensureFile(rec::C5JOBID::def()); !st) return st;
    if (auto st = recordJob(db, fileName, job, today); !st) return st;
    // The enquiry history of the client loans whose enquiries this file carries.
    if (!rows.enquiryLoans.empty()) {
        if (auto st = db.ensureFile(rec::C5EHIST::def()); !st) return st;
        store::File<rec::C5EHIST> history(db);
        std::vector<std::int64_t> ids;
        auto walked = store::forEachInFileOrder(history, [&](const rec::C5EHIST& h) {
            if (h.JOBID == 0 && h.ONLINE == 0 &&
                rows.enquiryLoans.count({h.CLIENT_NO.str(), h.LOAN_TYPE.str(), static_cast<int>(h.LOAN_NO)}))
                ids.push_back(history.rowId());
        });
        if (!walked) return walked;
        if (auto st = stampRows<rec::C5EHIST>(db, WrittenFile{"C5EHIST", ids, {}, nullptr}, job); !st) return st;
    }
    for (const auto& file : rows.byFile)
        if (auto st = file.stamp(db, file, job); !st) return st;
    return frame.commit();
}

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

std::optional<std::int32_t> sendFile(BureauRun& run, const std::filesystem::path& file) {
    BureauLogin login = readBureauLogin(run.db, run.pinKey, run.prompter);
    if (!login.read.ok()) return std::nullopt;   // a blank log-in is not sent in its place
    return run.gateway.SendBatchData(login.user, login.password.reveal(), login.branch, file.string(), "PIPE", "HTML",
                                     run.session.CS_VENDOR);
}

std::string configBranch(store::Database& db, Prompter& prompter) {
    return core::configForPage(db, prompter).BRANCH_ID.str();
}

namespace {

// C5JOBID and C5EHIST are made when missing; any other failure is shown and the run goes on.
void openJobFiles(BureauRun& run) {
    for (const auto* def : {&rec::C5JOBID::def(), &rec::C5EHIST::def()})
        if (auto st = run.db.ensureFile(*def); !st)
            run.prompter.ask({"", def->label + "  " + st.text, Icon::None, {"&OK"}, 1});
}

}  // namespace

bool connectedToInternet(Prompter& prompter) {
    if (prompter.ask({"Enquiry", "Are you connected to the internet?", Icon::Exclamation, {"&Yes", "&No"}, 2}) == 1)
        return true;
    prompter.inform("Connect Error", "Please first connect to the internet before trying again", Icon::Question);
    return false;
}

namespace {

// How a run ended: whether its report goes to the preview, and the job the bureau gave.
struct Sent {
    bool report = true;
    std::int32_t job = 0;
    std::optional<std::int32_t> shownJob() const { return job > 0 ? std::optional<std::int32_t>(job) : std::nullopt; }
};

// Sends what was built and acts on the answer: the job row and the stamps on a job number.
Sent sendBuilt(BureauRun& run, const WrittenRows& rows, const std::string& name,
                                                     const std::filesystem::path& path,
                                                     std::unique_ptr<Progress>& progress,
                                                     SendOutcome (*outcomeOf)(std::int32_t, std::int32_t)) {
    Session& s = run.session;
    if (rows.failure.failed()) {
        // Nothing was numbered and nothing is sent: the rows go out with the next batch.
        progress.reset();
        store::reportFileError(run.prompter, rows.failure.file, rows.failure.status);
        return {};
    }
    if (!rows.fileOk) {
        progress.reset();
        run.prompter.inform("Batch Error", "The batch file " + path.string() + " could not be written", Icon::Stop);
        return {};
    }
    if (rows.lines == 0) {
        run.prompter.inform("Batch Information", "No data to send in Batch", Icon::Information);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        progress.reset();
        return {};
    }
    const std::optional<std::int32_t> sent = sendFile(run, path);
    progress.reset();
    if (!sent) return {};   // the log-in could not be read (told): nothing was sent or stamped
    const std::int32_t result = *sent;
    SendOutcome outcome = outcomeOf(result, s.CS_JOBID);
    if (outcome.message) run.prompter.ask(*outcome.message);
    if (!outcome.preview) return {false, 0};
    if (!outcome.isJob) return {};
    if (auto st = stampBatch(run.db, rows, name, result, s.today()); !st) {
        // Nothing was stamped: the rows go out again with the next batch.
        store::reportFileError(run.prompter, rec::C5JOBID::def().label, st);
        return {};
    }
    run.prompter.inform("CompuScan Job ID", "Job ID " + std::to_string(result) + " successful", Icon::Information);
    return {true, result};
}

}  // namespace

void Comp_Send_Batch(BureauRun& run, const OpenProgress& openProgress, report::ReportOutput& output) {
    Session& s = run.session;
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    if (!connectedToInternet(run.prompter)) {
        output.preview(sendReport(s, {}, day, time, {}, std::nullopt), s.PRINT_FLAG);
        return;
    }
    openJobFiles(run);
    const std::string branch = configBranch(run.db, run.prompter);
    Find_Install_Drive(s, run.prompter, run.drives);
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildBatch(run.db, path, *progress);
    Sent sent = sendBuilt(run, rows, name, path, progress, &sendOutcome);
    if (sent.report) output.preview(sendReport(s, branch, day, time, rows.report, sent.shownJob()), s.PRINT_FLAG);
}

SendOutcome resendOutcome(std::int32_t result, std::int32_t lastJob) {
    if (result == code::IncorrectBranchUser)
        return {false, true, Message{"Batch Error", "Incorrect Branch User", Icon::Question, {"&OK"}, 1}};
    return sendOutcome(result, lastJob);
}

bool mayResend(store::Database& db, Prompter& prompter, std::int32_t job) {
    if (job == 0) {
        prompter.inform("Job ID Error", "Please select a JOB ID", Icon::Question);
        return false;
    }
    store::File<rec::C5JOBID> jobs(db);
    jobs.clear();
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
    if (auto st = run.db.ensureFile(rec::C5JOBID::def()); !st) {
        store::reportFileError(run.prompter, rec::C5JOBID::def().label, st);
        return;
    }
    const std::string branch = configBranch(run.db, run.prompter);
    auto chosen = selectJob();
    if (!chosen) return;
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    Find_Install_Drive(s, run.prompter, run.drives);
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildResend(run.db, path, *chosen, *progress);
    Sent sent = sendBuilt(run, rows, name, path, progress, &resendOutcome);
    if (sent.report) output.preview(sendReport(s, branch, day, time, rows.report, sent.shownJob()), s.PRINT_FLAG);
}

}  // namespace tova::bureau
