#include "bureau/response_posting.h"

#include <charconv>
#include <optional>

#include "bureau/jobs.h"
#include "bureau/received_report.h"
#include "bureau/reenquiry.h"
#include "bureau/registration_after_enquiry.h"
#include "bureau/reregistration.h"
#include "bureau/response_file.h"
#include "dictionary/loan_type.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "dictionary/text.h"
#include "store/file.h"
#include "store/page_cache.h"
#include "store/stamped_add.h"
#include "store/walk.h"

namespace tova::bureau {
namespace {

// The page cache a job's posting runs with, in KiB.
constexpr std::int64_t kPostingCacheKib = 2048;

bool isStatus(std::string_view field, std::string_view status) {
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field == status;
}

std::uint8_t codeNumber(std::string_view code) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
    return ec == std::errc() && value < 256 ? static_cast<std::uint8_t>(value) : 0;
}

// The loan a queue row answers: handed from a line's posting to what follows it.
struct CurrentLoan {
    std::string clientId;
    std::int32_t loanNo = 0;
    std::string loanType;  // the loan type text ("Short Term", ...)
    // The loan type the result row records: the queue row's own LOAN_TYPE field, which is the
    // bureau's one-character code on a registration or account record and the text on a closure.
    std::string resultType;
};

class JobPosting {
public:
    JobPosting(ResponseContext& ctx, std::int32_t job) : ctx_(ctx), job_(job) {}

    // Logs the line unless the log already holds it; posts an NLR line. False on a store error.
    bool line(const ResponseLine& l) {
        if (!logLine(l)) return false;
        if (ctx_.received && printedOnReceivedReport(l)) ctx_.received->detail(receivedReportCells(l));
        if (clip(l.type) != "NLR") return true;
        auto sub = clip(l.subType);
        if (sub == "LOANREG") return loanRegistration(l);
        if (sub == "LOANCLOSE") return closureOrAccount<rec::C5NLR_LC>(l, "LOANCLOSE - Record not found");
        if (sub == "BATB2") return closureOrAccount<rec::C5NLR_BB>(l, "BATB2 - Record not found");
        return true;
    }

    bool enquiryNumbers();
    bool enquiryNumber(store::File<rec::C5ENQ_GL>& enq);

    std::vector<Notice> notices;
    // The store's status of the write that stopped the posting; success when it stopped
    // without one.
    store::Status failure;

private:
    bool logLine(const ResponseLine& l) {
        rec::C5Resp row;
        row.JOBID = l.job;
        row.REFERENCE_NO = l.lineNumber;
        const store::ReadStatus logged = ctx_.log.get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &row);
        if (logged.failed()) return logFailed(logged);
        if (logged.found() == store::Found::Row && row.TRANS_TYPE == l.type && row.TRANS_SUB_TYPE == l.subType)
            return true;  // logged by an earlier run
        row = rec::C5Resp{};
        row.JOBID = l.job;
        row.TRANS_TYPE = l.type;
        row.TRANS_SUB_TYPE = l.subType;
        row.REFERENCE_NO = l.lineNumber;
        row.TRANS_STATUS = std::string_view(l.status).substr(0, 8);
        row.ERROR_CODE = codeNumber(l.errorCode);
        row.MESSAGE = l.message;
        row.MISC_DATA = l.miscData;
        row.FILENAME = l.fileName;
        row.NLR_ENQ_REF_NO = l.enquiryReference;
        row.NLR_ENQ_START_DATE = l.enquiryStart;
        row.SUMM_FILENAME = l.summaryFileName;
        row.CC_FILENAME = l.ccFileName;
        row.NLR_FILENAME = l.nlrFileName;
        row.FINISHED = 0;
        if (auto st = store::addStamped(ctx_.log, &row, "ZUNIQUE", ctx_.stamps); !st.ok()) return logFailed(st);
        return true;
    }

    // A read or write of the bureau's response log that failed.
    bool logFailed(const store::Status& st) {
        notices.push_back({"File Error", std::string("Response log: ") + store::errorText(st.code)});
        failure = st;
        return false;
    }

