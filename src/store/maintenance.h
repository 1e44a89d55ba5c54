#pragma once
// Maintenance of a working folder's data as a whole: whether a file's stored layout is the
// declared one, bringing a file of an older layout up to date, rebuilding keys while no one
// else writes, the integrity check, and the online copy used by back-up and restore.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/file_def.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::store {

// Whether the stored file `table` (by default the file's own) has the layout `file`
// declares: the same columns in the same order with the same types, and exactly the
// declared keys (components, order, uniqueness). Success when it has; Err::BadPassword (47)
// when it differs; Err::NoFile when the file is missing.
Status checkLayout(Database& db, const dict::FileDef& file, const std::string& table = {});

// A field that an older layout lacks and the value the conversion gives it.
struct AddedValue {
    std::string field;
    double value = 0;
};

struct ConversionCount {
    std::int64_t read = 0;      // rows of the old file
    std::int64_t written = 0;   // rows in the new file
    std::int64_t leftOut() const { return read - written; }
};

// Called after each row copied: rows done, rows in all.
using RowProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Brings the file `current.label` to the declared layout in one frame: a new file of the
// layout receives every row of the old one in row order, copied field by field by name
// (fields the old file lacks take `added`, else blank or 0; a row that a unique key of the
// new layout refuses is left out); then the old file is kept as `keptLabel` (replacing an
// earlier one) and the new one takes its name. Any failure leaves everything as it was.
Status convertLayout(Database& db, const dict::FileDef& current, const std::string& keptLabel,
                     const std::vector<AddedValue>& added, const RowProgress& progress, ConversionCount& count);

// Rebuilds every key of the file under the write lock, which is taken at once or not at all
// (another station holding or waiting for the write frame gives Err::Busy without waiting).
Status rebuildKeysLocked(Database& db, const dict::FileDef& file);

// The store's own check of every page and key: "ok", or the problems it found.
Status integrityCheck(Database& db, std::string& answer);

// Writes the whole data, as it stands at one moment, into a new self-contained database file
// `target` encrypted with `password` (the owner password of the data). Writers on other
// connections go on; a frame they commit during the copy is in it wholly or not at all.
// The files named in `leftEmpty` are emptied in the copy (their rows overwritten, not only
// unlinked). Err::NoFile when the data is not kept in a file on this machine (a data server).
Status onlineCopy(Database& db, const std::string& password, const std::filesystem::path& target,
                  const std::vector<std::string>& leftEmpty = {});

// Replaces the whole data by that of the database file `source` (encrypted with `password`)
// in one step: other connections see the old data or the new, never a mixture.
Status replaceFrom(Database& db, const std::string& password, const std::filesystem::path& source);

// Whether the data is kept in a database file of the working folder (not on a data server).
bool hasDataFile(Database& db);

}  // namespace tova::store
