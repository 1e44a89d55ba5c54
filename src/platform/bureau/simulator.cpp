/*
 * Plays the bureau on a local folder: state.json keeps the counters and jobs, and
 * batches/<job>.txt keeps each accepted file. Sending checks the file, spends a job number and
 * stores the copy; the status call compares the clock with the job's ready time; fetching parses
 * the stored copy again and answers it line by line. Changes to the state run under a lock file
 * from load to save, so programs sharing the folder do not hand out the same number. Queued
 * scripted results are returned before a call checks its arguments.
 */
#include "platform/bureau/simulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "dictionary/text.h"
#include "platform/bureau/batch_check.h"
#include "platform/bureau/enquiry_pages.h"

namespace tova::bureau {

namespace fs = std::filesystem;

namespace {

// 24 * 60 * 60 * 100: a clock count is a hundredth of a second.
constexpr std::int64_t kClocksPerDay = 8'640'000;

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

std::string yyyymmdd(DayNumber day) {
    auto ymd = calendarDate(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

bool validYyyymmdd(const std::string& s) {
    // Length and digits are settled first, so the std::stoi calls below cannot throw.
    if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::chrono::year_month_day ymd{std::chrono::year{std::stoi(s.substr(0, 4))},
                                    std::chrono::month{static_cast<unsigned>(std::stoi(s.substr(4, 2)))},
                                    std::chrono::day{static_cast<unsigned>(std::stoi(s.substr(6, 2)))}};
    // ok() refuses days the calendar lacks: "20230229" fails and "20240229" passes. Years before
    // 1801 are refused as well.
    return ymd.ok() && ymd.year() >= std::chrono::year{1801};
}

std::string readJobFile(const fs::path& p, bool& ok) {
    std::ifstream in(p, std::ios::binary);
    // Tells whether the file could be opened; on failure the returned text is empty, which alone
    // could not be told from an empty file.
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeWhole(const fs::path& p, const std::string& text) {
    // QSaveFile writes to a temporary file and renames it on commit, so a reader sees the old
    // content or the new, not half of it. A failed write makes commit return false, which is why
    // write's own result is not tested.
    QSaveFile out(qpath(p));
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text.data(), static_cast<qint64>(text.size()));
    return out.commit();
}

// The counterpart of the line format checkBatchFile reads: {"A", "", "C"} becomes "A"|""|"C" and
// CR LF. Quotes inside a field are not escaped, so a field holding the separator would be read
// back as two.
std::string quotedLine(const std::vector<std::string>& fields) {
    std::string line = "\"";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += "\"|\"";
        line += fields[i];
    }
    return line + "\"\r\n";
}

std::string padNumber(std::int64_t n, int width) {
    std::string digits = std::to_string(n);
    // 42 at width 8 gives "00000042"; a number already longer than the width is left whole, not
    // cut.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// Works in one pass over the input, so the '&' of an entity it has just added is not escaped
// again.
std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Serialises the state file's read-modify-write between programs sharing the folder.
class StateLock {
public:
    // Waits until the lock is free and releases it when the object goes. It is not recursive: a
    // second StateLock on the same folder, taken while the first is held, would wait for its own
    // caller.
    explicit StateLock(const fs::path& folder) : lock_(qpath(folder / "bureau.lock")) {
        // A lock older than 30 seconds counts as left behind and may be taken over, so work done
        // under it must stay well below that.
        lock_.setStaleLockTime(30'000);
        held_ = lock_.lock();
    }
    // False when the lock file cannot be made (the folder is not writable).
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

// The highest job number of the batch copies kept in `batches`: the numbers already handed
// out, should the state file have been removed.
std::int32_t highestBatchCopy(const fs::path& batches) {
    std::int32_t highest = 0;
    std::error_code ec;
    // The error-code forms do not throw: a folder that is absent or cannot be read gives 0, the
    // same as an empty one.
    for (fs::directory_iterator it(batches, ec), end; !ec && it != end; it.increment(ec)) {
        const auto stem = it->path().stem().string();
        // At most 9 digits are accepted because 999999999 still fits a 32-bit integer, so the
        // conversion below cannot overflow. Names such as "12a.txt" are passed over.
        if (it->path().extension() != ".txt" || stem.empty() || stem.size() > 9 ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, static_cast<std::int32_t>(std::stol(stem)));
    }
    return highest;
}

}  // namespace

Simulator::Simulator(fs::path stateFolder, Clock clock) : folder_(std::move(stateFolder)), clock_(std::move(clock)) {
    std::error_code ec;
    // Creates the state folder along with its subfolder, and the lock file needs that folder. An
    // error is not reported here; it shows later, when a call cannot lock or write.
    fs::create_directories(folder_ / "batches", ec);
}

// Sets the login that checkLogin compares against. A value that is not set is not compared, so a
// non-empty text is then enough.
void Simulator::requireLogin(std::string user, std::string password, std::string branch) {
    user_ = std::move(user);
    password_ = std::move(password);
    branch_ = std::move(branch);
}

void Simulator::setNextJob(std::int32_t job) {
    StateLock lock(folder_);
    auto state = lock.held() ? load() : std::nullopt;
    if (!state) return;  // a damaged state stays as it is for the calls to report
    // The counter can be raised but not lowered: with 9 as the next number, asking for 5 leaves 9,
    // so numbers already given out do not come back.
    state->nextJob = std::max(state->nextJob, job);
    save(*state);
}

// Joins day and time of day into one rising count, so a delay that runs past midnight still
// compares correctly. It needs 64 bits: at 8,640,000 counts a day, 32 signed bits are full after
// 248 days.
std::int64_t Simulator::now() const {
    return static_cast<std::int64_t>(clock_.today()) * kClocksPerDay + clock_.time();
}

// Returns 0 when the login passes, so callers can write "if (auto r = ...) return r". Empty values
// are reported before wrong ones, and a wrong user or password before a wrong branch.
std::int32_t Simulator::checkLogin(const std::string& user, const std::string& password,
                                   const std::string& branch) const {
    if (user.empty() || password.empty() || branch.empty()) return code::ParametersEmpty;
    if ((user_ && user != *user_) || (password_ && password != *password_)) return code::InvalidLogin;
    if (branch_ && branch != *branch_) return code::IncorrectBranchUser;
    return 0;
}

fs::path Simulator::batchCopy(std::int32_t job) const {
    return folder_ / "batches" / (std::to_string(job) + ".txt");
}

// An absent state file gives a fresh state, while one that is unreadable or damaged gives nullopt.
// Callers must keep the two apart: saving a fresh state over a damaged file would lose its jobs.
// The caller holds the StateLock when it means to save.
std::optional<Simulator::State> Simulator::load() const {
    State state;
    const fs::path path = folder_ / "state.json";
    std::error_code ec;
    const bool present = fs::exists(path, ec);
    // An error here means the file's presence is unknown, which must not be taken for a first
    // start.
    if (ec) return std::nullopt;
    if (present) {
        QFile file(qpath(path));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
        const auto root = document.object();
        const auto nextJob = root.value("nextJob");
        const auto nextReference = root.value("nextReference");
        const auto jobs = root.value("jobs");
        if (!nextJob.isDouble() || nextJob.toInt() < 1 || !nextReference.isDouble() || !jobs.isArray())
            return std::nullopt;
        state.nextJob = nextJob.toInt();
        state.nextReference = std::max<qint64>(1, nextReference.toInteger());
        for (const auto& v : jobs.toArray()) {
            const auto o = v.toObject();
            Job job;
            // An entry that is not an object, or has no number, reads as 0 and makes the whole
            // state count as damaged.
            job.number = o.value("job").toInt();
            if (job.number < 1) return std::nullopt;
            job.sentDay = o.value("sentDay").toInt();
            job.readyAt = o.value("readyAt").toInteger();
            job.delivered = o.value("delivered").toBool();
            state.jobs[job.number] = job;
            // Guards against a counter that lags behind the list: with job 7 listed and nextJob 3,
            // the next number becomes 8.
            state.nextJob = std::max(state.nextJob, job.number + 1);
        }
    }
    // A number whose batch copy is kept was handed out, whatever the state file says.
    state.nextJob = std::max(state.nextJob, highestBatchCopy(folder_ / "batches") + 1);
    return state;
}

// Writes the whole state, replacing what is on disk, so the state passed in must have been loaded
// under the same StateLock; otherwise another program's changes would be lost.
bool Simulator::save(const State& state) const {
    QJsonArray jobs;
    for (const auto& [number, job] : state.jobs) {
        QJsonObject o;
        o["job"] = job.number;
        o["sentDay"] = job.sentDay;
        o["readyAt"] = static_cast<qint64>(job.readyAt);
        o["delivered"] = job.delivered;
        jobs.append(o);
    }
    QJsonObject root;
    root["nextJob"] = state.nextJob;
    root["nextReference"] = static_cast<qint64>(state.nextReference);
    root["jobs"] = jobs;
    auto text = QJsonDocument(root).toJson();
    return writeWhole(folder_ / "state.json", text.toStdString());
}

std::int32_t Simulator::SendBatchData(const std::string& user, const std::string& password,
                                      const std::string& branch, const std::string& batchFile,
                                      const std::string& fileFormat, const std::string& resultFormat,
                                      const std::string& vendor) {
    lastRejection_.clear();
    // A scripted result short-cuts the call: the arguments are not looked at, no job is created,
    // and the result is used up.
    if (!sendResults_.empty()) {
        auto r = sendResults_.front();
        sendResults_.pop_front();
        return r;
    }
    if (batchFile.empty() || fileFormat.empty() || resultFormat.empty() || vendor.empty())
        return code::ParametersEmpty;
    if (auto r = checkLogin(user, password, branch)) return r;
    if (fileFormat != "PIPE" || resultFormat != "HTML") return code::TypeNotSupported;

    fs::path path(batchFile);
    std::error_code ec;
    // A bare file name has no parent path and is reported as a missing folder, even if such a file
    // exists in the working directory.
    if (!path.has_parent_path() || !fs::is_directory(path.parent_path(), ec)) return code::PathMissing;
    if (!fs::is_regular_file(path, ec)) return code::FileMissing;
    bool ok = false;
    // The file is read once; the bytes checked below are the same bytes kept as the batch copy,
    // even if the file changes meanwhile.
    auto content = readJobFile(path, ok);
    if (!ok) return code::FileMissing;
    auto check = checkBatchFile(content);
    if (!check.ok()) {
        lastRejection_ = path.filename().string() + ", " + check.reason;
        return code::FormatNotCorrect;
    }

    // Taken only after the format check, so a refused file costs no job number, and held until
    // return so that drawing the number and both saves are one step to other programs.
    StateLock lock(folder_);
    auto state = lock.held() ? load() : std::nullopt;
    if (!state) {
        lastRejection_ = "the job state in " + folder_.string() + " cannot be read or is damaged";
        return code::BatchWriteProblem;
    }
    Job job;
    job.number = state->nextJob++;
    // With the counter at 123321 the job becomes 123322 and the counter 123323.
    if (job.number == ExcludedJob) job.number = state->nextJob++;  // that number marks held-back rows
    job.sentDay = clock_.today();
    job.readyAt = now() + readyDelay_;
    // The number is spent before the batch is kept, so a failure later never hands it out again.
    if (!save(*state)) {
        lastRejection_ = "the job state in " + folder_.string() + " cannot be written";
        return code::BatchWriteProblem;
    }
    if (!writeWhole(batchCopy(job.number), content)) return code::BatchWriteProblem;
    // The job enters the list only once its copy exists, because the response is built from that
    // copy.
    state->jobs[job.number] = job;
    if (!save(*state)) {
        std::error_code ec;
        // Without its entry the job is unknown to the other calls, so the copy goes too. The
        // number stays spent, since the first save has already stored the raised counter.
        fs::remove(batchCopy(job.number), ec);
        lastRejection_ = "the job state in " + folder_.string() + " cannot be written";
        return code::BatchWriteProblem;
    }
    return job.number;
}

std::int32_t Simulator::RequestJobStatus(const std::string& user, const std::string& password,
                                         const std::string& branch, std::int32_t job) {
    if (!statusResults_.empty()) {
        auto r = statusResults_.front();
        statusResults_.pop_front();
        return r;
    }
    if (auto r = checkLogin(user, password, branch)) return r;
    // Reads without the lock: save replaces the file in one step, so this sees a complete state
    // from before or after a change.
    auto state = load();
    if (!state) return code::JobError;
    auto it = state->jobs.find(job);
    if (it == state->jobs.end()) return code::JobMissing;
    // The job becomes ready at readyAt itself, not one count later; with no delay it is ready at
    // once.
    return now() < it->second.readyAt ? code::JobQueued : code::Ready;
}

namespace {

// The folder's entry spelled either way: the platform's names are not case-sensitive.
bool sameEntryName(const fs::path& entry, std::string_view name) {
    return sameName(entry.filename().string(), name);
}

// The job's result menu, "ENQ_<sent>_<job>_MENU.HTML", goes into the "Plexa" folder at the
// root of the drive whose "PUBLIC\PLEXA" folder received the response file, as the library
// leaves it; another destination has no such folder and gets no page.
void writeResultMenu(const fs::path& destination, DayNumber sentDay, std::int32_t job) {
    // For "D:/PUBLIC/PLEXA/" the trailing separator leaves an empty file name, so the parent step
    // below yields "D:/PUBLIC/PLEXA"; the root is then "D:/" and the page goes into "D:/Plexa".
    fs::path plexa = destination.lexically_normal();
    if (!plexa.has_filename()) plexa = plexa.parent_path();  // a trailing separator
    const fs::path publicFolder = plexa.parent_path();
    if (!sameEntryName(plexa, "plexa") || !sameEntryName(publicFolder, "public")) return;
    const fs::path root = publicFolder.parent_path();
    std::error_code ec;
    fs::path results = root / "Plexa";
    // On a case-sensitive file system an existing folder spelled "PLEXA" is used as it stands, so
    // no second one appears beside it.
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory(ec) && sameEntryName(entry.path(), "plexa")) results = entry.path();
    // Failures here and in the write below are ignored: the menu is an extra, and the response
    // call still succeeds without it.
    fs::create_directories(results, ec);
    const std::string number = std::to_string(job);
    const std::string title = "Enquiry results, job " + number;
    (void)writeWhole(results / ("ENQ_" + yyyymmdd(sentDay) + "_" + number + "_MENU.HTML"),
                     "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>\r\n");
}

}  // namespace

std::int32_t Simulator::RequestResponseFile(const std::string& user, const std::string& password,
                                            const std::string& branch, const std::string& folder,
                                            std::int32_t job, std::int32_t flag) {
    (void)flag;
    if (!responseResults_.empty()) {
        auto r = responseResults_.front();
        responseResults_.pop_front();
        return r;
    }
    if (folder.empty()) return code::ParametersEmpty;
    if (auto r = checkLogin(user, password, branch)) return r;
    // The lock is needed although this looks like a read: building the response draws reference
    // numbers from the state, and they must be saved before another program draws its own.
    StateLock lock(folder_);
    auto state = lock.held() ? load() : std::nullopt;
    if (!state) return code::ResponseNotReady;
    auto it = state->jobs.find(job);
    if (it == state->jobs.end()) return code::JobMissing;
    if (now() < it->second.readyAt) return code::ResponseNotReady;
    std::error_code ec;
    if (!fs::is_directory(fs::path(folder), ec)) return code::DestinationMissing;

    auto form = ResponseForm::Normal;
    // A scripted form is taken from the queue only after the checks above have passed, so a call
    // that is too early or names an unknown job leaves it for the next one.
    if (!responseForms_.empty()) {
        form = responseForms_.front();
        responseForms_.pop_front();
    }
    // Named by the day the job was sent, not the day it is fetched, so a job fetched after
    // midnight keeps its date.
    auto name = "Resp_" + yyyymmdd(it->second.sentDay) + "_" + std::to_string(job) + ".pipe";
    // In the Missing form the call still returns Ready though no file was written, which lets a
    // caller's handling of that case be exercised.
    if (form != ResponseForm::Missing) {
        auto text = responseText(it->second, form, *state);
        if (!writeWhole(fs::path(folder) / name, text)) return code::DestinationMissing;
    }
    if (form == ResponseForm::Normal) writeResultMenu(fs::path(folder), it->second.sentDay, job);
    // The flag does not block another fetch: that one writes the file again, with newly drawn
    // reference numbers.
    it->second.delivered = true;
    if (!save(*state)) return code::ResponseNotReady;  // the numbers it gave out are not kept
    return code::Ready;
}

// Builds the answer from the stored batch copy, one row for each line sent. In the normal form it
// raises state.nextReference for the numbers it gives out, so the caller must save the state
// afterwards.
std::string Simulator::responseText(const Job& job, ResponseForm form, State& state) {
    if (form == ResponseForm::Empty) return {};
    bool ok = false;
    auto batch = checkBatchFile(readJobFile(batchCopy(job.number), ok));
    auto jobText = std::to_string(job.number);

    std::string text;
    if (form == ResponseForm::Malformed) {
        // These rows are joined by commas and have no quotes, so both the separators and the
        // cut-off last line break the expected format.
        for (const auto& line : batch.lines)
            text += jobText + "," + line.type() + "," + line.subType() + "," + line.lineNumber() + "\r\n";
        text += "\"" + jobText + "\"|\"NLR\"|\"LOANREG";  // cut off in the middle of a line
        return text;
    }

    text = quotedLine({"JOBID", "TRANS_TYPE", "TRANS_SUB_TYPE", "REF_NO", "TRANS_STATUS", "ERROR_CODE",
                       "MESSAGE", "MISC_DATA", "FILENAME", "NLR_ENQ_REF_NO", "NLR_ENQ_START",
                       "SUMM_FILENAME", "CC_FILENAME", "NLR_FILENAME"});
    for (const auto& line : batch.lines) {
        // One entry for each of the 14 headings above; columns not filled below go out as empty
        // quoted fields.
        std::vector<std::string> f(14);
        f[0] = jobText;
        f[1] = line.type();
        f[2] = line.subType();
        f[3] = line.lineNumber();
        // The conversion cannot fail: checkBatchFile accepted the line only because this field
        // equals its line number written in plain digits.
        auto scripted = answers_.find(std::stoi(line.lineNumber()));
        // A named object, because the reference below may bind to it and it must live as long as
        // that reference.
        const Answer none;
        const Answer& a = scripted != answers_.end() ? scripted->second : none;
        f[4] = a.status.value_or("SUCCESS");
        f[5] = a.errorCode.value_or("0");
        f[6] = a.message.value_or("");
        if (line.type() == "CSENQ") {
            // With the counter at 17 the enquiry line gets "NLR00000017", and the counter moves to
            // 18.
            f[9] = "NLR" + padNumber(state.nextReference++, 8);
            f[10] = yyyymmdd(job.sentDay);
        } else if (line.type() == "NLR" && line.subType() == "LOANREG") {
            if (f[4] == "SUCCESS") f[7] = "REG" + padNumber(state.nextReference++, 8);  // the registration number
            // Index 23 is the section's 18th field after the 6 of the head, 20 characters wide. A
            // reference made here is 3 + 8 = 11 characters long, hence the cut. The index is valid
            // because the parsed line has the section's full 25 fields.
            f[9] = clip(line.fields[23]).substr(0, 11);                                  // the line's enquiry reference
        }
        // Scripted values come last so that they win over the generated ones; a number drawn above
        // stays spent even when it is replaced.
        if (a.miscData) f[7] = *a.miscData;
        if (a.enquiryReference) f[9] = *a.enquiryReference;
        text += quotedLine(f);
    }
    return text;
}

std::int32_t Simulator::doOnlineEnquiry2(
    const std::string& user, const std::string& password, const std::string& idNumber,
    const std::string& passport, const std::string& dateOfBirth, const std::string& forename1,
    const std::string& forename2, const std::string& forename3, const std::string& surname,
    const std::string& gender, const std::string& addr1, const std::string& addr2,
    const std::string& addr3, const std::string& addr4, const std::string& postCode,
    const std::string& homeCode, const std::string& homeTel, const std::string& workCode,
    const std::string& workTel, const std::string& resultDir, const std::string& resultFormat,
    std::int32_t kind, std::int32_t flag, const std::string& reply) {
    (void)flag;
    if (!enquiryResults_.empty()) {
        auto r = enquiryResults_.front();
        enquiryResults_.pop_front();
        return r;
    }
    // There is no branch in this call, so checkLogin is not used, and the online library has its
    // own codes for the same faults.
    if (user.empty() || password.empty()) return code::EnquiryParameterError;
    if ((user_ && user != *user_) || (password_ && password != *password_)) return code::EnquiryInvalidLogin;

    // The library's buffers, in argument order, without their terminators.
    const std::pair<const std::string*, std::size_t> widths[] = {
        {&user, 10},     {&password, 10}, {&idNumber, 13}, {&passport, 1},  {&dateOfBirth, 8},
        {&forename1, 35}, {&forename2, 35}, {&forename3, 35}, {&surname, 35}, {&gender, 1},
        {&addr1, 25},    {&addr2, 25},    {&addr3, 25},    {&addr4, 25},    {&postCode, 5},
        {&homeCode, 7},  {&homeTel, 13},  {&workCode, 7},  {&workTel, 13},  {&resultDir, 1024},
        {&resultFormat, 4}, {&reply, 35}};
    // Lengths are tested before contents, so a gender of "MALE" is reported as too long and not as
    // an incorrect gender. They count bytes, so an accented letter in UTF-8 takes more than one.
    for (const auto& [value, width] : widths)
        if (value->size() > width) return code::EnquiryParameterTooLong;
    if (gender != "M" && gender != "F") return code::EnquiryGenderIncorrect;
    if (passport != "Y" && passport != "N") return code::EnquiryPassportFlag;
    if (!validYyyymmdd(dateOfBirth)) return code::EnquiryBirthDateInvalid;
    // The surname is the one name that must be filled; empty forenames and address lines pass.
    if ((kind != CreditCheck && kind != NlrEnquiry) || resultFormat != "HTML" || surname.empty())
        return code::EnquiryParameterError;
    auto page = enquiryPageName(idNumber, kind == CreditCheck ? EnquiryPage::CreditCheck : EnquiryPage::Nlr);
    if (!page) return code::EnquiryParameterError;  // never a path from an unchecked number
    std::error_code ec;
    if (resultDir.empty() || !fs::is_directory(fs::path(resultDir), ec)) return code::EnquiryResultPathMissing;

    std::optional<std::string> reference;
    if (kind == NlrEnquiry) {
        // A scripted reference is used as it stands and leaves the stored counter alone, so this
        // path needs neither lock nor state.
        if (!references_.empty()) {
            reference = references_.front();
            references_.pop_front();
        } else {
            // Held for this block only and released before the page is written. If that write
            // fails, the reference is lost but not given out again.
            StateLock lock(folder_);
            auto state = lock.held() ? load() : std::nullopt;
            if (!state) return code::EnquirySaveFailed;
            reference = "NLR" + padNumber(state->nextReference++, 8);
            if (!save(*state)) return code::EnquirySaveFailed;  // never hand out a reference twice
        }
    }

    std::string html;
    html += "<html>\r\n<head><title>CompuScan Enquiry</title></head>\r\n<body>\r\n";
    html += kind == CreditCheck ? "<h1>Credit check</h1>\r\n" : "<h1>NLR enquiry</h1>\r\n";
    html += "<p>Enquiry date: " + yyyymmdd(clock_.today()) + "</p>\r\n";
    // Texts that come from the caller are escaped, so a name such as "A<B" shows as typed and
    // cannot break the page's markup.
    html += "<p>ID number: " + htmlEscape(idNumber) + (passport == "Y" ? " (passport)" : "") + "</p>\r\n";
    html += "<p>Name: " + htmlEscape(forename1) + (forename2.empty() ? "" : " " + htmlEscape(forename2)) +
            " " + htmlEscape(surname) + "</p>\r\n";
    // The reference stands directly between its two markers, with no blanks, so a reader can cut
    // out exactly what lies between them.
    if (kind == NlrEnquiry && reference)
        html += "<p>Enquiry reference: " + std::string(ReferenceStart) + htmlEscape(*reference) +
                std::string(ReferenceEnd) + "</p>\r\n";
    html += "</body>\r\n</html>\r\n";
    // An earlier page for the same ID and kind is replaced, since the file name carries neither
    // date nor reference.
    if (!writeWhole(fs::path(resultDir) / *page, html)) return code::EnquirySaveFailed;
    return code::EnquiryDone;
}

std::unique_ptr<Gateway> openGateway(const WorkstationSettings& settings, Clock clock) {
    auto folder = settings.value("Bureau", "SimulatorFolder");
    // Without a configured folder, or with an empty one, the state goes into "bureau-simulator"
    // under the settings' own folder. Workstations that should share job numbers must therefore
    // name the same folder.
    fs::path state = folder && !folder->empty() ? fs::path(*folder) : settings.folder() / "bureau-simulator";
    return std::make_unique<Simulator>(state, std::move(clock));
}

}  // namespace tova::bureau