    // A failure of the local data files (the bureau's response log names itself above).
    bool fail(const store::Status& st) {
        notices.push_back({"File Error", store::errorText(st.code)});
        failure = st;
        return false;
    }

    // The end of a walk whose callback may have failed already (and said so): a failed read of
    // the walk itself is told here, once.
    bool walked(const store::Status& st) {
        if (st.ok()) return true;
        return failure.ok() ? fail(st) : false;
    }

    bool result(const ResponseLine& l, std::string_view enquiry, std::string_view registration,
                const CurrentLoan& loan, std::string_view error) {
        store::File<rec::C5ERROR> rows(ctx_.db);
        rows.clear();
        auto& r = rows.rec;
        r.DATE = ctx_.today;
        r.REFERENCE_NO = l.lineNumber;
        r.NLR_ENQ_REF_NO = enquiry;
        r.NLR_LOAN_REG_NO = registration.substr(0, 14);
        r.JOBID = l.job;
        r.CLIENT_ID = loan.clientId;
        r.LOAN_NO = static_cast<std::int16_t>(loan.loanNo);
        r.LOAN_TYPE = loan.resultType;
        r.ERROR = error.substr(0, 50);
        r.BRANCH_ID = std::string_view(ctx_.branchId).substr(0, 4);
        r.SENT = 0;
        r.FINISHED = 0;
        auto st = store::addStamped(rows, "UNIQUE", ctx_.stamps);
        return st.ok() || fail(st);
    }

    template <class R>
    bool closureOrAccount(const ResponseLine& l, std::string_view notFound) {
        store::File<R> q(ctx_.db);
        q.clear();
        q.rec.JOBID = l.job;
        q.rec.REFERENCE_NO = l.lineNumber;
        const store::ReadStatus read = q.get(R::Key::BY_JOBID);
        if (read.failed()) return fail(read);
        if (read.found() == store::Found::NoRow) return result(l, l.enquiryReference, "", {}, notFound);
        if (!isStatus(l.status, "ERROR")) return true;
        CurrentLoan loan;
        loan.clientId = q.rec.CLIENT_ID.str();
        loan.loanNo = q.rec.LOAN_NO;
        loan.resultType = q.rec.LOAN_TYPE.str();
        std::string registration;
        if constexpr (std::is_same_v<R, rec::C5NLR_LC>) {
            loan.loanType = q.rec.LOAN_TYPE.str();
            registration = q.rec.NLR_LOAN_REG_NO.str();
        } else {
            loan.loanType = q.rec.LOAN_TYPE1.str();
        }
        return result(l, l.enquiryReference, registration, loan, l.message);
    }

    bool loanRegistration(const ResponseLine& l) {
        store::File<rec::C5NLR_LR> q(ctx_.db);
        q.clear();
        q.rec.JOBID = l.job;
        q.rec.REFERENCE_NO = l.lineNumber;
        // Not found: the line's enquiry reference stays under the enquiry number.
        const store::ReadStatus read = q.get(rec::C5NLR_LR::Key::BY_JOBID);
        if (read.failed()) return fail(read);
        if (read.found() == store::Found::NoRow)
            return result(l, l.enquiryReference, "", {}, "LOANREG - Record not found");
        CurrentLoan loan{q.rec.CLIENT_ID.str(), q.rec.LOAN_NO, q.rec.LOAN_TYPE1.str(), q.rec.LOAN_TYPE.str()};
        if (!isStatus(l.status, "SUCCESS")) {
            if (!result(l, l.enquiryReference, "", loan, l.message)) return false;
            return followUp(q, loan, clip(l.errorCode));
        }
        return registered(l, loan);
    }

