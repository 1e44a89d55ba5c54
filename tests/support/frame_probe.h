#pragma once
// Fails the running test when a message or a question reaches the clerk (any ScriptedPrompter)
// while a store frame is open on a watched database: a frame holds the writer lock, so every
// other station would wait for the clerk to read it. One probe at a time; it watches the
// databases for as long as it lives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "store/database.h"

namespace tova::test {

class FrameProbe {
public:
    FrameProbe() {
        ScriptedPrompter::beforeShowing = [this](const std::string& shown) { check(shown); };
    }
    // Watches `db` from the start: a fixture's member declared after its database.
    explicit FrameProbe(const std::unique_ptr<store::Database>& db) : FrameProbe() { watch(db); }
    ~FrameProbe() { ScriptedPrompter::beforeShowing = nullptr; }
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;

    // Watches the database `db` holds, whichever it holds when a message is shown.
    void watch(const std::unique_ptr<store::Database>& db) {
        watch(&db, [&db] { return db.get(); });
    }
    // The same for a database the test reaches through a pointer of its own (one a routine
    // under test opened), null while there is none.
    void watch(store::Database* const& db) {
        watch(&db, [&db] { return db; });
    }

private:
    void watch(const void* holder, std::function<const store::Database*()> current) {
        for (const auto& w : watched_)
            if (w.holder == holder) return;
        watched_.push_back({holder, std::move(current)});
    }
    void check(const std::string& shown) const {
        for (const auto& w : watched_)
            if (const auto* db = w.current(); db && db->inTransaction())
                ADD_FAILURE() << "shown while a store frame is open: " << shown;
    }
    struct Watched {
        const void* holder;
        std::function<const store::Database*()> current;
    };
    std::vector<Watched> watched_;
};

}  // namespace tova::test
