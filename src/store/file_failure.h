#pragma once
// The first write (or read) of a routine that failed: the file it was on and the store's
// status. A routine that writes several files in one frame keeps one of these, sets it at every
// step, and, when it is set, rolls its frame back and shows the file-error report for that file.

#include <string>

#include "store/status.h"

namespace tova::store {

struct FileFailure {
    std::string file;    // the file's label, as the file-error report names it
    Status status;

    // Keeps the first failure only (a later step's failure is a consequence of it); true when
    // `st` is a success.
    bool set(const std::string& label, const Status& st) {
        if (!st.ok() && file.empty()) {
            file = label;
            status = st;
        }
        return st.ok();
    }
    bool failed() const { return !file.empty(); }
};

}  // namespace tova::store
