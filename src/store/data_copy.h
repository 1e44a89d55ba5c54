#pragma once
// Moves a branch's data from one store to another (the working folder's own data to a
// database server, when a branch outgrows one workstation). Every file is copied in a frame
// of its own on the target, in insertion order; its row count and a checksum of its values
// are compared with the source's before the frame commits, so a file arrives whole or not at
// all. The source is only read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/database.h"

namespace tova::store {

struct FileCopied {
    std::string label;
    std::int64_t rows = 0;
};

struct CopyResult {
    bool ok = false;
    std::string failedFile;          // the file that failed (empty when the copy was refused)
    std::string error;               // what went wrong
    std::vector<FileCopied> copied;  // the files that arrived, in order
};

// Copies `files` (the files that exist in `from`). Refused before anything is written when
// the target already holds rows of any of them. `progress` is told each file as it starts.
CopyResult copyData(Database& from, Database& to, const std::vector<const dict::FileDef*>& files,
                    const std::function<void(const std::string& label)>& progress = {});

// The store files of the dictionary.
std::vector<const dict::FileDef*> storeFiles();

}  // namespace tova::store