    // What the refusal's code asks for: a new enquiry, the client's particulars again (and
    // the registration sent again), a new registration, or the bureau's loan record.
    bool followUp(store::File<rec::C5NLR_LR>& q, const CurrentLoan& loan, std::string_view code) {
        const LoanKey key{loan.clientId, loan.loanNo, loan.loanType};
        if (code == "7" || code == "9" || code == "15") {
            auto st = queueReenquiry(ctx_.db, loan.clientId, loan.loanNo, loan.loanType, ctx_.today, ctx_.now);
            return (st.ok() || fail(st)) && clearHistory(loan);
        }
        if (code == "10" || code == "22" || code == "23") {
            auto st = queueClientReregistration(ctx_.db, loan.clientId, ctx_.today, ctx_.now);
            if (!st.ok()) return fail(st);
        }
        if (code == "23") {
            auto st = queueLoanRecord(ctx_.db, key, ctx_.today, ctx_.now);
            return st.ok() || fail(st);
        }
        if (code == "21") {
            auto st = queueLoanReregistration(ctx_.db, key, ctx_.today, ctx_.now, ctx_.stamps, ctx_.writtenOffOf);
            return st.ok() || fail(st);
        }
        if (code == "10" || code == "22" || code == "99") {
            // Back to the queue: the next batch sends it again.
            q.rec.REFERENCE_NO = 0;
            q.rec.JOBID = 0;
            q.rec.FINISHED = 0;
            auto st = q.put();
            return st.ok() || fail(st);
        }
        return true;
    }

    // Codes 7, 9, 15: the loan's enquiry is no longer valid.
    bool clearHistory(const CurrentLoan& loan) {
        store::File<rec::NLRHIST> h(ctx_.db);
        h.clear();
        h.rec.CLIENT_ID = loan.clientId;
        h.rec.LOAN_NO = static_cast<std::int16_t>(loan.loanNo);
        return walked(store::forEachInRange(h, rec::NLRHIST::Key::BY_CLIENT_ID, 2, [&](rec::NLRHIST& row) {
            row.ENQ_NO = "";
            row.REG_NO = "";
            row.ENQ_EXPIRY_DATE = 0;
            return h.put();
        }));
    }

    bool registered(const ResponseLine& l, const CurrentLoan& loan) {
        const std::string number = l.miscData.substr(0, 20);
        if (!releaseHeldClosures(l, loan) || !releaseHeldAccountRecords(l, loan)) return false;
        store::File<rec::LOANS> loans(ctx_.db);
        loans.clear();
        loans.rec.CLIENT_ID = loan.clientId;
        loans.rec.LOAN_NO = loan.loanNo;
        loans.rec.LOAN_TYPE = loan.loanType;
        const store::ReadStatus loanRead = loans.get(rec::LOANS::Key::BY_CLIENT);
        if (loanRead.failed()) return fail(loanRead);
        if (loanRead.found() == store::Found::Row) {
            loans.rec.MFRC_REG = number;
            loans.rec.SENT = 0;
            if (auto st = loans.put(); !st.ok()) return fail(st);
        }
        store::File<rec::CLIENT> clients(ctx_.db);
        clients.clear();
        clients.rec.CLIENT_ID = loan.clientId;
        const store::ReadStatus clientRead = clients.get(rec::CLIENT::Key::BY_CLIENT);
        if (clientRead.failed()) return fail(clientRead);
        if (clientRead.found() == store::Found::Row) {
            (loan.loanType == kShortTerm ? clients.rec.ST_MFRC_REG : clients.rec.MT_MFRC_REG) = number;
            clients.rec.SENT = 0;
            if (auto st = clients.put(); !st.ok()) return fail(st);
        }
        // The registration number joins the enquiry history of the registered loan only.
        store::File<rec::NLRHIST> h(ctx_.db);
        h.clear();
        h.rec.CLIENT_ID = loan.clientId;
        h.rec.LOAN_NO = static_cast<std::int16_t>(loan.loanNo);
        const bool historyDone = walked(store::forEachInRange(h, rec::NLRHIST::Key::BY_CLIENT_ID, 2, [&](rec::NLRHIST& row) {
            row.REG_NO = number;
            return h.put();
        }));
        if (!historyDone) return false;
        return result(l, l.enquiryReference, l.miscData, loan, "");
    }

