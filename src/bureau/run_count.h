#pragma once
// The count a run over a whole file starts with, the total of its progress counter. A count
// that fails stops the run before it queues anything, naming the file.

#include <cstdint>
#include <string>

#include "store/file.h"

namespace tova::bureau {

// The rows of `file` in `total`; a failed count names the file in `failedFile`.
template <class R>
store::Status countForRun(store::File<R>& file, std::int64_t& total, std::string& failedFile) {
    auto st = file.count(total);
    if (!st) failedFile = file.label();
    return st;
}

}  // namespace tova::bureau
