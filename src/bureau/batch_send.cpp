#include "bureau/batch_send.h"

#include <map>
#include <set>
#include <system_error>
#include <type_traits>

#include "bureau/batch_lines.h"
#include "bureau/bureau_login.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "core/drive_search.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::bureau {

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
    std::filesystem::path folder = session.WORK_FOLDER;
    if (!session.INSTALL_DRIVE.empty())
        if (auto local = drives.localPath(session.INSTALL_DRIVE + "PUBLIC\\PLEXA\\")) folder = *local;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute;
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
store::Status stampRows(store::Database& db, const std::vector<std::int64_t>& ids, std::int32_t job) {
    store::File<R> file(db);
    for (auto id : ids) {
        if (auto st = file.reget(id); !st) return st;
        file.rec.JOBID = job;
        if (auto st = file.put(); !st) return st;
    }
    return {};
}

std::int64_t unsentTotal(store::Database& db) {
    std::int64_t total = 0;
    forEachSection([&](auto t) {
        using R = typename decltype(t)::type;
        store::File<R> file(db);
        total += file.count();
    });
    return total;
}

}  // namespace

WrittenRows buildBatch(store::Database& db, const std::filesystem::path& path, Progress& progress) {
    WrittenRows w;
    BatchFile out(path);
    w.fileOk = out.ok();
    ProgressCounter counter(progress, unsentTotal(db));
    forEachSection([&](auto t) {
        using R = typename decltype(t)::type;
        if (!w.fileOk) return;
        WrittenFile written{R::def().label, {}, &stampRows<R>};
        store::File<R> file(db);
        // The numbering of a section lands whole or not at all.
        store::Transaction frame(db);
        if (!frame.ok() || !file.setFileOrder()) return;
        while (file.next()) {
            counter.step();
            if (!isUnsent(file.rec)) continue;
            if (!prepare(file.rec)) {
                holdBack(file.rec);
                (void)file.put();   // a failed write-back leaves the row as it was
                continue;
            }
            std::int32_t line = out.write(file.rec);
            if (line == 0) {
                w.fileOk = false;
                return;
            }
            setLineNumber(file.rec, line);
            (void)file.put();
            written.ids.push_back(file.rowId());
            if (auto r = reportLine(file.rec, line)) w.report.push_back(*r);
            if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                w.enquiryLoans.insert({file.rec.CLIENT_ID.str(), file.rec.LOAN_TYPE.str(),
                                       static_cast<int>(file.rec.LOAN_NO)});
        }
        // Rows whose line numbers did not land must not be sent under them.
        if (!frame.commit()) {
            w.fileOk = false;
            return;
        }
        if (!written.ids.empty()) w.byFile.push_back(std::move(written));
    });
    if (!out.close()) w.fileOk = false;
    w.lines = out.lines();
    return w;
}

store::Status stampBatch(store::Database& db, const WrittenRows& rows, const std::string& fileName,
                         std::int32_t job, DayNumber today) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = db.ensureFile(rec::C5JOBID::def()); !st) return st;
    if (auto st = recordJob(db, fileName, job, today); !st) return st;
    // The enquiry history of the client loans whose enquiries this file carries.
    if (!rows.enquiryLoans.empty()) {
        if (auto st = db.ensureFile(rec::C5EHIST::def()); !st) return st;
        store::File<rec::C5EHIST> history(db);
        std::vector<std::int64_t> ids;
        if (auto st = history.setFileOrder(); !st) return st;
        while (history.next())
            if (history.rec.JOBID == 0 && history.rec.ONLINE == 0 &&
                rows.enquiryLoans.count({history.rec.CLIENT_NO.str(), history.rec.LOAN_TYPE.str(),
                                         static_cast<int>(history.rec.LOAN_NO)}))
                ids.push_back(history.rowId());
        if (auto st = stampRows<rec::C5EHIST>(db, ids, job); !st) return st;
    }
    for (const auto& file : rows.byFile)
        if (auto st = file.stamp(db, file.ids, job); !st) return st;
    return frame.commit();
}

report::PageSet sendReport(const Session& session, const std::string& branchId, DayNumber day, ClockCount time,
                           const std::vector<SentLine>& lines, std::optional<std::int32_t> job) {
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
    for (const auto& l : lines)
        writer.detail({l.clientId, l.loanType, std::to_string(l.loanNo), l.kind, std::to_string(l.lineNumber)});
    if (job) writer.detail({"Job ID", std::to_string(*job)});
    return writer.finish();
}

std::int32_t sendFile(BureauRun& run, const std::filesystem::path& file) {
    BureauLogin login = readBureauLogin(run.db, run.pinKey, run.prompter);
    return run.gateway.SendBatchData(login.user, login.password.reveal(), login.branch, file.string(), "PIPE", "HTML",
                                     run.session.CS_VENDOR);
}

namespace {

std::string configBranch(store::Database& db) {
    store::File<rec::CONFIG> config(db);
    if (config.setFileOrder() && config.next()) return config.rec.BRANCH_ID.str();
    return {};
}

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

void Comp_Send_Batch(BureauRun& run, const OpenProgress& openProgress, report::ReportOutput& output) {
    Session& s = run.session;
    const DayNumber day = s.today();
    const ClockCount time = s.clock();
    if (!connectedToInternet(run.prompter)) {
        output.preview(sendReport(s, {}, day, time, {}, std::nullopt), s.PRINT_FLAG);
        return;
    }
    openJobFiles(run);
    const std::string branch = configBranch(run.db);
    Find_Install_Drive(s, run.prompter, run.drives);
    const std::string name = batchFileName(day, time);
    const auto path = installFolder(s, run.drives) / name;

    auto progress = openProgress();
    WrittenRows rows = buildBatch(run.db, path, *progress);
    std::optional<std::int32_t> job;
    if (!rows.fileOk) {
        progress.reset();
        run.prompter.inform("Batch Error", "The batch file " + path.string() + " could not be written", Icon::Stop);
    } else if (rows.lines == 0) {
        run.prompter.inform("Batch Information", "No data to send in Batch", Icon::Information);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        progress.reset();
    } else {
        const std::int32_t result = sendFile(run, path);
        progress.reset();
        SendOutcome outcome = sendOutcome(result, s.CS_JOBID);
        if (outcome.message) run.prompter.ask(*outcome.message);
        if (!outcome.preview) return;
        if (outcome.isJob) {
            if (auto st = stampBatch(run.db, rows, name, result, day); !st) {
                // Nothing was stamped: the rows go out again with the next batch.
                store::reportFileError(run.prompter, rec::C5JOBID::def().label, st);
            } else {
                job = result;
                run.prompter.inform("CompuScan Job ID", "Job ID " + std::to_string(result) + " successful",
                                    Icon::Information);
            }
        }
    }
    output.preview(sendReport(s, branch, day, time, rows.report, job), s.PRINT_FLAG);
}

}  // namespace tova::bureau
