#include "bureau/batch_send.h"

#include <algorithm>
#include <fstream>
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
#include "platform/whole_file.h"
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

std::optional<ClockCount> batchBegun(std::string_view fileName) {
    // Eight digits of the date, then the time as a number, then ".txt".
    const auto dot = fileName.find('.');
    if (dot == std::string_view::npos || dot <= 8 || dot > 14) return std::nullopt;
    int hhmmss = 0;
    for (char c : fileName.substr(8, dot - 8)) {
        if (c < '0' || c > '9') return std::nullopt;
        hhmmss = hhmmss * 10 + (c - '0');
    }
    const int h = hhmmss / 10000, m = hhmmss / 100 % 100, sec = hhmmss % 100;
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return clockCount(h, m, sec);
}

std::filesystem::path takenJobFile(const std::filesystem::path& batchFile) {
    return std::filesystem::path(batchFile).replace_extension(".job");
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

// One section of a run: a send takes the unsent rows, a re-send the rows of `job`; each row
// written is marked and written back inside the run's one frame (a send stores its line number
// too; a re-send's rows keep theirs until the job lands).
template <class R>
void writeSection(store::Database& db, BatchFile& out, WrittenRows& w, ProgressCounter& counter, BatchRun run,
                  std::int32_t job) {
    if (!w.fileOk) return;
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
            if (file.rec.JOBID != job) return store::Walk::Next;
            R copy = file.rec;   // a blank first name goes out as "Abc" and is not stored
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
        // The mark keeps the row out of every later batch until the bureau's answer is recorded.
        unmarkAwaiting(file.rec);
        const std::uint8_t finished = file.rec.FINISHED;
        markAwaiting(file.rec);
        if (writeBack = file.put(); !writeBack) return store::Walk::Stop;
        written.rows.push_back(file.rowRef());
        written.lines.push_back(line);
        written.finished.push_back(finished);
        if (shown) w.report.add(*shown);
        return store::Walk::Next;
    });
    if (!walked) return failed(walked);
    if (!writeBack) return failed(writeBack);
    if (!w.fileOk) return;
    if (!written.rows.empty()) w.byFile.push_back(std::move(written));
}

// The unsent enquiry history of the client loans whose enquiries the batch carries.
store::Status readHistory(store::Database& db, WrittenRows& w) {
    if (w.enquiryLoans.empty()) return {};
    if (auto st = db.ensureFile(rec::C5EHIST::def()); !st) return st;
    store::File<rec::C5EHIST> history(db);
    return store::forEachInFileOrder(history, [&](const rec::C5EHIST& h) {
        if (h.JOBID == 0 && h.ONLINE == 0 &&
            w.enquiryLoans.count({h.CLIENT_NO.str(), h.LOAN_TYPE.str(), static_cast<int>(h.LOAN_NO)}))
            w.history.push_back(history.rowRef());
    });
}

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
    if (!whole.ok()) {
        w.failure.set(rec::C5JOBID::def().label, whole.status());
        w.fileOk = false;
    }
    auto section = [&](auto t) { writeSection<typename decltype(t)::type>(db, out, w, counter, run, job); };
    if (run == BatchRun::Send)
        forEachSection(section);
    else
        forEachResendSection(section);
    if (!out.close()) w.fileOk = false;
    w.lines = out.lines();
    if (w.failure.failed() || !w.fileOk) return w;   // the frame rolls back
    if (!w.failure.set(rec::C5EHIST::def().label, readHistory(db, w))) return w;
    if (w.lines > 0) {
        store::File<rec::C5JOBID> jobs(db);
        jobs.rec = batchInFlight(path.filename().string(), run == BatchRun::Send ? BatchKind::Send : BatchKind::Resend,
                                 today);
        if (!w.failure.set(jobs.label(), jobs.add())) return w;
        w.jobRow = jobs.rowRef();
    }
    w.failure.set(rec::C5JOBID::def().label, whole.commit());
    return w;
}

}  // namespace

