#pragma once
// Fails the running test when a message or a question reaches the clerk (any ScriptedPrompter)
// while a store frame is open on a watched database: a frame holds the writer lock, so every
// other station would wait for the clerk to read it. One probe at a time; it watches the
// databases for as long as it lives.

#include <gtest/gtest.h>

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
    ~FrameProbe() { ScriptedPrompter::beforeShowing = nullptr; }
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;

    // Watches the database `db` holds, whichever it holds when a message is shown.
    void watch(const std::unique_ptr<store::Database>& db) {
        for (const auto* w : watched_)
            if (w == &db) return;
        watched_.push_back(&db);
    }

private:
    void check(const std::string& shown) const {
        for (const auto* db : watched_)
            if (*db && (*db)->inTransaction()) ADD_FAILURE() << "shown while a store frame is open: " << shown;
    }
    std::vector<const std::unique_ptr<store::Database>*> watched_;
};

}  // namespace tova::test