    // Rows of `Held` kept back for this loan until it had its registration number: each is
    // marked as gone out with the line's job and a row of `Queued`, filled by `fill` from it,
    // goes out now. `loanType` names the held row's loan type field.
    template <class Held, class Queued, class LoanType, class Fill>
    bool releaseHeld(const ResponseLine& l, const CurrentLoan& loan, LoanType Held::*loanType, Fill&& fill) {
        store::File<Held> held(ctx_.db);
        store::File<Queued> queue(ctx_.db);
        return walked(store::forEachInFileOrder(held, [&](Held& h) -> store::Status {
            if (h.JOBID > 0 || !(h.CLIENT_ID == loan.clientId) || !(h.*loanType == loan.loanType) ||
                h.LOAN_NO != loan.loanNo)
                return store::Status::success();
            h.JOBID = l.job;
            h.FINISHED = 1;
            if (auto st = held.put(); !st.ok()) return st;
            queue.clear();
            fill(h, queue.rec);
            return store::addStamped(queue, "ZUNIQUE", ctx_.stamps);
        }));
    }

    // Closures held back until the loan had its registration number go out now.
    bool releaseHeldClosures(const ResponseLine& l, const CurrentLoan& loan) {
        return releaseHeld<rec::C6NLR_LC, rec::C5NLR_LC>(l, loan, &rec::C6NLR_LC::LOAN_TYPE,
                                                         [&](const rec::C6NLR_LC& h, rec::C5NLR_LC& c) {
            c.TRANS_TYPE = h.TRANS_TYPE;
            c.TRANS_SUB_TYPE = h.TRANS_SUB_TYPE;
            c.REFERENCE_NO = 0;
            c.TRANS_CREATED_DATE = h.TRANS_CREATED_DATE;
            c.TRANS_CREATED_TIME = h.TRANS_CREATED_TIME;
            c.COUNTRY_OF_ORIG = h.COUNTRY_OF_ORIG;
            c.NLR_LOAN_REG_NO = std::string_view(l.miscData).substr(0, 14);
            c.NLR_LOAN_CLOSE_CODE = h.NLR_LOAN_CLOSE_CODE;
            c.JOBID = 0;
            c.FINISHED = 0;
            c.CLIENT_ID = h.CLIENT_ID;
            c.LOAN_TYPE = h.LOAN_TYPE;
            c.LOAN_NO = h.LOAN_NO;
        });
    }

    // Account records held back for the registration number go out now, with it.
    bool releaseHeldAccountRecords(const ResponseLine& l, const CurrentLoan& loan) {
        return releaseHeld<rec::C6NLR_BB, rec::C5NLR_BB>(l, loan, &rec::C6NLR_BB::LOAN_TYPE1,
                                                         [&](const rec::C6NLR_BB& h, rec::C5NLR_BB& q) {
            dict::copyByName(rec::C6NLR_BB::def(), &h, rec::C5NLR_BB::def(), &q);
            q.REFERENCE_NO = 0;
            q.JOBID = 0;
            q.FINISHED = 0;
            q.NLR_LOAN_REG_NO = std::string_view(l.miscData).substr(0, 20);
        });
    }

    // Puts the enquiry reference and its expiry dates into the client; false on a store error.
    bool expiryAndHistory(rec::CLIENT& c, const rec::C5ENQ_GL& enq, const std::string& reference);

    ResponseContext& ctx_;
    std::int32_t job_;
};

bool JobPosting::expiryAndHistory(rec::CLIENT& c, const rec::C5ENQ_GL& enq, const std::string& reference) {
    if (enq.LOAN_TYPE == kShortTerm) {
        c.ST_NLR_REG = reference;
        if (c.ST_MFRC_DATE == 0 || c.ST_DATE == 0) c.ST_MFRC_DATE = c.ST_DATE = ctx_.today + shortTermExpiryDays(ctx_.today);
        return true;
    }
    c.MT_NLR_REG = reference;
    if (c.MT_MFRC_DATE != 0 && c.MT_DATE != 0) return true;
    store::File<rec::SCHEDULE> sch(ctx_.db);
    sch.clear();
    sch.rec.CLIENT_ID = enq.CLIENT_ID;
    sch.rec.LOAN_NO = enq.LOAN_NO;
    sch.rec.LOAN_TYPE = enq.LOAN_TYPE;
    DayNumber last = 0;
    // The last row in stored order.
    auto st = store::forEachInRange(sch, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) { last = row.ZDATE; });
    if (!st) return fail(st);
    if (last != 0) c.MT_MFRC_DATE = c.MT_DATE = last + 31;
    return true;
}

