#pragma once
// A handle on any data file with a record buffer of its own, for code that works on a file
// known only by its description (the browse's cursors, lookups by field name).

#include <memory>

#include "dictionary/file_def.h"
#include "store/file.h"

namespace tova::ui {

namespace detail {
// Holds the buffer so that it exists before the handle that points at it.
struct RecordStorage {
    explicit RecordStorage(const dict::FileDef& def)
        : memory(new double[(def.recordSize + sizeof(double) - 1) / sizeof(double)]) {
        def.clear(memory.get());
    }
    std::unique_ptr<double[]> memory;  // doubles: aligned for every field type
};
}  // namespace detail

class RecordHandle : private detail::RecordStorage, public store::FileBase {
public:
    RecordHandle(store::Database& db, const dict::FileDef& def)
        : detail::RecordStorage(def), store::FileBase(db, def, memory.get()) {}

    void* record() { return memory.get(); }
    const void* record() const { return memory.get(); }
};

}  // namespace tova::ui