WrittenRows buildBatch(store::Database& db, const std::filesystem::path& path, Progress& progress, DayNumber today) {
    return build(db, path, progress, BatchRun::Send, 0, today);
}

WrittenRows buildResend(store::Database& db, const std::filesystem::path& path, std::int32_t job,
                        Progress& progress, DayNumber today) {
    return build(db, path, progress, BatchRun::Resend, job, today);
}

namespace {

// The job number into a batch's job row; with `landed` its rows carry it too.
store::Status writeJobRow(store::Database& db, store::RowRef row, std::int32_t job, bool landed) {
    store::File<rec::C5JOBID> jobs(db);
    jobs.rec.JOB_ID = job;
    if (!landed) return jobs.putFieldsAt(row, {"JOB_ID"});
    jobs.rec.PROCESSED = 0;
    return jobs.putFieldsAt(row, {"JOB_ID", "PROCESSED"});
}

store::Status dropJobRow(store::Database& db, store::RowRef row) {
    store::File<rec::C5JOBID> jobs(db);
    const store::ReadStatus read = jobs.reget(row.rowId);
    if (!read) return read;
    return jobs.del();
}

}  // namespace

store::FileFailure stampBatch(store::Database& db, const WrittenRows& rows, std::int32_t job) {
    store::FileFailure failure;
    const std::string jobFile = rec::C5JOBID::def().label;
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!failure.set(jobFile, frame.status())) return failure;
    if (!failure.set(jobFile, writeJobRow(db, rows.jobRow, job, true))) return failure;
    store::File<rec::C5EHIST> history(db);
    history.rec.JOBID = job;
    for (store::RowRef row : rows.history)
        if (!failure.set(history.label(), history.putFieldsAt(row, {"JOBID"}))) return failure;
    for (const auto& file : rows.byFile)
        if (!failure.set(file.label, file.stamp(db, file, job))) return failure;
    failure.set(jobFile, frame.commit());
    return failure;
}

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

