#pragma once
// Rebuild_Indexes: every key of fifteen data files rebuilt from their records, one file after
// another, each under the write lock; then the store's integrity check.

#include <functional>
#include <string>
#include <vector>

#include "store/database.h"

namespace tova::utilities {

struct RebuildFile {
    const char* label;    // "PAID"
    const char* name;     // the status line's name: "Paid"
    const char* prefix;   // the failure's prefix: "Paidd - "
};

const std::vector<RebuildFile>& rebuildFiles();

struct RebuildOutcome {
    std::vector<std::string> failures;   // "<prefix><store text>" of each file not rebuilt
    std::string integrity;               // the integrity check's answer ("ok" when sound)
    bool complete() const { return failures.empty() && integrity == "ok"; }
    // The closing message's text when something went wrong; empty otherwise.
    std::string report() const;
};

// Shows "Rebuilding <name>" before each file, the prefix and the store's text when a file
// cannot be rebuilt (another station writing), and "Rebuild Complete" only when every file
// was rebuilt and the integrity check answered "ok".
RebuildOutcome rebuildIndexes(store::Database& db, const std::function<void(const std::string&)>& showStatus);

}  // namespace tova::utilities