bool JobPosting::enquiryNumbers() {
    store::File<rec::C5ENQ_GL> enq(ctx_.db);
    return walked(store::forEachInFileOrder(enq, [&](rec::C5ENQ_GL& row) -> store::Status {
        if (row.JOBID != job_ || row.FINISHED == 1) return store::Status::success();
        if (!enquiryNumber(enq)) return failure;
        return store::Status::success();
    }));
}

// One enquiry of the job: marked finished, and its answer's reference posted onto the loan and
// the client. False on a store error (told).
bool JobPosting::enquiryNumber(store::File<rec::C5ENQ_GL>& enq) {
    enq.rec.FINISHED = 1;
    if (auto st = enq.put(); !st.ok()) return fail(st);
    rec::C5Resp answer;
    answer.JOBID = enq.rec.JOBID;
    answer.REFERENCE_NO = enq.rec.REFERENCE_NO;
    const store::ReadStatus logged = ctx_.log.get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &answer);
    if (logged.failed()) return logFailed(logged);
    if (logged.found() == store::Found::NoRow) {
        notices.push_back({"Enquiry Number Error", "Record not found in CSResp file"});
        return true;
    }
    // Only an accepted enquiry with a reference is posted: a refusal blanks no stored number.
    const std::string reference = answer.NLR_ENQ_REF_NO.str();
    if (!(answer.TRANS_STATUS == "SUCCESS") || reference.empty()) return true;
    store::File<rec::LOANS> loans(ctx_.db);
    loans.clear();
    loans.rec.CLIENT_ID = enq.rec.CLIENT_ID;
    loans.rec.LOAN_NO = enq.rec.LOAN_NO;
    loans.rec.LOAN_TYPE = enq.rec.LOAN_TYPE;
    const store::ReadStatus loanRead = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (loanRead.failed()) return fail(loanRead);
    const bool loanFound = loanRead.found() == store::Found::Row;
    if (loanFound) {
        loans.rec.NLR_REG = reference;
        loans.rec.SENT = 0;
        if (auto st = loans.put(); !st.ok()) return fail(st);
    }
    store::File<rec::CLIENT> clients(ctx_.db);
    clients.clear();
    clients.rec.CLIENT_ID = enq.rec.CLIENT_ID;
    const store::ReadStatus clientRead = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (clientRead.failed()) return fail(clientRead);
    if (clientRead.found() == store::Found::NoRow) return true;
    if (!expiryAndHistory(clients.rec, enq.rec, reference)) return false;
    clients.rec.SENT = 0;
    if (auto st = clients.put(); !st.ok()) {
        failure = st;
        notices.push_back({"ENQUIRY NUMBER NOTICE", "Possibility that ENQUIRY number not updated on Client ID No " +
                                                        clients.rec.ID_NUMBER.str() +
                                                        ". Please insert ENQUIRY number manually"});
        return false;
    }
    if (enq.rec.LOAN_TYPE == kShortTerm) {
        store::File<rec::NLRHIST> h(ctx_.db);
        h.clear();
        h.rec.CLIENT_ID = enq.rec.CLIENT_ID;
        h.rec.LOAN_NO = static_cast<std::int16_t>(enq.rec.LOAN_NO);
        h.rec.ENQ_NO = reference;
        h.rec.REG_NO = "";
        h.rec.ENQ_EXPIRY_DATE = clients.rec.ST_DATE;
        if (auto st = h.add(); !st.ok()) return fail(st);
    }
    // The loan can now be registered: queued when both loan and client were read.
    if (loanFound) {
        auto st = queueRegistrationAfterEnquiry(ctx_.db, loans.rec, clients.rec, reference, ctx_.today, ctx_.now,
                                                ctx_.stamps, ctx_.writtenOffOf);
        if (!st.ok()) return fail(st);
    }
    return true;
}

}  // namespace

int shortTermExpiryDays(DayNumber answered) {
    switch (monthOf(answered)) {
        case 1: return 90;
        case 2: return 89;
        case 4: return 91;
        case 9: return 91;
        case 12: return 90;
        default: return 92;
    }
}

