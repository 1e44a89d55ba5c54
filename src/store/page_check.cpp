#define SQLITE_HAS_CODEC 1
#include "store/page_check.h"

#include <sqlite3.h>

#include <algorithm>

#include "store/damage_mark.h"

namespace tova::store {

PageFinding checkEveryPage(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    std::string answer;
    if (rc == SQLITE_OK) {
        // "ok" alone, or the problems found (after a line naming the database); the first
        // problem tells enough.
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            answer = line ? line : "";
            if (answer != "ok" && answer.rfind("***", 0) != 0) break;
        }
    }
    sqlite3_finalize(check);
    PageFinding finding;
    finding.rc = rc;
    if (rc == SQLITE_DONE && answer == "ok") {
        finding.outcome = PageFinding::Outcome::Whole;
        return finding;
    }
    // A check that could not run (a read error, busy, interrupted, no memory) proves nothing
    // either way.
    const int primary = rc & 0xff;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return finding;
    finding.outcome = PageFinding::Outcome::Damaged;
    finding.what = "the page check found: " + (rc == SQLITE_ROW ? answer : std::string(sqlite3_errstr(rc)));
    return finding;
}

namespace {

// How long the check waits for a moment when another connection recovers the log.
constexpr int kBusyWaitMs = 2000;

// Called between the check's steps: a stop asked for before the check began (when an
// interrupt has no statement to reach yet) ends it all the same.
int stopAsked(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; }

}  // namespace

PageCheck::PageCheck(std::filesystem::path file, std::string key) : file_(std::move(file)) {
    thread_ = std::thread(&PageCheck::run, this, std::move(key));
}

PageCheck::~PageCheck() { stop(); }

void PageCheck::wait() {
    if (thread_.joinable()) thread_.join();
}

void PageCheck::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (connection_) sqlite3_interrupt(connection_);
    }
    wait();
}

void PageCheck::run(std::string key) {
    // Its own connection, for reading only: the check never writes, not even a checkpoint of
    // the log as it closes.
    sqlite3* db = nullptr;
    bool keyed = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK &&
                 sqlite3_key(db, key.data(), static_cast<int>(key.size())) == SQLITE_OK;
    std::fill(key.begin(), key.end(), '\0');
    {
        std::lock_guard lock(mutex_);
        if (!keyed || stopping_) {
            sqlite3_close(db);
            return;
        }
        connection_ = db;
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);
    sqlite3_progress_handler(db, 1, stopAsked, &stopping_);
    const PageFinding finding = checkEveryPage(db);
    std::lock_guard lock(mutex_);
    connection_ = nullptr;
    sqlite3_close(db);
    if (finding.outcome == PageFinding::Outcome::Damaged && !stopping_) markDamaged(file_, finding.what);
}

}  // namespace tova::store
