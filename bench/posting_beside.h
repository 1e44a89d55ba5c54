#pragma once
// A report or run that writes, timed with another counter posting beside it: on a copy of the
// report book (the postings and the report's corrections never reach the kept book), a posting
// station adds one payment row in a frame of its own every 10 ms on a connection of its own
// while the report runs through the store in a process of its own. Gives the report's time,
// the longest time its connection held the writer lock in one frame, and the longest wait of a
// posting for its frame.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "report_book.h"

namespace tova::bench::book {

class PostingBeside {
public:
    // Posts on the data of `folder` (the embedded store).
    explicit PostingBeside(const fs::path& folder)
        : PostingBeside([folder] {
              store::Status st;
              auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
              if (db) db->waitForPageCheck();
              return db;
          }) {}
    // Posts on the data `open` opens (on a data server, say); nothing when it opens none.
    explicit PostingBeside(std::function<std::unique_ptr<store::Database>()> open)
        : thread_([this, open = std::move(open)] { post(open); }) {
        ready_.wait(false);
    }
    ~PostingBeside() { stop(); }
    PostingBeside(const PostingBeside&) = delete;
    PostingBeside& operator=(const PostingBeside&) = delete;

    // Stops posting; the longest wait of a posting for its frame, in milliseconds.
    double stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return longestWaitMs_;
    }

private:
    void post(const std::function<std::unique_ptr<store::Database>()>& open) {
        auto db = open();
        ready_ = true;
        ready_.notify_all();
        if (!db) return;
        store::File<rec::TRANSACT> tra(*db);
        for (int n = 0; !done_; ++n) {
            const auto a = Clock::now();
            {
                store::Transaction frame(*db);
                longestWaitMs_ = std::max(longestWaitMs_, millis(a, Clock::now()));
                tra.clear();
                tra.rec.CLIENT_ID = "999" + std::to_string(1000000 + n);
                tra.rec.LOAN_NO = 1;
                tra.rec.LOAN_TYPE = "Short Term";
                tra.rec.TYPE = "Payment";
                tra.rec.ZDATE = kToday;
                tra.rec.CREDIT = 100;
                tra.rec.ZUNIQUE = "B" + std::to_string(n);
                (void)tra.add();
                (void)frame.commit();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::atomic<bool> done_{false}, ready_{false};
    double longestWaitMs_ = 0;
    std::thread thread_;
};

struct BesideFigures {
    double ms = 0, holdMs = 0, waitMs = 0;
};

// A copy of the book for one run beside postings, with `dirty` (plain SQL) run on it first so
// that the report has corrections to make.
inline fs::path copyOfBook(const fs::path& book, const std::string& dirty) {
    const fs::path folder = fs::temp_directory_path() / ("tova-bench-beside-" + std::to_string(loanCount()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(book)) {
        const auto name = e.path().filename().string();
        if (name.ends_with("-shm") || name.ends_with("-queue")) continue;
        fs::copy(e.path(), folder / name);
    }
    if (!dirty.empty()) {
        sqlite3* db = openPlain(folder);
        if (sqlite3_exec(db, dirty.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "book copy: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
    }
    return folder;
}

// Runs the report through the store on a copy of the book, a posting station beside it, in a
// process of its own.
template <class Run>
BesideFigures besidePostings(const fs::path& book, const std::string& dirty, Run run) {
    const fs::path folder = copyOfBook(book, dirty);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        BesideFigures f;
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
        if (db) {
            db->waitForPageCheck();
            PostingBeside station(folder);
            Session s = session();
            NullProgress progress;
            const auto a = Clock::now();
            run(*db, s, progress);
            f.ms = millis(a, Clock::now());
            f.holdMs = std::chrono::duration<double, std::milli>(db->longestWriterHold()).count();
            f.waitMs = station.stop();
        }
        (void)!write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    BesideFigures f;
    (void)!read(fds[0], &f, sizeof f);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    fs::remove_all(folder);
    return f;
}

inline void printBeside(benchmark::State& state, const char* name, const BesideFigures& f) {
    std::printf("%-28s %7d loans  beside postings: report %9.1f ms  longest writer-lock hold %7.1f ms  "
                "longest posting wait %7.1f ms\n",
                name, loanCount(), f.ms, f.holdMs, f.waitMs);
    std::fflush(stdout);
    state.counters["report_ms"] = f.ms;
    state.counters["hold_ms"] = f.holdMs;
    state.counters["posting_wait_ms"] = f.waitMs;
}

}  // namespace tova::bench::book
