#pragma once
// A record buffer for any data file, known only by its description: what the generic walks
// (exports, the account-number change) read rows into.

#include <cstddef>
#include <memory>

#include "dictionary/file_def.h"

namespace tova::utilities {

class AnyRecord {
public:
    explicit AnyRecord(const dict::FileDef& def)
        : data_(new std::max_align_t[(def.recordSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]) {
        def.clear(data_.get());
    }
    void* get() { return data_.get(); }

private:
    std::unique_ptr<std::max_align_t[]> data_;   // aligned like the record structs
};

}  // namespace tova::utilities