bool recordJobAlone(store::Database& db, Prompter& prompter, store::RowRef jobRow, std::int32_t job,
                    const store::FileFailure& stamp, const std::filesystem::path& batchFile) {
    store::reportFileError(prompter, stamp.file, stamp.status);
    store::FileFailure alone;
    {
        store::Transaction frame(db);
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

namespace {

// The rows a settled batch left marked: stamped with `job`, or unmarked (job 0). A send's rows
// are the unsent ones, a re-send's those that carry a job.
template <class R>
store::Status settleRows(store::Database& db, BatchKind kind, std::int32_t job, WrittenRows& stamped) {
    if (auto st = db.ensureFile(R::def()); !st) return st;
    store::File<R> file(db);
    return store::forEachInFileOrder(file, [&](R& row) -> store::Status {
        if (!awaitingAnswer(row) || (kind == BatchKind::Send ? !isUnsent(row) : row.JOBID <= 0)) return {};
        unmarkAwaiting(row);
        if (job != 0) {
            if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                if (kind == BatchKind::Send)
                    stamped.enquiryLoans.insert({row.CLIENT_ID.str(), row.LOAN_TYPE.str(), static_cast<int>(row.LOAN_NO)});
            stampJob(row, job);
        }
        return file.put();
    });
}

// A final-payment batch's rows: those written into it and not yet sent (the batch's own mark).
store::Status settleFinalPayments(store::Database& db, std::int32_t job) {
    if (auto st = db.ensureFile(rec::C5REG_P1::def()); !st) return st;
    store::File<rec::C5REG_P1> file(db);
    return store::forEachInFileOrder(file, [&](rec::C5REG_P1& row) -> store::Status {
        if (row.JOBID >= 1 || row.FINISHED == 0) return {};
        if (job != 0)
            stampJob(row, job);
        else
            row.FINISHED = 0;
        return file.put();
    });
}

// One batch an earlier run left: its rows stamped (the job recorded) or unmarked and its job row
// removed (never answered), in one frame.
store::FileFailure settle(store::Database& db, const rec::C5JOBID& batch, BatchKind kind, store::RowRef jobRow) {
    store::FileFailure failure;
    const std::int32_t job = batch.JOB_ID;
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!failure.set(rec::C5JOBID::def().label, frame.status())) return failure;
    if (kind == BatchKind::FinalPayments) {
        if (!failure.set(rec::C5REG_P1::def().label, settleFinalPayments(db, job))) return failure;
    } else {
        WrittenRows stamped;
        forEachSection([&](auto t) {
            using R = typename decltype(t)::type;
            if (!failure.failed()) failure.set(R::def().label, settleRows<R>(db, kind, job, stamped));
        });
        if (failure.failed()) return failure;
        if (!failure.set(rec::C5EHIST::def().label, readHistory(db, stamped))) return failure;
        store::File<rec::C5EHIST> history(db);
        history.rec.JOBID = job;
        for (store::RowRef row : stamped.history)
            if (!failure.set(history.label(), history.putFieldsAt(row, {"JOBID"}))) return failure;
    }
    if (!failure.set(rec::C5JOBID::def().label, job != 0 ? writeJobRow(db, jobRow, job, true) : dropJobRow(db, jobRow)))
        return failure;
    failure.set(rec::C5JOBID::def().label, frame.commit());
    return failure;
}

}  // namespace

namespace {

// The job number a run wrote beside its batch file when the store refused even the job row:
// 0 when there is no such file, nullopt when it cannot be read.
std::optional<std::int32_t> takenJobBeside(const std::filesystem::path& batchFile) {
    const auto jobFile = takenJobFile(batchFile);
    std::error_code ec;
    if (!std::filesystem::exists(jobFile, ec)) return ec ? std::nullopt : std::optional<std::int32_t>(0);
    std::ifstream in(jobFile, std::ios::binary);
    std::int64_t job = 0;
    if (!(in >> job) || job <= 0 || job > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(job);
}

// How long a batch can be with the bureau at most: a batch of another station begun less long
// ago may still be in its call.
constexpr ClockCount kLongestBureauCall = 100 * 60 * 60;   // an hour, in hundredths

// Whether a batch may still be with the bureau: begun (DATE_SENT, at the time its file's name
// holds) less than the longest call ago.
bool mayBeInCall(const rec::C5JOBID& batch, DayNumber today, ClockCount now) {
    const std::optional<ClockCount> begun = batchBegun(batch.FILENAME.str());
    if (!begun) return batch.DATE_SENT >= today;   // no time to go by: the day only
    const std::int64_t since = static_cast<std::int64_t>(today - batch.DATE_SENT) * clockCount(24, 0, 0) + now - *begun;
    return since < kLongestBureauCall;
}

}  // namespace

bool settleBatches(BureauRun& run, std::optional<BatchKind> ownKind) {
    struct Left {
        rec::C5JOBID row;
        BatchKind kind;
        store::RowRef ref;
        std::filesystem::path jobFile;   // the job number written beside the batch file, if any
    };
    store::Database& db = run.db;
    Prompter& prompter = run.prompter;
    const std::filesystem::path folder = installFolder(run.session, run.drives);
    std::vector<Left> left;
    if (auto st = db.ensureFile(rec::C5JOBID::def()); !st) {
        store::reportFileError(prompter, rec::C5JOBID::def().label, st);
        return false;
    }
    store::File<rec::C5JOBID> jobs(db);
    bool unreadable = false;
    std::set<BatchKind> busy;                   // kinds with a batch that may still be in its call
    std::optional<rec::C5JOBID> elsewhere;      // such a batch of this run's own kind
    auto walked = store::forEachInFileOrder(jobs, [&](const rec::C5JOBID& job) {
        const auto kind = inFlightKind(job);
        if (!kind) return;
        if (job.JOB_ID > 0) {
            left.push_back({job, *kind, jobs.rowRef(), {}});
            return;
        }
        const auto batchFile = folder / job.FILENAME.str();
        const std::optional<std::int32_t> taken = takenJobBeside(batchFile);
        if (!taken) {
            unreadable = true;
            return;
        }
        if (*taken > 0) {
            rec::C5JOBID recorded = job;
            recorded.JOB_ID = *taken;
            left.push_back({recorded, *kind, jobs.rowRef(), takenJobFile(batchFile)});
        } else if (mayBeInCall(job, run.session.today(), run.session.clock())) {
            busy.insert(*kind);
            if (kind == ownKind) elsewhere = job;
        } else if (kind == ownKind) {
            left.push_back({job, *kind, jobs.rowRef(), {}});
        }
    });
    if (!walked) {
        store::reportFileError(prompter, jobs.label(), walked);
        return false;
    }
    if (unreadable) {
        prompter.inform("Batch Error", "The Job ID written beside a batch file in " + folder.string() +
                                           " could not be read", Icon::Stop);
        return false;
    }
    // A recorded job first: its rows are the ones still marked. A kind with a batch that may
    // still be in its call is left alone: the marked rows of that kind may be that batch's.
    std::stable_partition(left.begin(), left.end(), [](const Left& l) { return l.row.JOB_ID > 0; });
    for (const auto& batch : left) {
        if (busy.count(batch.kind)) continue;
        if (auto failure = settle(db, batch.row, batch.kind, batch.ref); failure.failed()) {
            store::reportFileError(prompter, failure.file, failure.status);
            return false;
        }
        std::error_code ec;
        if (!batch.jobFile.empty()) std::filesystem::remove(batch.jobFile, ec);
    }
    if (elsewhere) {
        // Another station may be waiting for the bureau's answer to it: its rows stay as they are.
        prompter.inform("Batch Information",
                        "A batch is being sent from another station (" + elsewhere->FILENAME.str() +
                            ").|Please try again once it has been answered.",
                        Icon::Information);
        return false;
    }
    return true;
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

// Sends what was built and acts on the answer: the job row and the stamps on a job number,
// the marks undone on any other answer.
Sent sendBuilt(BureauRun& run, const WrittenRows& rows, const std::filesystem::path& path,
               std::unique_ptr<Progress>& progress, SendOutcome (*outcomeOf)(std::int32_t, std::int32_t)) {
    Session& s = run.session;
    std::error_code ec;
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
    if (rows.lines == 0) {
        run.prompter.inform("Batch Information", "No data to send in Batch", Icon::Information);
        std::filesystem::remove(path, ec);
        progress.reset();
        return {};
    }
    const std::optional<std::int32_t> sent = sendFile(run, path);
    progress.reset();
    const std::int32_t result = sent.value_or(0);
    std::optional<SendOutcome> outcome;
    if (sent) {
        outcome = outcomeOf(result, s.CS_JOBID);
        if (outcome->message) run.prompter.ask(*outcome->message);
    }
    if (!outcome || !outcome->isJob) {
        // Not sent (the log-in could not be read, told) or not taken: the rows go out again.
        if (auto failure = releaseBatch(run.db, rows); failure.failed())
            store::reportFileError(run.prompter, failure.file, failure.status);
        return {!outcome || outcome->preview, 0};
    }
    if (auto failure = stampBatch(run.db, rows, result); failure.failed())
        if (!recordJobAlone(run.db, run.prompter, rows.jobRow, result, failure, path)) return {true, result};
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
    Find_Install_Drive(s, run.prompter, run.drives);
    if (!settleBatches(run, BatchKind::Send)) return;
    const std::string branch = configBranch(run.db, run.prompter);
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildBatch(run.db, path, *progress, day);
    Sent sent = sendBuilt(run, rows, path, progress, &sendOutcome);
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
    Find_Install_Drive(s, run.prompter, run.drives);
    if (!settleBatches(run, BatchKind::Resend)) return;
    const std::string branch = configBranch(run.db, run.prompter);
    auto chosen = selectJob();
    if (!chosen) return;
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildResend(run.db, path, *chosen, *progress, day);
    Sent sent = sendBuilt(run, rows, path, progress, &resendOutcome);
    if (sent.report) output.preview(sendReport(s, branch, day, time, rows.report, sent.shownJob()), s.PRINT_FLAG);
}

}  // namespace tova::bureau
