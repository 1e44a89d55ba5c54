/*
 * Turns store statuses into a named PostingFailure and wraps a posting's writes in one
 * transaction, committed only after the callback succeeds.
 */
#include "origination/posting_frame.h"

namespace tova::origination {

bool failed(const store::FileBase& file, const store::Status& st, PostingFailure& failure) {
    if (st) return false;
    failure = {file.label(), st};
    return true;
}

bool calendarFailed(const store::Status& calendarRead, PostingFailure& failure) {
    if (calendarRead) return false;
    failure = {"HOLIDAY", calendarRead};
    return true;
}

bool writeInFrame(store::Database& db, const std::string& label, PostingFailure& failure,
                  const std::function<bool(PostingFailure&)>& write) {
    store::Transaction frame(db);
    if (!frame.ok()) {
        failure = {label, frame.status()};
        return false;
    }
    // The callback has already named the file that failed, so `label` must not overwrite it here.
    if (!write(failure)) return false;
    auto st = frame.commit();
    if (!st) failure = {label, st};
    return st.ok();
}

}  // namespace tova::origination
