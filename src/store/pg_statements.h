#pragma once
// The statements prepared on one connection to the data server. Each is named once, under a
// name never used again on the connection (a statement the server could not release, in a
// failed frame, cannot clash with a new one), and prepared with its first use: the preparation
// goes in the same exchange, before it, and nothing waits for it alone. A preparation that did
// not run (skipped after a failure, its connection lost, never sent) is forgotten, so the
// statement's next use prepares it again. The server forgets all of them with its session, and
// the program drops them when a table changes shape (PostgresBackend::drop, TableChanged).

#include <optional>
#include <string>
#include <unordered_map>

#include "store/pg_pipeline.h"

namespace tova::store {

class PreparedStatements {
public:
    // A statement's name, and its preparation when this is its first use (to go before it).
    struct Use {
        const std::string& name;
        std::optional<PipedStatement> preparation;
    };
    // The statement kept under `key` (a file and its operation); `build` makes its text the first time.
    template <class Build>
    Use use(const std::string& key, Build build) {
        if (auto it = names_.find(key); it != names_.end()) return {it->second, std::nullopt};
        const std::string& name = names_.emplace(key, "tova" + std::to_string(++made_)).first->second;
        PipedStatement preparation{name, build(), {}};
        preparation.prepare = true;
        return {name, std::move(preparation)};
    }
    bool prepared(const std::string& key) const { return names_.count(key) != 0; }
    bool empty() const { return names_.empty(); }
    // The preparation under `key` did not run: the next use prepares it again.
    void forget(const std::string& key) { names_.erase(key); }
    // The server has none of them any more (a new session, or all released).
    void clear() {
        names_.clear();
        changedShapes_.clear();
    }
    // How many statements of changed fields the file (its key) has prepared: a file keeps a
    // bounded number of them, others going as they are.
    int& changedShapes(const std::string& file) { return changedShapes_[file]; }

private:
    std::unordered_map<std::string, std::string> names_;   // key -> statement name
    std::unordered_map<std::string, int> changedShapes_;   // file -> statements of changed fields
    int made_ = 0;                                         // names given on this connection
};

}  // namespace tova::store
