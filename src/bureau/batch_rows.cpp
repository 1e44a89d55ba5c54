/*
 * Names a batch file, reads the start time back from such a name, and links the batch to its
 * enquiry history. readHistory gathers references to the unsent rows while the batch is built, and
 * stampHistory later writes the job number through them without searching again.
 */
#include "bureau/batch_rows.h"

#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

std::string batchFileName(DayNumber today, ClockCount now) {
    return std::to_string(std::stol(createdDate(today))) + std::to_string(std::stol(createdTime(now))) + ".txt";
}

std::optional<ClockCount> batchBegun(std::string_view fileName) {
    // Eight digits of the date, then the time as a number, then ".txt".
    const auto dot = fileName.find('.');
    // Leaves one to six digits for the time: 91503 splits into 9, 15 and 3, and a lone 0 is
    // midnight.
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

store::Status readHistory(store::Database& db, WrittenRows& w) {
    // Without enquiries the history file is neither created nor read.
    if (w.enquiryLoans.empty()) return {};
    if (auto st = db.ensureFile(rec::C5EHIST::def()); !st) return st;
    store::File<rec::C5EHIST> history(db);
    return store::forEachInFileOrder(history, [&](const rec::C5EHIST& h) {
        if (h.JOBID == 0 && h.ONLINE == 0 &&
            w.enquiryLoans.count({h.CLIENT_NO.str(), h.LOAN_TYPE.str(), static_cast<int>(h.LOAN_NO)}))
            w.history.push_back(history.rowRef());
    });
}

store::Status stampHistory(store::Database& db, const WrittenRows& rows, std::int32_t job) {
    store::File<rec::C5EHIST> history(db);
    // One record buffer serves every row, as only JOBID is written from it.
    history.rec.JOBID = job;
    for (store::RowRef row : rows.history)
        if (auto st = history.putFieldsAt(row, {"JOBID"}); !st) return st;
    return {};
}

}  // namespace tova::bureau
