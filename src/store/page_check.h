#pragma once
// The check of every page of a data file in use: each page read is authenticated under the
// key and the pages' structure checked (SQLite's quick check). A large book takes seconds
// to read whole, so the check made as the data opens runs on a thread and a connection of
// its own while the program works; damage it finds marks the data file damaged
// (store/damage_mark.h), after which every write is refused.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace tova::store {

// What one check of the pages came to.
struct PageFinding {
    enum class Outcome {
        Whole,     // every page read back and the structure holds
        Damaged,   // a page did not read back or the structure is broken: `what` says how
        NotRun,    // the check could not run to its end (busy, interrupted, no memory): proves nothing
    };
    Outcome outcome = Outcome::NotRun;
    std::string what;
    int rc = 0;   // SQLite's result code of a check that did not run
};

// Checks the pages on an open, keyed connection; marks nothing.
PageFinding checkEveryPage(sqlite3* db);

// A check of the data file's pages, started at once on a thread of its own.
class PageCheck {
public:
    // `key` keys its connection: the owner password, or the key derived from it
    // (SqliteBackend::connectionKey).
    PageCheck(std::filesystem::path file, std::string key);
    // Stops the check (see stop()).
    ~PageCheck();
    PageCheck(const PageCheck&) = delete;
    PageCheck& operator=(const PageCheck&) = delete;

    // Waits for the check to end: its finding is marked by then.
    void wait();
    // Interrupts a check under way and waits for its thread; from then on it marks nothing,
    // so that a check of data about to be replaced never marks the data that replaces it.
    void stop();

private:
    void run(std::string key);

    std::filesystem::path file_;
    std::mutex mutex_;         // guards the fields below and the closing of the connection
    sqlite3* connection_ = nullptr;
    std::atomic<bool> stopping_ = false;   // only ever turns true
    std::thread thread_;
};

}  // namespace tova::store