PostResult postJobResponse(ResponseContext& ctx, std::int32_t job, const std::filesystem::path& file) {
    using Result = core::Result<JobResponse>;
    std::vector<Notice> notices;
    // A store failure: its notice (the local files' error, or the response log's) goes last.
    auto failed = [&](const store::Status& st, const std::string& prefix = {}) {
        notices.push_back({"File Error", prefix + store::errorText(st.code)});
        return PostResult{Result::failed(st), std::move(notices)};
    };
    const std::string responseLog = "Response log: ";

    auto check = checkResponseFile(file, job);
    if (!check.ok()) {
        notices.push_back({"Pipe file Error", "Pipe file not processed|" + file.filename().string() + ": " +
                                                  check.fault});
        return {Result::refused(), std::move(notices)};
    }
    // The job posts in one frame, which touches the loan, client and history pages of every
    // answer: a small cache keeps the run's memory flat however large the job is.
    store::PageCacheLimit cache(ctx.db, kPostingCacheKib);
    store::Transaction tx(ctx.db);
    if (!tx.ok()) return failed(tx.status());
    // Read again inside the frame: another run or station may have posted it meanwhile.
    store::File<rec::C5JOBID> jobs(ctx.db);
    jobs.clear();
    jobs.rec.JOB_ID = job;
    const auto read = jobs.get(rec::C5JOBID::Key::BY_JOBID);
    if (!read && read.code != store::Err::NotFound) return failed(read);
    if (!read || !awaitingResponse(jobs.rec)) return {Result::done(JobResponse::AlreadyReceived), {}};
    // The job's log rows are written in one remote frame, landed just before the local frame;
    // anything that fails first drops them, and the next run logs the job's lines again.
    if (auto st = ctx.log.begin(); !st.ok()) return failed(st, responseLog);
    struct DropUnlanded {
        store::RemoteTable& log;
        ~DropUnlanded() { log.rollback(); }
    } dropUnlanded{ctx.log};
    // The received-data report collects the job's lines as they post; shown once it has landed.
    std::optional<report::ReportWriter> received;
    if (ctx.receivedOutput)
        received.emplace(receivedReportLayout(format(ctx.today, "@d06"), format(ctx.now, "@t01"), ctx.branchId,
                                              ctx.version));
    ctx.received = received ? &*received : nullptr;
    JobPosting posting(ctx, job);
    bool ok = forEachAnswer(file, job, [&](const ResponseLine& l) { return posting.line(l); }) &&
              posting.enquiryNumbers();
    ctx.received = nullptr;
    notices = std::move(posting.notices);
    // Rolled back: the job stays unanswered. Stopped without a store failure, the file itself
    // changed after its check into one the check refuses.
    if (!ok) return {posting.failure.ok() ? Result::refused() : Result::failed(posting.failure), std::move(notices)};
    markReceived(jobs.rec, ctx.today);
    if (auto st = jobs.put(); !st.ok()) return failed(st);
    if (auto st = ctx.log.commit(); !st.ok()) return failed(st, responseLog);
    if (auto st = tx.commit(); !st.ok()) return failed(st);
    if (received) ctx.receivedOutput->preview(received->finish(), ctx.printAllowed);
    return {Result::done(JobResponse::Posted), std::move(notices)};
}

PostResult postDeliveredJob(ResponseContext& ctx, const rec::C5JOBID& job, const std::filesystem::path& folder) {
    rec::C5JOBID nextDay = job;
    nextDay.DATE_SENT = job.DATE_SENT + 1;
    auto file = findResponseFile(folder, responseFileName(job), responseFileName(nextDay));
    if (file) {
        // The comma-separated copies the user may open; the posting reads the delivered file.
        auto text = *file;
        text.replace_extension(".txt");
        writeCommaCopy(*file, text);
        if (!ctx.workingFolder.empty()) writeCommaCopy(*file, ctx.workingFolder / "Test.CSV");
    }
    return postJobResponse(ctx, job.JOB_ID, file.value_or(folder / responseFileName(job)));
}

}  // namespace tova::bureau
